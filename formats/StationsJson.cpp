#include "formats/StationsJson.h"

#include "core/ConversionError.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A member's text when it is a string.
std::optional<QString> stringMember(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype valueEnd(QByteArrayView text, qsizetype pos);

// The text of an object member's value as the file writes it (the last member of that name, as
// Qt takes it), found by the members' brackets and quotes; nothing for an escaped name.
std::optional<QByteArrayView> memberText(QByteArrayView object, QByteArrayView key)
{
    qsizetype pos = 0;
    auto skipSpace = [&] {
        while (pos < object.size() && isJsonSpace(object[pos]))
            ++pos;
    };
    skipSpace();
    if (pos == object.size() || object[pos] != '{')
        return std::nullopt;
    ++pos;
    std::optional<QByteArrayView> found;
    for (;;) {
        skipSpace();
        const qsizetype nameEnd = valueEnd(object, pos);
        if (nameEnd < 0 || object[pos] != '"')
            return found;
        const QByteArrayView name = object.sliced(pos + 1, nameEnd - pos - 2);
        pos = nameEnd;
        skipSpace();
        if (pos == object.size() || object[pos] != ':')
            return found;
        ++pos;
        skipSpace();
        const qsizetype end = valueEnd(object, pos);
        if (end < 0)
            return found;
        if (name == key)
            found = object.sliced(pos, end - pos);
        pos = end;
        skipSpace();
        if (pos == object.size() || object[pos] != ',')
            return found;
        ++pos;
    }
}

// The title: "title", else "name"; a string, or a number as the file writes it (as Qt writes it
// where the file's text is not at hand). A title of any other value reads as empty and is counted.
QString titleOf(const QJsonObject& object, QByteArrayView elementText, qsizetype number,
                const QString& fileName, Report& report)
{
    bool unreadable = false;
    for (const QLatin1StringView key : {"title"_L1, "name"_L1}) {
        const QJsonValue value = object.value(key);
        if (value.isString())
            return value.toString();
        if (value.isDouble()) {
            const std::optional<QByteArrayView> text =
                elementText.isNull()
                    ? std::nullopt
                    : memberText(elementText, QByteArrayView(key.data(), key.size()));
            return text ? QString::fromLatin1(*text)
                        : QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        }
        unreadable = unreadable || !value.isUndefined();
    }
    if (unreadable)
        report.count(Notice::Kind::TitleNotText, fileName, number, QString());
    return {};
}

// Adds the station an array element gives, or counts the element as skipped. elementText is the
// element as the file writes it, where it is at hand.
void addElement(const QJsonValue& element, QByteArrayView elementText, qsizetype number,
                const QString& fileName, Stations& stations, Report& report)
{
    const QJsonObject object = element.toObject();
    const std::optional<QString> resolved = stringMember(object, "url_resolved"_L1);
    std::optional<QString> url = stringMember(object, "url"_L1);
    if (resolved && (!resolved->isEmpty() || !url))
        url = resolved;
    if (!element.isObject() || !url) {
        report.count(Notice::Kind::SkippedElement, fileName, number, QString());
        return;
    }
    stations.append(titleOf(object, elementText, number, fileName, report), *url);
}

// The end of the JSON value that starts at pos, found by its brackets and quotes alone (Qt's
// parser checks the value itself); -1 when there is none.
qsizetype valueEnd(QByteArrayView text, qsizetype pos)
{
    const qsizetype n = text.size();
    if (pos >= n)
        return -1;
    const char first = text[pos];
    if (first != '{' && first != '[' && first != '"') {
        qsizetype end = pos;
        while (end < n && !isJsonSpace(text[end]) && text[end] != ',' && text[end] != ']' &&
               text[end] != '}' && text[end] != '[' && text[end] != '{' && text[end] != '"')
            ++end;
        return end > pos ? end : -1;
    }
    qsizetype depth = 0;
    bool inString = false;
    for (qsizetype i = pos; i < n; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            if (!inString && depth == 0)
                return i + 1;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

// Calls visit with the text of each element of the array the text holds, found by brackets and
// quotes alone; false when the text is not plainly one array of such elements, or visit said so.
template <typename Visit> bool forEachElement(QByteArrayView text, Visit visit)
{
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    auto skipSpace = [&] {
        while (pos < text.size() && isJsonSpace(text[pos]))
            ++pos;
    };
    skipSpace();
    if (pos == text.size() || text[pos] != '[')
        return false;
    ++pos;
    skipSpace();
    if (pos < text.size() && text[pos] == ']') {
        ++pos;
    } else {
        for (;;) {
            const qsizetype end = valueEnd(text, pos);
            if (end < 0 || !visit(text.sliced(pos, end - pos)))
                return false;
            pos = end;
            skipSpace();
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                skipSpace();
                continue;
            }
            if (pos < text.size() && text[pos] == ']') {
                ++pos;
                break;
            }
            return false;
        }
    }
    skipSpace();
    return pos == text.size();
}

// The array one element at a time, so that a million stations never stand in memory as one
// document: each element is parsed by Qt inside an array of its own (the same nesting as in the
// file). False when the text is not plainly one array of such elements; Qt's parser of the whole
// text then decides.
bool parseElements(QByteArrayView text, const QString& fileName, Stations& stations, Report& report)
{
    QByteArray one;
    qsizetype number = 0;
    return forEachElement(text, [&](QByteArrayView element) {
        one.resize(0);
        one.append('[').append(element).append(']');
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(one, &error);
        if (error.error != QJsonParseError::NoError)
            return false;
        addElement(document.array().at(0), element, ++number, fileName, stations, report);
        return true;
    });
}

} // namespace

namespace {

// JSON is UTF-8 on the wire, but Windows tools (PowerShell 5.1's Out-File) write UTF-16 with a
// mark: its UTF-8, as every other reader honours that mark; nothing for any other text.
std::optional<QByteArray> fromUtf16(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        return std::nullopt;
    return decodeUtf16(bytes.sliced(2), bytes.startsWith("\xFE")).toUtf8();
}

[[noreturn]] void invalid(const QString& path, const QString& reason, qsizetype offset)
{
    throw ConversionError(u"%1 is not valid JSON: %2 at offset %3"_s.arg(
        QDir::toNativeSeparators(path), reason, QString::number(offset)));
}

// What RFC 8259 refuses in strings and Qt's parser takes: an escape other than \" \\ \/ \b \f
// \n \r \t and \u with four hex digits, and a control character as it stands.
void refuseLenientStrings(QByteArrayView text, const QString& path)
{
    if (text.isEmpty())
        return;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    while ((p = static_cast<const char*>(std::memchr(p, '"', size_t(end - p))))) {
        for (++p; p < end && *p != '"'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x20)
                invalid(path, u"control character in a string"_s, p - begin);
            if (c != '\\')
                continue;
            const char* escape = p++;
            if (p == end)
                return; // unterminated: Qt's parser says so
            if (*p == 'u') {
                if (end - p < 5 || !hex(p[1]) || !hex(p[2]) || !hex(p[3]) || !hex(p[4]))
                    invalid(path, u"invalid escape sequence"_s, escape - begin);
                p += 4;
            } else if (!std::strchr("\"\\/bfnrt", *p) || *p == 0) {
                invalid(path, u"invalid escape sequence"_s, escape - begin);
            }
        }
        if (p == end)
            return;
        ++p;
    }
}

Stations parseDocument(QByteArrayView bytes, const QString& path, Report& report)
{
    const QString fileName = QFileInfo(path).fileName();
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &error);
    if (error.error != QJsonParseError::NoError)
        invalid(path, error.errorString(), error.offset);
    if (!document.isArray())
        throw ConversionError(
            u"%1 is not a JSON array of stations"_s.arg(QDir::toNativeSeparators(path)));
    const QJsonArray array = document.array();
    // The elements' own text, for the titles that are numbers.
    QList<QByteArrayView> texts;
    if (!forEachElement(bytes, [&](QByteArrayView element) {
            texts.append(element);
            return true;
        }))
        texts.clear();
    Stations stations;
    stations.reserve(array.size(), 0);
    for (qsizetype i = 0; i < array.size(); ++i)
        addElement(array.at(i), texts.value(i), i + 1, fileName, stations, report);
    return stations;
}

} // namespace

