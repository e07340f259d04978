/*
 * Puts check results into words: one fixed name per status, used in the report's lines and in the
 * summary, which makes one counting pass over the results per status.
 */
#include "check/Status.h"

#include "core/Report.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Sets the order of the summary's counts; a status missing here would be in its total but in no
// part.
constexpr CheckStatus kStatuses[] = {CheckStatus::Ok,       CheckStatus::Dead,
                                     CheckStatus::Busy,     CheckStatus::Timeout,
                                     CheckStatus::NotAudio, CheckStatus::Skipped};

} // namespace

QString statusName(CheckStatus status)
{
    switch (status) {
    case CheckStatus::Ok:
        return u"ok"_s;
    case CheckStatus::Dead:
        return u"dead"_s;
    case CheckStatus::Busy:
        return u"busy"_s;
    case CheckStatus::Timeout:
        return u"timeout"_s;
    case CheckStatus::NotAudio:
        return u"not-audio"_s;
    case CheckStatus::Skipped:
        return u"skipped"_s;
    }
    return {};
}

QString checkSummary(const QList<CheckResult>& results)
{
    QStringList parts;
    for (const CheckStatus status : kStatuses) {
        const auto n = std::count_if(results.begin(), results.end(),
                                     [&](const CheckResult& r) { return r.status == status; });
        if (n > 0)
            parts.append(u"%1 %2"_s.arg(n).arg(statusName(status)));
    }
    // Statuses nobody has were skipped above, so an empty list gives the station count alone,
    // without a colon.
    return stationCount(results.size()) + (parts.isEmpty() ? QString() : u": "_s) +
           parts.join(u", "_s);
}
