// Winamp's bookmarks: Winamp.bm8 (UTF-8) and the older Winamp.bm (the ANSI code page). Pairs of
// lines, the address and then the title, with no escaping.
//
// The reader takes the pairs in order; a pair with an empty line (a title or an address missing) is
// skipped, as Winamp skips it, and counted; a last title without a line end is read. A .bm8 that
// is not valid UTF-8 (Winamp copies an old .bm into it) reads as Windows-1252, a .bm in the ANSI
// code page whatever its bytes look like.
//
// The writer writes Winamp.bm8: UTF-8 without a mark, CR LF line ends, a final line end. A station
// without a title gets its address as title (Winamp would skip it), said; Winamp reads at most 259
// bytes of an address and 399 of a title, and a longer line shifts every later pair: each station
// with one is counted. Line breaks in a value are written as blanks, NULs as blanks, unpaired
// surrogates as U+FFFD, and stations without an address are left out, each counted.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

Stations parseWinampBookmarks(QByteArrayView bytes, const QString& path, Report& report);
// The same, the list referring to bytes where it can; owner keeps them alive.
Stations parseWinampBookmarks(QByteArrayView bytes, const QString& path, Report& report,
                              std::shared_ptr<const void> owner);
bool writeWinampBookmarks(const Stations& stations, const QString& fileName, Report& report,
                          const std::function<bool(QByteArrayView)>& sink);

Stations ReadWinampBookmarks(const QString& path, Report& report);
void WriteWinampBookmarks(const Stations& stations, const QString& path, Report& report);
