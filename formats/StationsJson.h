// The station list as a JSON array of {"title": ..., "url": ...} objects, in order: for
// scripts that read what a file holds.
#pragma once

#include "core/Stations.h"

#include <QIODevice>

// Streams one object per line, so a million stations need no second copy in memory.
bool writeStationsJson(const Stations& stations, QIODevice& out);
