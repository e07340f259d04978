#include "platform/TextCodec.h"

#include "core/ConversionError.h"

#include <array>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

const QString kDecodingFailureMessage =
    u"Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden"_s;

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool startsWith(QByteArrayView bytes, const char* mark, qsizetype size)
{
    return bytes.size() >= size && std::memcmp(bytes.data(), mark, size) == 0;
}

#ifndef Q_OS_WIN
// Windows-1252 from 0x80 to 0x9F; the five bytes the code page leaves undefined map to the C1
// controls of the same number, as the Windows functions map them.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte for a code point, or -1 when Windows-1252 cannot hold it.
int cp1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}
#endif

} // namespace

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char a = in[2 * i], b = in[2 * i + 1];
        out[i] = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    }
    return text;
}

TextEncoding detectEncoding(QByteArrayView bytes)
{
    if (startsWith(bytes, kUtf8Bom, 3))
        return TextEncoding::Utf8Bom;
    if (startsWith(bytes, "\xFF\xFE", 2))
        return TextEncoding::Utf16Le;
    if (startsWith(bytes, "\xFE\xFF", 2))
        return TextEncoding::Utf16Be;
    if (!isAscii(bytes) && isValidUtf8(bytes))
        return TextEncoding::Utf8;
    return TextEncoding::Ansi;
}

qsizetype byteOrderMarkSize(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return 3;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return 2;
    case TextEncoding::Ansi:
    case TextEncoding::Utf8:
        break;
    }
    return 0;
}

DecodedText decodeText(QByteArrayView bytes)
{
    const TextEncoding encoding = detectEncoding(bytes);
    const QByteArrayView body = bytes.sliced(byteOrderMarkSize(encoding));
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        if (!isValidUtf8(body))
            throw ConversionError(kDecodingFailureMessage);
        return {QString::fromUtf8(body), encoding};
    case TextEncoding::Utf8:
        return {QString::fromUtf8(body), encoding};
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        if (body.size() == 1)
            throw ConversionError(kDecodingFailureMessage);
        return {decodeUtf16(body, encoding == TextEncoding::Utf16Be), encoding};
    case TextEncoding::Ansi:
        break;
    }
    return {decodeAnsi(body), TextEncoding::Ansi};
}

bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) & 0x80)
            return false;
    }
    return true;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (!(word & 0x8080808080808080ULL)) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
        int more;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += more + 1;
    }
    return true;
}

#ifdef Q_OS_WIN

QString ansiCodePageName()
{
    return u"windows-%1"_s.arg(GetACP());
}

QString decodeAnsi(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

QByteArray encodeAnsi(QStringView text, bool* lossy)
{
    BOOL usedDefault = FALSE;
    if (lossy)
        *lossy = false;
    if (text.isEmpty())
        return {};
    const auto* in = reinterpret_cast<const wchar_t*>(text.utf16());
    const int size =
        WideCharToMultiByte(CP_ACP, 0, in, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, in, int(text.size()), bytes.data(), size, nullptr, &usedDefault);
    if (lossy)
        *lossy = usedDefault;
    return bytes;
}

bool ansiCanHold(QStringView text)
{
    bool lossy = false;
    encodeAnsi(text, &lossy);
    return !lossy;
}

#else

QString ansiCodePageName()
{
    return u"windows-1252"_s;
}

QString decodeAnsi(QByteArrayView bytes)
{
    QString text = QString::fromLatin1(bytes);
    char16_t* p = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (p[i] >= 0x80 && p[i] < 0xA0)
            p[i] = kCp1252High[p[i] - 0x80];
    }
    return text;
}

QByteArray encodeAnsi(QStringView text, bool* lossy)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    bool lost = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        const int b = cp1252Byte(c);
        if (b >= 0) {
            *out++ = char(b);
            continue;
        }
        // A surrogate pair is one character and becomes one default character.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1]))
            ++i;
        *out++ = '?';
        lost = true;
    }
    bytes.truncate(out - bytes.data());
    if (lossy)
        *lossy = lost;
    return bytes;
}

bool ansiCanHold(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && cp1252Byte(c.unicode()) < 0)
            return false;
    }
    return true;
}

#endif

bool hasLineBreak(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

QString lineBreaksAsBlanks(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        out[n++] = c == u'\r' || c == u'\n' ? QChar(u' ') : c;
    }
    out.truncate(n);
    return out;
}

void appendWtf8(QByteArray& out, QStringView text)
{
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    const qsizetype start = out.size();
    out.resize(start + 3 * n); // no UTF-16 unit takes more than three bytes
    auto* o = reinterpret_cast<unsigned char*>(out.data() + start);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | c >> 6);
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t cp = QChar::surrogateToUcs4(c, in[++i]);
            *o++ = static_cast<unsigned char>(0xF0 | cp >> 18);
            *o++ = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xE0 | c >> 12);
            *o++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    out.truncate(reinterpret_cast<char*>(o) - out.constData());
}

QString fromWtf8(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    // Our own WTF-8 is well formed; anything else gives U+FFFD per byte rather than a crash.
    auto trail = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            *o++ = c;
            ++p;
        } else if (c >= 0xC0 && c < 0xE0 && trail(1)) {
            *o++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c < 0xF0 && trail(1) && trail(2)) {
            *o++ = char16_t((c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else if (c >= 0xF0 && c < 0xF5 && trail(1) && trail(2) && trail(3)) {
            const char32_t cp = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
                                char32_t(p[2] & 0x3F) << 6 | char32_t(p[3] & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                *o++ = QChar::highSurrogate(cp);
                *o++ = QChar::lowSurrogate(cp);
            } else {
                *o++ = QChar::ReplacementCharacter;
            }
            p += 4;
        } else {
            *o++ = QChar::ReplacementCharacter;
            ++p;
        }
    }
    text.truncate(o - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QByteArray ansiToWtf8(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return bytes;
#ifdef Q_OS_WIN
    QByteArray out;
    appendWtf8(out, decodeAnsi(bytes));
    return out;
#else
    // Byte by byte, without the twice-as-large UTF-16 text in between.
    qsizetype size = bytes.size();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80)
            size += b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] >= 0x800 ? 2 : 1;
    }
    QByteArray out(size, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        const char16_t c = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | c >> 6);
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xE0 | c >> 12);
            *o++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    return out;
#endif
}
