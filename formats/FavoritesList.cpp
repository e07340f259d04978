#include "formats/FavoritesList.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileNames.h"
#include "profile/ProfileText.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

// The name of the section numbered n: "%.3d", at least three digits, zero-padded, never cut.
DecimalCounter sectionName(qsizetype n)
{
    return DecimalCounter(n, 3);
}

// Whether a station has an address a reader would find: its "Path" as written and read back.
bool hasAddress(Stations::Text url, QByteArray& scratch)
{
    return !profile::unquoted(profile::storedForm(url.bytes, scratch)).isEmpty();
}

// Station i's section's entries; plain when both its texts are.
std::array<ProfileModel::KeyValue, 3> stationEntries(const Stations& stations, qsizetype i,
                                                     bool plain)
{
    return {{{kPath, stations.urlText(i), plain},
             {kTitle, stations.titelText(i), plain},
             {kAudioNum, {"1"}, true}}};
}

// Station i's section, into the model or the sections streamed after it.
template <typename Target>
void writeStation(Target& target, QByteArrayView section, const Stations& stations, qsizetype i,
                  bool plain)
{
    target.writeSection(section, stationEntries(stations, i, plain));
}

// What the writing needs to know of each station, told for a long list on several threads: its
// texts are plain (stored as they stand, in every encoding), it has no address a reader would
// find, a text holds a line break, and, among the first, whether writing it changes nothing but
// the notes taken of its texts: the file's section of its index's number holds it already (that
// number is its own when every station before it has an address, which the writing checks), and
// its texts are stored as they stand. The notes themselves are taken in order, on one thread.
enum StationFlag : char { kPlain = 1, kNoAddress = 2, kLineBreak = 4, kHeld = 8 };

std::vector<char> stationFlags(const ProfileModel& model, const Stations& stations, qint64 last)
{
    const qsizetype n = stations.size();
    std::vector<char> flags(size_t(n), 0);
    const auto tell = [&](qsizetype begin, qsizetype end) {
        DecimalCounter section = sectionName(begin);
        ProfileModel::Probe probe;
        QByteArray scratch;
        const auto asTheyStand = [&](QByteArrayView text) {
            const QByteArrayView stored = profile::storedForm(text, scratch);
            return stored.data() == text.data() && stored.size() == text.size();
        };
        for (qsizetype i = begin; i < end; ++i) {
            ++section;
            const Stations::Text url = stations.urlText(i), titel = stations.titelText(i);
            const bool plain = profile::isPlain(url.bytes) && profile::isPlain(titel.bytes);
            // Only an address that is no more than a pair of quotes is missing among plain ones.
            if (plain ? url.bytes.size() <= 2 && profile::unquoted(url.bytes).isEmpty()
                      : !hasAddress(url, scratch)) {
                flags[size_t(i)] = kNoAddress;
                continue;
            }
            char f = plain ? kPlain : 0;
            if (!plain && (hasLineBreak(url.bytes) || hasLineBreak(titel.bytes)))
                f |= kLineBreak;
            if (i < last && (plain || (asTheyStand(url.bytes) && asTheyStand(titel.bytes))) &&
                model.holds(section.digits(), stationEntries(stations, i, plain), probe))
                f |= kHeld;
            flags[size_t(i)] = f;
        }
    };
    constexpr qsizetype kPerThread = 1 << 16;
    const qsizetype cores = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 8);
    const qsizetype threads = std::clamp<qsizetype>(n / kPerThread, 1, cores);
    const auto from = [&](qsizetype part) { return n * part / threads; };
    std::vector<std::thread> helpers;
    // A failure here (out of memory) ends the telling once the helpers are done with the flags.
    struct Joined {
        std::vector<std::thread>& threads;
        ~Joined()
        {
            for (std::thread& thread : threads) {
                if (thread.joinable())
                    thread.join();
            }
        }
    } joined{helpers};
    std::vector<char> helped(size_t(threads), 0); // the parts a helper told whole
    qsizetype part = 1;
    for (; part < threads; ++part) {
        try {
            helpers.emplace_back([&tell, &helped, part, begin = from(part), end = from(part + 1)] {
                try {
                    tell(begin, end);
                    helped[size_t(part)] = 1;
                } catch (...) { // out of memory: told again below
                }
            });
        } catch (const std::system_error&) {
            break; // no more threads: the rest is told here
        }
    }
    tell(0, from(1));
    for (; part < threads; ++part)
        tell(from(part), from(part + 1));
    for (std::thread& helper : helpers)
        helper.join();
    for (qsizetype p = 1; p < qsizetype(helpers.size()) + 1; ++p) {
        if (!helped[size_t(p)])
            tell(from(p), from(p + 1));
    }
    return flags;
}