Stations parseStationsJson(QByteArrayView bytes, const QString& path, Report& report)
{
    if (const std::optional<QByteArray> utf8 = fromUtf16(bytes))
        return parseStationsJson(*utf8, path, report);
    refuseLenientStrings(bytes, path);
    Stations stations;
    Report found;
    if (parseElements(bytes, QFileInfo(path).fileName(), stations, found)) {
        for (const Notice& notice : found.notices())
            report.add(notice);
        return stations;
    }
    // Anything else goes to Qt's parser whole: its verdict, its reason and offset.
    return parseDocument(bytes, path, report);
}

Stations parseStationsJsonDocument(QByteArrayView bytes, const QString& path, Report& report)
{
    if (const std::optional<QByteArray> utf8 = fromUtf16(bytes))
        return parseStationsJsonDocument(*utf8, path, report);
    refuseLenientStrings(bytes, path);
    return parseDocument(bytes, path, report);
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
    return parseStationsJson(readFile(path), path, report);
}

void WriteStationsJson(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(path, [&](const ByteSink& sink) {
        return writeStationsJson(stations, QFileInfo(path).fileName(), report, sink);
    });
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
    return head.whole() && QJsonDocument::fromJson(
                               QByteArray::fromRawData(head.bytes().data(), head.bytes().size()))
                               .isArray();
}
