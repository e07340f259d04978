/*
 * Keeps one constant table of the kinds a conversion can read and one of those it can write, and
 * finds rows in them by list index, by command-line name or number, or by file name. The lookups
 * share three templates, which scan a table from its first row and return a pointer to the first
 * row that fits, or nullptr. No reader, writer or content test is called here; the rows only carry
 * pointers to them for the callers. Both tables are built on first use and never change, so a
 * row's address can stand for its kind.
 */
#include "conversion/Formats.h"

#include "formats/AsxPlaylist.h"
#include "formats/AudaciousPlaylist.h"
#include "formats/DplPlaylist.h"
#include "formats/FavoritesList.h"
#include "formats/FoobarDatabase.h"
#include "formats/M3uPlaylist.h"
#include "formats/MpcPlaylist.h"
#include "formats/OpmlList.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTrayBookmarks.h"
#include "formats/RadioTrayNgBookmarks.h"
#include "formats/RadioTxt.h"
#include "formats/RhythmDb.h"
#include "formats/StationsCsv.h"
#include "formats/StationsJson.h"
#include "formats/WinampBookmarks.h"
#include "formats/WplPlaylist.h"
#include "formats/XspfPlaylist.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

// Returns the same list on each call, and the detection relies on that: it compares rows by
// address and hands out pointers into the list. A copy of the list kept by a caller would not
// guarantee the same addresses.
const QList<SourceFormat>& sourceFormats()
{
    // Rows are filled by position, in the field order of SourceFormat, and fields left off the end
    // keep their defaults. The kind numbers run from 0 to 18 in row order, so a new row belongs at
    // the end with the next number. Content detection finds a row by its looks pointer and takes
    // the first that has it, so a predicate shared by two rows would only ever yield the earlier
    // one. The radio-txt row has an empty extension list, so no file name leads to it.
    static const QList<SourceFormat> table = {
        {0,
         u"Simple Kavelo 0.1 - 0.3"_s,
         u"radio-txt"_s,
         u"radio.txt"_s,
         ReadRadioTxt,
         {},
         looksLikeRadioTxt},
        {1,
         u"Playlist winamp etc (pls)"_s,
         u"pls"_s,
         u"*.pls"_s,
         ReadPlsPlaylist,
         {u"pls"_s},
         looksLikePls,
         parsePls},
        {2,
         u"MPC-BE Favorites list"_s,
         u"mpc-be"_s,
         u"favorites.mpc_lst"_s,
         ReadFavoritesList,
         {u"mpc_lst"_s}},
        {3,
         u"Simple Kavelo 0.4"_s,
         u"kavelo"_s,
         u"favorites.cfg"_s,
         ReadFavoritesList,
         {u"cfg"_s},
         looksLikeFavorites},
        {4,
         u"Foobar2000 sqlite"_s,
         u"foobar"_s,
         u"an SQLite database"_s,
         ReadFoobarDatabase,
         {u"db"_s, u"sqlite"_s},
         looksLikeSqliteDatabase},
        // The window's own five first, as its users know them; the further kinds after them.
        {5,
         u"M3U / M3U8 playlist"_s,
         u"m3u"_s,
         u"*.m3u, *.m3u8"_s,
         ReadM3uPlaylist,
         {u"m3u"_s, u"m3u8"_s},
         looksLikeM3u,
         static_cast<Parser>(parseM3u)},
        {6,
         u"XSPF playlist"_s,
         u"xspf"_s,
         u"*.xspf"_s,
         ReadXspfPlaylist,
         {u"xspf"_s},
         looksLikeXspf,
         parseXspf},
        {7,
         u"JSON station list"_s,
         u"json"_s,
         u"*.json"_s,
         ReadStationsJson,
         {u"json"_s},
         looksLikeStationsJson},
        {8,
         u"MPC playlist"_s,
         u"mpcpl"_s,
         u"*.mpcpl"_s,
         ReadMpcPlaylist,
         {u"mpcpl"_s},
         looksLikeMpcPlaylist},
        {9,
         u"ASX playlist"_s,
         u"asx"_s,
         u"*.asx, *.wax, *.wvx"_s,
         ReadAsxPlaylist,
         {u"asx"_s, u"wax"_s, u"wvx"_s},
         looksLikeAsx,
         parseAsx},
        // The players' own stores of stations.
        {10,
         u"Rhythmbox library"_s,
         u"rhythmdb"_s,
         u"rhythmdb.xml"_s,
         ReadRhythmDb,
         {u"rhythmdb.xml"_s},
         looksLikeRhythmDb},
        {11,
         u"Windows Media Player playlist (wpl)"_s,
         u"wpl"_s,
         u"*.wpl, *.zpl"_s,
         ReadWplPlaylist,
         {u"wpl"_s, u"zpl"_s},
         looksLikeWpl},
        {12,
         u"RadioTray bookmarks"_s,
         u"radiotray"_s,
         u"bookmarks.xml"_s,
         ReadRadioTrayBookmarks,
         {u"bookmarks.xml"_s},
         looksLikeRadioTrayBookmarks},
        {13,
         u"RadioTray-NG bookmarks"_s,
         u"radiotray-ng"_s,
         u"bookmarks.json"_s,
         ReadRadioTrayNgBookmarks,
         {u"bookmarks.json"_s},
         looksLikeRadioTrayNgBookmarks},
        {14,
         u"Winamp bookmarks"_s,
         u"winamp-bm"_s,
         u"Winamp.bm8, Winamp.bm"_s,
         ReadWinampBookmarks,
         {u"bm8"_s, u"bm"_s}},
        {15, u"OPML list"_s, u"opml"_s, u"*.opml"_s, ReadOpmlList, {u"opml"_s}, looksLikeOpml},
        {16,
         u"PotPlayer playlist (dpl)"_s,
         u"dpl"_s,
         u"*.dpl"_s,
         ReadDplPlaylist,
         {u"dpl"_s},
         looksLikeDplPlaylist},
        {17,
         u"Audacious playlist"_s,
         u"audpl"_s,
         u"*.audpl"_s,
         ReadAudaciousPlaylist,
         {u"audpl"_s},
         looksLikeAudaciousPlaylist},
        {18,
         u"CSV station list"_s,
         u"csv"_s,
         u"*.csv"_s,
         ReadStationsCsv,
         {u"csv"_s},
         looksLikeStationsCsv},
    };
    return table;
}

