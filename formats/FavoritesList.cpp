#include "formats/FavoritesList.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"

#include <QFileInfo>

#include <cstring>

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
        char32_t c = *p;
        if (c < 0x80) {
            if (c == 0 || c == '\r' || c == '\n')
                return false;
            ++p;
        } else if (c < 0xE0) {
            c = char32_t(c & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (c < 0xF0) {
            c = char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else {
            return false; // beyond the first plane: never in the code page
        }
        if (c >= 0x80 && windows1252Byte(c) < 0)
            return false;
        if (previous >= 0xC2 && previous <= 0xF4 && ((c >= 0x80 && c <= 0xBF) || c > 0xFF))
            return false;
        previous = c;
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
        if (!writtenAsItStands(stations.urlWtf8(i)) || !writtenAsItStands(stations.titelWtf8(i)))
            return false;
    }
    return true;
}

bool streamFreshFavorites(const Stations& stations, const QString& fileName, Report& report,
                          const std::function<bool(QByteArrayView)>& sink)
{
    QByteArray chunk = "[" + encodeAnsi(kFavoritesCommentSection) + "]\r\n" +
                       encodeAnsi(kFavoritesCommentKey) + "=\r\n";
    qsizetype written = 0;
    bool lost = false; // never, for texts written as they stand
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QByteArrayView url = stations.urlWtf8(i), titel = stations.titelWtf8(i);
        if (emptyWhenRead(url)) {
            report.count(Notice::Kind::MissingAddress, fileName, i + 1, stations.titel(i));
            continue;
        }
        const QByteArray number = QByteArray::number(++written);
        const qsizetype at = chunk.size();
        chunk.resize(at + 40 + url.size() + titel.size());
        char* out = chunk.data() + at;
        *out++ = '[';
        for (qsizetype pad = number.size(); pad < 3; ++pad)
            *out++ = '0';
        std::memcpy(out, number.constData(), size_t(number.size()));
        out += number.size();
        std::memcpy(out, "]\r\nPath=", 8);
        out = wtf8ToWindows1252(url, out + 8, &lost);
        std::memcpy(out, "\r\nTitle=", 8);
        out = wtf8ToWindows1252(titel, out + 8, &lost);
        std::memcpy(out, "\r\nAudioNum=1\r\n", 14);
        chunk.truncate(out + 14 - chunk.constData());
        if (chunk.size() >= (1 << 20)) {
            if (!sink(chunk))
                return false;
            chunk.resize(0);
        }
    }
    return sink(chunk);
}

QString favoritesSectionName(qsizetype number)
{
    QString name = QString::number(number);
    if (name.size() < 3)
        name.prepend(QString(3 - name.size(), u'0'));
    return name;
}

Stations readFavorites(const ProfileFile& file, const QString& fileName, Report& report)
{
    Stations stations;
    qsizetype n = 1;
    for (; n <= kFavoritesReaderLimit; ++n) {
        const QString section = favoritesSectionName(n);
        const QString address = file.read(section, kPath);
        if (address.isEmpty())
            return stations;
        stations.append(file.read(section, kTitle), address);
    }
    // What the limit leaves unread is worth telling.
    Notice notice;
    notice.kind = Notice::Kind::ReaderLimit;
    notice.file = fileName;
    for (;; ++n) {
        const QString section = favoritesSectionName(n);
        if (file.read(section, kPath).isEmpty())
            break;
        if (notice.count++ == 0) {
            notice.firstNumber = n;
            notice.firstTitle = file.read(section, kTitle);
        }
    }
    if (notice.count > 0)
        report.add(notice);
    return stations;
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
    return readFavorites(ProfileFile::open(path), QFileInfo(path).fileName(), report);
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
            throw ConversionError(ProfileFile::writeFailureMessage(path));
        return;
    }
    ProfileFile file = ProfileFile::openForUpdate(path);
    writeFavorites(file, stations, QFileInfo(path).fileName(), report);
    file.release();
}
