#pragma once

#include <QString>

// The application title from the program file: its name without the directory, cut before the
// first ".", every character after the first in lower case ("Tunerix_Convert.exe" gives
// "Tunerix_convert").
QString applicationTitle(const QString& programFile);
