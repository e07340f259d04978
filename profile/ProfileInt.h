// The profile integer read.
#pragma once

#include <QStringView>

// Blanks, one sign, then decimal digits (-2147483648 to 2147483647) or one of the hexadecimal
// prefixes "$", "x", "X", "0x", "0X" with at most eight significant digits taken as a 32-bit
// pattern. Anything else, trailing characters included, gives the default.
int parseProfileInt(QStringView text, int defaultValue);
