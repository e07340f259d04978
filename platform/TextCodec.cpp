/*
 * Turns file bytes into text and back. detectEncoding chooses the encoding, decodeText skips the
 * mark and decodes accordingly, and whatever is neither marked nor recognised as UTF-8 goes to
 * decodeAnsi. The ANSI functions exist twice: on Windows they ask the system's code page,
 * elsewhere they use the Windows-1252 table. The remaining functions serve writers with digits,
 * line breaks and conversions between WTF-8 and ANSI bytes.
 */
#include "platform/TextCodec.h"

#include "core/ConversionError.h"
#include "platform/TextLines.h"

#include <cstring>

#ifdef Q_OS_WIN
#include "platform/win32/Text.h"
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

} // namespace

// Outside 80 to 9F a Windows-1252 byte equals its code point, so only those 32 places are
// searched. U+20AC is found at 0x80; U+0100 is not found and gives -1.
int windows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int b = 0x80; b < 0xA0; ++b) {
        if (windows1252Char(static_cast<unsigned char>(b)) == c)
            return b;
    }
    return -1;
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char a = in[2 * i], b = in[2 * i + 1];
        // Combining the bytes by hand makes the result independent of the machine's byte order: 41
        // 00 read as little-endian is 0x0041, "A".
        out[i] = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    }
    return text;
}

TextEncoding detectEncoding(QByteArrayView bytes, bool* ascii)
{
    // Cleared before the marks are looked at, so a marked file reports false even when the text
    // after its mark is ASCII.
    if (ascii)
        *ascii = false;
    if (startsWith(bytes, kUtf8Bom, 3))
        return TextEncoding::Utf8Bom;
    if (startsWith(bytes, "\xFF\xFE", 2))
        return TextEncoding::Utf16Le;
    if (startsWith(bytes, "\xFE\xFF", 2))
        return TextEncoding::Utf16Be;
    const bool plain = isAscii(bytes);
    if (ascii)
        *ascii = plain;
    if (!plain && bytes.isValidUtf8())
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
        // The mark has settled the encoding, so invalid bytes are an error here and no reason to
        // fall back to ANSI.
        if (!body.isValidUtf8())
            throw ConversionError(kDecodingFailureMessage);
        return {fromUtf8KeepingMark(body), encoding};
    case TextEncoding::Utf8:
        return {fromUtf8KeepingMark(body), encoding};
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        // A mark with nothing after it passes and gives an empty text.
        if (body.size() == 1)
            throw ConversionError(kDecodingFailureMessage);
        return {decodeUtf16(body, encoding == TextEncoding::Utf16Be), encoding};
    case TextEncoding::Ansi:
        break;
    }
    return {decodeAnsi(body), TextEncoding::Ansi};
}

char* wtf8ToWindows1252(QByteArrayView text, char* out, bool* lost)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            // The mask picks the top bit of each of the eight bytes. Zero means all are ASCII, the
            // same in both encodings, so they are copied in one go.
            if (!(word & 0x8080808080808080ULL)) {
                std::memcpy(out, &word, 8);
                p += 8;
                out += 8;
                continue;
            }
        }
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = char(b);
            ++p;
            continue;
        }
        // A character beyond the first plane is one character too, and never held.
        const int held = windows1252Byte(takeWtf8(p));
        // One byte is written for a whole sequence, so the output never outgrows the input: E2 82
        // AC becomes the single byte 80.
        if (held < 0) {
            *out++ = '?';
            *lost = true;
        } else {
            *out++ = char(held);
        }
    }
    return out;
}

#ifdef Q_OS_WIN

bool ansiIsWindows1252()
{
    // The code page is asked for once and the answer kept for the life of the process.
    static const bool is1252 = win32::ansiCodePage() == 1252;
    return is1252;
}

QString ansiCodePageName()
{
    return u"windows-%1"_s.arg(win32::ansiCodePage());
}

QString decodeAnsi(QByteArrayView bytes)
{
    return QString::fromStdWString(
        win32::ansiToWide(std::string_view(bytes.data(), std::size_t(bytes.size()))));
}

