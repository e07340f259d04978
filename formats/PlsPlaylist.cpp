#include "formats/PlsPlaylist.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"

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

void appendStation(const ProfileFile& file, qint64 n, Stations& stations)
{
    const QString number = QString::number(n);
    const QString url = file.read(kPlaylist, QString(u"file"_s + number));
    stations.append(file.read(kPlaylist, QString(u"title"_s + number)), url);
}

} // namespace

Stations readPls(const ProfileFile& file, const QString& fileName, Report& report,
                  int countLimit)
{
    Stations stations;
    const QString countText = file.read(kPlaylist, u"numberofentries");
    // Without a count the file's own numbered entries are its stations.
    const bool counted = !countText.isEmpty();
    const int count = counted ? parseProfileInt(countText, 0) : 0;
    // Every number up to the count adds a station, with or without entries, up to the limit.
    const qint64 limit = qBound(0, count, countLimit);
    stations.reserve(limit, 0);
    for (qint64 n = 1; n <= limit; ++n)
        appendStation(file, n, stations);

    // Beyond the limit, and without a count, only the numbers the file has entries for, so that
    // the stations are bounded by the file's size whatever the count says.
    QList<qint64> numbers, unread;
    file.forEachKey(kPlaylist, [&](const QString& key) {
        const qint64 n = entryNumber(key);
        if (n <= limit || n > std::numeric_limits<int>::max())
            return;
        (!counted || n <= count ? numbers : unread).append(n);
    });
    auto sortUnique = [](QList<qint64>& list) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    };
    sortUnique(numbers);
    for (const qint64 n : numbers)
        appendStation(file, n, stations);
    if (counted && count > countLimit && numbers.size() < count - countLimit) {
        Notice notice;
        notice.kind = Notice::Kind::CountCapped;
        notice.file = fileName;
        notice.count = stations.size();
        notice.value = count;
        report.add(notice);
    }
    if (!unread.isEmpty()) {
        sortUnique(unread);
        Notice notice;
        notice.kind = Notice::Kind::BeyondCount;
        notice.file = fileName;
        notice.count = unread.size();
        notice.firstNumber = unread.first();
        notice.firstTitle =
            file.read(kPlaylist, QString(u"title"_s + QString::number(unread.first())));
        notice.value = count;
        report.add(notice);
    }
    return stations;
}

namespace {

// The playlist's bytes, gathered in one reused buffer and handed on a MiB at a time.
class PlsOutput {
public:
    explicit PlsOutput(const std::function<bool(QByteArrayView)>& sink) : m_sink(sink)
    {
        m_buffer.resize(kSlack);
        m_out = m_buffer.data();
    }
    // Room for size more bytes at position(); false when the sink failed. A small playlist
    // never takes the whole MiB.
    bool reserve(qsizetype size)
    {
        const qsizetype needed = used() + size;
        if (needed <= m_buffer.size())
            return true;
        if (needed <= kChunk + kSlack) {
            grow(qMin(qMax(needed, 2 * m_buffer.size()), kChunk + kSlack));
            return true;
        }
        if (!flush())
            return false;
        if (size > m_buffer.size())
            grow(size);
        return true;
    }
    char*& position() { return m_out; }
    bool append(QByteArrayView bytes)
    {
        if (!reserve(bytes.size()))
            return false;
        std::memcpy(m_out, bytes.data(), size_t(bytes.size()));
        m_out += bytes.size();
        return flushWhenFull();
    }
    bool flushWhenFull() { return used() < kChunk || flush(); }
    bool flush()
    {
        const bool ok = m_sink(QByteArrayView(m_buffer.constData(), used()));
        m_out = m_buffer.data();
        return ok;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    static constexpr qsizetype kSlack = 4096;
    qsizetype used() const { return m_out - m_buffer.constData(); }
    void grow(qsizetype size)
    {
        const qsizetype at = used();
        m_buffer.resize(size);
        m_out = m_buffer.data() + at;
    }
    const std::function<bool(QByteArrayView)>& m_sink;
    QByteArray m_buffer;
    char* m_out = nullptr;
};

char* appendLiteral(char* out, const char* text, size_t size)
{
    std::memcpy(out, text, size);
    return out + size;
}

char* appendNumber(char* out, qsizetype n)
{
    char digits[24];
    int k = 0;
    do {
        digits[k++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0)
        *out++ = digits[--k];
    return out;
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
    PlsOutput output(sink);
    if (!output.append("[playlist]\r\nnumberofentries=" + QByteArray::number(stations.size()) +
                       "\r\n"))
        return false;
    const bool direct = !general && ansiIsWindows1252();
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QByteArrayView url = stations.urlWtf8(i), titel = stations.titelWtf8(i);
        if (!direct || holdsLineBreak(url) || holdsLineBreak(titel)) {
            if (!output.append(generalStation(stations, i, fileName, report)))
                return false;
            continue;
        }
        // Windows-1252 takes at most as many bytes as WTF-8.
        if (!output.reserve(url.size() + titel.size() + 64))
            return false;
        char*& out = output.position();
        bool lost = false;
        out = appendLiteral(out, "file", 4);
        out = appendNumber(out, i + 1);
        *out++ = '=';
        out = wtf8ToWindows1252(url, out, &lost);
        out = appendLiteral(out, "\r\ntitle", 7);
        out = appendNumber(out, i + 1);
        *out++ = '=';
        out = wtf8ToWindows1252(titel, out, &lost);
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
    return readPls(ProfileFile::open(path), QFileInfo(path).fileName(), report);
}

void WritePlsPlaylist(const Stations& stations, const QString& path, Report& report)
{
    if (QDir::toNativeSeparators(path).size() > kPlsMaxPathLength)
        throw ConversionError(ioErrorMessage(3));
    writeFileAtomically(path, [&](const ByteSink& sink) {
        return writePls(stations, QFileInfo(path).fileName(), report, sink);
    });
}
