// Reading a profile file by one scan of its bytes, for the files whose shape makes the profile
// rules give every value exactly as it stands: the readers' fast paths check each line with these
// and take the profile layer for any file that fails them.
#pragma once

#include <QByteArrayView>
#include <QString>

// The file as a whole: UTF-8 (valid, with or without its mark) or Windows-1252, no NUL, not larger
// than a profile file may be. Gives where the text starts and whether it is UTF-8.
bool scannableProfile(QByteArrayView bytes, qsizetype* start, bool* utf8);

// A "key=value" line whose key is ASCII letters and digits, beginning with a letter, and whose
// value neither begins nor ends with a blank nor begins with a quote: the profile layer reads its
// key and value as they stand.
bool plainEntry(QByteArrayView line, QByteArrayView* key, QByteArrayView* value);

// The value that begins at offset in the bytes: up to the end of its line.
QByteArrayView valueAt(QByteArrayView bytes, qsizetype offset);

// A value's text, from a file scannableProfile accepted.
QString decodeValue(QByteArrayView value, bool utf8);
