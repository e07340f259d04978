// OPML lists of stations: Lyrion (Logitech Media Server) keeps its favourites in favorites.opml,
// and radio apps export their lists so: <opml><head/><body><outline .../>...</body></opml>.
//
// The reader walks the outlines, nested in folders to any depth, in document order. An outline of
// type "audio", or of no type with an http or https address, is a station: its text (else its
// title) and its URL (else url), trimmed. An outline without an address is a folder. Every other
// outline with an address (a playlist, a link, a podcast feed, an address such as "spotify:" that
// is no stream) is no station: left out and counted. XML as XSPF's reader has it.
//
// The writer writes OPML 2.0, UTF-8 with its XML declaration, a head with the title "Stations",
// and one <outline type="audio" text=... URL=.../> per station.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>

Stations parseOpml(QByteArrayView bytes, const QString& path, Report& report);
bool writeOpml(const Stations& stations, const QString& fileName, Report& report,
               const std::function<bool(QByteArrayView)>& sink);

// Whether a file is OPML: its root element <opml>.
bool looksLikeOpml(const SourceHead& head);
Stations ReadOpmlList(const QString& path, Report& report);
void WriteOpmlList(const Stations& stations, const QString& path, Report& report);
