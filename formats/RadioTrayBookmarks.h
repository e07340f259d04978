// RadioTray's bookmarks.xml: <bookmarks><group name="root"><bookmark name="TITLE" url="ADDRESS"/>
// ... <group name="GROUP">...</group></group></bookmarks>.
//
// The reader walks the groups, nested to any depth, in document order, and makes a station of every
// <bookmark>: its name as the title and its url as the address, trimmed. A bookmark whose name
// starts with "[separator" is the player's separator line, no station, and is passed over. XML as
// XSPF's reader has it.
//
// The writer writes one "root" group of bookmarks, UTF-8 with its XML declaration, LF line ends.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>

Stations parseRadioTrayBookmarks(QByteArrayView bytes, const QString& path, Report& report);
bool writeRadioTrayBookmarks(const Stations& stations, const QString& fileName, Report& report,
                             const std::function<bool(QByteArrayView)>& sink);

// Whether a file is RadioTray's bookmarks: its root element <bookmarks>.
bool looksLikeRadioTrayBookmarks(const SourceHead& head);
Stations ReadRadioTrayBookmarks(const QString& path, Report& report);
void WriteRadioTrayBookmarks(const Stations& stations, const QString& path, Report& report);
