// The readers of the players' own stores on any bytes, the first byte choosing the kind: bounded,
// the same list whether or not it refers to the bytes, and what a writer of ours writes read back
// by its own reader, every station it wrote (OPML leaves out what is no http stream).
#include "FuzzSupport.h"

#include "formats/AudaciousPlaylist.h"
#include "formats/DplPlaylist.h"
#include "formats/OpmlList.h"
#include "formats/RadioTrayBookmarks.h"
#include "formats/RadioTrayNgBookmarks.h"
#include "formats/RhythmDb.h"
#include "formats/StationsCsv.h"
#include "formats/WinampBookmarks.h"
#include "formats/WplPlaylist.h"

#include <functional>
#include <iterator>

namespace {

using Parse = Stations (*)(QByteArrayView, const QString&, Report&);
using Write = bool (*)(const Stations&, const QString&, Report&,
                       const std::function<bool(QByteArrayView)>&);

struct Kind {
    Parse parse;
    Write write; // none for the kinds only read
    const char* name;
};

const Kind kKinds[] = {
    {parseRhythmDb, nullptr, "rhythmdb.xml"},
    {parseWpl, writeWpl, "radio.wpl"},
    {parseRadioTrayBookmarks, writeRadioTrayBookmarks, "bookmarks.xml"},
    {parseRadioTrayNgBookmarks, writeRadioTrayNgBookmarks, "bookmarks.json"},
    {parseWinampBookmarks, writeWinampBookmarks, "Winamp.bm8"},
    {parseOpml, writeOpml, "favorites.opml"},
    {parseDplPlaylist, writeDplPlaylist, "radio.dpl"},
    {parseAudaciousPlaylist, nullptr, "0001.audpl"},
    {parseStationsCsv, writeStationsCsv, "stations.csv"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Kind& kind = kKinds[data[0] % std::size(kKinds)];
    const QString name = QString::fromLatin1(kind.name);
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    Report report;
    Stations stations;
    try {
        stations = kind.parse(bytes, name, report);
    } catch (const ConversionError&) {
        return 0;
    }
    FUZZ_CHECK(stations.size() <= qsizetype(size));
    if (!kind.write)
        return 0;
    QByteArray written;
    Report wrote;
    kind.write(stations, name, wrote, [&](QByteArrayView b) {
        written.append(b);
        return true;
    });
    Report again;
    const Stations back = kind.parse(written, name, again);
    FUZZ_CHECK(kind.parse == parseOpml ? back.size() <= wrote.written()
                                       : back.size() == wrote.written());
    return 0;
}
