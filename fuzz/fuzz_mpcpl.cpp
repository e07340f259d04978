// The MPC playlist reader on any bytes: bounded, and what it read comes back through the writer
// (line breaks cannot be in what a line holds; unpaired surrogates from UTF-16 become U+FFFD).
#include "FuzzSupport.h"

#include "formats/MpcPlaylist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    Stations stations;
    try {
        stations = parseMpcPlaylist(bytesOf(data, size), QStringLiteral("x.mpcpl"), report);
    } catch (const ConversionError&) {
        return 0;
    }
    FUZZ_CHECK(stations.size() <= qsizetype(size)); // a station per filename line
    // Referring to the bytes gives the same list.
    const auto owner = std::make_shared<const QByteArray>(bytesOf(data, size));
    Report again;
    FUZZ_CHECK(parseMpcPlaylist(*owner, QStringLiteral("x.mpcpl"), again, owner) == stations);
    if (!allValidUtf8(stations) || anyNul(stations))
        return 0;
    QByteArray bytes;
    writeMpcPlaylist(stations, QStringLiteral("radio.mpcpl"), report, [&](QByteArrayView b) {
        bytes.append(b);
        return true;
    });
    FUZZ_CHECK(parseMpcPlaylist(bytes, QStringLiteral("radio.mpcpl"), report) ==
               withAddresses(stations));
    return 0;
}
