// The MPC players' playlist (.mpcpl): a first line "MPCPLAYLIST", then lines "N,key,value" that
// describe entry N: "N,type,0", "N,filename,ADDRESS", "N,label,TITLE" (and others we do not use).
//
// The reader decodes by the byte-order mark, else as UTF-8 when the bytes are valid UTF-8, else in
// the ANSI code page; takes any line ends; reads the entries in number order, each from its lines
// wherever they stand (the last line of a key counts), the value being all that follows the second
// comma; keys and the first line in any letter case. An entry without a filename is left out and
// counted. A file whose first line is not "MPCPLAYLIST" is a ConversionError naming the file.
//
// The writer writes UTF-8 with a mark and CR LF line ends, the stations numbered from 1 as
// "N,type,0", "N,filename,ADDRESS", "N,label,TITLE". Line breaks in a value are written as blanks,
// an unpaired surrogate as U+FFFD, and a station without an address is left out, each counted.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

Stations parseMpcPlaylist(QByteArrayView bytes, const QString& path, Report& report);
// The same, the list referring to bytes where it can; owner keeps them alive.
Stations parseMpcPlaylist(QByteArrayView bytes, const QString& path, Report& report,
                          std::shared_ptr<const void> owner);
bool writeMpcPlaylist(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink);

// Whether a file is an MPC playlist: its first line "MPCPLAYLIST".
bool looksLikeMpcPlaylist(const SourceHead& head);
Stations ReadMpcPlaylist(const QString& path, Report& report);
void WriteMpcPlaylist(const Stations& stations, const QString& path, Report& report);
