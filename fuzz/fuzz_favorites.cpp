// The favourites reader on any bytes.
#include "FuzzSupport.h"

#include "formats/FavoritesList.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    const QByteArray bytes = bytesOf(data, size);
    const Stations stations = favoritesFromProfile(ProfileText::fromBytes(bytes),
                                                   QStringLiteral("favorites.cfg"), report);
    FUZZ_CHECK(stations.size() <= kFavoritesReaderLimit);
    // The reader's one pass finds what the model's lookups find, and stops where they do.
    const ProfileFile file = ProfileFile::fromBytes(bytes);
    for (qsizetype i = 0; i <= stations.size() && i < kFavoritesReaderLimit; ++i) {
        const QString section = favoritesSectionName(i + 1);
        const QString url = file.read(section, u"Path");
        if (i == stations.size()) {
            FUZZ_CHECK(url.isEmpty());
            break;
        }
        FUZZ_CHECK(!url.isEmpty() && stations.url(i) == url);
        FUZZ_CHECK(stations.titel(i) == file.read(section, u"Title"));
    }
    return 0;
}
