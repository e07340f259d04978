// The PLS reader on any bytes, counts included: bounded work and memory. The count limit is
// small here, so that both sides of it are reached thousands of times a second; tst_pls checks
// the rule at its real limit.
#include "FuzzSupport.h"

#include "formats/PlsPlaylist.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Report report;
    constexpr int kLimit = 64;
    const QByteArray bytes = bytesOf(data, size);
    const ProfileFile file = ProfileFile::fromBytes(bytes);
    const ProfileText text = ProfileText::fromBytes(bytes);
    const Stations stations = readPls(text, QStringLiteral("f.pls"), report, kLimit);
    // Up to the limit by the count, beyond it one station per entry the file holds.
    FUZZ_CHECK(stations.size() <= kLimit + qsizetype(size));
    // A small count reads the same whatever the limit above it.
    const int count = file.readInt(QStringLiteral("playlist"), u"numberofentries", 0);
    if (count <= kLimit) {
        Report full;
        FUZZ_CHECK(readPls(text, QStringLiteral("f.pls"), full) == stations);
    }
    // The reader's one pass finds what the model's lookups find.
    const QString playlist = QStringLiteral("playlist");
    if (!file.read(playlist, u"numberofentries").isEmpty()) {
        for (qsizetype i = 0; i < qMin(count, kLimit); ++i) {
            const QString n = QString::number(i + 1);
            FUZZ_CHECK(stations.url(i) == file.read(playlist, QStringLiteral("file") + n));
            FUZZ_CHECK(stations.titel(i) == file.read(playlist, QStringLiteral("title") + n));
        }
    }
    return 0;
}