// A numbered section's first "Path" and "Title" entries, as the reader would find them: offsets
// into the text, in 20 bytes a section.
struct Numbered {
    static constexpr quint32 kUnseen = 0xffffffff, kNoValue = 0xfffffffe;
    quint32 number;
    quint32 path = 0, pathSize = kUnseen;
    quint32 title = 0, titleSize = kUnseen;
};

// The numbered sections by number, the first of each number first, in one pass over the file.
// Numbers beyond 32 bits are left out: the stations run from 1 without a gap, and no file holds
// that many sections.
std::vector<Numbered> numberedSections(const ProfileText& text)
{
    std::vector<Numbered> sections;
    sections.reserve(size_t(text.text().size() / 64)); // about a station's section each
    bool inNumbered = false;
    const char* base = text.text().data();
    text.forEachLine([&](QByteArrayView line) {
        if (const auto name = profile::headerName(line)) {
            const qint64 n = stationNumber(*name);
            inNumbered = n > 0 && n <= qint64(std::numeric_limits<quint32>::max());
            if (inNumbered)
                sections.push_back({quint32(n)});
            return;
        }
        const auto e = inNumbered ? profile::entry(line) : std::nullopt;
        if (!e)
            return;
        Numbered& s = sections.back();
        const bool path = profile::sameName(e->key, kPath);
        if (!path && !profile::sameName(e->key, kTitle))
            return;
        quint32& size = path ? s.pathSize : s.titleSize;
        if (size != Numbered::kUnseen)
            return;
        if (e->valued)
            (path ? s.path : s.title) = quint32(e->value.data() - base);
        size = e->valued ? quint32(e->value.size()) : Numbered::kNoValue;
    });
    auto byNumber = [](const Numbered& a, const Numbered& b) { return a.number < b.number; };
    if (!std::is_sorted(sections.begin(), sections.end(), byNumber))
        std::stable_sort(sections.begin(), sections.end(), byNumber);
    return sections;
}

} // namespace

QString favoritesSectionName(qsizetype number)
{
    return QString::fromLatin1(sectionName(number).digits());
}

