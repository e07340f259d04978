/*
 * Accepts or rejects a file as a whole, then takes it apart line by line without copying: keys and
 * values are views into the caller's bytes, which must outlive them. The out parameters may be set
 * even when the answer is false, so they count only after true. The utf8 flag found for the file
 * is what decodeValue later needs for each of its values.
 */
#include "platform/ProfileScan.h"

#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool scannableProfile(QByteArrayView bytes, qsizetype* start, bool* utf8)
{
    const TextEncoding encoding = detectEncoding(bytes);
    if (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be ||
        bytes.size() > ProfileFile::kMaxFileSize || bytes.contains('\0'))
        return false;
    *start = byteOrderMarkSize(encoding);
    *utf8 = encoding != TextEncoding::Ansi;
    // detectEncoding takes a mark at its word, while unmarked UTF-8 was already validated there.
    if (encoding == TextEncoding::Utf8Bom && !isValidUtf8(bytes.sliced(*start)))
        return false;
    return *utf8 || ansiIsWindows1252();
}

bool plainEntry(QByteArrayView line, QByteArrayView* key, QByteArrayView* value)
{
    if (line.isEmpty() || !isAsciiLetter(line[0]))
        return false;
    qsizetype eq = 1;
    while (eq < line.size() && (isAsciiLetter(line[eq]) || (line[eq] >= '0' && line[eq] <= '9')))
        ++eq;
    // For "ab1=x" eq stops at 3, giving key "ab1" and value "x".
    if (eq == line.size() || line[eq] != '=')
        return false;
    *key = line.first(eq);
    *value = line.sliced(eq + 1);
    return value->isEmpty() || (!isBlank(value->front()) && !isBlank(value->back()) &&
                                value->front() != '"' && value->front() != '\'');
}

QByteArrayView valueAt(QByteArrayView bytes, qsizetype offset)
{
    const char* begin = bytes.data() + offset;
    const char* end = bytes.data() + bytes.size();
    const char* p = begin;
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return QByteArrayView(begin, p - begin);
}

QString decodeValue(QByteArrayView value, bool utf8)
{
    return utf8 ? QString::fromUtf8(value) : decodeAnsi(value);
}
