// The JSON reader on any bytes, against Qt's parser as a second opinion: what Qt refuses we refuse;
// what we take Qt takes, with the same stations and notices; we refuse more only where RFC 8259
// does and Qt does not. And the writer's output reads back whole.
#include "FuzzSupport.h"

#include "formats/StationsJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const QString kFile = QStringLiteral("x.json");

// What Qt's parser makes of the text: the document, or nothing when it refuses it (*outOfRange
// when for a number beyond a double, which RFC 8259 leaves to the reader: ours keeps its text).
std::optional<QJsonDocument> qtDocument(const QByteArray& utf8, bool* outOfRange)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    *outOfRange = error.error == QJsonParseError::IllegalNumber;
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

bool refusedWhereQtIsLenient(const QString& error)
{
    for (const char* reason : {"invalid escape sequence", "control character in a string",
                               "illegal number", "too deeply nested", "not a JSON array"}) {
        if (error.contains(QLatin1StringView(reason)))
            return true;
    }
    return false;
}

// The stations as the reader's rules make them of Qt's document; a title that is a number is
// compared by its value.
void compareWithQt(const QJsonArray& array, const Stations& stations, const Report& report)
{
    Report expected;
    qsizetype at = 0;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject object = array.at(i).toObject();
        QJsonValue url = object.value(QLatin1StringView("url"));
        if (!url.isString())
            url = object.value(QLatin1StringView("uri"));
        const QJsonValue resolved = object.value(QLatin1StringView("url_resolved"));
        std::optional<QString> address;
        if (url.isString())
            address = url.toString();
        if (resolved.isString() &&
            (!trimmedBlanks(QStringView(resolved.toString())).isEmpty() || !url.isString()))
            address = resolved.toString();
        if (!array.at(i).isObject() || !address) {
            expected.count(Notice::Kind::SkippedElement, kFile, i + 1, QString());
            continue;
        }
        FUZZ_CHECK(at < stations.size());
        FUZZ_CHECK(stations.url(at) == *address);
        bool unreadable = false, found = false;
        for (const char* key : {"title", "name"}) {
            const QJsonValue title = object.value(QLatin1StringView(key));
            if (title.isString()) {
                FUZZ_CHECK(stations.titel(at) == title.toString());
            } else if (title.isDouble()) {
                if (std::isfinite(title.toDouble()))
                    FUZZ_CHECK(stations.titel(at).toDouble() == title.toDouble());
            } else {
                unreadable = unreadable || !title.isUndefined();
                continue;
            }
            found = true;
            break;
        }
        if (!found) {
            FUZZ_CHECK(stations.titel(at).isEmpty());
            if (unreadable)
                expected.count(Notice::Kind::TitleNotText, kFile, i + 1, QString());
        }
        ++at;
    }
    FUZZ_CHECK(at == stations.size());
    FUZZ_CHECK(describe(report) == describe(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    Report report;
    Stations stations;
    QString error;
    try {
        stations = parseStationsJson(bytes, kFile, report);
    } catch (const ConversionError& e) {
        error = e.message();
    }
    const bool wide = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const QByteArray utf8 =
        wide ? decodeUtf16(bytes.sliced(2), bytes.startsWith("\xFE")).toUtf8() : bytes;
    bool outOfRange = false;
    const std::optional<QJsonDocument> qt = qtDocument(utf8, &outOfRange);
    if (!qt) {
        FUZZ_CHECK(!error.isEmpty() || outOfRange);
        return 0;
    }
    if (!error.isEmpty()) {
        FUZZ_CHECK(refusedWhereQtIsLenient(error));
        return 0;
    }
    FUZZ_CHECK(qt->isArray());
    // Qt drops a U+FEFF that opens a string, as if it were a byte-order mark.
    if (utf8.indexOf("\xEF\xBB\xBF", 1) < 0)
        compareWithQt(qt->array(), stations, report);

    QByteArray written;
    Report writing;
    writeStationsJson(stations, QStringLiteral("out.json"), writing, [&](QByteArrayView b) {
        written.append(b);
        return true;
    });
    Report again;
    FUZZ_CHECK(parseStationsJson(written, QStringLiteral("out.json"), again) ==
               withAddresses(stations));
    FUZZ_CHECK(again.isEmpty());
    // Referring to the bytes gives the same list.
    const auto owner = std::make_shared<const QByteArray>(bytes);
    Report referring;
    FUZZ_CHECK(parseStationsJson(*owner, kFile, referring, owner) == stations);
    return 0;
}
