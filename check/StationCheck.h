// Which stations of a list still play: every address asked once over HTTP(S), a bounded number at
// a time, each answer judged from its head and first bytes. Nothing is sent anywhere but to the
// list's addresses and where they redirect.
#pragma once

#include "check/Answer.h"
#include "core/Report.h"
#include "core/Stations.h"

#include <QList>
#include <QSslCertificate>

#include <functional>

struct CheckSettings {
    int jobs = 16;          // requests at once
    int timeoutMs = 10'000; // for each station: connecting and the first bytes, every hop
    int maxRedirects = 5;
    qint64 maxBytes = 64 * 1024;    // read of each answer, then the connection is closed
    QList<QSslCertificate> trusted; // for https, besides the system's certificates
};

// One result a station, in list order; a station whose address an earlier one has shares its
// answer. progress(done, total) after each address; total counts distinct addresses. Runs an
// event loop of its own until every address is answered.
QList<CheckResult> checkStations(const Stations& stations, const CheckSettings& settings,
                                 const std::function<void(qsizetype, qsizetype)>& progress = {});

// "42 stations: 35 ok, 4 dead, 2 timeout, 1 skipped".
QString checkSummary(const QList<CheckResult>& results);

// The list as a conversion writes it after the check: with dropDead, without the stations that
// are dead or not-audio; with resolve, with each playlist's address replaced by its first stream
// (the title kept). Each is counted in report, and timeouts that dropDead keeps too. fileName
// names the list in the notices.
Stations applyCheck(const Stations& stations, const QList<CheckResult>& results, bool dropDead,
                    bool resolve, const QString& fileName, Report& report);
