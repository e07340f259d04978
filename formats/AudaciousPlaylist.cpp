#include "formats/AudaciousPlaylist.h"

#include "core/Wtf8.h"
#include "formats/Address.h"
#include "formats/FormatFiles.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// A line's key and value, or an empty key for a line without "=".
std::pair<QByteArrayView, QByteArrayView> keyAndValue(QByteArrayView line)
{
    const qsizetype at = indexOfByte(line, '=');
    if (at < 0)
        return {};
    return {trimmedBlanks(line.first(at)), trimmedBlanks(line.sliced(at + 1))};
}

// An entry's title and address as their bytes hold them, the title still percent-encoded.
struct Entry {
    QByteArrayView titel, url;
    // titled is kept apart from titel so that an empty first title still counts and a later one
    // does not replace it.
    bool open = false, titled = false;
};

} // namespace

Stations parseAudaciousPlaylist(QByteArrayView bytes, const QString& path, Report& report,
                                std::shared_ptr<const void> owner)
{
    QByteArray wide;
    const LineSource source = narrowLineSource(bytes, wide);
    const QString fileName = sourceName(path);
    // Audacious encodes every blank of a title: most titles are decoded into the list.
    Stations stations = listOver(bytes, wide.isEmpty() ? owner : nullptr, 40, 0.5);
    QByteArray scratch;
    const auto add = [&](const Entry& entry) {
        const QByteArrayView titel = percentDecoded(entry.titel, scratch);
        if (titel.data() != scratch.data())
            appendFromLines(stations, source, titel, entry.url);
        else if (const bool utf8Address =
                     source.encoding != TextEncoding::Ansi || isAscii(entry.url);
                 utf8Address && titel.isValidUtf8())
            stations.append(Stations::Text{titel}, Stations::Text{entry.url}); // both UTF-8
        else if (utf8Address)
            stations.appendUtf8(titel, entry.url);
        else
            stations.append(QString::fromUtf8(titel), lineText(source, entry.url));
        noteRelativeAddress(stations, fileName, report);
    };
    Entry entry;
    forEachLine(source.bytes.data(), source.bytes.size(), [&](qsizetype b, qsizetype e) {
        const auto [key, value] = keyAndValue(source.bytes.sliced(b, e - b));
        // Compared in place: a call to compare a few bytes costs as much as the rest of a line.
        if (key.size() == 3 && std::memcmp(key.data(), "uri", 3) == 0) {
            if (entry.open)
                add(entry);
            entry = Entry{{}, value, true, false};
        } else if (key.size() == 5 && std::memcmp(key.data(), "title", 5) == 0 && entry.open &&
                   !entry.titled) {
            entry.titel = value;
            entry.titled = true;
        }
    });
    if (entry.open)
        add(entry);
    return stations;
}

Stations parseAudaciousPlaylist(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseAudaciousPlaylist(bytes, path, report, {});
}

Stations ReadAudaciousPlaylist(const QString& path, Report& report)
{
    return readMappedFile(path, report, parseAudaciousPlaylist);
}

bool looksLikeAudaciousPlaylist(const SourceHead& head)
{
    const QList<QStringView>& lines = head.lines();
    if (lines.isEmpty())
        return false;
    const auto key = [](QStringView line) {
        // Copied, since the view points into a temporary that ends with this statement.
        return keyAndValue(line.toUtf8()).first.toByteArray();
    };
    if (key(lines.first()) != "title" && key(lines.first()) != "uri")
        return false;
    for (const QStringView line : lines) {
        if (key(line) == "uri")
            return true;
    }
    return false;
}