// The numbering is separate from the source table's: pls is 1 as a source but 2 as a target, and
// kavelo is 3 there and 0 here. A kind number therefore means nothing without knowing which table
// it belongs to.
const QList<TargetFormat>& targetFormats()
{
    // The two favourites rows share writer, serializer and updater and differ in their names,
    // extension and the mpc flag, which is true for mpc-be alone. They spell out the false before
    // updateFavoritesList because the fields are filled by position. Rows that stop after the noun
    // get no updater and are not printed on standard output by default; json sets that last flag
    // to true.
    static const QList<TargetFormat> table = {
        {0,
         u"Simple Kavelo 0.4 -"_s,
         u"kavelo"_s,
         u"favorites.cfg"_s,
         {u"cfg"_s},
         false,
         WriteFavoritesList,
         writeFavorites,
         u"a favourites file"_s,
         false,
         updateFavoritesList},
        {1,
         u"MPC-BE"_s,
         u"mpc-be"_s,
         u"favorites.mpc_lst"_s,
         {u"mpc_lst"_s},
         true,
         WriteFavoritesList,
         writeFavorites,
         u"a favourites file"_s,
         false,
         updateFavoritesList},
        {2,
         u"Playlist winamp etc... (pls)"_s,
         u"pls"_s,
         u"radio.pls"_s,
         {u"pls"_s},
         false,
         WritePlsPlaylist,
         writePls,
         u"a PLS playlist"_s},
        {3,
         u"M3U / M3U8 playlist"_s,
         u"m3u"_s,
         u"radio.m3u8"_s,
         {u"m3u"_s, u"m3u8"_s},
         false,
         WriteM3uPlaylist,
         writeM3u,
         u"an M3U playlist"_s},
        {4,
         u"XSPF playlist"_s,
         u"xspf"_s,
         u"radio.xspf"_s,
         {u"xspf"_s},
         false,
         WriteXspfPlaylist,
         writeXspf,
         u"an XSPF playlist"_s},
        {5,
         u"JSON station list"_s,
         u"json"_s,
         u"radio.json"_s,
         {u"json"_s},
         false,
         WriteStationsJson,
         writeStationsJson,
         u"a JSON station list"_s,
         true},
        {6,
         u"MPC playlist"_s,
         u"mpcpl"_s,
         u"radio.mpcpl"_s,
         {u"mpcpl"_s},
         false,
         WriteMpcPlaylist,
         writeMpcPlaylist,
         u"an MPC playlist"_s},
        {7,
         u"ASX playlist"_s,
         u"asx"_s,
         u"radio.asx"_s,
         {u"asx"_s},
         false,
         WriteAsxPlaylist,
         writeAsx,
         u"an ASX playlist"_s},
        {8,
         u"Windows Media Player playlist (wpl)"_s,
         u"wpl"_s,
         u"radio.wpl"_s,
         {u"wpl"_s, u"zpl"_s},
         false,
         WriteWplPlaylist,
         writeWpl,
         u"a WPL playlist"_s},
        {9,
         u"RadioTray bookmarks"_s,
         u"radiotray"_s,
         u"bookmarks.xml"_s,
         {u"bookmarks.xml"_s},
         false,
         WriteRadioTrayBookmarks,
         writeRadioTrayBookmarks,
         u"RadioTray's bookmarks"_s},
        {10,
         u"RadioTray-NG bookmarks"_s,
         u"radiotray-ng"_s,
         u"bookmarks.json"_s,
         {u"bookmarks.json"_s},
         false,
         WriteRadioTrayNgBookmarks,
         writeRadioTrayNgBookmarks,
         u"RadioTray-NG's bookmarks"_s},
        {11,
         u"Winamp bookmarks"_s,
         u"winamp-bm"_s,
         u"Winamp.bm8"_s,
         {u"bm8"_s},
         false,
         WriteWinampBookmarks,
         writeWinampBookmarks,
         u"Winamp's bookmarks"_s},
        {12,
         u"PotPlayer playlist (dpl)"_s,
         u"dpl"_s,
         u"radio.dpl"_s,
         {u"dpl"_s},
         false,
         WriteDplPlaylist,
         writeDplPlaylist,
         u"a PotPlayer playlist"_s},
        {13,
         u"OPML list"_s,
         u"opml"_s,
         u"favorites.opml"_s,
         {u"opml"_s},
         false,
         WriteOpmlList,
         writeOpml,
         u"an OPML list"_s},
        {14,
         u"CSV station list"_s,
         u"csv"_s,
         u"stations.csv"_s,
         {u"csv"_s},
         false,
         WriteStationsCsv,
         writeStationsCsv,
         u"a CSV station list"_s},
    };
    return table;
}

