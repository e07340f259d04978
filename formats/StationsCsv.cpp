#include "formats/StationsCsv.h"

#include "core/Progress.h"
#include "formats/Address.h"
#include "formats/FormatFiles.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A field as it stands in the text: its raw bytes, and where a plain view of its text lies (the
// bytes inside its quotes) unless it needs decoding.
struct Field {
    QByteArrayView raw;
    QByteArrayView plain;
    bool decode = false;
};

// Reads the record at `at` into fields; returns where the next one starts.
qsizetype readRecord(QByteArrayView text, qsizetype at, std::vector<Field>& fields)
{
    fields.clear();
    const qsizetype n = text.size();
    const char* p = text.data();
    for (;;) {
        // PyRadio's reader skips blanks after a comma.
        while (at < n && p[at] == ' ')
            ++at;
        const qsizetype begin = at;
        Field field;
        if (at < n && p[at] == '"') {
            bool escaped = false;
            ++at;
            for (;;) {
                while (at < n && p[at] != '"')
                    ++at;
                if (at + 1 < n && p[at + 1] == '"') {
                    escaped = true;
                    at += 2;
                    continue;
                }
                break;
            }
            const qsizetype close = at;
            if (at < n)
                ++at;
            // Text after the closing quote belongs to the field too, as Python's reader has it.
            while (at < n && p[at] != ',' && p[at] != '\r' && p[at] != '\n')
                ++at;
            field.decode = escaped || at != close + 1;
            field.plain = text.sliced(begin + 1, close - begin - 1);
        } else {
            while (at < n && p[at] != ',' && p[at] != '\r' && p[at] != '\n')
                ++at;
            field.plain = text.sliced(begin, at - begin);
        }
        field.raw = text.sliced(begin, at - begin);
        fields.push_back(field);
        if (at < n && p[at] == ',') {
            ++at;
            continue;
        }
        if (at < n && p[at] == '\r')
            ++at;
        if (at < n && p[at] == '\n')
            ++at;
        return at;
    }
}

// A quoted field's text: "" as one quote, the text after its closing quote kept.
QByteArrayView decoded(const Field& field, QByteArray& out)
{
    if (!field.decode)
        return field.plain;
    out.resize(0);
    const QByteArrayView raw = field.raw;
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '"')
            out.append(raw[i]);
        else if (quoted && i + 1 < raw.size() && raw[i + 1] == '"')
            out.append('"'), ++i;
        else
            quoted = !quoted;
    }
    return out;
}

// The columns of the directory's export, from its header row; absent ones are -1.
struct Columns {
    qsizetype name = -1, url = -1, resolved = -1;
};

Columns headerColumns(const std::vector<Field>& fields)
{
    Columns columns;
    for (qsizetype i = 0; i < qsizetype(fields.size()); ++i) {
        // A quoted field is a value: our writer quotes a first station named like a column.
        if (fields[size_t(i)].raw.startsWith('"'))
            continue;
        const QByteArrayView name = trimmedBlanks(fields[size_t(i)].plain);
        if (equalsAsciiCi(name, "name") && columns.name < 0)
            columns.name = i;
        else if (equalsAsciiCi(name, "url") && columns.url < 0)
            columns.url = i;
        else if (equalsAsciiCi(name, "url_resolved") && columns.resolved < 0)
            columns.resolved = i;
    }
    if (columns.name < 0 || (columns.url < 0 && columns.resolved < 0))
        return {};
    return columns;
}

bool isHeader(const Columns& columns)
{
    return columns.name >= 0;
}

} // namespace

