/*
 * Encodes UTF-16 and Windows-1252 as WTF-8, decodes it again, and finds invalid UTF-8 and unpaired
 * surrogates. Both encoders grow the output to the worst case, write through a raw pointer with
 * putUtf8 and cut off what was not used. The two decoders meet in fromWtf8, which valid UTF-8
 * takes directly. Nothing is shared but a constant table, so the calls need no order.
 */
#include "core/Wtf8.h"

#include <QStringDecoder>

#include <cstring>

const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end)
{
    // A block with a high bit set is left to the narrower loops, which then find the exact byte:
    // 40 ASCII bytes and an 0xC3 take one step of 32, one of 8, and stop at 40.
    for (; end - p >= 32; p += 32) {
        quint64 w[4];
        std::memcpy(w, p, 32);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL)
            break;
    }
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

qsizetype validUtf8Prefix(QByteArrayView bytes)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* end = p + bytes.size();
    // p stands at the start of a sequence on each round, so a return counts whole sequences only.
    while (p < end) {
        // ASCII runs, the common case.
        p = skipAscii(p, end);
        if (p == end)
            break;
        const unsigned char c = *p;
        // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
        int more;
        // Only the second byte's range depends on the lead: E0 9F BF would spell U+07FF, which two
        // bytes hold, so after E0 it starts at A0.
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
            return p - begin;
        }
        // A sequence cut off by the end is not counted, and p[1] to p[more] may be read after
        // this.
        if (end - p <= more)
            return p - begin;
        if (p[1] < low || p[1] > high)
            return p - begin;
        for (int i = 2; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return p - begin;
        }
        p += more + 1;
    }
    return p - begin;
}

namespace {

constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

char16_t windows1252Char(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

void appendWindows1252AsWtf8(QByteArray& out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    // Each character of the code page is below U+10000, so three bytes are enough. bytes must not
    // lie in out, whose buffer may move here.
    out.resize(start + 3 * bytes.size());
    auto* o = reinterpret_cast<unsigned char*>(out.data() + start);
    for (const char byte : bytes) {
        o = putUtf8(o, windows1252Char(static_cast<unsigned char>(byte)));
    }
    out.truncate(reinterpret_cast<char*>(o) - out.data());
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
        // D83D DE00 becomes U+1F600 in four bytes, a D83D alone becomes ED A0 BD. The ++i skips
        // the low half already used.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1]))
            o = putUtf8(o, QChar::surrogateToUcs4(c, in[++i]));
        else
            o = putUtf8(o, c);
    }
    out.truncate(reinterpret_cast<char*>(o) - out.constData());
}

QString fromWtf8(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // One unit per byte is enough, as four bytes give at most two units. The contents are
    // uninitialized until written, so the truncate at the end is needed.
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
            // F4 90 80 80 would be 0x110000, which no surrogate pair can hold; such a form gives
            // one U+FFFD for its four bytes.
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

QString fromUtf8KeepingMark(QByteArrayView bytes)
{
    // Valid UTF-8 is valid WTF-8, and our own decoder keeps every character.
    if (bytes.isValidUtf8())
        return fromWtf8(bytes);
    // Without ConvertInitialBom the decoder would drop a leading U+FEFF; Stateless makes a
    // sequence cut off at the end an error now rather than the start of a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool hasUnpairedSurrogate(QByteArrayView wtf8)
{
    // ED A0 to ED BF: U+D800 to U+DFFF, which valid UTF-8 never holds.
    for (qsizetype i = wtf8.indexOf('\xED'); i >= 0 && i + 1 < wtf8.size();
         i = wtf8.indexOf('\xED', i + 1)) {
        // A smaller second byte belongs to an ordinary character from U+D000 to U+D7FF.
        if (static_cast<unsigned char>(wtf8[i + 1]) >= 0xA0)
            return true;
    }
    return false;
}

qsizetype replaceUnpairedSurrogates(char* wtf8, qsizetype size)
{
    qsizetype replaced = 0;
    for (char* p = wtf8; size - (p - wtf8) >= 3;) {
        // The last two bytes are not searched, so p[1] and p[2] exist after a hit.
        p = static_cast<char*>(std::memchr(p, 0xED, size_t(size - (p - wtf8) - 2)));
        if (!p)
            break;
        if (static_cast<unsigned char>(p[1]) >= 0xA0) {
            p[0] = char(0xEF);
            p[1] = char(0xBF);
            p[2] = char(0xBD);
            ++replaced;
            p += 3;
        } else {
            ++p;
        }
    }
    return replaced;
}
