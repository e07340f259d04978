#include "conversion/Formats.h"

#include "formats/FavoritesList.h"
#include "formats/FoobarDatabase.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTxt.h"

using namespace Qt::StringLiterals;

const QList<SourceFormat>& sourceFormats()
{
    static const QList<SourceFormat> table = {
        {0, u"Simple Kavelo 0.1 - 0.3"_s, u"radio-txt"_s, ReadRadioTxt},
        {1, u"Playlist winamp etc (pls)"_s, u"pls"_s, ReadPlsPlaylist},
        {2, u"MPC-BE Favorites list"_s, u"mpc-be"_s, ReadFavoritesList},
        {3, u"Simple Kavelo 0.4"_s, u"kavelo"_s, ReadFavoritesList},
        {4, u"Foobar2000 sqlite"_s, u"foobar"_s, ReadFoobarDatabase},
    };
    return table;
}

const QList<TargetFormat>& targetFormats()
{
    static const QList<TargetFormat> table = {
        {0, u"Simple Kavelo 0.4 -"_s, u"kavelo"_s, u"favorites.cfg"_s, false, WriteFavoritesList},
        {1, u"MPC-BE"_s, u"mpc-be"_s, u"favorites.mpc_lst"_s, true, WriteFavoritesList},
        {2, u"Playlist winamp etc... (pls)"_s, u"pls"_s, u"radio.pls"_s, false, WritePlsPlaylist},
    };
    return table;
}

const SourceFormat* sourceFormat(int kind)
{
    const auto& table = sourceFormats();
    return kind >= 0 && kind < table.size() ? &table[kind] : nullptr;
}

const TargetFormat* targetFormat(int kind)
{
    const auto& table = targetFormats();
    return kind >= 0 && kind < table.size() ? &table[kind] : nullptr;
}
