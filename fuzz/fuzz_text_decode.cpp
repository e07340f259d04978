// Decoding by byte-order mark, UTF-8 detection and the ANSI code page; WTF-8 keeps every string.
#include "FuzzSupport.h"

#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    try {
        const DecodedText decoded = decodeText(bytes);
        QByteArray wtf8;
        appendWtf8(wtf8, decoded.text);
        FUZZ_CHECK(fromWtf8(wtf8) == decoded.text);
        if (decoded.encoding == TextEncoding::Ansi && !isAscii(bytes))
            FUZZ_CHECK(!bytes.isValidUtf8());
    } catch (const ConversionError& error) {
        FUZZ_CHECK(error.message() == kDecodingFailureMessage);
    }
    const QString text = utf16Of(data, size);
    bool lossy = false;
    const QByteArray ansi = encodeAnsi(text, &lossy);
    FUZZ_CHECK(lossy == !ansiCanHold(text));
    if (!lossy)
        FUZZ_CHECK(decodeAnsi(ansi) == text);
    QByteArray wtf8;
    appendWtf8(wtf8, text);
    FUZZ_CHECK(fromWtf8(wtf8) == text);
    fromWtf8(bytes); // any bytes, not only our own, without a crash
    return 0;
}
