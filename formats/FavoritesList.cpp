#include "formats/FavoritesList.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/ProfileScan.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QFileInfo>

#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

const QString kFavoritesCommentSection = u"Comment"_s;
const QString kFavoritesCommentKey =
    u";Quorvel Kavelo Favorites File 0.1\r\n;converted with Tunerix Converter"_s;

namespace {

const QString kPath = u"Path"_s;
const QString kTitle = u"Title"_s;
const QString kAudioNum = u"AudioNum"_s;

// Whether a section name has the form the writer gives station number n, for some n > written.
bool isStationSectionAbove(const QString& name, qsizetype written)
{
    if (name.size() < 3 || (name.size() > 3 && name[0] == u'0'))
        return false;
    for (const QChar c : name) {
        if (c < u'0' || c > u'9')
            return false;
    }
    if (name.size() > 18)
        return true;
    return name.toLongLong() > written;
}

// Whether the profile layer writes a text into a new file as it stands, in Windows-1252: no NUL,
// line break or blank at either end (it would change the text there), every character held by
// the code page, and no pair of characters whose bytes could make the file pass for UTF-8 (it
// would write UTF-16LE then).
bool writtenAsItStands(QByteArrayView text)
{
    if (text.isEmpty())
        return true;
    if (isBlank(text.front()) || isBlank(text.back()))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    char32_t previous = 0;
    while (p < end) {
        // Words of printable ASCII at a time: no byte with its high bit set or below 0x0E.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (!((word | ((word - 0x0E0E0E0E0E0E0E0EULL) & ~word)) & 0x8080808080808080ULL)) {
                p += 8;
                previous = 0;
                continue;
            }
        }
        char32_t c = *p;
        if (c < 0x80) {
            if (c == 0 || c == '\r' || c == '\n')
                return false;
            ++p;
        } else {
            c = takeWtf8(p);
            if (windows1252Byte(c) < 0)
                return false;
        }
        if (previous >= 0xC2 && previous <= 0xF4 && ((c >= 0x80 && c <= 0xBF) || c > 0xFF))
            return false;
        previous = c;
    }
    return true;
}

// The same for a text the list keeps in the source's Windows-1252: every byte is a character the
// code page holds.
bool writtenAsItStands(const Stations::Text& text)
{
    if (!text.windows1252)
        return writtenAsItStands(text.bytes);
    const QByteArrayView bytes = text.bytes;
    if (bytes.isEmpty())
        return true;
    if (isBlank(bytes.front()) || isBlank(bytes.back()))
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0 || b == '\r' || b == '\n')
            return false;
        // A lead byte before a continuation byte could pass for UTF-8.
        if (i > 0 && b >= 0x80 && b <= 0xBF && static_cast<unsigned char>(bytes[i - 1]) >= 0xC2 &&
            static_cast<unsigned char>(bytes[i - 1]) <= 0xF4)
            return false;
    }
    return true;
}

// What the profile layer reads back as an empty value, for a text written as it stands.
bool emptyWhenRead(QByteArrayView text)
{
    return text.isEmpty() || text == "\"\"" || text == "''";
}

} // namespace

bool freshFavoritesStream(const Stations& stations)
{
    if (!ansiIsWindows1252())
        return false;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!writtenAsItStands(stations.urlText(i)) || !writtenAsItStands(stations.titelText(i)))
            return false;
    }
    return true;
}

bool streamFreshFavorites(const Stations& stations, const QString& fileName, Report& report,
                          const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    if (!output.append("[" + encodeAnsi(kFavoritesCommentSection) + "]\r\n" +
                       encodeAnsi(kFavoritesCommentKey) + "=\r\n"))
        return false;
    qsizetype written = 0;
    bool lost = false; // never, for texts written as they stand
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const Stations::Text url = stations.urlText(i), titel = stations.titelText(i);
        if (emptyWhenRead(url.bytes)) {
            report.count(Notice::Kind::MissingAddress, fileName, i + 1, stations.titel(i));
            continue;
        }
        if (!output.reserve(48 + url.bytes.size() + titel.bytes.size()))
            return false;
        char*& out = output.position();
        *out++ = '[';
        ++written;
        for (qsizetype below = 100; below > written && below > 1; below /= 10)
            *out++ = '0';
        out = writeDecimal(out, written);
        std::memcpy(out, "]\r\nPath=", 8);
        out = textAsWindows1252(url, out + 8, &lost);
        std::memcpy(out, "\r\nTitle=", 8);
        out = textAsWindows1252(titel, out + 8, &lost);
        std::memcpy(out, "\r\nAudioNum=1\r\n", 14);
        out += 14;
        if (!output.flushWhenFull())
            return false;
    }
    return output.flush();
}

QString favoritesSectionName(qsizetype number)
{
    QString name = QString::number(number);
    if (name.size() < 3)
        name.prepend(QString(3 - name.size(), u'0'));
    return name;
}

