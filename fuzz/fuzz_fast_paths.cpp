// Every fast path against the general path it stands in for, on the same input: the semicolon
// list cut from its bytes (and referring to them) against the decoded lines; the PLS reader's one
// scan against the profile layer, and the favourites reader's; the PLS writer encoding straight
// from the list against the one that encodes each station's decoded text; a new favourites file
// written straight from the list against the profile model. Same stations, same bytes, same report,
// same errors.
#include "FuzzSupport.h"

#include "formats/FavoritesList.h"
#include "formats/M3uPlaylist.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTxt.h"
#include "platform/ProfileFile.h"

#include <memory>
#include <optional>

namespace {

struct Parsed {
    std::optional<Stations> stations;
    QString error;
};

template <typename Parse> Parsed parsed(Parse parse)
{
    Parsed result;
    try {
        result.stations = parse();
    } catch (const ConversionError& e) {
        result.error = e.message();
    }
    return result;
}

struct Written {
    QByteArray bytes;
    QStringList report;
};

template <typename Write> Written written(Write write, const Stations& stations)
{
    Written result;
    Report report;
    write(stations, QStringLiteral("radio.pls"), report, [&](QByteArrayView b) {
        result.bytes.append(b);
        return true;
    });
    result.report = describe(report);
    return result;
}

void checkWriters(const Stations& stations)
{
    const Written fast = written(writePls, stations);
    const Written general = written(writePlsGeneral, stations);
    FUZZ_CHECK(fast.bytes == general.bytes);
    FUZZ_CHECK(fast.report == general.report);

    // A favourites file that does not exist yet, straight from the list and through the model.
    if (!freshFavoritesStream(stations))
        return;
    const QString name = QStringLiteral("favorites.cfg");
    Written streamed;
    Report streamReport;
    streamFreshFavorites(stations, name, streamReport, [&](QByteArrayView b) {
        streamed.bytes.append(b);
        return true;
    });
    Report modelReport;
    ProfileFile file = ProfileFile::fromBytes({});
    writeFavorites(file, stations, name, modelReport);
    FUZZ_CHECK(streamed.bytes == file.toBytes());
    FUZZ_CHECK(describe(streamReport) == describe(modelReport));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The mapped file's stand-in: bytes the list may refer to, kept by their owner.
    const auto owner = std::make_shared<const QByteArray>(bytesOf(data, size));
    const Parsed general = parsed([&] { return parseRadioTxtGeneral(*owner); });
    const Parsed fast = parsed([&] { return parseRadioTxt(*owner); });
    const Parsed referring = parsed([&] { return parseRadioTxt(*owner, owner); });
    for (const Parsed* p : {&fast, &referring}) {
        FUZZ_CHECK(p->error == general.error);
        FUZZ_CHECK(p->stations.has_value() == general.stations.has_value());
        if (p->stations)
            FUZZ_CHECK(*p->stations == *general.stations);
    }
    if (referring.stations)
        checkWriters(*referring.stations);

    // A small count limit reaches both sides of it cheaply; the reader's own is tested.
    Report scanReport, profileReport;
    const QString name = QStringLiteral("radio.pls");
    if (const std::optional<Stations> scanned = scanPls(*owner, owner, name, scanReport, 64)) {
        const Stations read = readPls(ProfileFile::fromBytes(*owner), name, profileReport, 64);
        FUZZ_CHECK(*scanned == read);
        FUZZ_CHECK(describe(scanReport) == describe(profileReport));
        checkWriters(*scanned);
    }

    // M3U referring to the bytes, against the same read holding its own copies.
    {
        const QString name = QStringLiteral("radio.m3u");
        Report copied, referred;
        const Parsed own = parsed([&] { return parseM3u(QByteArray(*owner), name, copied); });
        const Parsed kept = parsed([&] { return parseM3u(*owner, name, referred, owner); });
        FUZZ_CHECK(own.error == kept.error &&
                   own.stations.has_value() == kept.stations.has_value());
        if (own.stations) {
            FUZZ_CHECK(*own.stations == *kept.stations);
            FUZZ_CHECK(describe(copied) == describe(referred));
        }
    }

    Report favoritesScanReport, favoritesReport;
    const QString favorites = QStringLiteral("favorites.cfg");
    if (const std::optional<Stations> scanned =
            scanFavorites(*owner, owner, favorites, favoritesScanReport)) {
        const Stations read =
            readFavorites(ProfileFile::fromBytes(*owner), favorites, favoritesReport);
        FUZZ_CHECK(*scanned == read);
        FUZZ_CHECK(describe(favoritesScanReport) == describe(favoritesReport));
    }

    // Any texts at all, lone surrogates and line breaks included: pairs of lines of the input
    // read as UTF-16.
    const QStringList lines = utf16Of(data, size).split(u'\n');
    Stations stations;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        stations.append(lines[i], lines[i + 1]);
    checkWriters(stations);
    return 0;
}
