// Telling a source file's kind from its content, for a command line without --from.
//
// In this order: the SQLite header (foobar); an XML root element <playlist> in the XSPF
// namespace or in none (xspf); a JSON array (json); a profile section "playlist" (pls); numbered
// profile sections (kavelo, the favourites file); "#EXTM3U" first, an "#EXTINF:" line, or lines
// that are all addresses or "#" lines (m3u); lines that all hold a ";" (radio-txt). Nothing else
// fits.
#pragma once

#include "conversion/Formats.h"

#include <QByteArrayView>

// How much of a file the detection looks at.
constexpr qsizetype kDetectionBytes = 64 * 1024;

// head: the file's first bytes, at most kDetectionBytes; complete when it is shorter. nullptr
// when no kind fits.
const SourceFormat* detectSourceFormat(QByteArrayView head);
// The same for a file, by its first kDetectionBytes; where those do not decide, the file name's
// extension does (".m3u", ".pls", ".db", ...). A favourites file whose name ends in ".mpc_lst" is
// told as mpc-be, any other as kavelo. Throws ConversionError when the file cannot be read.
const SourceFormat* detectSourceFile(const QString& path);