namespace {

// What the reader asks of a file, through the profile layer.
class ProfileEntries {
public:
    explicit ProfileEntries(const ProfileFile& file) : m_file(file) {}
    bool hasAddress(qsizetype n) const
    {
        return !m_file.read(favoritesSectionName(n), kPath).isEmpty();
    }
    QString title(qsizetype n) const { return m_file.read(favoritesSectionName(n), kTitle); }
    void append(qsizetype n, Stations& stations) const
    {
        stations.append(title(n), m_file.read(favoritesSectionName(n), kPath));
    }

private:
    const ProfileFile& m_file;
};

// The same answers from one scan of the file's bytes, for a file of the plain shape writers give
// it: only "[name]" headers without blanks inside the brackets' ends, comment lines, empty lines
// and "key=value" lines whose key is letters and digits and whose value neither begins nor ends
// with a blank nor begins with a quote; no NUL; UTF-8 or Windows-1252. There the profile rules
// give every value as it stands and the first section and first entry of a name count, which the
// scan keeps; any other file is not scanned.
class ScannedEntries {
public:
    bool scan(QByteArrayView bytes);
    bool hasAddress(qsizetype n) const
    {
        if (n <= kFavoritesReaderLimit)
            return !value(m_first[n - 1].path).isEmpty();
        const qsizetype i = n - kFavoritesReaderLimit - 1;
        return i < qsizetype(m_addressBeyond.size()) && m_addressBeyond[i];
    }
    QString title(qsizetype n) const
    {
        const QByteArrayView t =
            n <= kFavoritesReaderLimit
                ? value(m_first[n - 1].title)
                : (n == kFavoritesReaderLimit + 1 ? value(m_titleBeyond) : QByteArrayView());
        return decodeValue(t, m_utf8);
    }
    void append(qsizetype n, Stations& stations) const
    {
        const QByteArrayView url = value(m_first[n - 1].path), titel = value(m_first[n - 1].title);
        if (m_utf8)
            stations.appendWtf8(titel, url);
        else
            stations.appendWindows1252(titel, url);
    }

private:
    // Where a value begins, 0 for none (no value begins the file).
    struct Slot {
        quint32 path = 0;
        quint32 title = 0;
        bool seen = false;
    };
    QByteArrayView value(quint32 at) const { return at ? valueAt(m_bytes, at) : QByteArrayView(); }

