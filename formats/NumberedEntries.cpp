/*
 * Reads and writes playlists of numbered lines by the grammar the caller passes. Reading first
 * tries a single pass that makes stations while the numbers do not fall; if one does, that pass's
 * stations and notices are dropped and a second pass gathers and sorts the lines first. In either
 * pass forEachEntryLine finds the lines, readEntries groups them into entries and read turns these
 * into stations. Writing goes once through the list and numbers only the stations it keeps.
 */
#include "formats/NumberedEntries.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QDir>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// An entry's line: its number, its key, and where its value stands.
struct Line {
    qint64 number;
    bool file; // else the title
    // Offsets into the text as visited, end exclusive. They are equal for an empty value, which
    // still counts as a line of its key.
    qsizetype begin, end;
};

// Calls take(line) for every filename and label line after the header; false when the first line
// is not the header.
template <typename Char, typename Take>
bool forEachEntryLine(const Char* p, qsizetype n, const NumberedGrammar& grammar, Take&& take)
{
    bool first = true, header = false;
    forEachLine(p, n, [&](qsizetype b, qsizetype e) {
        if (first) {
            first = false;
            header = equalsAsciiCi(trimmedBlanks(viewOf(p + b, e - b)), grammar.header);
            return;
        }
        if (!header)
            return;
        // Digits, the separator, the key, the separator, the value.
        qint64 number = 0;
        qsizetype i = b;
        for (; i < e && p[i] >= Char('0') && p[i] <= Char('9'); ++i) {
            // At most 18 digits are taken, so the number stays below 10^18 and cannot overflow a
            // qint64; a nineteenth digit drops the line.
            if (i - b == 18)
                return; // larger than any playlist
            number = number * 10 + (p[i] - Char('0'));
        }
        const Char separator(grammar.separator);
        // Number 0 must not get through: readEntries uses it to mean that no entry is open yet.
        // Leading zeros do no harm, "007" being entry 7.
        if (i == b || i == e || p[i] != separator || number <= 0)
            return;
        const qsizetype key = i + 1;
        qsizetype after = key;
        while (after < e && p[after] != separator)
            ++after;
        if (after == e)
            return;
        if (equalsAsciiCi(viewOf(p + key, after - key), grammar.fileKey))
            take(Line{number, true, after + 1, e});
        else if (equalsAsciiCi(viewOf(p + key, after - key), grammar.titleKey))
            take(Line{number, false, after + 1, e});
    });
    return header;
}

// The lines of one entry, the last line of a key counting.
struct Entry {
    qint64 number = 0;
    std::optional<Line> url, titel;
};

// How a pass ended. After OutOfOrder the entries already added may lack lines, so the caller has
// to discard them.
enum class Entries { NoHeader, Read, OutOfOrder };

