// The XSPF reader on any bytes, and back through the writer.
#include "FuzzSupport.h"

#include "formats/XspfPlaylist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkXmlPlaylist(data, size, parseXspf, writeXspf);
    return 0;
}
