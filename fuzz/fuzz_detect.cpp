// Telling the kind from any first bytes: no crash, and only kinds that can be read.
#include "FuzzSupport.h"

#include "conversion/Detect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const SourceFormat* kind = detectSourceFormat(bytes.first(qMin(bytes.size(), kDetectionBytes)));
    FUZZ_CHECK(!kind || kind->read);
    return 0;
}
