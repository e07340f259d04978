#include "formats/StationsJson.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

Stations parseStationsJson(QByteArrayView bytes, const QString& path, Report& report)
{
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &error);
    if (error.error != QJsonParseError::NoError)
        throw ConversionError(u"%1 is not valid JSON: %2 at offset %3"_s.arg(
            QDir::toNativeSeparators(path), error.errorString(), QString::number(error.offset)));
    if (!document.isArray())
        throw ConversionError(
            u"%1 is not a JSON array of stations"_s.arg(QDir::toNativeSeparators(path)));
    const QString fileName = QFileInfo(path).fileName();
    const QJsonArray array = document.array();
    Stations stations;
    stations.reserve(array.size(), 0);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        const QJsonObject object = element.toObject();
        const std::optional<QString> resolved = stringMember(object, "url_resolved"_L1);
        std::optional<QString> url = stringMember(object, "url"_L1);
        if (resolved && (!resolved->isEmpty() || !url))
            url = resolved;
        if (!element.isObject() || !url) {
            report.count(Notice::Kind::SkippedElement, fileName, i + 1, QString());
            continue;
        }
        std::optional<QString> titel = stringMember(object, "title"_L1);
        if (!titel)
            titel = stringMember(object, "name"_L1);
        stations.append(titel.value_or(QString()), *url);
    }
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
            const char escape[] = {'\\', 'u', kHex[unit >> 12], kHex[unit >> 8 & 0xF],
                                   kHex[unit >> 4 & 0xF], kHex[unit & 0xF]};
            out.append(escape, 6);
        }
        }
        run = i + 1;
    }
    out.append(reinterpret_cast<const char*>(p + run), n - run);
    out.append('"');
}

} // namespace

bool writeStationsJson(const Stations& stations, const std::function<bool(QByteArrayView)>& sink)
{
    QByteArray chunk = "[";
    for (qsizetype i = 0; i < stations.size(); ++i) {
        chunk.append(i == 0 ? "\n{\"title\":" : ",\n{\"title\":");
        appendJsonString(chunk, stations.titelWtf8(i));
        chunk.append(",\"url\":");
        appendJsonString(chunk, stations.urlWtf8(i));
        chunk.append('}');
        if (chunk.size() >= (1 << 20)) {
            if (!sink(chunk))
                return false;
            chunk.resize(0);
        }
    }
    chunk.append(stations.isEmpty() ? "]\n" : "\n]\n");
    return sink(chunk);
}

Stations ReadStationsJson(const QString& path, Report& report)
{
    return parseStationsJson(readFile(path), path, report);
}

void WriteStationsJson(const Stations& stations, const QString& path, Report&)
{
    writeFileAtomically(path, [&](const ByteSink& sink) { return writeStationsJson(stations, sink); });
}