// Calls add(entry) for each entry in number order. Playlists number their entries in order, so
// that one pass makes the stations; without sorted, lines out of order end the pass (OutOfOrder),
// with it they are gathered first and sorted.
template <typename Char, typename Add>
Entries readEntries(const Char* p, qsizetype n, const NumberedGrammar& grammar, bool sorted,
                    Add&& add)
{
    Entry entry;
    // Keeps one entry open and hands it to add once a line with another number comes, so the lines
    // of an entry must arrive together. A later line of the same key replaces the earlier one.
    const auto group = [&](const Line& line) {
        if (line.number != entry.number) {
            if (entry.number > 0)
                add(entry);
            entry = Entry{line.number, {}, {}};
        }
        (line.file ? entry.url : entry.titel) = line;
    };
    bool ordered = true;
    std::vector<Line> lines;
    const bool header = forEachEntryLine(p, n, grammar, [&](const Line& line) {
        // Numbers 1, 2, 1 clear ordered at the third line: entry 1 has been added by then and
        // cannot be amended. The lines after it are still scanned but ignored. Gaps such as 1, 5
        // are in order.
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
    // Without sorted there are no lines here, and only the entry left open by the pass remains.
    for (const Line& line : lines)
        group(line);
    // No further line comes to close the last entry. The number is still 0 when the file has a
    // header but no usable line.
    if (entry.number > 0)
        add(entry);
    return Entries::Read;
}

Stations read(const LineSource& source, QByteArrayView bytes, const QString& fileName,
              Report& report, const std::shared_ptr<const void>& owner,
              const NumberedGrammar& grammar, bool sorted, Entries* result)
{
    Stations stations;
    // Referring to the bytes, the list holds only the texts it had to change.
    stations.reserve(bytes.size() / grammar.bytesPerEntry, owner ? 0 : bytes.size());
    if (owner)
        stations.referTo(owner, bytes);
    *result = source.visit([&](const auto* units, qsizetype size, auto text) {
        const auto value = [&](const std::optional<Line>& line) {
            return line ? text.sliced(line->begin, line->end - line->begin) : decltype(text)();
        };
        return readEntries(units, size, grammar, sorted, [&](const Entry& entry) {
            // Tests for a line with the address's key, not for its content: "3,filename," is
            // passed on with an empty value, while an entry with only a title is counted under its
            // own number.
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

Stations parseNumberedEntries(QByteArrayView bytes, const QString& path, Report& report,
                              const std::shared_ptr<const void>& owner,
                              const NumberedGrammar& grammar)
{
    const LineSource source = lineSource(bytes);
    const QString fileName = sourceName(path);
    // The first pass may count notices before it meets a number out of order. Going back to this
    // copy keeps the second pass from counting them twice.
    const Report before = report;
    Entries result;
    Stations stations = read(source, bytes, fileName, report, owner, grammar, false, &result);
    if (result == Entries::OutOfOrder) {
        report = before;
        stations = read(source, bytes, fileName, report, owner, grammar, true, &result);
    }
    // All three texts go into one arg call, so that a "%2" within the path is not taken for a
    // placeholder.
    if (result == Entries::NoHeader)
        throw ConversionError(u"%1 is not %2: its first line is not %3"_s.arg(
            QDir::toNativeSeparators(path), grammar.kind,
            QString::fromLatin1(grammar.header.data(), grammar.header.size())));
    return stations;
}

bool looksNumbered(const SourceHead& head, const NumberedGrammar& grammar)
{
    return !head.lines().isEmpty() && equalsAsciiCi(head.lines().first(), grammar.header);
}

bool writeNumberedEntries(const Stations& stations, const QString& fileName, Report& report,
                          const std::function<bool(QByteArrayView)>& sink,
                          const NumberedGrammar& grammar)
{
    ChunkedOutput output(sink);
    if (!output.append("\xEF\xBB\xBF") || !output.append(grammar.header) ||
        !output.append("\r\n") || !output.append(grammar.headLines))
        return false;
    // The closing zero makes this a C string, which append needs to find its end.
    const char separator[] = {grammar.separator, 0};
    QByteArray urlScratch, titelScratch;
    qsizetype written = 0;
    DecimalCounter number; // written
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        // Moves together with number, and only for stations that are kept, so the file's numbers
        // have no gaps: if the second of three stations is left out, the third is written as 2.
        // The notices take the list index i instead.
        ++written;
        const QByteArrayView n = (++number).digits();
        FlatTextChanges changes;
        QByteArray& out = output.pending();
        if (*grammar.leadingLine)
            out.append(n).append(separator).append(grammar.leadingLine).append("\r\n");
        out.append(n).append(separator).append(grammar.fileKey).append(separator);
        appendFlatUtf8(out, stations.urlWtf8(i, urlScratch), changes);
        out.append("\r\n").append(n).append(separator).append(grammar.titleKey).append(separator);
        appendFlatUtf8(out, stations.titelWtf8(i, titelScratch), changes);
        out.append("\r\n");
        // The address and the title share one changes, so it is counted only after both are
        // appended.
        countFlatChanges(changes, stations, i, fileName, report);
        // Checked between stations, once the lines of one are complete. A false from here ends the
        // writing before the report is told a number written.
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.flush();
}
