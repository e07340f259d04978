// Text at the file edges: the byte-order marks, the ANSI code page and UTF-8.
//
// Files without a mark are read as UTF-8 when their bytes are valid UTF-8 and hold at least one
// non-ASCII character; otherwise in the ANSI code page (Windows-1252 where the platform has
// none), which accepts every byte.
//
// Inside the profile layer and the station list, text is kept as WTF-8: UTF-8 that also carries
// unpaired surrogates, so that any QString comes back exactly, at about one byte per character.
#pragma once

#include "core/Wtf8.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstring>
#include <type_traits>

enum class TextEncoding {
    Ansi,    // no mark, the ANSI code page
    Utf8,    // no mark, detected by its bytes
    Utf8Bom, // EF BB BF
    Utf16Le, // FF FE
    Utf16Be, // FE FF
};

// The platform's text for a file that its mark says is Unicode but whose bytes are not.
extern const QString kDecodingFailureMessage;

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Ansi;
};

// The encoding that the first bytes (and, without a mark, all bytes) of a file select; *ascii,
// when given, tells whether a file without a mark is ASCII alone.
TextEncoding detectEncoding(QByteArrayView bytes, bool* ascii = nullptr);
qsizetype byteOrderMarkSize(TextEncoding encoding);

// Decodes a whole file. Throws ConversionError(kDecodingFailureMessage) when a UTF-8 mark is
// followed by invalid UTF-8 or a UTF-16 mark by a single byte; a last odd UTF-16 byte is dropped.
DecodedText decodeText(QByteArrayView bytes);

// Two bytes per code unit; a last odd byte is dropped.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian);

// The ANSI code page: Windows-1252 here, the system's own on Windows.
QString ansiCodePageName();
QString decodeAnsi(QByteArrayView bytes);
// Characters the code page cannot hold become "?", one per character; *lossy tells whether any did.
QByteArray encodeAnsi(QStringView text, bool* lossy = nullptr);
bool ansiCanHold(QStringView text);

// The Windows-1252 byte for a code point, or -1 when the code page cannot hold it.
int windows1252Byte(char32_t c);

// Writes n (not negative) in decimal digits at out; returns the position after them.
char* writeDecimal(char* out, qint64 n);

// Copies bytes to out, which has room for them; returns the position after them. An empty view
// may have no bytes at all, which memcpy must not be handed.
inline char* putBytes(char* out, QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        std::memcpy(out, bytes.data(), size_t(bytes.size()));
    return out + bytes.size();
}

// A number counted up one at a time in decimal digits, at least width of them (zero-padded):
// the writers number every station, and a step costs less than writing the number anew.
class DecimalCounter {
public:
    explicit DecimalCounter(qint64 n = 0, int width = 1);
    DecimalCounter& operator++()
    {
        for (qsizetype i = m_size - 1; i >= 0; --i) {
            if (m_digits[i] != '9') {
                ++m_digits[i];
                return *this;
            }
            m_digits[i] = '0';
        }
        // All nines: a one before as many zeros.
        m_digits[0] = '1';
        m_digits[m_size++] = '0';
        return *this;
    }
    QByteArrayView digits() const { return QByteArrayView(m_digits, m_size); }

private:
    char m_digits[24];
    qsizetype m_size;
};

// Whether ANSI bytes could pass for UTF-8: a lead byte (C2 to F4) before a continuation byte (80
// to BF). Only such text can make a file without a mark read back as UTF-8 by mistake.
bool mayPassForUtf8(QByteArrayView ansi);

// Whether the bytes hold a CR or an LF.
bool hasLineBreak(QByteArrayView bytes);

// Where byte c first stands in s from from on, or -1: straight to the C library, where Qt's
// search for a byte goes through its general substring search (a call for every line of a file).
inline qsizetype indexOfByte(QByteArrayView s, char c, qsizetype from = 0)
{
    if (from >= s.size())
        return -1;
    const void* at = std::memchr(s.data() + from, c, size_t(s.size() - from));
    return at ? static_cast<const char*>(at) - s.data() : -1;
}

// Whether the ANSI code page is Windows-1252, which the writers then encode by our own table
// (the same as the Windows functions', case for case). Always so here; on Windows when GetACP says.
bool ansiIsWindows1252();
// Writes a WTF-8 text (as the station list keeps it) at out in Windows-1252 exactly as
// encodeAnsi writes its text: a default character for each character the code page cannot hold,
// *lost set then (and left alone otherwise). Returns the position after it; out needs room for
// text.size() bytes. Only where ansiIsWindows1252().
char* wtf8ToWindows1252(QByteArrayView text, char* out, bool* lost);

// The blanks every reader of ours trims around names, values and lines: space, TAB, VT and FF
// (not U+00A0 or other spaces). For any character type: bytes, QChar, char16_t.
template <typename Char> constexpr bool isBlank(Char c)
{
    return c == Char(' ') || c == Char('\t') || c == Char('\v') || c == Char('\f');
}
constexpr bool isBlank(QChar c)
{
    return isBlank(c.unicode());
}

// The view without blanks at either end. Views only: a trimmed copy of a QString would be gone
// before its view is used.
// A view of n code units at p: bytes or UTF-16.
inline QByteArrayView viewOf(const char* p, qsizetype n)
{
    return QByteArrayView(p, n);
}
inline QStringView viewOf(const char16_t* p, qsizetype n)
{
    return QStringView(p, n);
}
inline QStringView viewOf(const ushort* p, qsizetype n) // QString::utf16()
{
    return QStringView(p, n);
}

template <typename View> View trimmedBlanks(View s)
{
    static_assert(std::is_same_v<View, QStringView> || std::is_same_v<View, QByteArrayView>);
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// A hex digit's value, -1 for any other character.
constexpr int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Texts compared as profile names and playlist tags compare: letter case ignored for A-Z only.
// For bytes and UTF-16 alike, against an ASCII text.
constexpr char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
constexpr char16_t codeUnit(char c)
{
    return static_cast<unsigned char>(c);
}
constexpr char16_t codeUnit(QChar c)
{
    return c.unicode();
}
template <typename View> bool startsWithAsciiCi(View text, QByteArrayView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (foldAscii(codeUnit(text[i])) != foldAscii(codeUnit(prefix[i])))
            return false;
    }
    return true;
}
template <typename View> bool equalsAsciiCi(View text, QByteArrayView ascii)
{
    return text.size() == ascii.size() && startsWithAsciiCi(text, ascii);
}

// Line breaks in a value: whether it holds a CR or LF, and the value with each CR LF, CR or LF
// written as one blank, so that it cannot add lines to a file.
bool hasLineBreak(QStringView text);
QString lineBreaksAsBlanks(QStringView text);

// Converts ANSI bytes to WTF-8, sharing the input when it is plain ASCII.
QByteArray ansiToWtf8(const QByteArray& bytes);
