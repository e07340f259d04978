// Which stations of a list still play: every address asked once over HTTP(S), a bounded number at
// a time, each answer judged by its bytes; a playlist plays when one of its first entries does.
// Nothing is sent anywhere but to the list's addresses, their playlists' entries and where they
// redirect; credentials only to the very scheme, host and port whose address holds them.
#pragma once

#include "check/Status.h"
#include "core/Report.h"
#include "core/Stations.h"

#include <QElapsedTimer>
#include <QList>
#include <QSslCertificate>

#include <functional>
#include <optional>

// How long after the first look a station that would be left out is asked again, when the
// check leaves stations out.
constexpr int kDropDeadSecondLookMs = 3000;

struct CheckSettings {
    int jobs = 16;          // requests at once
    int timeoutMs = 10'000; // for each station: its redirects and its playlist's entries too
    int maxRedirects = 10;
    int entriesAsked = 3;        // of a playlist, in order, until one plays
    qint64 maxBytes = 64 * 1024; // read of each answer, then the connection is closed
    // Stations that would be left out (dead, not audio) are asked once more after the rest,
    // this long after the first look ended; negative: never.
    int secondLookMs = -1;
    QList<QSslCertificate> trusted; // for https, besides the system's certificates
};

struct CheckEvents {
    // After each answer: stations known, of all.
    std::function<void(qsizetype done, qsizetype total)> progress;
    // Each station's result, in list order, as soon as it and every one before it are known.
    std::function<void(qsizetype station, const CheckResult& result)> known;
    // Asked a few times a second: true ends the check at once, the stations not yet known
    // "skipped".
    std::function<bool()> stop;
};

// The jobs that may run at once: fewer than asked where the descriptors the system allows this
// process would not hold them (each a socket, an https job's client its thread's too).
int jobsAllowed(int jobs);

// One result a station, in list order; a station whose address an earlier one has shares its
// answer. Runs an event loop of its own until every station is known.
QList<CheckResult> checkStations(const Stations& stations, const CheckSettings& settings,
                                 const CheckEvents& events = {});

// The seconds a check has left, from the rate of the stations asked so far (those known before
// anything was asked, a repeated address's, left aside): none before a second has passed.
class CheckEstimate {
public:
    CheckEstimate() { m_clock.start(); }
    std::optional<qint64> secondsLeft(qsizetype done, qsizetype total);
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
    qsizetype m_first = -1;
};

// The list as a conversion writes it after the check: with dropDead, without the stations that
// are dead or not audio; with resolve, a station whose address served a playlist gets the entry
// that played (the title kept). Each is counted in report, and what dropDead keeps of the busy
// and the slow too. fileName names the list in the notices. A list of which nothing is left
// throws ConversionError: writing it would empty the target.
Stations applyCheck(const Stations& stations, const QList<CheckResult>& results, bool dropDead,
                    bool resolve, const QString& fileName, Report& report);

// An address as a report shows it: a password in it as "***".
QString withoutPassword(const QString& address);
