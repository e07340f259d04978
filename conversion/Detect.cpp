#include "conversion/Detect.h"

#include "formats/AsxPlaylist.h"
#include "formats/FavoritesList.h"
#include "formats/FoobarDatabase.h"
#include "formats/M3uPlaylist.h"
#include "formats/MpcPlaylist.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTxt.h"
#include "formats/StationsJson.h"
#include "formats/XspfPlaylist.h"
#include "platform/FileIo.h"
#include "platform/SourceHead.h"

namespace {

// The kinds whose first bytes decide come first, the semicolon list, which takes almost any text,
// last. A file that opens with markup is one of the XML kinds or none.
constexpr Looks kMarkupKinds[] = {looksLikeXspf, looksLikeAsx};
constexpr Looks kTextKinds[] = {
    looksLikeSqliteDatabase, looksLikeMpcPlaylist, looksLikeStationsJson, looksLikePls,
    looksLikeFavorites,      looksLikeM3u,         looksLikeRadioTxt};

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
    // The content decides, the name where it does not; and where one format serves two players
    // (the favourites file), only the name tells whose list it is.
    if (!byContent || (byName && byName->read == byContent->read))
        return byName;
    return byContent;
}
