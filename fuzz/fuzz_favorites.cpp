// The favourites reader on any bytes.
#include "FuzzSupport.h"

#include "formats/FavoritesList.h"
#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    const Stations stations = favoritesFromProfile(ProfileFile::fromBytes(bytesOf(data, size)),
                                                   QStringLiteral("favorites.cfg"), report);
    FUZZ_CHECK(stations.size() <= kFavoritesReaderLimit);
    for (qsizetype i = 0; i < stations.size(); ++i)
        FUZZ_CHECK(!stations.url(i).isEmpty());
    return 0;
}
