/*
 * Reads stations out of a JSON array of groups and writes a list back as one group with unique
 * names. Both public parse overloads end in the local parse, which walks groups, members and
 * stations in one pass and adds to the list as it goes; UTF-16 input is turned into UTF-8 first.
 * The writer builds its text in a ChunkedOutput and stops once that reports failure. Recognition
 * looks only at the first few tokens and does no JSON parsing.
 */
#include "formats/RadioTrayNgBookmarks.h"

#include "core/Progress.h"
#include "formats/Address.h"
#include "formats/FormatFiles.h"
#include "formats/Json.h"
#include "platform/FileIo.h"

#include <QSet>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

Stations parse(QByteArrayView bytes, const QString& path, Report& report,
               std::shared_ptr<const void> owner)
{
    const QString fileName = sourceName(path);
    JsonReader json(bytes, path);
    const auto notBookmarks = [&] {
        return ConversionError(
            u"%1 is not RadioTray-NG's bookmarks: not a JSON array of groups"_s.arg(
                QDir::toNativeSeparators(path)));
    };
    if (!json.enterArray())
        throw notBookmarks();
    Stations stations = listOver(bytes, owner, 48);
    QByteArray titleScratch, urlScratch;
    qsizetype number = 0;
    for (bool first = true; json.nextElement(first); first = false) {
        const bool group = json.members([&](QByteArrayView member) {
            if (member != "stations") {
                json.next();
                return;
            }
            json.array([&] {
                // Counted before the checks and across all groups, so a notice gives the station's
                // place in the whole file: with two stations in the first group, the second
                // group's first is 3.
                ++number;
                JsonValue name, url;
                const bool isObject = json.object([&](QByteArrayView m, const JsonValue& v) {
                    if (m == "name")
                        name = v;
                    else if (m == "url")
                        url = v;
                });
                if (!isObject || url.kind != JsonValue::String) {
                    report.count(Notice::Kind::SkippedElement, fileName, number, QString());
                    return;
                }
                // A name that is missing or no string gives an empty title; only the url decides
                // whether the station is kept.
                const QByteArrayView title = name.kind == JsonValue::String
                                                 ? json.text(name, titleScratch)
                                                 : QByteArrayView();
                stations.append(Stations::Text{title}, Stations::Text{json.text(url, urlScratch)});
                noteRelativeAddress(stations, fileName, report);
            });
        });
        // A group that is no object fails the whole document, even after good ones: the exception
        // discards the stations gathered so far.
        if (!group)
            throw notBookmarks();
    }
    json.end();
    return stations;
}

} // namespace

Stations parseRadioTrayNgBookmarks(QByteArrayView bytes, const QString& path, Report& report,
                                   std::shared_ptr<const void> owner)
{
    if (std::optional<QByteArray> utf8 = jsonFromUtf16(bytes)) {
        // The list may refer to the converted text, so that text, not the caller's owner, is what
        // it has to keep alive.
        const auto text = std::make_shared<const QByteArray>(std::move(*utf8));
        return parse(*text, path, report, text);
    }
    return parse(bytes, path, report, std::move(owner));
}

Stations parseRadioTrayNgBookmarks(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseRadioTrayNgBookmarks(bytes, path, report, {});
}

bool writeRadioTrayNgBookmarks(const Stations& stations, const QString& fileName, Report& report,
                               const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    if (!output.append("[\n  {\n    \"group\": \"Tunerix\",\n    \"stations\": ["))
        return false;
    // The names written, as views: into the list where it holds a name as WTF-8, else into
    // own, whose elements never move.
    QSet<QByteArrayView> names;
    names.reserve(stations.size());
    std::deque<QByteArray> own;
    QByteArray titleScratch, urlScratch;
    qsizetype written = 0;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        QByteArrayView name = stations.titelWtf8(i, titleScratch);
        // A name left in the scratch buffer would change under the set when the next title is
        // fetched, so it gets a copy that lasts.
        if (name.data() == titleScratch.constData())
            name = own.emplace_back(name.toByteArray());
        if (names.contains(name)) {
            const QByteArray given = name.toByteArray();
            QByteArray unique;
            // The empty string only gets the loop started. After A and A (2), a further A tries A
            // (2), finds it taken and becomes A (3).
            for (int n = 2; unique.isEmpty() || names.contains(unique); ++n)
                unique = given + " (" + QByteArray::number(n) + ')';
            name = own.emplace_back(std::move(unique));
            report.count(Notice::Kind::NameMadeUnique, fileName, i + 1, stations.titel(i),
                         u"RadioTray-NG"_s);
        }
        // Made-up names go in too, so a later station really called A (2) is renamed in its turn,
        // to A (2) (2).
        names.insert(name);
        QByteArray& out = output.pending();
        out.append(written == 0 ? "\n      {\"name\": " : ",\n      {\"name\": ");
        appendJsonString(out, name);
        out.append(", \"url\": ");
        appendJsonString(out, stations.urlWtf8(i, urlScratch));
        out.append('}');
        ++written;
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    // With no station written, the bracket closes right after the opening one, which leaves a
    // valid empty array.
    return output.append(written > 0 ? "\n    ]\n  }\n]\n" : "]\n  }\n]\n") && output.flush();
}

Stations ReadRadioTrayNgBookmarks(const QString& path, Report& report)
{
    return readMappedFile(path, report, parseRadioTrayNgBookmarks);
}

void WriteRadioTrayNgBookmarks(const Stations& stations, const QString& path, Report& report)
{
    writeFileReplacing(stations, path, report, writeRadioTrayNgBookmarks);
}

bool looksLikeRadioTrayNgBookmarks(const SourceHead& head)
{
    // "[", "{", then the first member's name: blanks between each. Scanned, not matched by a
    // static QRegularExpression: one first used on the worker thread kept the Windows program
    // from ending after its window closed.
    QStringView text = head.start();
    // A failed take consumes nothing but blanks, so the second member name can be tried where the
    // first did not fit.
    const auto take = [&](QStringView what) {
        text = text.trimmed();
        if (!text.startsWith(what))
            return false;
        text = text.sliced(what.size());
        return true;
    };
    return take(u"[") && take(u"{") && (take(u"\"group\"") || take(u"\"stations\"")) && take(u":");
}
