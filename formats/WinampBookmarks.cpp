/*
 * Reads and writes pairs of lines, address first, with nothing but their order to tell them apart.
 * The parser settles the encoding from the bytes and the file's suffix, then holds each address
 * until the line after it completes the pair. The writer must therefore give exactly two lines for
 * each station it keeps, which is why values are flattened and a blank title is replaced. The file
 * functions hand these two to shared helpers.
 */
#include "formats/WinampBookmarks.h"

#include "core/Progress.h"
#include "formats/Address.h"
#include "formats/FormatFiles.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// What Winamp's reader takes of a line: longer ones it cuts, and reads the rest as the next line.
constexpr qsizetype kAddressBytes = 259, kTitleBytes = 399;

} // namespace

Stations parseWinampBookmarks(QByteArrayView bytes, const QString& path, Report& report,
                              std::shared_ptr<const void> owner)
{
    QByteArray wide;
    LineSource source = narrowLineSource(bytes, wide);
    const bool ansiFile = QFileInfo(path).suffix().compare(u"bm"_s, Qt::CaseInsensitive) == 0;
    if (ansiFile && source.encoding == TextEncoding::Utf8)
        source.encoding = TextEncoding::Ansi;
    // Not UTF-8 in a .bm8: the bytes of an old .bm, which Winamp wrote in Windows-1252.
    const bool windows1252 = !ansiFile && source.encoding == TextEncoding::Ansi;
    const QString fileName = sourceName(path);
    // If wide was filled, the lines lie in that local buffer and not in bytes. The list must not
    // refer to them then, so it gets no owner.
    Stations stations = listOver(bytes, wide.isEmpty() ? owner : nullptr, 40);
    QByteArrayView url;
    bool odd = false;
    qsizetype pair = 0;
    const auto take = [&](QByteArrayView titel) {
        ++pair;
        if (url.isEmpty() || titel.isEmpty()) {
            if (!url.isEmpty() || !titel.isEmpty())
                report.count(Notice::Kind::NotStation, fileName, pair,
                             lineText(source, titel.isEmpty() ? url : titel),
                             u"bookmarks with an empty line, which Winamp skips"_s);
            return;
        }
        if (windows1252)
            stations.append(Stations::Text{titel, true}, Stations::Text{url, true});
        else
            appendFromLines(stations, source, titel, url);
        noteRelativeAddress(stations, fileName, report);
    };
    forEachLine(source.bytes.data(), source.bytes.size(), [&](qsizetype b, qsizetype e) {
        const QByteArrayView line = source.bytes.sliced(b, e - b);
        if (!odd)
            url = line;
        else
            take(line);
        // Empty lines take their turn like others, so one stray blank line swaps address and title
        // in the pairs after it.
        odd = !odd;
    });
    // An address was read and no title followed. The empty title makes take count it, or pass over
    // it silently if that last line was empty too.
    if (odd)
        take({});
    return stations;
}

Stations parseWinampBookmarks(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseWinampBookmarks(bytes, path, report, {});
}

bool writeWinampBookmarks(const Stations& stations, const QString& fileName, Report& report,
                          const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    QByteArray urlScratch, titelScratch;
    qsizetype written = 0;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        FlatTextChanges changes;
        QByteArray& out = output.pending();
        const QByteArrayView url = stations.urlWtf8(i, urlScratch);
        // Tested on written and not on i: what matters is the address that opens the file, and the
        // first stations may have been left out.
        if (written == 0)
            appendMarkBeforeLeadingMark(out, url);
        // The buffer may still hold earlier stations, so lengths are taken as differences. They
        // count UTF-8 bytes after flattening, without the line end: a title of 200 two-byte
        // characters is 400 bytes and goes over the limit of 399.
        const qsizetype urlAt = out.size();
        appendFlatUtf8(out, url, changes);
        const qsizetype urlBytes = out.size() - urlAt;
        out.append("\r\n");
        QByteArrayView titel = stations.titelWtf8(i, titelScratch);
        if (trimmedBlanks(titel).isEmpty()) {
            // Fetched again into the title's scratch, which the blank title no longer needs.
            titel = stations.urlWtf8(i, titelScratch);
            report.count(Notice::Kind::AddressAsTitle, fileName, i + 1, stations.url(i),
                         u"Winamp"_s);
        }
        const qsizetype titelAt = out.size();
        appendFlatUtf8(out, titel, changes);
        const qsizetype titelBytes = out.size() - titelAt;
        out.append("\r\n");
        ++written;
        if (urlBytes > kAddressBytes || titelBytes > kTitleBytes)
            report.count(Notice::Kind::BeyondReaderLine, fileName, i + 1, stations.titel(i),
                         u"Winamp reads (259 bytes of an address, 399 of a title)"_s);
        countFlatChanges(changes, stations, i, fileName, report);
        // A refused write returns before the total is reported, but notices counted so far stay in
        // the report.
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.flush();
}

Stations ReadWinampBookmarks(const QString& path, Report& report)
{
    return readMappedFile(path, report, parseWinampBookmarks);
}

void WriteWinampBookmarks(const Stations& stations, const QString& path, Report& report)
{
    writeFileReplacing(stations, path, report, writeWinampBookmarks);
}
