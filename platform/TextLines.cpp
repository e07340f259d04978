#include "platform/TextLines.h"

#include "core/ConversionError.h"

LineSource lineSource(QByteArrayView bytes)
{
    LineSource source;
    source.encoding = detectEncoding(bytes);
    if (source.isWide()) {
        source.wide = decodeText(bytes).text;
        return source;
    }
    source.bytes = bytes.sliced(byteOrderMarkSize(source.encoding));
    if (source.encoding == TextEncoding::Utf8Bom && !isValidUtf8(source.bytes))
        throw ConversionError(kDecodingFailureMessage);
    return source;
}
