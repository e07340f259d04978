// PotPlayer's playlist (.dpl): a first line "DAUMPLAYLIST", header keys ("playname=",
// "topindex=", ...), then lines "N*file*ADDRESS", "N*title*TITLE" and other "N*key*value" lines
// that describe entry N. Read as the MPC playlist is (formats/NumberedEntries); written in
// PotPlayer's shape: UTF-8 with a mark, CR LF, "topindex=0" and "saveplaypos=0" after the first
// line, then "N*file*" and "N*title*" for each station.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

Stations parseDplPlaylist(QByteArrayView bytes, const QString& path, Report& report);
bool writeDplPlaylist(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink);

// Whether a file is a PotPlayer playlist: its first line "DAUMPLAYLIST".
bool looksLikeDplPlaylist(const SourceHead& head);
Stations ReadDplPlaylist(const QString& path, Report& report);
void WriteDplPlaylist(const Stations& stations, const QString& path, Report& report);
