/*
 * Turns a file's raw bytes into text that can be cut into lines, and makes station texts fit to be
 * written back as single lines. A UTF-16 file is decoded whole at the start; the rest stays a view
 * into the caller's bytes, which must therefore outlive the source. Texts cut from it go on to
 * appendFromLines or lineText, whose overloads let one template body serve both kinds of view. On
 * output, appendFlatUtf8 gathers flags that countFlatChanges turns into report entries.
 */
#include "platform/TextLines.h"

#include "core/ConversionError.h"
#include "core/Wtf8.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

LineSource lineSource(QByteArrayView bytes)
{
    LineSource source;
    source.encoding = detectEncoding(bytes);
    if (source.isWide()) {
        source.wide = decodeText(bytes).text;
        return source;
    }
    // The NUL search below covers the mark too, so the reported offset counts from the file's
    // start: EF BB BF 41 00 gives 4.
    source.bytes = bytes.sliced(byteOrderMarkSize(source.encoding));
    // No text but UTF-16 holds a NUL: zeros or a binary file would read as one endless station.
    if (const void* nul =
            bytes.isEmpty() ? nullptr : std::memchr(bytes.data(), 0, size_t(bytes.size())))
        throw ConversionError(u"not a text file: a NUL byte at offset %1"_s.arg(
            static_cast<const char*>(nul) - bytes.data()));
    if (source.encoding == TextEncoding::Utf8Bom && !source.bytes.isValidUtf8())
        throw ConversionError(kDecodingFailureMessage);
    return source;
}

LineSource narrowLineSource(QByteArrayView bytes, QByteArray& holder)
{
    LineSource source = lineSource(bytes);
    if (!source.isWide())
        return source;
    // The returned view points into holder, which must stay alive and unchanged while the source
    // is used. For a file that is not UTF-16 holder is left untouched.
    holder = source.wide.toUtf8();
    return LineSource{TextEncoding::Utf8, {}, holder};
}

void appendFromLines(Stations& stations, const LineSource& source, QByteArrayView titel,
                     QByteArrayView url)
{
    if (source.encoding != TextEncoding::Ansi)
        stations.appendUtf8(titel, url);
    else if (ansiIsWindows1252())
        stations.append({titel, true}, {url, true});
    else if (isAscii(titel) && isAscii(url))
        stations.appendUtf8(titel, url);
    else
        stations.append(decodeAnsi(titel), decodeAnsi(url));
}

void appendFromLines(Stations& stations, const LineSource&, QStringView titel, QStringView url)
{
    stations.append(titel, url);
}

QString lineText(const LineSource& source, QByteArrayView text)
{
    // A mark inside a line belongs to it; Qt's decoder would drop one at the start.
    return source.encoding == TextEncoding::Ansi ? decodeAnsi(text) : fromUtf8KeepingMark(text);
}

QString lineText(const LineSource&, QStringView text)
{
    return text.toString();
}

void appendFlatUtf8(QByteArray& out, QByteArrayView wtf8, FlatTextChanges& changes)
{
    // Only what is appended from here on may be altered. Its length can differ from wtf8's: the
    // five bytes x CR LF NUL y become four, x, two blanks and y.
    const qsizetype at = out.size();
    appendLineBreaksAsBlanks(out, wtf8);
    changes.lineBreak = changes.lineBreak || hasLineBreak(wtf8);
    if (!wtf8.isEmpty() && std::memchr(wtf8.data(), 0, size_t(wtf8.size()))) {
        changes.nul = true;
        std::replace(out.begin() + at, out.end(), '\0', ' ');
    }
    // The call stands left of the || so that it runs even when an earlier text has set the flag;
    // the other way round, later surrogates would stay in out.
    changes.surrogate =
        replaceUnpairedSurrogates(out.data() + at, out.size() - at) > 0 || changes.surrogate;
}

void appendMarkBeforeLeadingMark(QByteArray& out, QByteArrayView firstText)
{
    if (firstText.startsWith("\xEF\xBB\xBF"))
        out.append("\xEF\xBB\xBF");
}

void countFlatChanges(const FlatTextChanges& changes, const Stations& stations, qsizetype i,
                      const QString& fileName, Report& report)
{
    // Each kind counts once per station, however many places changed; station 0 is reported as 1.
    if (changes.lineBreak)
        report.count(Notice::Kind::LineBreaks, fileName, i + 1, stations.titel(i));
    if (changes.nul)
        report.count(Notice::Kind::NulAsBlank, fileName, i + 1, stations.titel(i));
    if (changes.surrogate)
        report.count(Notice::Kind::NotUtf8, fileName, i + 1, stations.titel(i));
}
