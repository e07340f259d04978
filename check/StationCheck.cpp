#include "check/StationCheck.h"

#include "check/Exchange.h"
#include "formats/Address.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString seconds(int ms)
{
    return QString::number(ms / 1000.0) + u" s"_s;
}

// What a station's address is before anything is asked: a URL to ask, or already a result.
struct Target {
    QUrl url;
    std::optional<CheckResult> result;
};

Target target(const QString& address)
{
    const auto skipped = [](const QString& why) {
        return Target{{}, CheckResult{CheckStatus::Skipped, why, {}, 0}};
    };
    if (address.isEmpty())
        return skipped(u"no address"_s);
    const qsizetype scheme = schemeLength(QStringView(address));
    if (scheme == 0)
        return skipped(isRelativeAddress(address.toUtf8()) ? u"a relative path, not asked"_s
                                                           : u"a path, not asked"_s);
    if (scheme == 1)
        return skipped(u"a path, not asked"_s); // a drive letter
    const QString name = address.first(scheme).toLower();
    if (name != u"http"_s && name != u"https"_s)
        return skipped(name + u": is not asked"_s);
    QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return {{}, CheckResult{CheckStatus::Dead, u"not a valid address"_s, {}, 0}};
    url.setUserInfo({}); // no credentials, whatever the list holds
    return {url, std::nullopt};
}

struct Run {
    explicit Run(const CheckSettings& s) : settings(s), managers(size_t(s.jobs)) {}
    // A manager for each job: one makes at most six connections to a host and queues the rest,
    // whose time would run out while they wait.
    QNetworkAccessManager& tls(int job)
    {
        std::unique_ptr<QNetworkAccessManager>& manager = managers[size_t(job)];
        if (!manager) {
            manager = std::make_unique<QNetworkAccessManager>();
            manager->setProxy(QNetworkProxy::NoProxy);
        }
        return *manager;
    }
    const CheckSettings& settings;
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    PlaylistReader playlists;
    QEventLoop loop;
    std::function<void(int job, qsizetype, CheckResult)> done;
};

// One station's address asked, and its redirects followed, within the station's time.
class Probe : public QObject {
public:
    Probe(Run& run, int job, qsizetype index, const QUrl& url)
        : m_run(run), m_job(job), m_index(index)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        m_timer.start(run.settings.timeoutMs);
        ask(url);
    }

private:
    void ask(const QUrl& url)
    {
        m_url = url;
        m_head.reset();
        m_body.clear();
        m_exchange =
            Exchange::start(url, [this]() -> QNetworkAccessManager& { return m_run.tls(m_job); },
                            m_run.settings.trusted, m_run.settings.maxBytes,
                            {[this](const Head& head) { takeHead(head); },
                             [this](QByteArrayView bytes) {
                                 m_body += bytes;
                                 decide(false);
                             },
                             [this] { decide(true); },
                             [this](const QString& reason) {
                                 if (m_head)
                                     return decide(true);
                                 finish(CheckStatus::Dead, reason);
                             }});
    }

    void takeHead(const Head& head)
    {
        if (head.isRedirect()) {
            QUrl next = m_url.resolved(
                QUrl(QString::fromLatin1(head.field("location")), QUrl::TolerantMode));
            next.setUserInfo({});
            if (++m_hops > m_run.settings.maxRedirects)
                return finish(CheckStatus::Dead,
                              u"more than %1 redirects"_s.arg(m_run.settings.maxRedirects));
            if (next.scheme() != u"http"_s && next.scheme() != u"https"_s)
                return finish(CheckStatus::Dead,
                              u"redirected to %1, which is not asked"_s.arg(next.toString()));
            m_redirected = true;
            return ask(next);
        }
        if (head.status < 200 || head.status >= 300) {
            const QString protocol = head.protocol == "ICY" ? u"ICY"_s : u"HTTP"_s;
            return finish(CheckStatus::Dead, u"%1 %2 %3"_s.arg(protocol)
                                                 .arg(head.status)
                                                 .arg(QString::fromLatin1(head.reason))
                                                 .trimmed());
        }
        m_head = head;
        decide(false);
    }

    void decide(bool complete)
    {
        if (std::optional<CheckResult> result =
                judge(*m_head, m_body, complete, m_url, m_run.playlists))
            finish(std::move(*result));
    }

    void timedOut()
    {
        if (m_head && !m_body.isEmpty())
            return decide(true);
        const QString wait = seconds(m_run.settings.timeoutMs);
        finish(CheckStatus::Timeout,
               m_head ? u"an answer, but no bytes in "_s + wait : u"no answer in "_s + wait);
    }

    void finish(CheckStatus status, const QString& why) { finish(CheckResult{status, why, {}, 0}); }

    // Whatever the answer, the detail ends with the final address after redirects.
    void finish(CheckResult result)
    {
        if (m_redirected)
            result.detail += u"; at "_s + m_url.toString();
        result.bytesRead = m_exchange ? m_exchange->bytesRead() : 0;
        m_exchange.reset();
        m_timer.stop();
        m_run.done(m_job, m_index, std::move(result));
        deleteLater();
    }

    Run& m_run;
    int m_job;
    qsizetype m_index;
    QTimer m_timer;
    QUrl m_url;
    int m_hops = 0;
    bool m_redirected = false;
    std::optional<Head> m_head;
    QByteArray m_body;
    Exchange::Handle m_exchange{nullptr};
};

} // namespace

