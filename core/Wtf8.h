// UTF-8 checks and WTF-8, the compact form the station list and the profile layer keep text in:
// UTF-8 that also carries unpaired surrogates, so that any QString comes back exactly, at about
// one byte per character.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstring>

// The first byte from p on that is not ASCII, or end: a few words at a time.
const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end);
// Inline, since most texts asked are a station's few bytes.
inline bool isAscii(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    if (bytes.size() > 64)
        return skipAscii(p, end) == end;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; p < end; ++p) {
        if (*p >= 0x80)
            return false;
    }
    return true;
}
// Valid UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) is what
// QByteArrayView::isValidUtf8 tells. How many of the bytes, from the first, are valid UTF-8:
// where the first invalid sequence starts.
qsizetype validUtf8Prefix(QByteArrayView bytes);

// UTF-8 decoded with invalid sequences as U+FFFD, keeping a U+FEFF at the start: only a file's
// first bytes can be a byte-order mark, which the callers have taken off already.
QString fromUtf8KeepingMark(QByteArrayView bytes);

// Writes a code point (a lone surrogate too, as WTF-8 has it) in one to four bytes at o; returns
// the position after them.
inline unsigned char* putUtf8(unsigned char* o, char32_t c)
{
    if (c < 0x80) {
        *o++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<unsigned char>(0xC0 | c >> 6);
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = static_cast<unsigned char>(0xE0 | c >> 12);
        *o++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
        *o++ = static_cast<unsigned char>(0xF0 | c >> 18);
        *o++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return o;
}

void appendWtf8(QByteArray& out, QStringView text);

// Windows-1252, the code page a station list may keep its source's texts in: the character of a
// byte (the five bytes the code page leaves undefined are the C1 controls of the same number, as
// the Windows functions have them), and a text in it appended as WTF-8.
char16_t windows1252Char(unsigned char byte);
void appendWindows1252AsWtf8(QByteArray& out, QByteArrayView bytes);
QString fromWtf8(QByteArrayView bytes);

// Unpaired surrogates, the one thing WTF-8 holds that UTF-8 cannot: whether a text has any, and
// each replaced by U+FFFD in place (the same three bytes long); returns how many were.
bool hasUnpairedSurrogate(QByteArrayView wtf8);
qsizetype replaceUnpairedSurrogates(char* wtf8, qsizetype size);

// The code point of the non-ASCII sequence at p in WTF-8 the list or the profile layer made (so
// well formed: the lead byte tells the length), moving p past it.
inline char32_t takeWtf8(const unsigned char*& p)
{
    const unsigned char lead = *p;
    char32_t c;
    if (lead < 0xE0) {
        c = char32_t(lead & 0x1F) << 6 | (p[1] & 0x3F);
        p += 2;
    } else if (lead < 0xF0) {
        c = char32_t(lead & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        p += 3;
    } else {
        c = char32_t(lead & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
            (p[3] & 0x3F);
        p += 4;
    }
    return c;
}
