// What one answer says of the address it came from, judged by its head and its first bytes:
// a stream when the bytes are media, whatever the content type claims; a playlist when our
// readers find addresses in it; else why it is neither.
#pragma once

#include "check/HttpAnswer.h"
#include "check/PlaylistBody.h"
#include "check/Status.h"

#include <QByteArrayView>
#include <QUrl>

#include <optional>

struct Verdict {
    // Final: the result of this answer alone. Playlist: what plays is up to its entries.
    enum class Kind { Final, Playlist };
    Kind kind = Kind::Final;
    CheckResult result;    // Final
    PlaylistBody playlist; // Playlist
};

// For an answer that is no redirect and no success: dead, or busy (503, 429, a SHOUTcast server
// at its listener limit); nullopt for a 2xx answer.
std::optional<CheckResult> refusal(const Head& head);

// For an answer of status 2xx. complete: no more bytes will come (the body ended, the bound was
// reached, the time ran out); until then, nullopt where more bytes may decide. at: where the
// answer came from (a playlist's relative addresses are relative to it).
std::optional<Verdict> judge(const Head& head, QByteArrayView body, bool complete, const QUrl& at);

// "3 entries", "1 segment".
QString entryCount(const PlaylistBody& playlist);
