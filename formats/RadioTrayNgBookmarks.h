// RadioTray-NG's bookmarks.json: [{"group": "G", "stations": [{"name": "T", "url": "A", ...},
// ...]},
// ...].
//
// The reader takes the stations group by group, in file order: "name" as the title, "url" as the
// address; other members are passed over. A station that is no object or has no "url" string is
// skipped and counted. JSON as the JSON station list's reader has it (strict, its errors); a
// document that is not an array of groups is a ConversionError naming the file.
//
// The writer writes one group, "Tunerix". RadioTray-NG finds a station by its name, which a group
// holds once: a repeated name gets " (2)", " (3)", ... after it, each said. Strings as the JSON
// station list's writer writes them.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

Stations parseRadioTrayNgBookmarks(QByteArrayView bytes, const QString& path, Report& report);
// The same, the list referring to bytes where it can; owner keeps them alive.
Stations parseRadioTrayNgBookmarks(QByteArrayView bytes, const QString& path, Report& report,
                                   std::shared_ptr<const void> owner);
bool writeRadioTrayNgBookmarks(const Stations& stations, const QString& fileName, Report& report,
                               const std::function<bool(QByteArrayView)>& sink);

// Whether a file is RadioTray-NG's bookmarks: an array whose first object opens with a "group" or
// "stations" member.
bool looksLikeRadioTrayNgBookmarks(const SourceHead& head);
Stations ReadRadioTrayNgBookmarks(const QString& path, Report& report);
void WriteRadioTrayNgBookmarks(const Stations& stations, const QString& path, Report& report);
