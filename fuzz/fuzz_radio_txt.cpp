// The semicolon station list reader on any bytes.
#include "FuzzSupport.h"

#include "formats/RadioTxt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const Stations stations = parseRadioTxt(bytesOf(data, size));
        FUZZ_CHECK(qsizetype(size) >= stations.size() * 1); // every station needs a semicolon
    } catch (const ConversionError&) {
    }
    return 0;
}