QByteArray encodeAnsi(QStringView text, bool* lossy)
{
    bool lost = false;
    const std::string bytes = win32::wideToAnsi(
        std::wstring_view(reinterpret_cast<const wchar_t*>(text.utf16()), std::size_t(text.size())),
        &lost);
    if (lossy)
        *lossy = lost;
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Runs the full encoding and keeps only its verdict, so the answer agrees with what encodeAnsi
// would do.
bool ansiCanHold(QStringView text)
{
    bool lossy = false;
    encodeAnsi(text, &lossy);
    return !lossy;
}

#else

bool ansiIsWindows1252()
{
    return true;
}

QString ansiCodePageName()
{
    return u"windows-1252"_s;
}

QString decodeAnsi(QByteArrayView bytes)
{
    // Latin-1 gives every byte its own value as code point, which is already right except for 80
    // to 9F; the loop replaces those in place, 0x93 becoming U+201C.
    QString text = QString::fromLatin1(bytes);
    char16_t* p = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (p[i] >= 0x80 && p[i] < 0xA0)
            p[i] = windows1252Char(static_cast<unsigned char>(p[i]));
    }
    return text;
}

QByteArray encodeAnsi(QStringView text, bool* lossy)
{
    // One byte per code unit is the most that can be needed; surrogate pairs use one for two
    // units, so the array is cut to length at the end.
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
        const int b = windows1252Byte(c);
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

// Stops at the first character without a byte. A surrogate half has none, so pairs need no special
// handling here.
bool ansiCanHold(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && windows1252Byte(c.unicode()) < 0)
            return false;
    }
    return true;
}

#endif

char* writeDecimal(char* out, qint64 n)
{
    // Digits arrive lowest first, so 305 is stored as 5, 0, 3 and then copied out backwards. The
    // do loop runs at least once, which lets 0 write a digit, and a qint64 has at most 19 digits.
    char digits[24];
    int k = 0;
    do {
        digits[k++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0)
        *out++ = digits[--k];
    return out;
}

DecimalCounter::DecimalCounter(qint64 n, int width)
{
    char digits[24];
    const qsizetype size = writeDecimal(digits, n) - digits;
    // With n 7 and width 3, size is 1 and zeros 2, giving "007"; a number wider than width gets no
    // zeros. Width must fit the 24 bytes of m_digits, with room for the digit that counting past
    // all nines adds.
    const qsizetype zeros = qMax<qsizetype>(0, width - size);
    std::memset(m_digits, '0', size_t(zeros));
    std::memcpy(m_digits + zeros, digits, size_t(size));
    m_size = zeros + size;
}

bool mayPassForUtf8(QByteArrayView ansi)
{
    const auto* p = reinterpret_cast<const unsigned char*>(ansi.data());
    const auto* end = p + ansi.size();
    // Only a byte that is not ASCII can lead a sequence.
    while (end - (p = skipAscii(p, end)) >= 2) {
        // Two bytes are enough for a yes, since the question is only whether the text could pass;
        // the rest of the sequence is not examined.
        if (p[0] >= 0xC2 && p[0] <= 0xF4 && p[1] >= 0x80 && p[1] <= 0xBF)
            return true;
        // Moves by one byte only, because the second may itself lead: in C3 C3 A4 the first pair
        // fails and the next one matches.
        ++p;
    }
    return false;
}

bool hasLineBreak(QByteArrayView bytes)
{
    return findLineEnd(bytes.data(), bytes.data() + bytes.size()) != bytes.data() + bytes.size();
}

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
    QString out;
    // A CR LF shrinks to one blank and nothing grows, so this size suffices.
    out.reserve(text.size());
    appendLineBreaksAsBlanks(out, text);
    return out;
}

QByteArray ansiToWtf8(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return bytes;
#ifdef Q_OS_WIN
    // The system's code page need not be Windows-1252, so the bytes go by way of UTF-16.
    QByteArray out;
    appendWtf8(out, decodeAnsi(bytes));
    return out;
#else
    // Byte by byte, without the twice-as-large UTF-16 text in between.
    QByteArray out;
    appendWindows1252AsWtf8(out, bytes);
    return out;
#endif
}
