// Stream addresses as playlists hold them.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/TextCodec.h"

#include <QByteArrayView>
#include <QStringView>

// The length of an address's scheme (RFC 3986: a letter, then letters, digits, "+", "-" or ".",
// before a ":"; a drive letter is one too), 0 when it has none. Only ASCII decides, so bytes in
// any form and UTF-16 alike.
template <typename View> qsizetype schemeLength(View address)
{
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (address.isEmpty() || !letter(codeUnit(address[0])))
        return 0;
    for (qsizetype i = 1; i < address.size(); ++i) {
        const char16_t c = codeUnit(address[i]);
        if (c == u':')
            return i;
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return 0;
    }
    return 0;
}

// Whether an address (WTF-8 or Windows-1252: only its ASCII decides) is relative to the playlist's
// folder: no scheme ("http:", or a drive letter), no leading slash or backslash. Such an address is
// kept as written, though it means something else beside another file.
bool isRelativeAddress(QByteArrayView address);

// Where an address (WTF-8 or Windows-1252) starts as a reader will see it: after blanks, line
// breaks and NULs, which writers write as blanks (or a profile cuts at); its size when it is all
// blank.
qsizetype addressStart(QByteArrayView address);
// A station without an address: nothing but blanks, line breaks and NULs, or quotes around
// nothing (which PLS and the favourites files read back as no address). The playlist writers
// leave it out (PLS keeps its numbered slot), and say so.
bool hasNoAddress(QByteArrayView address);

// An address for a file in the ANSI code page: every character the code page cannot hold as its
// UTF-8 bytes percent-encoded (an IRI made a URI, RFC 3987 3.1), an unpaired surrogate as U+FFFD's,
// where a "?" would start a query and point the station elsewhere. *encoded when any was.
QString addressForAnsi(QStringView address, bool* encoded);

// Whether station i has no address, which the playlist writers leave out; counted when so.
bool leftOutWithoutAddress(const Stations& stations, qsizetype i, const QString& fileName,
                           Report& report);

// Counts the station just appended when its address is relative.
void noteRelativeAddress(const Stations& stations, const QString& fileName, Report& report);

// Text with its percent escapes ("%20") decoded into out, as bytes; a "%" before no two hex digits
// stays as it is. Returns out, or the text itself when it holds no "%".
QByteArrayView percentDecoded(QByteArrayView text, QByteArray& out);

// Whether an address is an http or https URL (the scheme in any letter case, something after it):
// what the station stores that hold other entries too take for a stream.
bool isHttpAddress(QByteArrayView address);
