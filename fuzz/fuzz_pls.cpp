// The PLS reader on any bytes, counts included: bounded work and memory.
#include "FuzzSupport.h"

#include "formats/PlsPlaylist.h"
#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    const Stations stations =
        readPls(ProfileFile::fromBytes(bytesOf(data, size)), QStringLiteral("f.pls"), report);
    // Up to the limit by the count, beyond it one station per entry the file holds.
    FUZZ_CHECK(stations.size() <= kPlsCountLimit + qsizetype(size));
    return 0;
}
