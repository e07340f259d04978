// The JSON the JSON kinds (station lists, RadioTray-NG's bookmarks) share: a strict reader over a
// document's bytes, and strings written as Qt's compact writer writes them.
#pragma once

#include "core/ConversionError.h"
#include "core/Wtf8.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QString>

#include <bit>
#include <cstring>
#include <optional>

// JSON is UTF-8 on the wire, but Windows tools (PowerShell 5.1's Out-File) write UTF-16 with a
// mark: its UTF-8, as every other reader honours that mark; nothing for any other text.
inline std::optional<QByteArray> jsonFromUtf16(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        return std::nullopt;
    return decodeUtf16(bytes.sliced(2), bytes.startsWith("\xFE")).toUtf8();
}

// Deeper than any station list nests; the bound keeps the recursion's stack small.
constexpr int kJsonMaxDepth = 512;

// A JSON value as the reader keeps it for a member it uses.
struct JsonValue {
    enum Kind { None, String, Number, Other } kind = None;
    QByteArrayView raw; // a string's bytes between its quotes, a number as written
    bool escaped = false;
};

// A strict reader of RFC 8259 JSON over the bytes as they are: strings are found a word at a time
// and checked as UTF-8 only where they hold more than ASCII, and a string without escapes is
// handed on as its own bytes.
class JsonReader {
public:
    JsonReader(QByteArrayView bytes, const QString& path)
        : m_begin(bytes.data()), m_p(m_begin), m_end(m_begin + bytes.size()), m_path(path)
    {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            m_p += 3;
    }

    // Whether the whole document is a valid array.
    bool isArray()
    {
        if (!enterArray())
            return false;
        for (bool first = true; nextElement(first); first = false)
            object([](QByteArrayView, const JsonValue&) {});
        end();
        return true;
    }

    // The value just reached: if it is an array, element() for each of its elements, reached in
    // turn, which element must read (by next(), object(), members() or array()); any other value
    // checked, and false.
    template <typename Element> bool array(Element element)
    {
        if (m_p == m_end || *m_p != '[') {
            value(1);
            return false;
        }
        ++m_p;
        for (bool first = true; nextElement(first); first = false)
            element();
        return true;
    }

    // The value just reached, read and checked.
    JsonValue next() { return value(1); }

    // Whether the document is an array, moving into it; otherwise checks the whole document.
    bool enterArray()
    {
        space();
        if (m_p < m_end && *m_p == '[') {
            ++m_p;
            return true;
        }
        value(0);
        end();
        return false;
    }

    // Moves to the next element of the array entered, false after its last.
    bool nextElement(bool first)
    {
        space();
        if (first && m_p < m_end && *m_p == ']') {
            ++m_p;
            return false;
        }
        if (!first) {
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return false;
            }
            expect(',', QStringLiteral("',' or ']' expected"));
            space();
        }
        return true;
    }

    // The element just reached, checked: member(name, value) for each of its members, if it is an
    // object (false for any other value).
    template <typename Member> bool object(Member member)
    {
        return members([&](QByteArrayView name) { member(name, value(2)); });
    }

    // The same, member(name) reached at each member's value, which it must read (as array() has
    // it); the name lives until the next member's.
    template <typename Member> bool members(Member member)
    {
        if (m_p == m_end || *m_p != '{') {
            value(1);
            return false;
        }
        ++m_p;
        space();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            space();
            expectName();
            bool escaped = false;
            const QByteArrayView name = string(&escaped);
            space();
            expect(':', QStringLiteral("':' expected"));
            space();
            member(escaped ? decoded(name, m_name) : name);
            space();
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return true;
            }
            expect(',', QStringLiteral("',' or '}' expected"));
        }
    }

    // After the array's last element: nothing but blanks.
    void end()
    {
        space();
        if (m_p != m_end)
            fail(QStringLiteral("garbage at the end of the document"));
    }

    // A string's text as WTF-8: its bytes, or its escapes decoded into scratch.
    QByteArrayView text(const JsonValue& value, QByteArray& scratch)
    {
        return value.escaped ? decoded(value.raw, scratch) : value.raw;
    }

