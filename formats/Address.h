// Stream addresses as playlists hold them.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"

#include <QByteArrayView>

// Whether an address (UTF-8) is relative to the playlist's folder: no scheme ("http:", or a
// drive letter), no leading slash or backslash. Such an address is kept as written, though it
// means something else beside another file.
bool isRelativeAddress(QByteArrayView address);

// Counts the station just appended when its address is relative.
void noteRelativeAddress(const Stations& stations, const QString& fileName, Report& report);
