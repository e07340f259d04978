#include "formats/FavoritesList.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

const QString kFavoritesCommentSection = u"Comment"_s;
const QStringList kFavoritesComment = {u";Quorvel Kavelo Favorites File 0.1"_s,
                                       u";converted with Tunerix Converter"_s};

namespace {

constexpr QByteArrayView kPath = "Path";
constexpr QByteArrayView kTitle = "Title";
constexpr QByteArrayView kAudioNum = "AudioNum";

// The station number a section name stands for, as sectionName gives it ("001", "1000"), 0 for
// "000"; -1 for any other name. Beyond 18 digits the number is larger than any list.
qint64 stationNumber(QByteArrayView name)
{
    if (name.size() < 3 || (name.size() > 3 && name[0] == '0'))
        return -1;
    qint64 n = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return -1;
        n = name.size() > 18 ? std::numeric_limits<qint64>::max() : n * 10 + (c - '0');
    }
    return n;
}

// "%.3d": at least three digits, zero-padded, never cut.
struct SectionName {
    explicit SectionName(qsizetype number)
    {
        char* out = text;
        for (qsizetype below = 100; below > number && below > 1; below /= 10)
            *out++ = '0';
        size = writeDecimal(out, number) - text;
    }
    operator QByteArrayView() const { return QByteArrayView(text, size); }
    char text[24];
    qsizetype size;
};

// Whether a station's text fits the ANSI code page (the file's, when it is an ANSI file).
bool ansiHolds(Stations::Text text)
{
    if (isAscii(text.bytes) || (text.windows1252 && ansiIsWindows1252()))
        return true;
    QByteArray wtf8;
    if (text.windows1252)
        appendWindows1252AsWtf8(wtf8, text.bytes);
    return ansiCanHold(fromWtf8(text.windows1252 ? QByteArrayView(wtf8) : text.bytes));
}

} // namespace

QString favoritesSectionName(qsizetype number)
{
    return QString::fromLatin1(QByteArrayView(SectionName(number)));
}

Stations favoritesFromProfile(const ProfileFile& file, const QString& fileName, Report& report)
{
    const ProfileModel& model = file.model();
    auto address = [&](qsizetype n) { return model.value(SectionName(n), kPath); };
    auto hasAddress = [&](qsizetype n) {
        const std::optional<ProfileModel::Text> path = address(n);
        return path && !path->bytes.isEmpty();
    };
    auto title = [&](qsizetype n) {
        return model.value(SectionName(n), kTitle).value_or(ProfileModel::Text{});
    };
    Stations stations;
    stations.referTo(model.keeper(), model.keptBytes());
    qsizetype n = 1;
    for (; n <= kFavoritesReaderLimit; ++n) {
        const std::optional<ProfileModel::Text> url = address(n);
        if (!url || url->bytes.isEmpty())
            return stations;
        stations.append(title(n), *url);
    }
    // What the limit leaves unread is worth telling.
    Notice notice;
    notice.kind = Notice::Kind::ReaderLimit;
    notice.file = fileName;
    for (; hasAddress(n); ++n) {
        if (notice.count++ == 0) {
            notice.firstNumber = n;
            notice.firstTitle = ProfileModel::decoded(title(n));
        }
    }
    if (notice.count > 0)
        report.add(notice);
    return stations;
}

void favoritesIntoProfile(ProfileFile& file, const Stations& stations, const QString& fileName,
                          Report& report)
{
    ProfileModel& model = file.model();
    const bool wasAnsi = file.encoding() == TextEncoding::Ansi;
    Notice unencodable;
    unencodable.kind = Notice::Kind::WrittenAsUtf16;
    unencodable.file = fileName;

    QList<QByteArray> comment;
    for (const QString& line : kFavoritesComment)
        comment.append(line.toUtf8());
    model.writeLines(kFavoritesCommentSection.toUtf8(), comment, {});
    // A station the file has no section for yet needs one of four lines.
    const qsizetype added = qMax<qsizetype>(0, stations.size() - model.sectionCount());
    if (added > 0) {
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < stations.size(); ++i)
            bytes += stations.urlText(i).bytes.size() + stations.titelText(i).bytes.size() + 48;
        model.expect(added, 4 * added, bytes * added / stations.size());
    }
    qsizetype written = 0;
    QByteArray scratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const Stations::Text url = stations.urlText(i), titel = stations.titelText(i);
        if (ProfileModel::unquoted(ProfileModel::storedForm(url.bytes, scratch)).isEmpty()) {
            report.count(Notice::Kind::MissingAddress, fileName, i + 1, stations.titel(i));
            continue;
        }
        if (hasLineBreak(url.bytes) || hasLineBreak(titel.bytes))
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, stations.titel(i));
        if (wasAnsi && !(ansiHolds(titel) && ansiHolds(url)) && unencodable.count++ == 0) {
            unencodable.firstNumber = i + 1;
            unencodable.firstTitle = stations.titel(i);
        }
        // Written as asked; the players stop reading after their last section.
        if (written >= kFavoritesReaderLimit)
            report.count(Notice::Kind::BeyondPlayers, fileName, i + 1,
                         written == kFavoritesReaderLimit ? stations.titel(i) : QString());
        const SectionName section(++written);
        model.write(section, kPath, url);
        model.write(section, kTitle, titel);
        model.write(section, kAudioNum, {"1"});
    }
    // Not one station the file could hold: its old stations stay rather than go.
    if (written == 0 && !stations.isEmpty())
        throw ConversionError(u"None of the %1 to write has an address; nothing was written"_s.arg(
            stationCount(stations.size())));
    // Sections left from a longer list would read back as stations nobody wrote now.
    model.removeSections(
        [written](ProfileModel::Text name) { return stationNumber(name.bytes) > written; });
    if (unencodable.count > 0 && file.encoding() == TextEncoding::Utf16Le)
        report.add(unencodable);
    report.wrote(written);
}

bool writeFavorites(const Stations& stations, const QString& fileName, Report& report,
                    const std::function<bool(QByteArrayView)>& sink)
{
    ProfileFile file = ProfileFile::fromBytes({});
    favoritesIntoProfile(file, stations, fileName, report);
    return sink(file.toBytes());
}

Stations ReadFavoritesList(const QString& path, Report& report)
{
    return favoritesFromProfile(ProfileFile::open(path), QFileInfo(path).fileName(), report);
}

void WriteFavoritesList(const Stations& stations, const QString& path, Report& report)
{
    ProfileFile file = ProfileFile::openForUpdate(path);
    favoritesIntoProfile(file, stations, QFileInfo(path).fileName(), report);
    file.commit(&report);
}

bool looksLikeFavorites(const SourceHead& head)
{
    for (const QStringView line : head.lines()) {
        const auto name = headerNameOf(line);
        if (name && !name->isEmpty() &&
            std::all_of(name->begin(), name->end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return true;
    }
    return false;
}
