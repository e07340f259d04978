// M3U and M3U8 playlists: one address per line, each titled by the "#EXTINF:" line before it.
//
// The reader decodes by the byte-order mark, else as UTF-8 when the bytes are valid UTF-8, else
// in the ANSI code page; takes LF, CR LF and CR line ends; trims blanks around every line; reads
// "#EXTINF:<duration>[ attributes],<title>" as the title of the next address, the title being
// what follows the first comma outside a quoted attribute value; skips every other "#" line as a
// comment; and keeps every other non-blank line as one station's address, as written.
//
// The writer writes UTF-8 without a mark and LF line ends: "#EXTM3U", then "#EXTINF:-1,<title>"
// and the address for each station. Line breaks in a value are written as blanks, and a station
// without an address, or with one that starts with "#" (a comment line), is left out, each counted
// in the report.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

// Throws ConversionError(kDecodingFailureMessage) for a UTF-8 mark before invalid UTF-8.
// With owner, the list refers to the bytes (which owner keeps) for every text it need not change.
Stations parseM3u(QByteArrayView bytes, const QString& fileName, Report& report);
Stations parseM3u(QByteArrayView bytes, const QString& fileName, Report& report,
                  std::shared_ptr<const void> owner);
// HLS: a media playlist lists the segments of one stream, a master playlist its variants. Its
// tags are read in any letter case, as the reader reads them.
struct HlsPlaylist {
    enum class Kind { None, Media, Master };
    Kind kind = Kind::None;
    qsizetype lines = 0; // its segments or variants
    QString first;       // the first of them, as written
};
// Throws what parseM3u throws for bytes that are no text.
HlsPlaylist hlsPlaylist(QByteArrayView bytes);

// Hands the file's bytes to sink in pieces; stops when sink returns false.
bool writeM3u(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink);

// Whether a file is M3U: "#EXTM3U" first, an "#EXTINF:" line, or lines that are all addresses (a
// scheme and "://", a drive letter, a leading slash) or "#" lines.
bool looksLikeM3u(const SourceHead& head);
// A first line "#EXTM3U": M3U, whatever the lines after it look like (an address "[2]" is no
// profile section).
bool opensWithExtM3u(const SourceHead& head);
Stations ReadM3uPlaylist(const QString& path, Report& report);
// Throws ConversionError with the platform's input/output message for the failed step.
void WriteM3uPlaylist(const Stations& stations, const QString& path, Report& report);
