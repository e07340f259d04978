// Rhythmbox's library, rhythmdb.xml: <rhythmdb version="..."> holding an <entry type="..."> for
// every song, podcast and station the player knows. Read only: it is the user's whole library, and
// Rhythmbox takes stations in through a playlist.
//
// The reader makes a station of every <entry type="iradio">, in file order: its first <title> and
// <location>, trimmed. Every other entry (songs, podcasts, ignored files: thousands in a real
// library) and every other child is skipped without a word: they are no stations. XML as XSPF's
// reader has it (Expat, its errors and bounds).
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

Stations parseRhythmDb(QByteArrayView bytes, const QString& path, Report& report);

// Whether a file is Rhythmbox's library: its root element <rhythmdb>.
bool looksLikeRhythmDb(const SourceHead& head);
Stations ReadRhythmDb(const QString& path, Report& report);
