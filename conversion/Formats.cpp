#include "conversion/Formats.h"

#include "formats/AsxPlaylist.h"
#include "formats/FavoritesList.h"
#include "formats/FoobarDatabase.h"
#include "formats/M3uPlaylist.h"
#include "formats/MpcPlaylist.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTxt.h"
#include "formats/StationsJson.h"
#include "formats/XspfPlaylist.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

const QList<SourceFormat>& sourceFormats()
{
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
    };
    return table;
}

const QList<TargetFormat>& targetFormats()
{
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
         true},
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
         true},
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
    };
    return table;
}

namespace {

template <typename Format> const Format* byKind(const QList<Format>& table, int kind)
{
    for (const Format& format : table) {
        if (kind != kCommandLineOnly && format.kind == kind)
            return &format;
    }
    return nullptr;
}

template <typename Format> const Format* byName(const QList<Format>& table, const QString& name)
{
    for (const Format& format : table) {
        if (format.cliName.compare(name, Qt::CaseInsensitive) == 0 ||
            (format.kind != kCommandLineOnly && QString::number(format.kind) == name))
            return &format;
    }
    return nullptr;
}

} // namespace

const SourceFormat* sourceFormat(int kind)
{
    return byKind(sourceFormats(), kind);
}

const TargetFormat* targetFormat(int kind)
{
    return byKind(targetFormats(), kind);
}

const SourceFormat* findSourceFormat(const QString& name)
{
    return byName(sourceFormats(), name);
}

const TargetFormat* findTargetFormat(const QString& name)
{
    return byName(targetFormats(), name);
}

template <typename Format>
const Format* byExtension(const QList<Format>& table, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const Format& format : table) {
        if (format.extensions.contains(suffix))
            return &format;
    }
    return nullptr;
}

const SourceFormat* sourceFormatForFile(const QString& path)
{
    return byExtension(sourceFormats(), path);
}

const TargetFormat* targetFormatForFile(const QString& path)
{
    return byExtension(targetFormats(), path);
}