    QByteArrayView m_bytes;
    bool m_utf8 = false;
    std::vector<Slot> m_first = std::vector<Slot>(kFavoritesReaderLimit);
    // Beyond the reader's sections only whether a first section has an address counts, and the
    // title of the first one.
    std::vector<bool> m_seenBeyond, m_addressBeyond;
    quint32 m_titleBeyond = 0;
};

// The station number a section name stands for, as favoritesSectionName gives it; 0 for others.
qsizetype sectionNumber(QByteArrayView name)
{
    if (name.size() < 3 || name.size() > 18 || (name.size() > 3 && name[0] == '0'))
        return 0;
    qsizetype n = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool ScannedEntries::scan(QByteArrayView bytes)
{
    qsizetype start = 0;
    if (!scannableProfile(bytes, &start, &m_utf8))
        return false;
    m_bytes = bytes;
    bool plain = true;
    qsizetype current = 0; // the station section the lines belong to, 0 for any other
    bool pathSeen = false, titleSeen = false;
    forEachLine(bytes.data() + start, bytes.size() - start, [&](qsizetype b, qsizetype e) {
        if (!plain)
            return;
        const QByteArrayView line = bytes.sliced(start + b, e - b);
        if (line.isEmpty() || line.front() == ';')
            return; // no entry
        if (line.front() == '[') {
            const qsizetype close = line.lastIndexOf(']');
            if (close < 2 || isBlank(line[1]) || isBlank(line[close - 1])) {
                plain = false;
                return;
            }
            pathSeen = titleSeen = false;
            current = sectionNumber(line.sliced(1, close - 1));
            if (current >= 1 && current <= kFavoritesReaderLimit) {
                current = m_first[current - 1].seen ? 0 : current;
                if (current)
                    m_first[current - 1].seen = true;
            } else if (current > kFavoritesReaderLimit) {
                // A run of addresses from section 1000 on cannot be longer than the headers.
                const qsizetype i = current - kFavoritesReaderLimit - 1;
                if (i > bytes.size() / 4) {
                    current = 0;
                    return;
                }
                if (i >= qsizetype(m_seenBeyond.size())) {
                    m_seenBeyond.resize(size_t(i) + 1);
                    m_addressBeyond.resize(size_t(i) + 1);
                }
                current = m_seenBeyond[i] ? 0 : current;
                if (current)
                    m_seenBeyond[i] = true;
            }
            return;
        }
        QByteArrayView key, value;
        if (!plainEntry(line, &key, &value)) {
            plain = false;
            return;
        }
        if (!current)
            return;
        const bool isPath = key.compare("path", Qt::CaseInsensitive) == 0;
        const bool isTitle = !isPath && key.compare("title", Qt::CaseInsensitive) == 0;
        // The first entry of a name counts, an empty one too.
        if ((isPath && pathSeen) || (isTitle && titleSeen) || (!isPath && !isTitle))
            return;
        (isPath ? pathSeen : titleSeen) = true;
        const auto at = quint32(value.data() - bytes.data());
        if (current <= kFavoritesReaderLimit)
            (isPath ? m_first[current - 1].path : m_first[current - 1].title) = at;
        else if (isPath)
            m_addressBeyond[current - kFavoritesReaderLimit - 1] = !value.isEmpty();
        else if (current == kFavoritesReaderLimit + 1)
            m_titleBeyond = at;
    });
    return plain;
}

// The reader, over either source of answers.
template <typename Entries>
Stations readEntries(const Entries& file, Stations stations, const QString& fileName,
                     Report& report)
{
    qsizetype n = 1;
    for (; n <= kFavoritesReaderLimit; ++n) {
        if (!file.hasAddress(n))
            return stations;
        file.append(n, stations);
    }
    // What the limit leaves unread is worth telling.
    Notice notice;
    notice.kind = Notice::Kind::ReaderLimit;
    notice.file = fileName;
    for (; file.hasAddress(n); ++n) {
        if (notice.count++ == 0) {
            notice.firstNumber = n;
            notice.firstTitle = file.title(n);
        }
    }
    if (notice.count > 0)
        report.add(notice);
    return stations;
}

} // namespace

Stations readFavorites(const ProfileFile& file, const QString& fileName, Report& report)
{
    return readEntries(ProfileEntries(file), Stations(), fileName, report);
}

std::optional<Stations> scanFavorites(QByteArrayView bytes, std::shared_ptr<const void> owner,
                                      const QString& fileName, Report& report)
{
    ScannedEntries entries;
    if (!entries.scan(bytes))
        return std::nullopt;
    Stations stations;
    if (owner)
        stations.referTo(std::move(owner), bytes);
    return readEntries(entries, std::move(stations), fileName, report);
}

void writeFavorites(ProfileFile& file, const Stations& stations, const QString& fileName,
                    Report& report)
{
    const bool wasAnsi = file.encoding() == TextEncoding::Ansi;
    Notice unencodable;
    unencodable.kind = Notice::Kind::WrittenAsUtf16;
    unencodable.file = fileName;

    file.write(kFavoritesCommentSection, kFavoritesCommentKey, QString());
    qsizetype written = 0;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QString url = stations.url(i);
        const QString titel = stations.titel(i);
        if (ProfileFile::storedValue(url).isEmpty()) {
            report.count(Notice::Kind::MissingAddress, fileName, i + 1, titel);
            continue;
        }
        if (hasLineBreak(url) || hasLineBreak(titel))
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, titel);
        if (wasAnsi && !(ansiCanHold(titel) && ansiCanHold(url)) && unencodable.count++ == 0) {
            unencodable.firstNumber = i + 1;
            unencodable.firstTitle = titel;
        }
        const QString section = favoritesSectionName(++written);
        file.write(section, kPath, url);
        file.write(section, kTitle, titel);
        file.write(section, kAudioNum, u"1");
    }
    // Sections left from a longer list would read back as stations nobody wrote now.
    file.removeSections(
        [written](const QString& name) { return isStationSectionAbove(name, written); });
    if (unencodable.count > 0 && file.encoding() == TextEncoding::Utf16Le)
        report.add(unencodable);
}

Stations ReadFavoritesList(const QString& path, Report& report)
{
    const QString fileName = QFileInfo(path).fileName();
    // The profile layer has its own answer for a file it cannot read: no stations.
    if (const std::shared_ptr<const SourceBytes> source = SourceBytes::tryOpen(path)) {
        if (std::optional<Stations> stations =
                scanFavorites(source->bytes(), source, fileName, report))
            return std::move(*stations);
    }
    return readFavorites(ProfileFile::open(path), fileName, report);
}

void WriteFavoritesList(const Stations& stations, const QString& path, Report& report)
{
    // A file that is not there yet (or empty) holds nothing to keep: written straight away.
    QByteArray first;
    const ReadStatus status = tryReadFile(path, &first, ProfileFile::kMaxFileSize, 1);
    if ((status == ReadStatus::Missing || (status == ReadStatus::Ok && first.isEmpty())) &&
        freshFavoritesStream(stations)) {
        AtomicFile file(path);
        const bool ok =
            file.open() &&
            streamFreshFavorites(stations, QFileInfo(path).fileName(), report,
                                 [&](QByteArrayView bytes) { return file.write(bytes); }) &&
            file.commit();
        if (!ok)
            throw ConversionError::fromSystem(ProfileFile::writeFailureMessage(path), file.error());
        return;
    }
    ProfileFile file = ProfileFile::openForUpdate(path);
    writeFavorites(file, stations, QFileInfo(path).fileName(), report);
    file.release();
}
