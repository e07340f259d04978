// Cutting text into lines, at CR LF, a lone CR or a lone LF, the way every text reader of ours
// does it. Works on bytes (UTF-8 and the ANSI code pages hold CR and LF in single bytes that no
// longer sequence contains) and on UTF-16 alike.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/TextCodec.h"

#include <QtGlobal>

#include <cstring>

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
    // read(units, size, text) over the text as it is held: UTF-16 units and a QStringView for a
    // wide file, bytes and a QByteArrayView for every other.
    template <typename Read> decltype(auto) visit(Read&& read) const
    {
        if (isWide())
            return read(wide.utf16(), wide.size(), QStringView(wide));
        return read(bytes.data(), bytes.size(), bytes);
    }
};
// Throws ConversionError(kDecodingFailureMessage) for a UTF-8 mark before invalid UTF-8, and
// ConversionError("not a text file: ...") for a NUL in a file that is not UTF-16.
LineSource lineSource(QByteArrayView bytes);

// The same for the formats their players write in UTF-8 or a code page alone: a UTF-16 file's text
// as its UTF-8, in holder, so that every such file is read as bytes.
LineSource narrowLineSource(QByteArrayView bytes, QByteArray& holder);

// Appends a station whose texts were cut from a source's lines: as views into the bytes where the
// list can keep them so (UTF-8, the ANSI code page when it is Windows-1252), else decoded.
void appendFromLines(Stations& stations, const LineSource& source, QByteArrayView titel,
                     QByteArrayView url);
void appendFromLines(Stations& stations, const LineSource& source, QStringView titel,
                     QStringView url);
// A text cut from a source's lines, decoded.
QString lineText(const LineSource& source, QByteArrayView text);
QString lineText(const LineSource& source, QStringView text);

// The first CR or LF from p on, or end: bytes a word at a time (no byte of a word below 0x0E is
// neither), any other character type one by one. With nul, a NUL on the way sets *nul.
template <typename Char>
const Char* findLineEnd(const Char* p, const Char* end, bool* nul = nullptr)
{
    if constexpr (sizeof(Char) == 1) {
        for (; end - p >= 8; p += 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (!((word - 0x0E0E0E0E0E0E0E0EULL) & ~word & 0x8080808080808080ULL))
                continue;
            for (int i = 0; i < 8; ++i) {
                if (p[i] == '\n' || p[i] == '\r')
                    return p + i;
                if (nul && p[i] == 0)
                    *nul = true;
            }
        }
    }
    for (; p < end && *p != Char('\n') && *p != Char('\r'); ++p) {
        if (nul && *p == Char(0))
            *nul = true;
    }
    return p;
}

// Calls take(begin, end) for every line, cut at CR LF, a lone CR or LF; a line end at the very
// end starts no further line. With nul, *nul is set once a line with a NUL has been met, before
// take is called for it.
template <typename Char, typename Take>
void forEachLine(const Char* p, qsizetype n, Take&& take, bool* nul = nullptr)
{
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype end = findLineEnd(p + pos, p + n, nul) - p;
        take(pos, end);
        pos = end;
        if (pos < n && p[pos] == Char('\r'))
            ++pos;
        if (pos < n && p[pos] == Char('\n') && (pos == end || p[pos - 1] == Char('\r')))
            ++pos;
    }
}

// Appends text with each CR LF, CR or LF as one blank, so that it cannot add lines to a file.
// Out is a QByteArray for bytes, a QString for UTF-16.
template <typename Out, typename View> void appendLineBreaksAsBlanks(Out& out, View text)
{
    const auto* begin = [&] {
        if constexpr (std::is_same_v<View, QStringView>)
            return text.utf16();
        else
            return text.data();
    }();
    const auto* p = begin;
    const auto* end = p + text.size();
    while (p < end) {
        const auto* e = findLineEnd(p, end);
        out.append(text.sliced(p - begin, e - p));
        if (e == end)
            break;
        out.append(u' ');
        p = e + (*e == '\r' && e + 1 < end && e[1] == '\n' ? 2 : 1);
    }
}

// Appends a value (WTF-8) as UTF-8 with each CR LF, CR or LF as one blank, each NUL (which would
// make the file no text) as a blank and each unpaired surrogate as U+FFFD; tells which it met.
struct FlatTextChanges {
    bool lineBreak = false;
    bool nul = false;
    bool surrogate = false;
};
void appendFlatUtf8(QByteArray& out, QByteArrayView wtf8, FlatTextChanges& changes);
// Before the first text of a UTF-8 file without a mark: a mark when the text opens with U+FEFF,
// which every reader would otherwise take for the file's mark and drop.
void appendMarkBeforeLeadingMark(QByteArray& out, QByteArrayView firstText);
// Counts in the report what appendFlatUtf8 changed of station i.
void countFlatChanges(const FlatTextChanges& changes, const Stations& stations, qsizetype i,
                      const QString& fileName, Report& report);
