#include "formats/PlsPlaylist.h"

#include "core/ConversionError.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/ProfileScan.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kPlaylist = u"playlist"_s;

// The station number of a "file<n>" or "title<n>" key, as the reader would ask for it; 0 for
// any other key.
qint64 entryNumber(QStringView key)
{
    QStringView digits;
    if (startsWithAsciiCi(key, u"file"))
        digits = key.sliced(4);
    else if (startsWithAsciiCi(key, u"title"))
        digits = key.sliced(5);
    if (digits.isEmpty() || digits.size() > 10 || digits[0] == u'0')
        return 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    return digits.toLongLong();
}

// What the reader asks of a file, through the profile layer.
class ProfileEntries {
public:
    static constexpr bool kAscending = false;
    explicit ProfileEntries(const ProfileFile& file) : m_file(file) {}
    QString countText() const { return m_file.read(kPlaylist, u"numberofentries"); }
    QString title(qint64 n) const { return m_file.read(kPlaylist, key(u"title", n)); }
    void append(qint64 n, Stations& stations) const
    {
        const QString url = m_file.read(kPlaylist, key(u"file", n));
        stations.append(title(n), url);
    }
    // Every number a key stands for (0 for other keys), in file order, repeats included.
    template <typename Visit> void forEachNumber(Visit visit) const
    {
        m_file.forEachKey(kPlaylist, [&](const QString& key) { visit(entryNumber(key)); });
    }

private:
    static QString key(QStringView name, qint64 n) { return name.toString() + QString::number(n); }
    const ProfileFile& m_file;
};

// The same answers from one scan of the file's bytes, for a file of the plain shape writers give
// it: "[playlist]" first, then only "key=value" lines whose key is letters and digits, whose value
// neither begins nor ends with a blank nor begins with a quote, no NUL, and UTF-8 or
// Windows-1252. There the profile rules (trimming, quotes, comments, sections, names without
// regard to case, the first entry of a name) give every value exactly as it stands, so the scan
// answers as the profile layer would; any other file is not scanned.
class ScannedEntries {
public:
    // forEachNumber visits each number once, in ascending order.
    static constexpr bool kAscending = true;
    // False when the bytes are not of that shape.
    bool scan(QByteArrayView bytes);
    QString countText() const { return decode(m_count); }
    QString title(qint64 n) const { return decode(value(n, &Slot::title)); }
    void append(qint64 n, Stations& stations) const
    {
        const QByteArrayView url = value(n, &Slot::file), titel = value(n, &Slot::title);
        if (m_utf8)
            stations.appendWtf8(titel, url);
        else
            stations.appendWindows1252(titel, url);
    }
    template <typename Visit> void forEachNumber(Visit visit) const
    {
        for (qsizetype i = 0; i < qsizetype(m_slots.size()); ++i) {
            if (m_slots[i].file || m_slots[i].title)
                visit(qint64(i) + 1);
        }
    }

private:
    // Where the values of station n begin, 0 for none (no value begins the file).
    struct Slot {
        quint32 file = 0;
        quint32 title = 0;
    };
    QByteArrayView value(qint64 n, quint32 Slot::*which) const
    {
        if (n < 1 || n > qint64(m_slots.size()) || !(m_slots[n - 1].*which))
            return {};
        return valueAt(m_bytes, m_slots[n - 1].*which);
    }
    QString decode(QByteArrayView value) const { return decodeValue(value, m_utf8); }

    QByteArrayView m_bytes;
    bool m_utf8 = false;
    QByteArrayView m_count;
    std::vector<Slot> m_slots;
};

bool ScannedEntries::scan(QByteArrayView bytes)
{
    qsizetype start = 0;
    if (!scannableProfile(bytes, &start, &m_utf8))
        return false;
    m_bytes = bytes;
    m_slots.reserve(size_t(bytes.size() / 64));
    bool plain = true, first = true, counted = false;
    forEachLine(bytes.data() + start, bytes.size() - start, [&](qsizetype b, qsizetype e) {
        if (!plain)
            return;
        const QByteArrayView line = bytes.sliced(start + b, e - b);
        if (first) {
            first = false;
            plain = line.compare("[playlist]", Qt::CaseInsensitive) == 0;
            return;
        }
        QByteArrayView key, value;
        if (!plainEntry(line, &key, &value)) {
            plain = false;
            return;
        }
        if (key.compare("numberofentries", Qt::CaseInsensitive) == 0) {
            if (!counted)
                m_count = value;
            counted = true;
            return;
        }
        const bool isFile =
            key.size() > 4 && key.first(4).compare("file", Qt::CaseInsensitive) == 0;
        const bool isTitle =
            key.size() > 5 && key.first(5).compare("title", Qt::CaseInsensitive) == 0;
        if (!isFile && !isTitle)
            return;
        const QByteArrayView digits = key.sliced(isFile ? 4 : 5);
        qint64 n = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return; // another key, which the reader never asks for
            n = n * 10 + (c - '0');
            if (n > std::numeric_limits<int>::max())
                return;
        }
        if (digits.front() == '0' || n == 0)
            return;
        // Numbers far beyond the lines would make the slots larger than the file.
        if (n > bytes.size() / 8 + 16) {
            plain = false;
            return;
        }
        if (qsizetype(m_slots.size()) < n)
            m_slots.resize(size_t(n));
        // The first entry of a name counts, an empty one too.
        quint32& slot = isFile ? m_slots[n - 1].file : m_slots[n - 1].title;
        if (!slot)
            slot = quint32(value.data() - bytes.data());
    });
    return plain && !first;
}