namespace {

// Compares the stored number instead of using kind as a position, so an index past the end, such
// as 19 for a source, ends in nullptr rather than reading outside the list.
template <typename Format> const Format* byKind(const QList<Format>& table, int kind)
{
    for (const Format& format : table) {
        // Without the first test, asking for -1 would return the first row marked
        // kCommandLineOnly, if a table held one, although such a row has no list index.
        if (kind != kCommandLineOnly && format.kind == kind)
            return &format;
    }
    return nullptr;
}

// Both tests are made on one row before the next is tried. As no name in the tables is a number,
// they cannot pull towards different rows; a numeric cliName would break that.
template <typename Format> const Format* byName(const QList<Format>& table, const QString& name)
{
    for (const Format& format : table) {
        // The number is compared as text, so "1" fits kind 1 but "01" and "+1" fit nothing. The
        // kCommandLineOnly test keeps "-1" from naming a row. An empty name matches no row.
        if (format.cliName.compare(name, Qt::CaseInsensitive) == 0 ||
            (format.kind != kCommandLineOnly && QString::number(format.kind) == name))
            return &format;
    }
    return nullptr;
}

} // namespace

// The result is null for an index outside the table, so it has to be checked before use.
const SourceFormat* sourceFormat(int kind)
{
    return byKind(sourceFormats(), kind);
}

const TargetFormat* targetFormat(int kind)
{
    return byKind(targetFormats(), kind);
}

// Numbers are those of the source table: "3" gives kavelo here, but m3u in findTargetFormat.
const SourceFormat* findSourceFormat(const QString& name)
{
    return byName(sourceFormats(), name);
}

// Some source names have no target row, so "foobar" or "radio-txt" gives nullptr here.
const TargetFormat* findTargetFormat(const QString& name)
{
    return byName(targetFormats(), name);
}

// A whole file name (the players' own: "bookmarks.json") names its kind before an extension does.
template <typename Format>
const Format* byExtension(const QList<Format>& table, const QString& path)
{
    // Only the text of the path is used, so the file need not exist, as a target often does not
    // yet.
    const QFileInfo file(path);
    // Lower case here and for the suffix, because contains() compares exactly; the tables'
    // extensions must be written in lower case to be found.
    const QString name = file.fileName().toLower();
    // The whole table is searched for the full name before any suffix is tried. In a single pass
    // "bookmarks.json" would stop at the json row by its suffix, since that row stands before
    // radiotray-ng in both tables.
    for (const Format& format : table) {
        if (format.extensions.contains(name))
            return &format;
    }
    // The part after the last dot: "radio.m3u.bak" gives "bak" and finds nothing. A name without a
    // dot gives an empty suffix, which no row lists. "library.xml" finds nothing either, as "xml"
    // is listed only within whole names.
    const QString suffix = file.suffix().toLower();
    for (const Format& format : table) {
        if (format.extensions.contains(suffix))
            return &format;
    }
    return nullptr;
}

// Detection falls back on this when the content fits no kind, and also uses it to tell mpc-be from
// kavelo, whose rows share a reader.
const SourceFormat* sourceFormatForFile(const QString& path)
{
    return byExtension(sourceFormats(), path);
}

// The target rows list fewer extensions than the source rows: "Winamp.bm" and "radio.wax" name a
// source kind but give nullptr here.
const TargetFormat* targetFormatForFile(const QString& path)
{
    return byExtension(targetFormats(), path);
}
