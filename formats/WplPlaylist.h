// Windows Media Player's playlist (.wpl; Zune's .zpl has the same grammar): <?wpl version="1.0"?>,
// then <smil><head>...</head><body><seq><media src="ADDRESS"/>...</seq></body></smil>.
//
// The reader makes a station of every <media> in the body, in file order: its src as the address,
// kept as written (a URL, a relative path with backslashes, a UNC or drive path), its trackTitle
// (which later players add) as the title, else none. A <smartPlaylist> is a query of the player's
// library, no stations: it is left out and said. XML as XSPF's reader has it.
//
// The writer writes the player's shape: the processing instruction, a head with the Generator and
// ItemCount meta and the title "Stations", one <media src=.../> per station in a seq; UTF-8,
// CR LF line ends, four blanks an indent. WPL keeps no titles of streams: that is said once, with
// the count. Line breaks and what XML cannot hold as XSPF's writer has them.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>

Stations parseWpl(QByteArrayView bytes, const QString& path, Report& report);
bool writeWpl(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink);

// Whether a file is a WPL or ZPL playlist: its root element <smil>, in no namespace.
bool looksLikeWpl(const SourceHead& head);
Stations ReadWplPlaylist(const QString& path, Report& report);
void WriteWplPlaylist(const Stations& stations, const QString& path, Report& report);
