#include "formats/StationsJson.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "core/Wtf8.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// JSON is UTF-8 on the wire, but Windows tools (PowerShell 5.1's Out-File) write UTF-16 with a
// mark: its UTF-8, as every other reader honours that mark; nothing for any other text.
std::optional<QByteArray> fromUtf16(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        return std::nullopt;
    return decodeUtf16(bytes.sliced(2), bytes.startsWith("\xFE")).toUtf8();
}

// Deeper than any station list nests; the bound keeps the recursion's stack small.
constexpr int kMaxDepth = 512;

// A JSON value as the reader keeps it for a member it uses.
struct Value {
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
            object([](QByteArrayView, const Value&) {});
        end();
        return true;
    }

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
            expect(',', u"',' or ']' expected"_s);
            space();
        }
        return true;
    }

    // The element just reached, checked: member(name, value) for each of its members, if it is an
    // object (false for any other value).
    template <typename Member> bool object(Member member)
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
            expect(':', u"':' expected"_s);
            space();
            member(escaped ? decoded(name, m_name) : name, value(2));
            space();
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return true;
            }
            expect(',', u"',' or '}' expected"_s);
        }
    }

    // After the array's last element: nothing but blanks.
    void end()
    {
        space();
        if (m_p != m_end)
            fail(u"garbage at the end of the document"_s);
    }

    // A string's text as WTF-8: its bytes, or its escapes decoded into scratch.
    QByteArrayView text(const Value& value, QByteArray& scratch)
    {
        return value.escaped ? decoded(value.raw, scratch) : value.raw;
    }