QList<CheckResult> checkStations(const Stations& stations, const CheckSettings& settings,
                                 const std::function<void(qsizetype, qsizetype)>& progress)
{
    // Each distinct address once; its URL is made when it is asked, so that a long list holds
    // little more than a result for each.
    std::vector<qsizetype> addressOf(size_t(stations.size()));
    std::vector<qsizetype> firstStation; // of each distinct address
    std::vector<qsizetype> toAsk;
    QList<CheckResult> answers;
    {
        QHash<QString, qsizetype> seen;
        seen.reserve(stations.size());
        for (qsizetype i = 0; i < stations.size(); ++i) {
            const QString address = stations.url(i).trimmed();
            const auto [at, fresh] = [&] {
                const auto found = seen.constFind(address);
                if (found != seen.constEnd())
                    return std::pair{*found, false};
                seen.insert(address, answers.size());
                return std::pair{answers.size(), true};
            }();
            addressOf[size_t(i)] = at;
            if (!fresh)
                continue;
            firstStation.push_back(i);
            std::optional<CheckResult> known = target(address).result;
            if (!known)
                toAsk.push_back(at);
            answers.append(known.value_or(CheckResult{}));
        }
    }
    const qsizetype total = answers.size();
    qsizetype finished = total - qsizetype(toAsk.size());
    if (!toAsk.empty()) {
        Run run(settings);
        size_t next = 0;
        std::vector<int> idle;
        for (int job = settings.jobs - 1; job >= 0; --job)
            idle.push_back(job);
        const auto startMore = [&] {
            while (!idle.empty() && next < toAsk.size()) {
                const qsizetype index = toAsk[next++];
                const int job = idle.back();
                idle.pop_back();
                new Probe(run, job, index,
                          target(stations.url(firstStation[size_t(index)]).trimmed()).url);
            }
        };
        run.done = [&](int job, qsizetype index, CheckResult result) {
            answers[index] = std::move(result);
            idle.push_back(job);
            ++finished;
            if (progress)
                progress(finished, total);
            if (finished == total)
                run.loop.quit();
            else
                startMore();
        };
        QTimer::singleShot(0, &run.loop, startMore);
        run.loop.exec();
        // The probes' last deleteLater and the exchanges' are due now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QList<CheckResult> results;
    results.reserve(stations.size());
    for (const qsizetype at : addressOf)
        results.append(answers[at]);
    return results;
}

QString checkSummary(const QList<CheckResult>& results)
{
    QStringList parts;
    for (const CheckStatus status :
         {CheckStatus::Ok, CheckStatus::Playlist, CheckStatus::Dead, CheckStatus::Timeout,
          CheckStatus::NotAudio, CheckStatus::Skipped}) {
        const auto n = std::count_if(results.begin(), results.end(),
                                     [&](const CheckResult& r) { return r.status == status; });
        if (n > 0)
            parts.append(u"%1 %2"_s.arg(n).arg(statusName(status)));
    }
    return stationCount(results.size()) + (parts.isEmpty() ? QString() : u": "_s) +
           parts.join(u", "_s);
}

Stations applyCheck(const Stations& stations, const QList<CheckResult>& results, bool dropDead,
                    bool resolve, const QString& fileName, Report& report)
{
    const auto kept = [&](qsizetype i) {
        const CheckStatus status = results[i].status;
        if (dropDead && (status == CheckStatus::Dead || status == CheckStatus::NotAudio)) {
            report.count(Notice::Kind::NoStreamAnswered, fileName, i + 1, stations.titel(i));
            return false;
        }
        if (dropDead && status == CheckStatus::Timeout)
            report.count(Notice::Kind::SlowKept, fileName, i + 1, stations.titel(i));
        return true;
    };
    Stations out;
    if (!resolve) {
        out.appendFrom(stations, kept);
        return out;
    }
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!kept(i))
            continue;
        const CheckResult& result = results[i];
        if (result.status == CheckStatus::Playlist && !result.stream.isEmpty()) {
            report.count(Notice::Kind::PlaylistResolved, fileName, i + 1, stations.titel(i));
            out.append(stations.titel(i), result.stream);
        } else {
            out.append(stations.titel(i), stations.url(i));
        }
    }
    return out;
}