Stations favoritesFromProfile(const ProfileText& text, const QString& fileName, Report& report)
{
    const std::vector<Numbered> sections = numberedSections(text);
    auto at = sections.begin();
    auto entry = [&](quint32 begin, quint32 size) {
        return size >= Numbered::kNoValue ? std::optional<ProfileText::Text>()
                                          : text.value(text.text().sliced(begin, size));
    };
    // The section of station n, nothing where the reader stops; n counts up from 1.
    auto station = [&](qint64 n) -> const Numbered* {
        while (at != sections.end() && at->number < n)
            ++at;
        if (at == sections.end() || at->number != n)
            return nullptr;
        const std::optional<ProfileText::Text> path = entry(at->path, at->pathSize);
        return path && !path->bytes.isEmpty() ? &*at : nullptr;
    };
    auto title = [&](const Numbered* s) {
        return entry(s->title, s->titleSize).value_or(text.value({}));
    };
    Stations stations;
    stations.referTo(text.keeper(), text.text());
    qint64 n = 1;
    for (; n <= kFavoritesReaderLimit; ++n) {
        const Numbered* s = station(n);
        if (!s)
            return stations;
        stations.append(title(s), *entry(s->path, s->pathSize));
    }
    // What the limit leaves unread is worth telling.
    Notice notice;
    notice.kind = Notice::Kind::ReaderLimit;
    notice.file = fileName;
    for (const Numbered* s; (s = station(n)); ++n) {
        if (notice.count++ == 0) {
            notice.firstNumber = n;
            notice.firstTitle = ProfileText::decoded(title(s));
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

    QList<QByteArray> comment;
    for (const QString& line : kFavoritesComment)
        comment.append(line.toUtf8());
    model.writeLines(kFavoritesCommentSection.toUtf8(), comment, {});
    // Stations numbered above every numbered section of the file get new sections, which are
    // streamed when the file is written rather than held.
    qint64 last = 0;
    model.forEachSectionName(
        [&](ProfileModel::Text name) { last = qMax(last, stationNumber(name.bytes)); });

    std::vector<char> flags = stationFlags(model, stations, last);
    // One pass: each station is noted (the file's encoding is settled before the file is
    // written) and, where the file has its section, written into the model unless it holds the
    // station already.
    qsizetype written = 0, firstNew = stations.size();
    DecimalCounter section = sectionName(0); // sectionName(written)
    // The stations past the players' last are counted a run at a time: from beyond on, up to the
    // next one left out or the next other notice, which must come after them.
    qsizetype beyond = -1, firstBeyond = -1;
    const auto countBeyond = [&](qsizetype end) {
        if (beyond < 0)
            return;
        report.countRun(Notice::Kind::BeyondPlayers, fileName, beyond + 1, end - beyond,
                        beyond == firstBeyond ? stations.titel(beyond) : QString());
        beyond = -1;
    };
    for (qsizetype i = 0; i < stations.size(); ++i) {
        // The stations written into the model are the writing's progress; the stream tells
        // the rest's.
        if (firstNew == stations.size())
            progress::advance(i);
        const char f = flags[size_t(i)];
        if (f & kNoAddress) {
            countBeyond(i);
            report.count(Notice::Kind::MissingAddress, fileName, i + 1, stations.titel(i));
            continue;
        }
        if (!(f & kPlain)) {
            if (f & kLineBreak) {
                countBeyond(i);
                report.count(Notice::Kind::LineBreaks, fileName, i + 1, stations.titel(i));
            }
            model.note(stations.titelText(i), i);
            model.note(stations.urlText(i), i);
        }
        // Written as asked; the players stop reading after their last section.
        if (written == kFavoritesReaderLimit)
            firstBeyond = i;
        if (written >= kFavoritesReaderLimit && beyond < 0)
            beyond = i;
        ++section;
        if (++written > last) {
            if (firstNew == stations.size())
                firstNew = i;
        } else if (!(written == i + 1 && (f & kHeld))) {
            writeStation(model, section.digits(), stations, i, (f & kPlain) != 0);
        }
    }
    countBeyond(stations.size());
    // Not one station the file could hold (so none was written): its old stations stay rather
    // than go.
    if (written == 0 && !stations.isEmpty())
        throw ConversionError(u"None of the %1 to write has an address; nothing was written"_s.arg(
            stationCount(stations.size())));

    const qsizetype number = qMin<qsizetype>(written, last);
    if (firstNew < stations.size()) {
        // A copy of the list shares its texts.
        model.appendNewSections(
            [stations, firstNew, number, flags = std::move(flags)](ProfileModel::NewSections& out) {
                DecimalCounter section = sectionName(number);
                for (qsizetype i = firstNew; i < stations.size(); ++i) {
                    progress::advance(i);
                    const char f = flags[size_t(i)];
                    if (!(f & kNoAddress))
                        writeStation(out, (++section).digits(), stations, i, (f & kPlain) != 0);
                }
            });
    }
    // Sections left from a longer list would read back as stations nobody wrote now.
    model.removeSections(
        [written](ProfileModel::Text name) { return stationNumber(name.bytes) > written; });
    const ProfileEncoding& policy = model.encodingPolicy();
    if (wasAnsi && policy.unicodeStations() > 0 && file.encoding() == TextEncoding::Utf16Le) {
        Notice unencodable;
        unencodable.kind = Notice::Kind::WrittenAsUtf16;
        unencodable.file = fileName;
        unencodable.count = policy.unicodeStations();
        unencodable.firstNumber = policy.firstUnicodeStation() + 1;
        unencodable.firstTitle = stations.titel(policy.firstUnicodeStation());
        report.add(unencodable);
    }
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
    return favoritesFromProfile(ProfileText::open(path), sourceName(path), report);
}

void WriteFavoritesList(const Stations& stations, const QString& path, Report& report)
{
    ProfileFile file = ProfileFile::openForUpdate(path);
    updateFavoritesList(stations, file, report);
}

void updateFavoritesList(const Stations& stations, ProfileFile& file, Report& report)
{
    favoritesIntoProfile(file, stations, QFileInfo(file.path()).fileName(), report);
    file.commit(&report);
}

bool looksLikeFavorites(const SourceHead& head)
{
    for (const QStringView line : head.lines()) {
        const auto name = profile::headerName(profile::cutAtNul(line));
        if (name && !name->isEmpty() &&
            std::all_of(name->begin(), name->end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return true;
    }
    return false;
}
