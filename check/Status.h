// What the check found of a station: its status and the words that tell why.
#pragma once

#include <QList>
#include <QString>

// Busy: the server is there but turned us away for now (at its listener limit, or asking us to
// come back); like Timeout and Skipped, never a reason to leave a station out.
enum class CheckStatus { Ok, Dead, Busy, Timeout, NotAudio, Skipped };

// "ok", "dead", "busy", "timeout", "not-audio", "skipped".
QString statusName(CheckStatus status);

// Whether --drop-dead may leave a station of this status out: it was asked, and nothing that
// plays answered.
inline bool isDeadEnd(CheckStatus status)
{
    return status == CheckStatus::Dead || status == CheckStatus::NotAudio;
}

struct CheckResult {
    CheckStatus status = CheckStatus::Skipped;
    QString detail; // from the server's own texts: make it visible before it reaches a terminal
    // For a station whose address serves a playlist: the entry that played, absolute, http: or
    // https: only.
    QString stream;
    qint64 bytesRead = 0; // of the last answer, its head included
};

// "42 stations: 35 ok, 4 dead, 2 timeout, 1 skipped".
QString checkSummary(const QList<CheckResult>& results);
