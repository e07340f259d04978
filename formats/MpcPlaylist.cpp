#include "formats/MpcPlaylist.h"

#include "core/ConversionError.h"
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

constexpr QStringView kHeader = u"mpcplaylist";

bool equalsAsciiCi(QStringView text, QStringView lower)
{
    return text.size() == lower.size() && startsWithAsciiCi(text, lower);
}

// The entry number a line begins with: digits, then a comma; 0 for any other line.
qint64 entryNumber(QStringView line, qsizetype* comma)
{
    qint64 n = 0;
    qsizetype i = 0;
    for (; i < line.size() && line[i] >= u'0' && line[i] <= u'9'; ++i) {
        if (i == 18)
            return 0; // larger than any playlist
        n = n * 10 + (line[i].unicode() - u'0');
    }
    if (i == 0 || i == line.size() || line[i] != u',')
        return 0;
    *comma = i;
    return n;
}

struct Line {
    qint64 number;
    bool filename; // else label
    QStringView value;
};

} // namespace

Stations parseMpcPlaylist(QByteArrayView bytes, const QString& path, Report& report)
{
    const QString text = decodeText(bytes).text;
    const QString fileName = QFileInfo(path).fileName();
    std::vector<Line> lines;
    bool first = true;
    forEachLine(text.utf16(), text.size(), [&](qsizetype b, qsizetype e) {
        const QStringView line = QStringView(text).sliced(b, e - b);
        if (first) {
            if (!equalsAsciiCi(trimmedBlanks(line), kHeader))
                throw ConversionError(u"%1 is not an MPC playlist: its first line is not "
                                      u"MPCPLAYLIST"_s.arg(QDir::toNativeSeparators(path)));
            first = false;
            return;
        }
        qsizetype comma = 0;
        const qint64 number = entryNumber(line, &comma);
        if (number <= 0)
            return;
        const QStringView rest = line.sliced(comma + 1);
        const qsizetype second = rest.indexOf(u',');
        if (second < 0)
            return;
        const QStringView key = rest.first(second);
        if (equalsAsciiCi(key, u"filename"))
            lines.push_back({number, true, rest.sliced(second + 1)});
        else if (equalsAsciiCi(key, u"label"))
            lines.push_back({number, false, rest.sliced(second + 1)});
    });
    if (first)
        throw ConversionError(u"%1 is not an MPC playlist: its first line is not MPCPLAYLIST"_s.arg(
            QDir::toNativeSeparators(path)));
    // In number order; within an entry, in file order, so that the last line of a key counts.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.number < b.number; });
    Stations stations;
    for (size_t i = 0; i < lines.size();) {
        const qint64 number = lines[i].number;
        std::optional<QStringView> url, titel;
        for (; i < lines.size() && lines[i].number == number; ++i)
            (lines[i].filename ? url : titel) = lines[i].value;
        if (!url) {
            report.count(Notice::Kind::EntryWithoutAddress, fileName, number,
                         titel.value_or(QStringView()).toString());
            continue;
        }
        stations.append(titel.value_or(QStringView()), *url);
        noteRelativeAddress(stations, fileName, report);
    }
    return stations;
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
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        const QByteArrayView n(number, writeDecimal(number, ++written) - number);
        bool lineBreak = false, surrogate = false;
        QByteArray& out = output.pending();
        out.append(n).append(",type,0\r\n").append(n).append(",filename,");
        appendFlatUtf8(out, stations.urlWtf8(i, urlScratch), &lineBreak, &surrogate);
        out.append("\r\n").append(n).append(",label,");
        appendFlatUtf8(out, stations.titelWtf8(i, titelScratch), &lineBreak, &surrogate);
        out.append("\r\n");
        if (lineBreak)
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, stations.titel(i));
        if (surrogate)
            report.count(Notice::Kind::NotUtf8, fileName, i + 1, stations.titel(i));
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.flush();
}

bool looksLikeMpcPlaylist(const SourceHead& head)
{
    return !head.lines().isEmpty() && equalsAsciiCi(head.lines().first(), kHeader);
}

Stations ReadMpcPlaylist(const QString& path, Report& report)
{
    return parseMpcPlaylist(readFile(path), path, report);
}

void WriteMpcPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(path, [&](const ByteSink& sink) {
        return writeMpcPlaylist(stations, QFileInfo(path).fileName(), report, sink);
    });
}
