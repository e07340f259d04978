#include "formats/FavoritesList.h"

#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"

#include <QFileInfo>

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

} // namespace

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
    ProfileFile file = ProfileFile::openForUpdate(path);
    writeFavorites(file, stations, QFileInfo(path).fileName(), report);
    file.release();
}
