#include "formats/PlsPlaylist.h"

#include "core/ConversionError.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView kPlaylist = "playlist";

bool startsWithWord(QByteArrayView key, QByteArrayView lower)
{
    return key.size() >= lower.size() && profile::sameName(key.first(lower.size()), lower);
}

// The station number of a "file<n>" or "title<n>" key, as the reader would ask for it; 0 for
// any other key.
qint64 entryNumber(QByteArrayView key)
{
    QByteArrayView digits;
    if (startsWithWord(key, "file"))
        digits = key.sliced(4);
    else if (startsWithWord(key, "title"))
        digits = key.sliced(5);
    if (digits.isEmpty() || digits.size() > 10 || digits[0] == '0')
        return 0;
    qint64 n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// What the reader asks of the file.
class Entries {
public:
    explicit Entries(const ProfileModel& model) : m_model(model) {}
    QString countText() const
    {
        return ProfileModel::decoded(m_model.value(kPlaylist, "numberofentries").value_or(Text{}));
    }
    QString title(qint64 n) const { return ProfileModel::decoded(value("title", n)); }
    void append(qint64 n, Stations& stations) const
    {
        stations.append(value("title", n), value("file", n));
    }
    // Every number a key stands for (0 for other keys), in file order, repeats included.
    template <typename Visit> void forEachNumber(Visit visit) const
    {
        m_model.forEachKey(kPlaylist, [&](Text key) { visit(entryNumber(key.bytes)); });
    }

private:
    using Text = ProfileModel::Text;
    // A missing entry reads as empty, in the model's form like any other.
    Text value(QByteArrayView name, qint64 n) const
    {
        char key[24];
        std::memcpy(key, name.data(), size_t(name.size()));
        const char* end = writeDecimal(key + name.size(), n);
        return m_model.value(kPlaylist, QByteArrayView(key, end - key))
            .value_or(Text{{}, m_model.isWindows1252()});
    }
    const ProfileModel& m_model;
};

void sortUnique(QList<qint64>& list)
{
    if (!std::is_sorted(list.begin(), list.end()))
        std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

Stations readPls(const ProfileFile& file, const QString& fileName, Report& report, int countLimit)
{
    const Entries entries(file.model());
    Stations stations;
    stations.referTo(file.model().keeper(), file.model().keptBytes());
    const QString countText = entries.countText();
    // Without a count the file's own numbered entries are its stations.
    const bool counted = !countText.isEmpty();
    const int count = counted ? parseProfileInt(countText, 0) : 0;
    // Every number up to the count adds a station, with or without entries, up to the limit.
    const qint64 limit = qBound(0, count, countLimit);
    stations.reserve(limit, 0);
    for (qint64 n = 1; n <= limit; ++n) {
        entries.append(n, stations);
        noteRelativeAddress(stations, fileName, report);
    }

    // Beyond the limit, and without a count, only the numbers the file has entries for, so that
    // the stations are bounded by the file's size whatever the count says.
    auto beyondLimit = [&](qint64 n) { return n > limit && n <= std::numeric_limits<int>::max(); };
    auto taken = [&](qint64 n) { return !counted || n <= count; };
    QList<qint64> numbers, unread;
    entries.forEachNumber([&](qint64 n) {
        if (beyondLimit(n))
            (taken(n) ? numbers : unread).append(n);
    });
    sortUnique(numbers);
    sortUnique(unread);
    stations.reserve(stations.size() + numbers.size(), 0);
    for (const qint64 n : numbers) {
        entries.append(n, stations);
        noteRelativeAddress(stations, fileName, report);
    }
    if (counted && count > countLimit && numbers.size() < count - countLimit) {
        Notice notice;
        notice.kind = Notice::Kind::CountCapped;
        notice.file = fileName;
        notice.count = stations.size();
        notice.value = count;
        report.add(notice);
    }
    if (!unread.isEmpty()) {
        Notice notice;
        notice.kind = Notice::Kind::BeyondCount;
        notice.file = fileName;
        notice.count = unread.size();
        notice.firstNumber = unread.first();
        notice.firstTitle = entries.title(unread.first());
        notice.value = count;
        report.add(notice);
    }
    return stations;
}

namespace {

void appendDecimal(QByteArray& out, qint64 n)
{
    char digits[24];
    out.append(digits, writeDecimal(digits, n) - digits);
}

// A station's text in Windows-1252 exactly as encodeAnsi writes it: the source's own bytes as
// they are, WTF-8 through the table with a default character for what the code page lacks.
void appendWindows1252(QByteArray& out, const Stations::Text& text, bool* lost)
{
    if (text.windows1252) {
        out.append(text.bytes);
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + text.bytes.size()); // Windows-1252 takes at most as many bytes as WTF-8
    out.resize(wtf8ToWindows1252(text.bytes, out.data() + at, lost) - out.constData());
}

// An address in the ANSI code page; what it cannot hold percent-encoded, and said.
void appendAnsiAddress(QByteArray& out, QStringView url, const Stations& stations, qsizetype i,
                       const QString& fileName, Report& report)
{
    bool lost = false;
    const QByteArray ansi = encodeAnsi(url, &lost);
    if (!lost) {
        out.append(ansi);
        return;
    }
    bool encoded = false;
    out.append(encodeAnsi(addressForAnsi(url, &encoded)));
    report.count(Notice::Kind::PercentEncoded, fileName, i + 1, stations.titel(i));
}

// One station through its decoded text: line breaks as blanks, the platform's encoder.
QByteArray generalStation(const Stations& stations, qsizetype i, const QString& fileName,
                          Report& report)
{
    QString url = stations.url(i);
    QString titel = stations.titel(i);
    if (hasLineBreak(url) || hasLineBreak(titel)) {
        report.count(Notice::Kind::LineBreaks, fileName, i + 1, titel);
        url = lineBreaksAsBlanks(url);
        titel = lineBreaksAsBlanks(titel);
    }
    bool lostTitel = false;
    const QByteArray n = QByteArray::number(i + 1);
    QByteArray lines;
    lines.append("file").append(n).append('=');
    appendAnsiAddress(lines, url, stations, i, fileName, report);
    lines.append("\r\ntitle").append(n).append('=').append(encodeAnsi(titel, &lostTitel));
    lines.append("\r\n");
    if (lostTitel)
        report.count(Notice::Kind::Unencodable, fileName, i + 1, titel);
    return lines;
}

bool writeStations(const Stations& stations, const QString& fileName, Report& report,
                   const std::function<bool(QByteArrayView)>& sink, bool general)
{
    ChunkedOutput output(sink);
    if (!output.append("[playlist]\r\nnumberofentries=" + QByteArray::number(stations.size()) +
                       "\r\n"))
        return false;
    const bool direct = !general && ansiIsWindows1252();
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const Stations::Text url = stations.urlText(i), titel = stations.titelText(i);
        if (hasNoAddress(url.bytes))
            report.count(Notice::Kind::EmptyFileEntry, fileName, i + 1, stations.titel(i));
        if (!direct || hasLineBreak(url.bytes) || hasLineBreak(titel.bytes)) {
            if (!output.append(generalStation(stations, i, fileName, report)))
                return false;
            continue;
        }
        QByteArray& out = output.pending();
        bool lost = false;
        out.append("file");
        appendDecimal(out, i + 1);
        out.append('=');
        const qsizetype urlAt = out.size();
        appendWindows1252(out, url, &lost);
        if (lost) {
            out.truncate(urlAt);
            appendAnsiAddress(out, stations.url(i), stations, i, fileName, report);
            lost = false;
        }
        out.append("\r\ntitle");
        appendDecimal(out, i + 1);
        out.append('=');
        appendWindows1252(out, titel, &lost);
        out.append("\r\n");
        if (lost)
            report.count(Notice::Kind::Unencodable, fileName, i + 1, stations.titel(i));
        if (!output.flushWhenFull())
            return false;
    }
    // Every station keeps its numbered slot.
    report.wrote(stations.size());
    return output.flush();
}

} // namespace

bool writePls(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink)
{
    return writeStations(stations, fileName, report, sink, false);
}

bool writePlsGeneral(const Stations& stations, const QString& fileName, Report& report,
                     const std::function<bool(QByteArrayView)>& sink)
{
    return writeStations(stations, fileName, report, sink, true);
}

Stations ReadPlsPlaylist(const QString& path, Report& report)
{
    return readPls(ProfileFile::open(path), QFileInfo(path).fileName(), report);
}

void WritePlsPlaylist(const Stations& stations, const QString& path, Report& report)
{
    if (kPlsMaxPathLength > 0 && QDir::toNativeSeparators(path).size() > kPlsMaxPathLength)
        throw ConversionError(ioErrorMessage(3));
    writeFileAtomically(
        path,
        [&](const ByteSink& sink) {
            return writePls(stations, QFileInfo(path).fileName(), report, sink);
        },
        &report);
}

bool looksLikePls(const SourceHead& head)
{
    for (const QStringView line : head.lines()) {
        const auto name = headerNameOf(line);
        if (name && name->size() == 8 && startsWithAsciiCi(*name, u"playlist"))
            return true;
    }
    return false;
}