private:
    [[noreturn]] void fail(const QString& reason, const char* at = nullptr) const
    {
        throw ConversionError(u"%1 is not valid JSON: %2 at offset %3"_s.arg(
            QDir::toNativeSeparators(m_path), reason, QString::number((at ? at : m_p) - m_begin)));
    }

    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    void expectName()
    {
        if (m_p == m_end || *m_p != '"')
            fail(m_p == m_end ? u"unexpected end of the document"_s : u"member name expected"_s);
    }

    void expect(char c, const QString& reason)
    {
        if (m_p == m_end || *m_p != c)
            fail(m_p == m_end ? u"unexpected end of the document"_s : reason);
        ++m_p;
    }

    // Any value at m_p, checked; what a member needs of it kept.
    Value value(int depth)
    {
        if (m_p == m_end)
            fail(u"unexpected end of the document"_s);
        switch (*m_p) {
        case '"': {
            Value v{Value::String, {}, false};
            v.raw = string(&v.escaped);
            return v;
        }
        case '{':
        case '[':
            container(depth + 1);
            return {Value::Other, {}, false};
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
        if (depth > kMaxDepth)
            fail(u"too deeply nested"_s);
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
                expect(':', u"':' expected"_s);
                space();
            }
            value(depth);
            space();
            if (m_p < m_end && *m_p == close) {
                ++m_p;
                return;
            }
            expect(',', close == '}' ? u"',' or '}' expected"_s : u"',' or ']' expected"_s);
        }
    }

    Value literal(const char* word)
    {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            fail(u"illegal value"_s);
        m_p += n;
        return {Value::Other, {}, false};
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    Value number()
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
            fail(m_p == start && *m_p != '.' ? u"illegal value"_s : u"illegal number"_s, start);
        else
            digits();
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (!digits())
                fail(u"illegal number"_s, start);
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                fail(u"illegal number"_s, start);
        }
        return {Value::Number, QByteArrayView(start, m_p - start), false};
    }

    // The string at m_p (a quote): its bytes between the quotes, checked: escapes, no control
    // character standing in it, UTF-8.
    QByteArrayView string(bool* escaped)
    {
        const char* const open = m_p++;
        const char* const first = m_p;
        bool high = false;
        *escaped = false;
        for (;;) {
            // A word at a time to the next quote, backslash or control character.
            for (; m_end - m_p >= 8; m_p += 8) {
                quint64 w;
                std::memcpy(&w, m_p, 8);
                constexpr quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
                const quint64 quote = w ^ (ones * '"'), backslash = w ^ (ones * '\\');
                const quint64 special = ((quote - ones) & ~quote) |
                                        ((backslash - ones) & ~backslash) |
                                        ((w - ones * 0x20) & ~w);
                high = high || (w & highs);
                if (special & highs)
                    break;
            }
            while (m_p < m_end && *m_p != '"' && *m_p != '\\' &&
                   static_cast<unsigned char>(*m_p) >= 0x20) {
                high = high || static_cast<unsigned char>(*m_p) >= 0x80;
                ++m_p;
            }
            if (m_p == m_end)
                fail(u"unterminated string"_s, open);
            if (*m_p == '"')
                break;
            if (*m_p != '\\')
                fail(u"control character in a string"_s);
            *escaped = true;
            escape();
        }
        const QByteArrayView bytes(first, m_p - first);
        ++m_p;
        if (high) {
            const qsizetype valid = validUtf8Prefix(bytes);
            if (valid < bytes.size())
                fail(u"invalid UTF-8 in a string"_s, first + valid);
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
        if (m_end - m_p < 5 || *m_p != 'u' || hex(m_p[1]) < 0 || hex(m_p[2]) < 0 ||
            hex(m_p[3]) < 0 || hex(m_p[4]) < 0)
            fail(m_p == m_end ? u"unterminated string"_s : u"invalid escape sequence"_s, at);
        m_p += 5;
    }

    static int hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static char16_t unit(const char* p) // the four hex digits of a checked \u
    {
        return char16_t(hex(p[0]) << 12 | hex(p[1]) << 8 | hex(p[2]) << 4 | hex(p[3]));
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

// The members of an element that make its station; the last of a name counts.
struct Element {
    Value title, name, url, resolved;
    void take(QByteArrayView member, const Value& value)
    {
        if (member == "title")
            title = value;
        else if (member == "name")
            name = value;
        else if (member == "url")
            url = value;
        else if (member == "url_resolved")
            resolved = value;
    }
};

Stations parse(QByteArrayView bytes, const QString& path, Report& report,
               std::shared_ptr<const void> owner)
{
    const QString fileName = sourceName(path);
    JsonReader json(bytes, path);
    if (!json.enterArray())
        throw ConversionError(
            u"%1 is not a JSON array of stations"_s.arg(QDir::toNativeSeparators(path)));
    Stations stations;
    // Referring to the bytes, the list holds only the texts with escapes.
    stations.reserve(bytes.size() / 64, owner ? 0 : bytes.size());
    if (owner)
        stations.referTo(std::move(owner), bytes);
    QByteArray titleScratch, urlScratch;
    qsizetype number = 0;
    for (bool first = true; json.nextElement(first); first = false) {
        ++number;
        Element element;
        const bool isObject =
            json.object([&](QByteArrayView member, const Value& v) { element.take(member, v); });
        // A non-empty "url_resolved" wins over "url".
        const Value* url = &element.url;
        if (element.resolved.kind == Value::String &&
            (!element.resolved.raw.isEmpty() || element.url.kind != Value::String))
            url = &element.resolved;
        if (!isObject || url->kind != Value::String) {
            report.count(Notice::Kind::SkippedElement, fileName, number, QString());
            continue;
        }
        // "title", else "name": a string, or a number as written; any other value reads as
        // empty, and is said.
        QByteArrayView title;
        const Value* named = nullptr;
        for (const Value* v : {&element.title, &element.name}) {
            if (v->kind == Value::String || v->kind == Value::Number) {
                named = v;
                break;
            }
        }
        if (named)
            title = json.text(*named, titleScratch);
        else if (element.title.kind != Value::None || element.name.kind != Value::None)
            report.count(Notice::Kind::TitleNotText, fileName, number, QString());
        stations.append(Stations::Text{title}, Stations::Text{json.text(*url, urlScratch)});
    }
    json.end();
    return stations;
}

} // namespace

Stations parseStationsJson(QByteArrayView bytes, const QString& path, Report& report,
                           std::shared_ptr<const void> owner)
{
    if (std::optional<QByteArray> utf8 = fromUtf16(bytes)) {
        const auto text = std::make_shared<const QByteArray>(std::move(*utf8));
        return parse(*text, path, report, text);
    }
    return parse(bytes, path, report, std::move(owner));
}

Stations parseStationsJson(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseStationsJson(bytes, path, report, {});
}

namespace {

// A JSON string as Qt's compact writer gives it, from WTF-8: the short escapes, \u00XX for the
// other control characters, every other character as UTF-8, and an unpaired surrogate (which
// UTF-8 cannot hold) as its \u escape. U+FEFF too is escaped: Qt's reader drops it raw at the
// start of a string, as a byte-order mark.
void appendJsonString(QByteArray& out, QByteArrayView wtf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    const auto* p = reinterpret_cast<const unsigned char*>(wtf8.data());
    const qsizetype n = wtf8.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        const bool surrogate = c == 0xED && i + 2 < n && p[i + 1] >= 0xA0;
        const bool mark = c == 0xEF && i + 2 < n && p[i + 1] == 0xBB && p[i + 2] == 0xBF;
        if (c >= 0x20 && c != '"' && c != '\\' && !surrogate && !mark)
            continue;
        out.append(reinterpret_cast<const char*>(p + run), i - run);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default: {
            char16_t unit = c;
            if (surrogate || mark) {
                unit = char16_t((c & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
                i += 2;
            }
            const char escape[] = {'\\',
                                   'u',
                                   kHex[unit >> 12],
                                   kHex[unit >> 8 & 0xF],
                                   kHex[unit >> 4 & 0xF],
                                   kHex[unit & 0xF]};
            out.append(escape, 6);
        }
        }
        run = i + 1;
    }
    out.append(reinterpret_cast<const char*>(p + run), n - run);
    out.append('"');
}

} // namespace

bool writeStationsJson(const Stations& stations, const QString& fileName, Report& report,
                       const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    if (!output.append('['))
        return false;
    bool first = true;
    qsizetype written = 0;
    QByteArray scratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        QByteArray& out = output.pending();
        out.append(first ? "\n{\"title\":" : ",\n{\"title\":");
        first = false;
        appendJsonString(out, stations.titelWtf8(i, scratch));
        out.append(",\"url\":");
        appendJsonString(out, stations.urlWtf8(i, scratch));
        out.append('}');
        ++written;
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.append(first ? "]\n" : "\n]\n") && output.flush();
}

Stations ReadStationsJson(const QString& path, Report& report)
{
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    return parseStationsJson(source->bytes(), path, report, source);
}

void WriteStationsJson(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(
        path,
        [&](const ByteSink& sink) {
            return writeStationsJson(stations, QFileInfo(path).fileName(), report, sink);
        },
        &report);
}

bool looksLikeStationsJson(const SourceHead& head)
{
    if (!head.start().startsWith(u'['))
        return false;
    QStringView inside = head.start().sliced(1);
    while (!inside.isEmpty() && inside.front().isSpace())
        inside = inside.sliced(1);
    if (!inside.isEmpty() && QStringView(u"{[]\"").contains(inside.front()))
        return true;
    if (!head.whole())
        return false;
    try {
        const QString none;
        return JsonReader(head.bytes(), none).isArray();
    } catch (const ConversionError&) {
        return false;
    }
}
