#include "formats/PlsPlaylist.h"

#include "core/ConversionError.h"
#include "core/LargePages.h"
#include "core/Progress.h"
#include "core/Wtf8.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"
#include "profile/ProfileInt.h"
#include "profile/ProfileNames.h"
#include "profile/ProfileText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView kPlaylist = "playlist";

// A "file<n>" or "title<n>" entry of the playlist section, as the reader would ask for it by
// number: the number, which of the two, and its value as read (where it lies in the text, and
// whether a Windows-1252 value is ASCII alone, which the list then keeps as it is), so that the
// stations are made without going through the text again; 12 bytes an entry.
struct Entry {
    quint32 number : 31;
    quint32 title : 1;
    quint32 begin;
    quint32 size : 31;
    quint32 windows1252 : 1;
};

// The entry a key names; nothing for any other key and for numbers no station can have.
std::optional<Entry> numberedEntry(QByteArrayView key)
{
    Entry entry{};
    QByteArrayView digits;
    if (startsWithAsciiCi(key, "file")) {
        digits = key.sliced(4);
    } else if (startsWithAsciiCi(key, "title")) {
        digits = key.sliced(5);
        entry.title = 1;
    }
    if (digits.isEmpty() || digits.size() > 10 || digits[0] == '0')
        return std::nullopt;
    qint64 n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > std::numeric_limits<int>::max())
        return std::nullopt;
    entry.number = quint32(n);
    return entry;
}

// A playlist's stations, and the notices about its count, which are told after those about its
// stations.
struct PlaylistStations {
    Stations stations;
    QList<Notice> countNotices;
};

// The stations of a playlist's numbered entries, given in number order (the first of each
// number and kind first, as the file has them): every number up to the limit is a station, with
// or without entries; beyond it, those numbers the file has entries for, up to the count; the
// rest is told.
class StationsOfEntries {
public:
    StationsOfEntries(const ProfileText& text, std::optional<QByteArrayView> countValue,
                      int countLimit, const QString& fileName, Report& report)
        : m_text(text.text()), m_fileName(fileName), m_report(report)
    {
        const QString countText =
            countValue ? ProfileText::decoded(text.value(*countValue)) : QString();
        // Without a count the file's own numbered entries are its stations.
        m_counted = !countText.isEmpty();
        m_count = m_counted ? parseProfileInt(countText, 0) : 0;
        m_limit = qBound(0, m_count, countLimit);
        m_countLimit = countLimit;
        m_stations.referTo(text.keeper(), text.text());
        // Room never touched costs only address space.
        m_stations.reserve(qMax<qsizetype>(m_limit, text.text().size() / 64), 0);
    }

    void take(const Entry& entry)
    {
        if (entry.number != m_number) {
            close();
            m_number = entry.number;
            m_file = m_title = {};
            m_fileSeen = m_titleSeen = false;
        }
        bool& seen = entry.title ? m_titleSeen : m_fileSeen;
        if (!seen)
            *(entry.title ? &m_title : &m_file) = {m_text.sliced(entry.begin, entry.size),
                                                   bool(entry.windows1252)};
        seen = true;
    }

    PlaylistStations finish()
    {
        close();
        fillUpTo(m_limit);
        PlaylistStations made;
        if (m_counted && m_count > m_countLimit && m_taken < m_count - m_countLimit) {
            Notice notice;
            notice.kind = Notice::Kind::CountCapped;
            notice.file = m_fileName;
            notice.count = m_stations.size();
            notice.value = m_count;
            made.countNotices.append(notice);
        }
        if (m_beyond.count > 0) {
            m_beyond.kind = Notice::Kind::BeyondCount;
            m_beyond.file = m_fileName;
            m_beyond.value = m_count;
            made.countNotices.append(m_beyond);
        }
        made.stations = std::move(m_stations);
        return made;
    }

private:
    void append(Stations::Text title, Stations::Text file)
    {
        m_stations.append(title, file);
        noteRelativeAddress(m_stations, m_fileName, m_report);
    }
    // The numbers up to n without entries, as empty stations.
    void fillUpTo(qint64 n)
    {
        for (; m_filled < n; ++m_filled)
            append({}, {});
    }
    // The station of the number whose entries were taken.
    void close()
    {
        const qint64 n = m_number;
        if (n == 0)
            return;
        if (n <= m_limit) {
            fillUpTo(n - 1);
            append(m_title, m_file);
            m_filled = n;
            return;
        }
        fillUpTo(m_limit);
        if (!m_counted || n <= m_count) {
            append(m_title, m_file);
            ++m_taken;
        } else if (m_beyond.count++ == 0) {
            m_beyond.firstNumber = n;
            m_beyond.firstTitle = ProfileText::decoded(m_title);
        }
    }

    QByteArrayView m_text;
    const QString& m_fileName;
    Report& m_report;
    Stations m_stations;
    bool m_counted = false;
    int m_count = 0, m_countLimit = 0;
    qint64 m_limit = 0;
    qint64 m_filled = 0; // the numbers up to the limit made stations
    qint64 m_taken = 0;  // the stations beyond the limit
    qint64 m_number = 0; // the number whose entries are taken, 0 before the first
    Stations::Text m_file, m_title;
    bool m_fileSeen = false, m_titleSeen = false;
    Notice m_beyond; // the numbers beyond the count
};

