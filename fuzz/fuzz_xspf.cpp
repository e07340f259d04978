// The XSPF reader on any bytes (Qt's parser below it): no crash, no unbounded expansion, and what
// it read comes back through the writer, line breaks as blanks and what XML cannot hold left out
// (a declared encoding can decode to an unpaired surrogate, which Qt's parser lets through), and
// stations without an address left out.
#include "FuzzSupport.h"

#include "formats/XspfPlaylist.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    Stations stations;
    try {
        stations = parseXspf(bytesOf(data, size), QStringLiteral("x.xspf"), report);
    } catch (const ConversionError&) {
        return 0;
    }
    QByteArray bytes;
    writeXspf(stations, QStringLiteral("radio.xspf"), report, [&](QByteArrayView b) {
        bytes.append(b);
        return true;
    });
    // A station without an address is left out.
    Stations expected;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!hasNoAddress(stations.urlText(i).bytes))
            expected.append(asXspfReadsItBack(stations.titel(i)),
                            asXspfReadsItBack(stations.url(i)));
    }
    FUZZ_CHECK(parseXspf(bytes, QStringLiteral("radio.xspf"), report) == expected);
    return 0;
}
