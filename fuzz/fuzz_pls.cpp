// The PLS reader on any bytes, counts included: bounded work and memory.
#include "FuzzSupport.h"

#include "formats/PlsPlaylist.h"
#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    const Stations stations =
        readPls(ProfileFile::fromBytes(bytesOf(data, size)), QStringLiteral("f.pls"), report);
    FUZZ_CHECK(stations.size() <= qMax<qsizetype>(kPlsCountLimit, qsizetype(size)));
    return 0;
}