private:
    [[noreturn]] void fail(const QString& reason, const char* at = nullptr) const
    {
        throw ConversionError(QStringLiteral("%1 is not valid JSON: %2 at offset %3")
                                  .arg(QDir::toNativeSeparators(m_path), reason,
                                       QString::number((at ? at : m_p) - m_begin)));
    }

    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    void expectName()
    {
        if (m_p == m_end || *m_p != '"')
            fail(m_p == m_end ? QStringLiteral("unexpected end of the document")
                              : QStringLiteral("member name expected"));
    }

    void expect(char c, const QString& reason)
    {
        if (m_p == m_end || *m_p != c)
            fail(m_p == m_end ? QStringLiteral("unexpected end of the document") : reason);
        ++m_p;
    }

    // Any value at m_p, checked; what a member needs of it kept.
    JsonValue value(int depth)
    {
        if (m_p == m_end)
            fail(QStringLiteral("unexpected end of the document"));
        switch (*m_p) {
        case '"': {
            JsonValue v{JsonValue::String, {}, false};
            v.raw = string(&v.escaped);
            return v;
        }
        case '{':
        case '[':
            container(depth + 1);
            return {JsonValue::Other, {}, false};
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    void container(int depth)
    {
        if (depth > kJsonMaxDepth)
            fail(QStringLiteral("too deeply nested"));
        const char close = *m_p == '{' ? '}' : ']';
        ++m_p;
        space();
        if (m_p < m_end && *m_p == close) {
            ++m_p;
            return;
        }
        for (;;) {
            space();
            if (close == '}') {
                expectName();
                bool escaped;
                string(&escaped);
                space();
                expect(':', QStringLiteral("':' expected"));
                space();
            }
            value(depth);
            space();
            if (m_p < m_end && *m_p == close) {
                ++m_p;
                return;
            }
            expect(',', close == '}' ? QStringLiteral("',' or '}' expected")
                                     : QStringLiteral("',' or ']' expected"));
        }
    }

    JsonValue literal(const char* word)
    {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            fail(QStringLiteral("illegal value"));
        m_p += n;
        return {JsonValue::Other, {}, false};
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    JsonValue number()
    {
        const char* const start = m_p;
        auto digits = [&] {
            const char* first = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p > first;
        };
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else if (m_p == m_end || *m_p < '1' || *m_p > '9')
            fail(m_p == start && *m_p != '.' ? QStringLiteral("illegal value")
                                             : QStringLiteral("illegal number"),
                 start);
        else
            digits();
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (!digits())
                fail(QStringLiteral("illegal number"), start);
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                fail(QStringLiteral("illegal number"), start);
        }
        return {JsonValue::Number, QByteArrayView(start, m_p - start), false};
    }

    // The string at m_p (a quote): its bytes between the quotes, checked: escapes, no control
    // character standing in it, UTF-8.
    // Inlined where it is called: four strings a station, and the call cost a tenth of reading
    // a RadioTray-NG file.
    [[gnu::always_inline]] QByteArrayView string(bool* escaped)
    {
        const char* const open = m_p++;
        const char* const first = m_p;
        bool high = false;
        *escaped = false;
        for (;;) {
            // A word at a time to the next quote, backslash or control character. The lowest
            // byte flagged is the first such byte (a flag above it may be false, one below
            // never); bytes after it may count as high, which costs only the UTF-8 check.
            static_assert(std::endian::native == std::endian::little);
            for (; m_end - m_p >= 8; m_p += 8) {
                quint64 w;
                std::memcpy(&w, m_p, 8);
                constexpr quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
                const quint64 quote = w ^ (ones * '"'), backslash = w ^ (ones * '\\');
                const quint64 special =
                    (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                     ((w - ones * 0x20) & ~w)) &
                    highs;
                high = high || (w & highs);
                if (special) {
                    m_p += std::countr_zero(special) / 8;
                    break;
                }
            }
            while (m_p < m_end && *m_p != '"' && *m_p != '\\' &&
                   static_cast<unsigned char>(*m_p) >= 0x20) {
                high = high || static_cast<unsigned char>(*m_p) >= 0x80;
                ++m_p;
            }
            if (m_p == m_end)
                fail(QStringLiteral("unterminated string"), open);
            if (*m_p == '"')
                break;
            if (*m_p != '\\')
                fail(QStringLiteral("control character in a string"));
            *escaped = true;
            escape();
        }
        const QByteArrayView bytes(first, m_p - first);
        ++m_p;
        if (high) {
            const qsizetype valid = validUtf8Prefix(bytes);
            if (valid < bytes.size())
                fail(QStringLiteral("invalid UTF-8 in a string"), first + valid);
        }
        return bytes;
    }

    // Past the escape at m_p (a backslash): \" \\ \/ \b \f \n \r \t, or \u and four hex digits.
    void escape()
    {
        const char* const at = m_p++;
        if (m_p < m_end && std::strchr("\"\\/bfnrt", *m_p) && *m_p != 0) {
            ++m_p;
            return;
        }
        if (m_end - m_p < 5 || *m_p != 'u' || hexValue(m_p[1]) < 0 || hexValue(m_p[2]) < 0 ||
            hexValue(m_p[3]) < 0 || hexValue(m_p[4]) < 0)
            fail(m_p == m_end ? QStringLiteral("unterminated string")
                              : QStringLiteral("invalid escape sequence"),
                 at);
        m_p += 5;
    }

    static char16_t unit(const char* p) // the four hex digits of a checked \u
    {
        return char16_t(hexValue(p[0]) << 12 | hexValue(p[1]) << 8 | hexValue(p[2]) << 4 |
                        hexValue(p[3]));
    }

    // A checked string's bytes with their escapes decoded, as WTF-8 (a \u pair of surrogates
    // as the one character it stands for, an unpaired one as it is).
    static QByteArrayView decoded(QByteArrayView raw, QByteArray& out)
    {
        out.resize(0);
        const char* p = raw.data();
        const char* const end = p + raw.size();
        while (p < end) {
            const char* run = p;
            while (p < end && *p != '\\')
                ++p;
            out.append(run, p - run);
            if (p == end)
                break;
            const char c = p[1];
            p += 2;
            if (c != 'u') {
                static constexpr char kFrom[] = "bfnrt", kTo[] = "\b\f\n\r\t";
                const char* found = std::strchr(kFrom, c);
                out.append(found ? kTo[found - kFrom] : c);
                continue;
            }
            char32_t code = unit(p);
            p += 4;
            if (code >= 0xD800 && code < 0xDC00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                const char16_t low = unit(p + 2);
                if (low >= 0xDC00 && low < 0xE000) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    p += 6;
                }
            }
            appendCodePoint(out, code);
        }
        return out;
    }

    static void appendCodePoint(QByteArray& out, char32_t c)
    {
        unsigned char bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), putUtf8(bytes, c) - bytes);
    }

    const char* const m_begin;
    const char* m_p;
    const char* const m_end;
    const QString& m_path;
    QByteArray m_name;
};

// A JSON string as Qt's compact writer gives it, from WTF-8: the short escapes, \u00XX for the
// other control characters, every other character as UTF-8, and an unpaired surrogate (which
// UTF-8 cannot hold) as its \u escape. U+FEFF too is escaped: Qt's reader drops it raw at the
// start of a string, as a byte-order mark.
void appendJsonString(QByteArray& out, QByteArrayView wtf8);
