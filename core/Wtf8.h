// UTF-8 checks and WTF-8, the compact form the station list and the profile layer keep text in:
// UTF-8 that also carries unpaired surrogates, so that any QString comes back exactly, at about
// one byte per character.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

bool isAscii(QByteArrayView bytes);
// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

// UTF-8 decoded with invalid sequences as U+FFFD, keeping a U+FEFF at the start: only a file's
// first bytes can be a byte-order mark, which the callers have taken off already.
QString fromUtf8KeepingMark(QByteArrayView bytes);

void appendWtf8(QByteArray& out, QStringView text);
QString fromWtf8(QByteArrayView bytes);
