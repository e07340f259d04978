// The M3U reader on any bytes: bounded, and what it read comes back through the writer.
#include "FuzzSupport.h"

#include "formats/M3uPlaylist.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    Stations stations;
    try {
        stations = parseM3u(bytesOf(data, size), QStringLiteral("x.m3u"), report);
    } catch (const ConversionError&) {
        return 0;
    }
    FUZZ_CHECK(stations.size() <= qsizetype(size)); // a station per address line
    // Unpaired surrogates (from UTF-16) come back as U+FFFD, and NULs as blanks, as documented.
    if (!allValidUtf8(stations) || anyNul(stations))
        return 0;
    QByteArray bytes;
    writeM3u(stations, QStringLiteral("radio.m3u8"), report, [&](QByteArrayView b) {
        bytes.append(b);
        return true;
    });
    FUZZ_CHECK(parseM3u(bytes, QStringLiteral("radio.m3u8"), report) == stations);
    return 0;
}
