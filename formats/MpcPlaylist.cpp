#include "formats/MpcPlaylist.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr char kHeader[] = "mpcplaylist";

// An entry's line: its number, its key, and where its value stands.
struct Line {
    qint64 number;
    bool filename; // else label
    qsizetype begin, end;
};

// Calls take(line) for every filename and label line after the header; false when the first line
// is not the header.
template <typename Char, typename Take>
bool forEachEntryLine(const Char* p, qsizetype n, Take&& take)
{
    bool first = true, header = false;
    forEachLine(p, n, [&](qsizetype b, qsizetype e) {
        if (first) {
            first = false;
            header = equalsAsciiCi(trimmedBlanks(viewOf(p + b, e - b)), kHeader);
            return;
        }
        if (!header)
            return;
        // Digits, a comma, the key, a comma, the value.
        qint64 number = 0;
        qsizetype i = b;
        for (; i < e && p[i] >= Char('0') && p[i] <= Char('9'); ++i) {
            if (i - b == 18)
                return; // larger than any playlist
            number = number * 10 + (p[i] - Char('0'));
        }
        if (i == b || i == e || p[i] != Char(',') || number <= 0)
            return;
        const qsizetype key = i + 1;
        qsizetype comma = key;
        while (comma < e && p[comma] != Char(','))
            ++comma;
        if (comma == e)
            return;
        if (equalsAsciiCi(viewOf(p + key, comma - key), "filename"))
            take(Line{number, true, comma + 1, e});
        else if (equalsAsciiCi(viewOf(p + key, comma - key), "label"))
            take(Line{number, false, comma + 1, e});
    });
    return header;
}

// The lines of one entry, the last line of a key counting.
struct Entry {
    qint64 number = 0;
    std::optional<Line> url, titel;
};

enum class Entries { NoHeader, Read, OutOfOrder };

// Calls add(entry) for each entry in number order. Playlists number their entries in order, so
// that one pass makes the stations; without sorted, lines out of order end the pass (OutOfOrder),
// with it they are gathered first and sorted.
template <typename Char, typename Add>
Entries readEntries(const Char* p, qsizetype n, bool sorted, Add&& add)
{
    Entry entry;
    const auto group = [&](const Line& line) {
        if (line.number != entry.number) {
            if (entry.number > 0)
                add(entry);
            entry = Entry{line.number, {}, {}};
        }
        (line.filename ? entry.url : entry.titel) = line;
    };
    bool ordered = true;
    std::vector<Line> lines;
    const bool header = forEachEntryLine(p, n, [&](const Line& line) {
        if (sorted)
            lines.push_back(line);
        else if (ordered && line.number < entry.number)
            ordered = false;
        else if (ordered)
            group(line);
    });
    if (!header)
        return Entries::NoHeader;
    if (!ordered)
        return Entries::OutOfOrder;
    // Within an entry in file order, so that the last line of a key counts.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.number < b.number; });
    for (const Line& line : lines)
        group(line);
    if (entry.number > 0)
        add(entry);
    return Entries::Read;
}

Stations read(const LineSource& source, QByteArrayView bytes, const QString& fileName,
              Report& report, const std::shared_ptr<const void>& owner, bool sorted,
              Entries* result)
{
    Stations stations;
    // Referring to the bytes, the list holds only the texts it had to change.
    stations.reserve(bytes.size() / 96, owner ? 0 : bytes.size());
    if (owner)
        stations.referTo(owner, bytes);
    *result = source.visit([&](const auto* units, qsizetype size, auto text) {
        const auto value = [&](const std::optional<Line>& line) {
            return line ? text.sliced(line->begin, line->end - line->begin) : decltype(text)();
        };
        return readEntries(units, size, sorted, [&](const Entry& entry) {
            if (!entry.url) {
                report.count(Notice::Kind::EntryWithoutAddress, fileName, entry.number,
                             lineText(source, value(entry.titel)));
                return;
            }
            appendFromLines(stations, source, value(entry.titel), value(entry.url));
            noteRelativeAddress(stations, fileName, report);
        });
    });
    return stations;
}

} // namespace

Stations parseMpcPlaylist(QByteArrayView bytes, const QString& path, Report& report,
                          std::shared_ptr<const void> owner)
{
    const LineSource source = lineSource(bytes);
    const QString fileName = sourceName(path);
    const Report before = report;
    Entries result;
    Stations stations = read(source, bytes, fileName, report, owner, false, &result);
    if (result == Entries::OutOfOrder) {
        report = before;
        stations = read(source, bytes, fileName, report, owner, true, &result);
    }
    if (result == Entries::NoHeader)
        throw ConversionError(u"%1 is not an MPC playlist: its first line is not MPCPLAYLIST"_s.arg(
            QDir::toNativeSeparators(path)));
    return stations;
}

Stations parseMpcPlaylist(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseMpcPlaylist(bytes, path, report, {});
}

bool writeMpcPlaylist(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    if (!output.append("\xEF\xBB\xBFMPCPLAYLIST\r\n"))
        return false;
    QByteArray urlScratch, titelScratch;
    qsizetype written = 0;
    char number[24];
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        const QByteArrayView n(number, writeDecimal(number, ++written) - number);
        FlatTextChanges changes;
        QByteArray& out = output.pending();
        out.append(n).append(",type,0\r\n").append(n).append(",filename,");
        appendFlatUtf8(out, stations.urlWtf8(i, urlScratch), changes);
        out.append("\r\n").append(n).append(",label,");
        appendFlatUtf8(out, stations.titelWtf8(i, titelScratch), changes);
        out.append("\r\n");
        if (changes.lineBreak)
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, stations.titel(i));
        if (changes.nul)
            report.count(Notice::Kind::NulAsBlank, fileName, i + 1, stations.titel(i));
        if (changes.surrogate)
            report.count(Notice::Kind::NotUtf8, fileName, i + 1, stations.titel(i));
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.flush();
}

bool looksLikeMpcPlaylist(const SourceHead& head)
{
    if (head.lines().isEmpty())
        return false;
    const QStringView first = head.lines().first();
    return equalsAsciiCi(first, kHeader);
}

Stations ReadMpcPlaylist(const QString& path, Report& report)
{
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    return parseMpcPlaylist(source->bytes(), path, report, source);
}

void WriteMpcPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(
        path,
        [&](const ByteSink& sink) {
            return writeMpcPlaylist(stations, QFileInfo(path).fileName(), report, sink);
        },
        &report);
}
