// ASX, the Windows Media playlist many stations publish (.asx, .wax, .wvx): an <asx> root with
// one <entry> per item, its <title> and its <ref href="ADDRESS"/>.
//
// The reader goes through a real XML parser (Expat, its entity expansion bounded), element and
// attribute names in any letter case as Windows Media reads them: every entry's first ref href
// and its first title, both trimmed. An entry without a ref is left out and counted; so is an
// <entryref> (a reference to another playlist, which a converter does not fetch). XML that is not
// well-formed, or another root, is a ConversionError naming the file. What Windows Media Player
// forgives is forgiven and said: an "&" that starts no reference is read as itself, and a <ref>
// or <entry> left open (as HTML writes it) closes at the next <ref>, <entry> or </entry>. The INI
// text some Windows Media servers hand out as .asx ("[Reference]", "Ref1=ADDRESS", ...) reads
// every RefN as a station without a title.
//
// The writer writes UTF-8 with a mark and CR LF line ends: <asx version="3.0">, then one entry
// (title, ref href) per station. Line breaks are written as blanks and what XML 1.0 cannot hold
// is left out, both counted; a station without an address is left out and counted.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>

Stations parseAsx(QByteArrayView bytes, const QString& path, Report& report);
bool writeAsx(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink);

// Whether a file is ASX: its root element <asx>, in any letter case, or a first line
// "[Reference]".
bool looksLikeAsx(const SourceHead& head);
Stations ReadAsxPlaylist(const QString& path, Report& report);
void WriteAsxPlaylist(const Stations& stations, const QString& path, Report& report);
