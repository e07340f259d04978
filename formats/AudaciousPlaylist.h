// Audacious's playlists (~/.config/audacious/playlists/NNNN.audpl): lines "key=value", split at
// the first "=", blanks trimmed around both. The first "title=" before any "uri=" names the
// playlist, no station; each "uri=" starts an entry, whose "title=" is its title; other keys and
// lines are passed over. Values are percent-encoded UTF-8: the titles are decoded, the address is
// kept as written (Audacious's own form, "file:///..." or "http://..."). Read only.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <memory>

Stations parseAudaciousPlaylist(QByteArrayView bytes, const QString& path, Report& report);
// The same, the list referring to bytes where it can; owner keeps them alive.
Stations parseAudaciousPlaylist(QByteArrayView bytes, const QString& path, Report& report,
                                std::shared_ptr<const void> owner);

// Whether a file is an Audacious playlist: its first line "title=" or "uri=", and a "uri=" line
// among its first lines.
bool looksLikeAudaciousPlaylist(const SourceHead& head);
Stations ReadAudaciousPlaylist(const QString& path, Report& report);
