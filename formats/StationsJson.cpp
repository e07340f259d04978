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

// Adds the station an array element gives, or counts the element as skipped.
void addElement(const QJsonValue& element, qsizetype number, const QString& fileName,
                Stations& stations, Report& report)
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
    std::optional<QString> titel = stringMember(object, "title"_L1);
    if (!titel)
        titel = stringMember(object, "name"_L1);
    stations.append(titel.value_or(QString()), *url);
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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

// The array one element at a time, so that a million stations never stand in memory as one
// document: each element is parsed by Qt inside an array of its own (the same nesting as in the
// file). False when the text is not plainly one array of such elements; Qt's parser of the whole
// text then decides.
bool parseElements(QByteArrayView text, const QString& fileName, Stations& stations, Report& report)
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
    QByteArray one;
    qsizetype number = 0;
    if (pos < text.size() && text[pos] == ']') {
        ++pos;
    } else {
        for (;;) {
            const qsizetype end = valueEnd(text, pos);
            if (end < 0)
                return false;
            one.resize(0);
            one.append('[').append(text.sliced(pos, end - pos)).append(']');
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(one, &error);
            if (error.error != QJsonParseError::NoError)
                return false;
            addElement(document.array().at(0), ++number, fileName, stations, report);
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

} // namespace

Stations parseStationsJson(QByteArrayView bytes, const QString& path, Report& report)
{
    if (const std::optional<QByteArray> utf8 = fromUtf16(bytes))
        return parseStationsJson(*utf8, path, report);
    Stations stations;
    Report found;
    if (parseElements(bytes, QFileInfo(path).fileName(), stations, found)) {
        for (const Notice& notice : found.notices())
            report.add(notice);
        return stations;
    }
    // Anything else goes to Qt's parser whole: its verdict, its reason and offset.
    return parseStationsJsonDocument(bytes, path, report);
}

Stations parseStationsJsonDocument(QByteArrayView bytes, const QString& path, Report& report)
{
    if (const std::optional<QByteArray> utf8 = fromUtf16(bytes))
        return parseStationsJsonDocument(*utf8, path, report);
    const QString fileName = QFileInfo(path).fileName();
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &error);
    if (error.error != QJsonParseError::NoError)
        throw ConversionError(u"%1 is not valid JSON: %2 at offset %3"_s.arg(
            QDir::toNativeSeparators(path), error.errorString(), QString::number(error.offset)));
    if (!document.isArray())
        throw ConversionError(
            u"%1 is not a JSON array of stations"_s.arg(QDir::toNativeSeparators(path)));
    const QJsonArray array = document.array();
    Stations stations;
    stations.reserve(array.size(), 0);
    for (qsizetype i = 0; i < array.size(); ++i)
        addElement(array.at(i), i + 1, fileName, stations, report);
    return stations;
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
        if (hasNoAddress(stations.urlText(i).bytes)) {
            report.count(Notice::Kind::MissingAddress, fileName, i + 1, stations.titel(i));
            continue;
        }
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
