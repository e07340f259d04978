// An XSPF playlist read in parts on several threads against the same playlist read whole: the
// same stations, the same report, the same error. The parts are as short as the input's first
// byte says, so that the cuts fall anywhere a track's start tag is written.
#include "FuzzSupport.h"

#include "formats/XspfPlaylist.h"

namespace {

struct Read {
    Stations stations;
    QStringList report;
    QString error;
};

Read read(QByteArrayView bytes, qsizetype partBytes)
{
    Read result;
    Report report;
    try {
        result.stations =
            parseXspfInParts(bytes, QStringLiteral("/dir/list.xspf"), report, partBytes);
    } catch (const ConversionError& e) {
        result.error = e.message();
    }
    result.report = describe(report);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const Read whole = read(bytes, bytes.size() + 1);
    const Read parts = read(bytes, 8 + data[0] % 120);
    FUZZ_CHECK(parts.error == whole.error);
    FUZZ_CHECK(parts.stations == whole.stations);
    FUZZ_CHECK(parts.report == whole.report);
    return 0;
}
