// The PLS reader on any bytes, counts included: bounded work and memory. The count limit is
// small here, so that both sides of it are reached thousands of times a second; tst_pls checks
// the rule at its real limit.
#include "FuzzSupport.h"

#include "formats/PlsPlaylist.h"
#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    constexpr int kLimit = 64;
    const ProfileFile file = ProfileFile::fromBytes(bytesOf(data, size));
    const Stations stations = readPls(file, QStringLiteral("f.pls"), report, kLimit);
    // Up to the limit by the count, beyond it one station per entry the file holds.
    FUZZ_CHECK(stations.size() <= kLimit + qsizetype(size));
    // A small count reads the same whatever the limit above it.
    const int count = file.readInt(QStringLiteral("playlist"), u"numberofentries", 0);
    if (count <= kLimit) {
        Report full;
        FUZZ_CHECK(readPls(file, QStringLiteral("f.pls"), full) == stations);
    }
    return 0;
}
