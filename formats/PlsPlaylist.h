// PLS playlists: section "playlist" with "numberofentries" and, for station n from 1, "file<n>"
// (the address) and "title<n>".
//
// The reader reads the first "playlist" section by the profile rules, so case, blanks, quotes,
// comments and the order of entries do not matter; every number up to the count adds a station,
// missing entries reading as empty, up to kPlsCountLimit. Beyond that only the numbers the file has
// a "file" or "title" entry for add stations, in number order, so no count can make the reader
// invent millions of empty stations: what it reads is bounded by the file's size. A file without a
// count (no "numberofentries", or an empty one) has the numbered entries it holds as its stations,
// in number order. Entries numbered above a count stay unread and are counted in the report.
//
// The writer writes exactly "[playlist]", "numberofentries=N" and the file/title lines, CR LF
// after each, in the ANSI code page with "?" for what it cannot hold, line breaks in values as
// blanks, and replaces radio.pls atomically.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>

class ProfileText;

constexpr int kPlsCountLimit = 100000;
// On Windows, where the players' own limit is MAX_PATH, a longer path fails with input/output
// error 3 before anything is written; elsewhere the system's limit alone holds.
#ifdef Q_OS_WIN
constexpr qsizetype kPlsMaxPathLength = 259;
#else
constexpr qsizetype kPlsMaxPathLength = 0;
#endif

// countLimit: kPlsCountLimit; a fuzz target takes a smaller one to reach both sides of it cheaply.
Stations readPls(const ProfileText& text, const QString& fileName, Report& report,
                 int countLimit = kPlsCountLimit);
// Hands the file's bytes to sink in pieces; stops when sink returns false. Stations are encoded
// straight from the list where Windows-1252 allows.
bool writePls(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink);
// The same, every station through its decoded text and the platform's encoder: what writePls
// must give, byte for byte.
bool writePlsGeneral(const Stations& stations, const QString& fileName, Report& report,
                     const std::function<bool(QByteArrayView)>& sink);

// Whether a file is PLS: a profile section "playlist", in any letter case.
bool looksLikePls(const SourceHead& head);
Stations ReadPlsPlaylist(const QString& path, Report& report);
// A PLS's bytes that are no file (a server's answer).
Stations parsePls(QByteArrayView bytes, const QString& fileName, Report& report);
// Throws ConversionError with the platform's input/output message for the failed step.
void WritePlsPlaylist(const Stations& stations, const QString& path, Report& report);