// The reader, over either source of answers.
template <typename Entries>
Stations readEntries(const Entries& file, Stations stations, const QString& fileName,
                     Report& report, int countLimit)
{
    const QString countText = file.countText();
    // Without a count the file's own numbered entries are its stations.
    const bool counted = !countText.isEmpty();
    const int count = counted ? parseProfileInt(countText, 0) : 0;
    // Every number up to the count adds a station, with or without entries, up to the limit.
    const qint64 limit = qBound(0, count, countLimit);
    stations.reserve(limit, 0);
    for (qint64 n = 1; n <= limit; ++n)
        file.append(n, stations);

    // Beyond the limit, and without a count, only the numbers the file has entries for, so that
    // the stations are bounded by the file's size whatever the count says.
    auto beyondLimit = [&](qint64 n) { return n > limit && n <= std::numeric_limits<int>::max(); };
    auto taken = [&](qint64 n) { return !counted || n <= count; };
    qsizetype takenCount = 0, unreadCount = 0;
    qint64 firstUnread = 0;
    if constexpr (Entries::kAscending) {
        file.forEachNumber([&](qint64 n) {
            if (beyondLimit(n) && taken(n))
                ++takenCount;
            else if (beyondLimit(n) && unreadCount++ == 0)
                firstUnread = n;
        });
        stations.reserve(stations.size() + takenCount, 0);
        file.forEachNumber([&](qint64 n) {
            if (beyondLimit(n) && taken(n))
                file.append(n, stations);
        });
    } else {
        QList<qint64> numbers, unread;
        file.forEachNumber([&](qint64 n) {
            if (beyondLimit(n))
                (taken(n) ? numbers : unread).append(n);
        });
        auto sortUnique = [](QList<qint64>& list) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        };
        sortUnique(numbers);
        sortUnique(unread);
        takenCount = numbers.size();
        unreadCount = unread.size();
        firstUnread = unread.isEmpty() ? 0 : unread.first();
        stations.reserve(stations.size() + numbers.size(), 0);
        for (const qint64 n : numbers)
            file.append(n, stations);
    }
    if (counted && count > countLimit && takenCount < count - countLimit) {
        Notice notice;
        notice.kind = Notice::Kind::CountCapped;
        notice.file = fileName;
        notice.count = stations.size();
        notice.value = count;
        report.add(notice);
    }
    if (unreadCount > 0) {
        Notice notice;
        notice.kind = Notice::Kind::BeyondCount;
        notice.file = fileName;
        notice.count = unreadCount;
        notice.firstNumber = firstUnread;
        notice.firstTitle = file.title(firstUnread);
        notice.value = count;
        report.add(notice);
    }
    return stations;
}

} // namespace

Stations readPls(const ProfileFile& file, const QString& fileName, Report& report, int countLimit)
{
    return readEntries(ProfileEntries(file), Stations(), fileName, report, countLimit);
}

std::optional<Stations> scanPls(QByteArrayView bytes, std::shared_ptr<const void> owner,
                                const QString& fileName, Report& report, int countLimit)
{
    ScannedEntries entries;
    if (!entries.scan(bytes))
        return std::nullopt;
    Stations stations;
    if (owner)
        stations.referTo(std::move(owner), bytes);
    return readEntries(entries, std::move(stations), fileName, report, countLimit);
}

namespace {

char* appendLiteral(char* out, const char* text, size_t size)
{
    std::memcpy(out, text, size);
    return out + size;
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
    bool lostUrl = false, lostTitel = false;
    const QByteArray n = QByteArray::number(i + 1);
    QByteArray lines;
    lines.append("file").append(n).append('=').append(encodeAnsi(url, &lostUrl));
    lines.append("\r\ntitle").append(n).append('=').append(encodeAnsi(titel, &lostTitel));
    lines.append("\r\n");
    if (lostUrl || lostTitel)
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
        // Windows-1252 takes at most as many bytes as WTF-8.
        if (!output.reserve(url.bytes.size() + titel.bytes.size() + 64))
            return false;
        char*& out = output.position();
        bool lost = false;
        out = appendLiteral(out, "file", 4);
        out = writeDecimal(out, i + 1);
        *out++ = '=';
        out = textAsWindows1252(url, out, &lost);
        out = appendLiteral(out, "\r\ntitle", 7);
        out = writeDecimal(out, i + 1);
        *out++ = '=';
        out = textAsWindows1252(titel, out, &lost);
        out = appendLiteral(out, "\r\n", 2);
        if (lost)
            report.count(Notice::Kind::Unencodable, fileName, i + 1, stations.titel(i));
        if (!output.flushWhenFull())
            return false;
    }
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
    const QString fileName = QFileInfo(path).fileName();
    // The profile layer has its own answer for a file it cannot read: no stations.
    if (const std::shared_ptr<const SourceBytes> source = SourceBytes::tryOpen(path)) {
        if (std::optional<Stations> stations = scanPls(source->bytes(), source, fileName, report))
            return std::move(*stations);
    }
    return readPls(ProfileFile::open(path), fileName, report);
}

void WritePlsPlaylist(const Stations& stations, const QString& path, Report& report)
{
    if (QDir::toNativeSeparators(path).size() > kPlsMaxPathLength)
        throw ConversionError(ioErrorMessage(3));
    writeFileAtomically(path, [&](const ByteSink& sink) {
        return writePls(stations, QFileInfo(path).fileName(), report, sink);
    });
}
