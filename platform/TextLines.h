// Cutting text into lines, at CR LF, a lone CR or a lone LF, the way every text reader of ours
// does it. Works on bytes (UTF-8 and the ANSI code pages hold CR and LF in single bytes that no
// longer sequence contains) and on UTF-16 alike.
#pragma once

#include "platform/TextCodec.h"

#include <QtGlobal>

// A line-based file's text, decoded no further than needed: a UTF-16 file whole, every other file
// left as its bytes after the mark (CR and LF are single bytes in UTF-8 and the ANSI code pages,
// and no longer sequence holds them, so lines cut from the bytes are the lines of the text).
struct LineSource {
    TextEncoding encoding = TextEncoding::Ansi;
    QString wide;         // a UTF-16 file's text
    QByteArrayView bytes; // every other file's bytes
    bool isWide() const
    {
        return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    }
};
// Throws ConversionError(kDecodingFailureMessage) for a UTF-8 mark before invalid UTF-8.
LineSource lineSource(QByteArrayView bytes);

// Calls take(begin, end) for every line, cut at CR LF, a lone CR or LF; a line end at the very
// end starts no further line.
template <typename Char, typename Take> void forEachLine(const Char* p, qsizetype n, Take&& take)
{
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && p[end] != Char('\n') && p[end] != Char('\r'))
            ++end;
        take(pos, end);
        pos = end;
        if (pos < n && p[pos] == Char('\r'))
            ++pos;
        if (pos < n && p[pos] == Char('\n') && (pos == end || p[pos - 1] == Char('\r')))
            ++pos;
    }
}