Stations parseStationsCsv(QByteArrayView bytes, const QString& path, Report& report,
                          std::shared_ptr<const void> owner)
{
    QByteArray wide;
    const LineSource source = narrowLineSource(bytes, wide);
    const QString fileName = sourceName(path);
    Stations stations = listOver(bytes, wide.isEmpty() ? owner : nullptr, 40);
    const QByteArrayView text = source.bytes;
    std::vector<Field> fields;
    QByteArray titelScratch, urlScratch;
    Columns columns;
    bool first = true;
    qsizetype row = 0;
    for (qsizetype at = 0; at < text.size();) {
        // PyRadio's comments and blank lines are lines, not records.
        if (text[at] == '#' && !isHeader(columns)) {
            at = findLineEnd(text.data() + at, text.data() + text.size()) - text.data();
            continue;
        }
        if (text[at] == '\r' || text[at] == '\n') {
            ++at;
            continue;
        }
        at = readRecord(text, at, fields);
        ++row;
        if (first) {
            first = false;
            columns = headerColumns(fields);
            if (isHeader(columns))
                continue;
        }
        const auto field = [&](qsizetype i, QByteArray& scratch) {
            return i >= 0 && i < qsizetype(fields.size())
                       ? trimmedBlanks(decoded(fields[size_t(i)], scratch))
                       : QByteArrayView();
        };
        QByteArrayView titel, url;
        if (isHeader(columns)) {
            titel = field(columns.name, titelScratch);
            url = field(columns.resolved, urlScratch);
            if (url.isEmpty())
                url = field(columns.url, urlScratch);
        } else {
            titel = field(0, titelScratch);
            url = field(1, urlScratch);
            if (url == "-" && !fields[1].raw.startsWith('"'))
                continue; // a group heading
        }
        if (url.isEmpty()) {
            report.count(Notice::Kind::EntryWithoutAddress, fileName, row, lineText(source, titel));
            continue;
        }
        appendFromLines(stations, source, titel, url);
        noteRelativeAddress(stations, fileName, report);
    }
    return stations;
}

Stations parseStationsCsv(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseStationsCsv(bytes, path, report, {});
}

namespace {

// A field as PyRadio's reader gives it back: quoted where it holds a comma or a quote, or where
// it opens with what the reader would skip or take for a comment.
void appendCsvField(QByteArray& out, QByteArrayView text, bool first, bool column)
{
    // "-" as an address is PyRadio's group heading: quoted, our reader keeps it a station.
    const bool quote = column || text.contains(',') || text.contains('"') ||
                       (!first && trimmedBlanks(text) == "-") ||
                       (!text.isEmpty() && (text.front() == ' ' || (first && text.front() == '#')));
    if (!quote) {
        out.append(text);
        return;
    }
    out.append('"');
    for (const char c : text) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

} // namespace

bool writeStationsCsv(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    QByteArray urlScratch, titelScratch, flat, url;
    qsizetype written = 0;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        FlatTextChanges changes;
        QByteArray& out = output.pending();
        QByteArray& titel = flat;
        titel.resize(0);
        appendFlatUtf8(titel, stations.titelWtf8(i, titelScratch), changes);
        url.resize(0);
        appendFlatUtf8(url, stations.urlWtf8(i, urlScratch), changes);
        // The first row must not pass for the directory's header.
        const auto column = [&](QByteArrayView text) {
            const QByteArrayView t = trimmedBlanks(text);
            return written == 0 && (equalsAsciiCi(t, "name") || equalsAsciiCi(t, "url") ||
                                    equalsAsciiCi(t, "url_resolved"));
        };
        const bool header = column(titel) || column(url);
        if (written == 0)
            appendMarkBeforeLeadingMark(out, titel);
        appendCsvField(out, titel, true, header);
        out.append(',');
        appendCsvField(out, url, false, header);
        out.append("\r\n");
        ++written;
        countFlatChanges(changes, stations, i, fileName, report);
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.flush();
}

Stations ReadStationsCsv(const QString& path, Report& report)
{
    return readMappedFile(path, report, parseStationsCsv);
}

void WriteStationsCsv(const Stations& stations, const QString& path, Report& report)
{
    writeFileReplacing(stations, path, report, writeStationsCsv);
}

bool looksLikeStationsCsv(const SourceHead& head)
{
    const QByteArray text = head.start().toUtf8();
    std::vector<Field> fields;
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == '#' || text[at] == '\r' || text[at] == '\n') {
            at = findLineEnd(text.data() + at, text.data() + text.size()) - text.data();
            while (at < text.size() && (text[at] == '\r' || text[at] == '\n'))
                ++at;
            continue;
        }
        readRecord(text, at, fields);
        return isHeader(headerColumns(fields)) ||
               (fields.size() >= 2 && isHttpAddress(fields[1].plain));
    }
    return false;
}