// The first "playlist" section's count and numbered entries, in one pass over the file and
// without an index. Most playlists give their count first and their entries in number order:
// then the stations are made as the entries come (inOrder), and none when they do not. Else the
// entries are kept, sorted by number (stably: the first of each number and kind first), and
// then made stations.
std::optional<PlaylistStations> playlistStations(const ProfileText& text, const QString& fileName,
                                                 Report& report, int countLimit, bool inOrder)
{
    std::optional<QByteArrayView> count; // the first "numberofentries" entry's value
    std::optional<StationsOfEntries> made;
    std::vector<Entry> entries;
    if (!inOrder) {
        // About as many entries as a PLS file of short lines holds; room never touched costs
        // only address space.
        entries.reserve(size_t(text.text().size() / 32));
        adviseLargePages(entries.data(), qsizetype(entries.capacity() * sizeof(Entry)));
    }
    bool outOfOrder = false;
    quint32 last = 0;
    enum { Before, Inside, After } place = Before;
    const char* base = text.text().data();
    text.forEachLine([&](QByteArrayView line) {
        if (place == After || outOfOrder)
            return;
        if (const auto name = profile::headerName(line)) {
            place = place == Inside ? After : profile::sameName(*name, kPlaylist) ? Inside : Before;
            return;
        }
        if (place != Inside)
            return;
        const auto e = profile::entry(line);
        if (!e)
            return;
        if (!count && profile::sameName(e->key, "numberofentries")) {
            count = e->valued ? e->value : QByteArrayView();
            return;
        }
        std::optional<Entry> entry = numberedEntry(e->key);
        if (!entry)
            return;
        if (inOrder) {
            if (!count || entry->number < last) {
                outOfOrder = true;
                return;
            }
            last = entry->number;
            if (!made)
                made.emplace(text, count, countLimit, fileName, report);
        }
        // Without "=", the value is empty: it begins at the line's end.
        const Stations::Text value =
            text.value(e->valued ? e->value : QByteArrayView(line.data() + line.size(), 0));
        entry->begin = quint32(value.bytes.data() - base);
        entry->size = quint32(value.bytes.size());
        entry->windows1252 = value.windows1252 && !isAscii(value.bytes);
        if (inOrder)
            made->take(*entry);
        else
            entries.push_back(*entry);
    });
    if (outOfOrder)
        return std::nullopt;
    if (!made)
        made.emplace(text, count, countLimit, fileName, report);
    if (!inOrder) {
        auto byNumber = [](const Entry& a, const Entry& b) { return a.number < b.number; };
        if (!std::is_sorted(entries.begin(), entries.end(), byNumber))
            std::stable_sort(entries.begin(), entries.end(), byNumber);
        for (const Entry& entry : entries)
            made->take(entry);
    }
    return made->finish();
}

} // namespace

Stations readPls(const ProfileText& text, const QString& fileName, Report& report, int countLimit)
{
    // What a pass in order told of the stations is told only when it made them.
    Report inOrder;
    std::optional<PlaylistStations> made =
        playlistStations(text, fileName, inOrder, countLimit, true);
    if (made)
        report.merge(inOrder, 0);
    else
        made = playlistStations(text, fileName, report, countLimit, false);
    for (const Notice& notice : made->countNotices)
        report.add(notice);
    return std::move(made->stations);
}

namespace {

// A station's text in Windows-1252 exactly as encodeAnsi writes it: the source's own bytes as
// they are, WTF-8 through the table with a default character for what the code page lacks. Out
// needs room for the text's bytes.
char* putWindows1252(char* out, const Stations::Text& text, bool* lost)
{
    return text.windows1252 ? putBytes(out, text.bytes) : wtf8ToWindows1252(text.bytes, out, lost);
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
    DecimalCounter number; // i + 1
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        ++number;
        const Stations::Text url = stations.urlText(i), titel = stations.titelText(i);
        if (hasNoAddress(url.bytes))
            report.count(Notice::Kind::EmptyFileEntry, fileName, i + 1, stations.titel(i));
        if (!direct || hasLineBreak(url.bytes) || hasLineBreak(titel.bytes)) {
            if (!output.append(generalStation(stations, i, fileName, report)))
                return false;
            continue;
        }
        // Both lines at once, in room for the most they can take: Windows-1252 never needs
        // more bytes than the list keeps a text in.
        QByteArray& out = output.pending();
        const qsizetype at = out.size();
        constexpr qsizetype kKeys = sizeof("file=\r\ntitle=\r\n") - 1;
        out.resize(at + url.bytes.size() + titel.bytes.size() + 2 * number.digits().size() + kKeys);
        bool lostUrl = false, lostTitel = false;
        char* p = putBytes(out.data() + at, "file");
        p = putBytes(p, number.digits());
        *p++ = '=';
        p = putWindows1252(p, url, &lostUrl);
        if (lostUrl) {
            // The address is percent-encoded instead, as the general way writes it.
            out.truncate(at);
            if (!output.append(generalStation(stations, i, fileName, report)))
                return false;
            continue;
        }
        p = putBytes(p, "\r\ntitle");
        p = putBytes(p, number.digits());
        *p++ = '=';
        p = putWindows1252(p, titel, &lostTitel);
        p = putBytes(p, "\r\n");
        out.truncate(p - out.constData());
        if (lostTitel)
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
    return readPls(ProfileText::open(path), sourceName(path), report);
}

Stations parsePls(QByteArrayView bytes, const QString& fileName, Report& report)
{
    return readPls(ProfileText::fromBytes(bytes.toByteArray()), fileName, report);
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
        const auto name = profile::headerName(profile::cutAtNul(line));
        if (name && equalsAsciiCi(*name, "playlist"))
            return true;
    }
    return false;
}
