// Stations any reader produced, written by each writer and read back, are the same stations,
// apart from what the writers document that they change.
#include "FuzzSupport.h"

#include "formats/Address.h"
#include "formats/AsxPlaylist.h"
#include "formats/FavoritesList.h"
#include "formats/M3uPlaylist.h"
#include "formats/MpcPlaylist.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTxt.h"
#include "formats/StationsJson.h"
#include "formats/XspfPlaylist.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileText.h"

namespace {

Stations sourceStations(const uint8_t* data, size_t size)
{
    Report report;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        try {
            return parseRadioTxt(bytes);
        } catch (const ConversionError&) {
            return Stations();
        }
    case 1:
        // A small count limit: the round trip needs no 100000 empty stations.
        return readPls(ProfileText::fromBytes(bytes), QStringLiteral("x.pls"), report, 64);
    default: { // any texts at all, split from UTF-16
        const QStringList parts = utf16Of(data + 1, size - 1).split(QChar(0x1F));
        Stations stations;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            stations.append(parts[i], parts[i + 1]);
        return stations;
    }
    }
}

// What the favourites writer keeps of a station list: stations with an address, each text as a
// profile read gives it back, the reader's first 999; a list without one it refuses.
void checkFavorites(const Stations& stations)
{
    Stations expected;
    bool anyAddress = false;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QString url = ProfileFile::storedValue(stations.url(i));
        anyAddress = anyAddress || !url.isEmpty();
        if (!url.isEmpty() && expected.size() < kFavoritesReaderLimit)
            expected.append(ProfileFile::storedValue(stations.titel(i)), url);
    }
    Report report;
    ProfileFile file = ProfileFile::fromBytes({});
    try {
        favoritesIntoProfile(file, stations, QStringLiteral("favorites.cfg"), report);
    } catch (const ConversionError&) {
        FUZZ_CHECK(!anyAddress && !stations.isEmpty());
        return;
    }
    FUZZ_CHECK(anyAddress || stations.isEmpty());
    const Stations read =
        favoritesFromProfile(ProfileText::fromBytes(file.toBytes()), QStringLiteral("f"), report);
    FUZZ_CHECK(read == expected);
}

// The PLS writer keeps every station; its texts lose line breaks, its titles what the ANSI code
// page cannot hold (addresses percent-encode it), and the reader trims them and drops a pair of
// quotes.
void checkPls(const Stations& stations)
{
    if (stations.size() > kPlsCountLimit)
        return;
    Report report;
    QByteArray bytes;
    writePls(stations, QStringLiteral("radio.pls"), report, [&](QByteArrayView b) {
        bytes.append(b);
        return true;
    });
    const Stations read =
        readPls(ProfileText::fromBytes(bytes), QStringLiteral("radio.pls"), report);
    FUZZ_CHECK(read.size() == stations.size());
    // ANSI bytes that happen to be valid UTF-8 are read as UTF-8, as documented.
    if (detectEncoding(bytes) != TextEncoding::Ansi)
        return;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        auto expected = [](const QString& s) {
            return ProfileFile::storedValue(decodeAnsi(encodeAnsi(s)));
        };
        // An address keeps what the code page cannot hold, percent-encoded.
        bool encoded = false;
        FUZZ_CHECK(read.url(i) ==
                   expected(addressForAnsi(lineBreaksAsBlanks(stations.url(i)), &encoded)));
        FUZZ_CHECK(read.titel(i) == expected(lineBreaksAsBlanks(stations.titel(i))));
    }
}

QByteArray collect(const std::function<bool(const ByteSink&)>& write)
{
    QByteArray bytes;
    write([&](QByteArrayView b) {
        bytes.append(b);
        return true;
    });
    return bytes;
}

QString withoutSurrogates(const QString& s)
{
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// M3U: line breaks and NULs as blanks, unpaired surrogates as U+FFFD, blanks trimmed; a station
// whose address is then empty or starts with "#" is left out.
void checkM3u(const Stations& stations)
{
    Report report;
    const QByteArray bytes = collect([&](const ByteSink& sink) {
        return writeM3u(stations, QStringLiteral("radio.m3u8"), report, sink);
    });
    auto expected = [](const QString& s) {
        const QString text = withoutSurrogates(lineBreaksAsBlanks(s).replace(QChar(0), u' '));
        return trimmedBlanks(QStringView(text)).toString();
    };
    Stations kept;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QString url = expected(stations.url(i));
        if (!url.isEmpty() && !url.startsWith(u'#'))
            kept.append(expected(stations.titel(i)), url);
    }
    FUZZ_CHECK(parseM3u(bytes, QStringLiteral("radio.m3u8"), report) == kept);
}

// MPC playlists: line breaks and NULs as blanks, unpaired surrogates as U+FFFD, nothing
// trimmed; a station without an address is left out.
void checkMpc(const Stations& stations)
{
    Report report;
    const QByteArray bytes = collect([&](const ByteSink& sink) {
        return writeMpcPlaylist(stations, QStringLiteral("radio.mpcpl"), report, sink);
    });
    Stations kept;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!hasNoAddress(stations.urlText(i).bytes))
            kept.append(
                withoutSurrogates(lineBreaksAsBlanks(stations.titel(i)).replace(QChar(0), u' ')),
                withoutSurrogates(lineBreaksAsBlanks(stations.url(i)).replace(QChar(0), u' ')));
    }
    FUZZ_CHECK(parseMpcPlaylist(bytes, QStringLiteral("radio.mpcpl"), report) == kept);
}

// XSPF and ASX: line breaks as blanks, characters outside XML 1.0 left out, the reader's trim.
template <typename Write, typename Parse>
void checkXml(const Stations& stations, Write write, Parse parse, const QString& fileName)
{
    Report report;
    const QByteArray bytes =
        collect([&](const ByteSink& sink) { return write(stations, fileName, report, sink); });
    Stations kept;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!hasNoAddress(stations.urlText(i).bytes))
            kept.append(asXspfReadsItBack(stations.titel(i)), asXspfReadsItBack(stations.url(i)));
    }
    FUZZ_CHECK(parse(bytes, fileName, report) == kept);
}

// JSON keeps everything but stations without an address.
void checkJson(const Stations& stations)
{
    Report report;
    const QByteArray bytes = collect([&](const ByteSink& sink) {
        return writeStationsJson(stations, QStringLiteral("out.json"), report, sink);
    });
    FUZZ_CHECK(parseStationsJson(bytes, QStringLiteral("out.json"), report) ==
               withAddresses(stations));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Stations stations = sourceStations(data, size);
    // A PLS count may ask for 100000 empty stations; the round trip needs no such number, and
    // each input must stay well within the time that counts as a hang.
    constexpr qsizetype kEnough = 5000;
    if (stations.size() > kEnough) {
        Stations first;
        for (qsizetype i = 0; i < kEnough; ++i)
            first.append(stations.titel(i), stations.url(i));
        stations = first;
    }
    checkFavorites(stations);
    checkPls(stations);
    checkM3u(stations);
    checkXml(stations, writeXspf, parseXspf, QStringLiteral("radio.xspf"));
    checkXml(stations, writeAsx, parseAsx, QStringLiteral("radio.asx"));
    checkJson(stations);
    checkMpc(stations);
    return 0;
}
