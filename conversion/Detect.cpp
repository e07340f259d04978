#include "conversion/Detect.h"

#include "formats/AsxPlaylist.h"
#include "formats/AudaciousPlaylist.h"
#include "formats/DplPlaylist.h"
#include "formats/FavoritesList.h"
#include "formats/FoobarDatabase.h"
#include "formats/M3uPlaylist.h"
#include "formats/MpcPlaylist.h"
#include "formats/OpmlList.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTrayBookmarks.h"
#include "formats/RadioTrayNgBookmarks.h"
#include "formats/RadioTxt.h"
#include "formats/RhythmDb.h"
#include "formats/StationsCsv.h"
#include "formats/StationsJson.h"
#include "formats/WplPlaylist.h"
#include "formats/XspfPlaylist.h"
#include "platform/FileIo.h"
#include "platform/SourceHead.h"

namespace {

// The kinds whose first bytes decide come first, the semicolon list, which takes almost any text,
// last. A file that opens with markup is one of the XML kinds or none.
constexpr Looks kMarkupKinds[] = {looksLikeXspf, looksLikeAsx,  looksLikeRhythmDb,
                                  looksLikeWpl,  looksLikeOpml, looksLikeRadioTrayBookmarks};
// RadioTray-NG's bookmarks are a JSON array too, of groups; ASX's INI form a profile section;
// CSV and Audacious's lines come before the kinds that take any line.
constexpr Looks kTextKinds[] = {looksLikeSqliteDatabase,
                                looksLikeMpcPlaylist,
                                looksLikeDplPlaylist,
                                looksLikeRadioTrayNgBookmarks,
                                looksLikeStationsJson,
                                looksLikeAsx,
                                looksLikePls,
                                looksLikeFavorites,
                                looksLikeAudaciousPlaylist,
                                looksLikeStationsCsv,
                                looksLikeM3u,
                                looksLikeRadioTxt};

const SourceFormat* formatThatLooks(Looks looks)
{
    for (const SourceFormat& format : sourceFormats()) {
        if (format.looks == looks)
            return &format;
    }
    return nullptr;
}

template <std::size_t N>
const SourceFormat* firstThatLooks(const Looks (&kinds)[N], const SourceHead& head)
{
    for (const Looks looks : kinds) {
        if (looks(head))
            return formatThatLooks(looks);
    }
    return nullptr;
}

// A kind no content test tells and no other kind reads (not mpc-be, whose file is kavelo's).
bool toldByNameAlone(const SourceFormat& kind)
{
    if (kind.looks)
        return false;
    for (const SourceFormat& other : sourceFormats()) {
        if (&other != &kind && other.read == kind.read)
            return false;
    }
    return true;
}

} // namespace

const SourceFormat* detectSourceFormat(QByteArrayView bytes)
{
    const SourceHead head(bytes, bytes.size() < kDetectionBytes);
    if (head.opensWithMarkup())
        return firstThatLooks(kMarkupKinds, head);
    // Its header says so before any other text kind's look decides.
    if (opensWithExtM3u(head))
        return formatThatLooks(looksLikeM3u);
    return firstThatLooks(kTextKinds, head);
}

const SourceFormat* detectSourceFile(const QString& path)
{
    const SourceFormat* byContent = detectSourceFormat(readFile(path, kDetectionBytes));
    const SourceFormat* byName = sourceFormatForFile(path);
    // The content decides, the name where it does not; where one format serves two players (the
    // favourites file), and for a kind its content cannot tell (Winamp's pairs of lines), only the
    // name tells whose list it is.
    if (!byContent || (byName && (byName->read == byContent->read || toldByNameAlone(*byName))))
        return byName;
    return byContent;
}
