// The JSON reader on any bytes (Qt's parser below it), and the writer's output read back whole.
#include "FuzzSupport.h"

#include "formats/StationsJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    Stations stations;
    try {
        stations = parseStationsJson(bytesOf(data, size), QStringLiteral("x.json"), report);
    } catch (const ConversionError&) {
        return 0;
    }
    QByteArray bytes;
    writeStationsJson(stations, [&](QByteArrayView b) {
        bytes.append(b);
        return true;
    });
    Report again;
    FUZZ_CHECK(parseStationsJson(bytes, QStringLiteral("out.json"), again) == stations);
    FUZZ_CHECK(again.isEmpty());
    return 0;
}
