/*
 * Turns a JSON array into a station list and a station list back into JSON. Both parseStationsJson
 * overloads end in parse, which walks the array one element at a time, collects the members that
 * matter as values and asks for the text of the chosen ones only. UTF-16 input is converted first,
 * and the converted copy then takes the place of the caller's owner. The writer passes one station
 * after another through a chunked buffer to its sink and gives up at the first refusal. The file
 * functions at the end wrap these two.
 */
#include "formats/StationsJson.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "formats/Address.h"
#include "formats/Json.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The members of an element that make its station; the last of a name counts.
struct Element {
    JsonValue title, name, url, uri, resolved;
    void take(QByteArrayView member, const JsonValue& value)
    {
        if (member == "title")
            title = value;
        else if (member == "name")
            name = value;
        else if (member == "url")
            url = value;
        else if (member == "url_resolved")
            resolved = value;
        else if (member == "uri")
            uri = value;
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
    // The reserve above tests owner, so it has to come before this move empties it.
    if (owner)
        stations.referTo(std::move(owner), bytes);
    // The title's view may still lie in its scratch when the address is read, so each has its own.
    // The two address members can share one, because the chosen address is read again just before
    // it is appended.
    QByteArray titleScratch, urlScratch;
    qsizetype number = 0;
    for (bool first = true; json.nextElement(first); first = false) {
        // Skipped elements are numbered too, so a notice gives the element's place in the array,
        // from 1.
        ++number;
        Element element;
        const bool isObject = json.object(
            [&](QByteArrayView member, const JsonValue& v) { element.take(member, v); });
        // "url_resolved" wins over "url" (else Volumio's "uri") where it is not blank.
        const JsonValue* url = element.url.kind == JsonValue::String ? &element.url : &element.uri;
        // A blank "url_resolved" loses to a string in "url" or "uri", but is taken where neither
        // is there: the element then has an address member, though a blank one, and is not counted
        // as skipped.
        if (element.resolved.kind == JsonValue::String &&
            (!trimmedBlanks(json.text(element.resolved, urlScratch)).isEmpty() ||
             url->kind != JsonValue::String))
            url = &element.resolved;
        if (!isObject || url->kind != JsonValue::String) {
            report.count(Notice::Kind::SkippedElement, fileName, number, QString());
            continue;
        }
        // "title", else "name": a string, or a number as written; any other value reads as
        // empty, and is said.
        QByteArrayView title;
        const JsonValue* named = nullptr;
        // The kind decides, not the content: "title":"" with "name":"Jazz" gives an empty title,
        // while "title":null with the same name gives "Jazz" and no notice. An element with
        // neither member gets an empty title silently.
        for (const JsonValue* v : {&element.title, &element.name}) {
            if (v->kind == JsonValue::String || v->kind == JsonValue::Number) {
                named = v;
                break;
            }
        }
        if (named)
            title = json.text(*named, titleScratch);
        else if (element.title.kind != JsonValue::None || element.name.kind != JsonValue::None)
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
    // The converted text is local to this call, but the list may refer to it afterwards, so it is
    // put in a shared pointer and passed as its own owner.
    if (std::optional<QByteArray> utf8 = jsonFromUtf16(bytes)) {
        const auto text = std::make_shared<const QByteArray>(std::move(*utf8));
        return parse(*text, path, report, text);
    }
    return parse(bytes, path, report, std::move(owner));
}

Stations parseStationsJson(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseStationsJson(bytes, path, report, {});
}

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
        // The comma goes before a station, not after it, and a station left out does not touch
        // first. So if station 0 is left out, station 1 still opens the array without a comma.
        out.append(first ? "\n{\"title\":" : ",\n{\"title\":");
        first = false;
        // Title and address share one scratch, so the title must be in out before the address is
        // fetched.
        appendJsonString(out, stations.titelWtf8(i, scratch));
        out.append(",\"url\":");
        appendJsonString(out, stations.urlWtf8(i, scratch));
        out.append('}');
        ++written;
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    // With no station written this closes the array as "[]" on one line.
    return output.append(first ? "]\n" : "\n]\n") && output.flush();
}

Stations ReadStationsJson(const QString& path, Report& report)
{
    // The source is passed as owner as well, since the returned list may refer to its bytes after
    // this function ends.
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
    // What is left, such as "[1" or "[playlist]", is settled only by parsing, and a head that was
    // cut off could fail for that reason alone.
    if (!head.whole())
        return false;
    try {
        const QString none;
        return JsonReader(head.bytes(), none).isArray();
    } catch (const ConversionError&) {
        return false;
    }
}
