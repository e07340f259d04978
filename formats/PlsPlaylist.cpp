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

// What the reader takes of the file: the first "playlist" section's count and numbered entries,
// in file order, in one pass and without an index.
struct Playlist {
    std::optional<QByteArrayView> count; // the first "numberofentries" entry's value
    std::vector<Entry> entries;          // by number, the first of each number and kind first
};

Playlist playlistOf(const ProfileText& text)
{
    Playlist playlist;
    // About as many entries as a PLS file of short lines holds; room never touched costs only
    // address space.
    playlist.entries.reserve(size_t(text.text().size() / 32));
    adviseLargePages(playlist.entries.data(),
                     qsizetype(playlist.entries.capacity() * sizeof(Entry)));
    enum { Before, Inside, After } place = Before;
    const char* base = text.text().data();
    text.forEachLine([&](QByteArrayView line) {
        if (place == After)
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
        if (!playlist.count && profile::sameName(e->key, "numberofentries")) {
            playlist.count = e->valued ? e->value : QByteArrayView();
            return;
        }
        std::optional<Entry> entry = numberedEntry(e->key);
        if (!entry)
            return;
        // Without "=", the value is empty: it begins at the line's end.
        const Stations::Text value =
            text.value(e->valued ? e->value : QByteArrayView(line.data() + line.size(), 0));
        entry->begin = quint32(value.bytes.data() - base);
        entry->size = quint32(value.bytes.size());
        entry->windows1252 = value.windows1252 && !isAscii(value.bytes);
        playlist.entries.push_back(*entry);
    });
    auto byNumber = [](const Entry& a, const Entry& b) { return a.number < b.number; };
    if (!std::is_sorted(playlist.entries.begin(), playlist.entries.end(), byNumber))
        std::stable_sort(playlist.entries.begin(), playlist.entries.end(), byNumber);
    return playlist;
}

// Goes through the numbers of the entries in order: the first "file" and "title" of each.
class Numbers {
public:
    Numbers(const ProfileText& text, const std::vector<Entry>& entries)
        : m_text(text.text()), m_at(entries.begin()), m_end(entries.end())
    {
    }
    bool atEnd() const { return m_at == m_end; }
    qint64 next() const { return m_at->number; }
    // The entries of number n, or empty texts; skips what comes before.
    void take(qint64 n, Stations::Text* file, Stations::Text* title)
    {
        *file = *title = {};
        while (m_at != m_end && m_at->number < n)
            ++m_at;
        bool fileSeen = false, titleSeen = false;
        for (; m_at != m_end && m_at->number == n; ++m_at) {
            bool& seen = m_at->title ? titleSeen : fileSeen;
            if (!seen)
                *(m_at->title ? title : file) = {m_text.sliced(m_at->begin, m_at->size),
                                                 bool(m_at->windows1252)};
            seen = true;
        }
    }

private:
    QByteArrayView m_text;
    std::vector<Entry>::const_iterator m_at, m_end;
};

} // namespace

Stations readPls(const ProfileText& text, const QString& fileName, Report& report, int countLimit)
{
    const Playlist playlist = playlistOf(text);
    Stations stations;
    stations.referTo(text.keeper(), text.text());
    const QString countText =
        playlist.count ? ProfileText::decoded(text.value(*playlist.count)) : QString();
    // Without a count the file's own numbered entries are its stations.
    const bool counted = !countText.isEmpty();
    const int count = counted ? parseProfileInt(countText, 0) : 0;
    // Every number up to the count adds a station, with or without entries, up to the limit.
    const qint64 limit = qBound(0, count, countLimit);
    stations.reserve(limit, 0);
    Numbers numbers(text, playlist.entries);
    Stations::Text file, title;
    auto append = [&](qint64 n) {
        numbers.take(n, &file, &title);
        stations.append(title, file);
        noteRelativeAddress(stations, fileName, report);
    };
    for (qint64 n = 1; n <= limit; ++n)
        append(n);
    stations.reserve(stations.size() + qsizetype(playlist.entries.size() / 2), 0);

    // Beyond the limit, and without a count, only the numbers the file has entries for, so that
    // the stations are bounded by the file's size whatever the count says.
    qint64 taken = 0;
    while (!numbers.atEnd() && (!counted || numbers.next() <= count)) {
        const qint64 n = numbers.next();
        if (n > limit) {
            append(n);
            ++taken;
        } else {
            numbers.take(n, &file, &title);
        }
    }
    if (counted && count > countLimit && taken < count - countLimit) {
        Notice notice;
        notice.kind = Notice::Kind::CountCapped;
        notice.file = fileName;
        notice.count = stations.size();
        notice.value = count;
        report.add(notice);
    }
    if (!numbers.atEnd()) {
        Notice notice;
        notice.kind = Notice::Kind::BeyondCount;
        notice.file = fileName;
        notice.firstNumber = numbers.next();
        numbers.take(notice.firstNumber, &file, &title);
        notice.firstTitle = ProfileText::decoded(title);
        for (notice.count = 1; !numbers.atEnd(); ++notice.count)
            numbers.take(numbers.next(), &file, &title);
        notice.value = count;
        report.add(notice);
    }
    return stations;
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
