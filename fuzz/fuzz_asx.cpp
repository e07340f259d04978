// The ASX reader on any bytes, and back through the writer.
#include "FuzzSupport.h"

#include "formats/AsxPlaylist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkXmlPlaylist(data, size, parseAsx, writeAsx);
    return 0;
}
