// The semicolon field walk on any line of UTF-16 text.
#include "FuzzSupport.h"

#include "formats/RadioTxt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString line = utf16Of(data, size);
    const RadioTxtFields fields = splitRadioTxtLine(line);
    FUZZ_CHECK(fields.count >= 0 && fields.count <= 2);
    FUZZ_CHECK(fields.first.size() <= line.size() && fields.second.size() <= line.size());
    if (!line.contains(u';') && !line.startsWith(u'"'))
        FUZZ_CHECK(fields.count <= 1);
    return 0;
}
