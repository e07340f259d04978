// XSPF playlists: <playlist><trackList><track><location/><title/></track>...</trackList>
// </playlist>, in the XSPF namespace or in none (as some older writers produce). XML is read by
// Expat (formats/XmlReader) and written by our own serialiser.
//
// The reader makes one station of every track: its first location as the address, its first
// title as the title, both trimmed; a track without a location is a station without an address.
// XML that is not well-formed, or whose root is no XSPF playlist, is a ConversionError naming the
// file (and the line, the column and Expat's reason). Entity expansion is bounded by Expat.
//
// The writer writes UTF-8 with its XML declaration, one track per station with its location and
// title. Line breaks in a value are written as blanks, and characters that XML 1.0 cannot hold are
// left out, each counted in the report.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>

extern const QString kXspfNamespace;

Stations parseXspf(QByteArrayView bytes, const QString& path, Report& report);
// The same in parts of at least partBytes (parseXspf's are kXmlPartBytes), for checking a read in
// parts against the whole.
Stations parseXspfInParts(QByteArrayView bytes, const QString& path, Report& report,
                          qsizetype partBytes);
bool writeXspf(const Stations& stations, const QString& fileName, Report& report,
               const std::function<bool(QByteArrayView)>& sink);

// Whether a file is XSPF: its root element <playlist>, in the XSPF namespace or in none.
bool looksLikeXspf(const SourceHead& head);
Stations ReadXspfPlaylist(const QString& path, Report& report);
void WriteXspfPlaylist(const Stations& stations, const QString& path, Report& report);
