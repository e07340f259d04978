// The semicolon station list of Kavelo 0.1 to 0.3: one "title;address" line per station.
//
// Fields are split at semicolons; a field that begins with a double quote runs to the next quote
// not doubled, "" standing for one quote; non-spacing marks right after a semicolon belong to no
// field; a NUL ends its line. Every line must give two fields; fields from the third on are
// ignored. There is no writer for this format.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QString>

// The message box text for a line with fewer than two fields.
extern const QString kRadioTxtFormatMessage;

// The first two fields of a line, and how many fields it has (counted up to 2). The fields are
// views into the line, or into `folded` where doubled quotes had to be made single.
struct RadioTxtFields {
    int count = 0;
    QStringView first, second;
    QString folded[2];
};
RadioTxtFields splitRadioTxtLine(QStringView line);

// Decodes the file's bytes (byte-order mark, else UTF-8 when valid and not plain ASCII, else the
// ANSI code page) and reads every line. Throws ConversionError(kDecodingFailureMessage) for bytes
// that cannot be decoded and ConversionError(kRadioTxtFormatMessage, MessageBox) at the first line
// with fewer than two fields.
// With owner, the list refers to the bytes (which owner keeps) for every field it need not change.
// Lines are cut from the bytes where that gives what the decoded text gives.
Stations parseRadioTxt(QByteArrayView bytes, std::shared_ptr<const void> owner = {});
// The same, every line through its decoded text: what parseRadioTxt must give.
Stations parseRadioTxtGeneral(QByteArrayView bytes);

// Reads and decodes the file; its open and decoding failures are ConversionErrors too.
// Whether a file is a semicolon list: some lines, each of them holding a ";".
bool looksLikeRadioTxt(const SourceHead& head);
Stations ReadRadioTxt(const QString& path, Report& report);
