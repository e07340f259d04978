#include "check/StationCheck.h"

#include "check/Exchange.h"
#include "check/Judge.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString seconds(int ms)
{
    return QString::number(ms / 1000.0) + u" s"_s;
}

// What an address is before anything is asked: a URL to ask (and the credentials it holds), or
// already a result.
struct Target {
    QUrl url;
    QByteArray authorization;
    std::optional<CheckResult> result;
};

Target target(const QString& address)
{
    const auto skipped = [](const QString& why) {
        return Target{{}, {}, CheckResult{CheckStatus::Skipped, why, {}, 0}};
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
        return {{}, {}, CheckResult{CheckStatus::Dead, u"not a valid address"_s, {}, 0}};
    QByteArray authorization;
    if (!url.userInfo().isEmpty())
        authorization =
            "Basic " + (url.userName().toUtf8() + ':' + url.password().toUtf8()).toBase64();
    url.setUserInfo({}); // never in a request line, a Host field, or a report
    return {url, authorization, std::nullopt};
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == u"https"_s ? 443 : 80) ==
               b.port(b.scheme() == u"https"_s ? 443 : 80);
}

// What an answer said, as one part of a longer detail.
QString inner(const QString& detail)
{
    QString text = detail;
    return text.replace(u"; "_s, u", "_s);
}

class Probe;

// An address asked alone, its redirects followed: a station's own, or a playlist's entry.
// Addresses 0 to distinct-1 are the list's, in the order first met; the entries of playlists
// that no station has come after.
struct Leaf {
    enum class State : quint8 { Unasked, Asking, Final, Playlist };
    State state = State::Unasked;
};

struct Run {
    Run(const Stations& s, const CheckSettings& c, const CheckEvents& e)
        : stations(s), settings(c), events(e)
    {
    }
    const Stations& stations;
    const CheckSettings& settings;
    const CheckEvents& events;
    QEventLoop loop;
    std::unique_ptr<TlsClients> tls;
    std::vector<int> freeJobs;

    // The list's distinct addresses: the first station of each, how many have it, and their
    // order by address for finding a playlist's entry among them.
    std::vector<qsizetype> addressOf;
    std::vector<qsizetype> firstStation;
    std::vector<qsizetype> stationsOf;
    std::vector<qsizetype> byAddress;
    QList<CheckResult> answers; // of each address: the station's result, once known

    std::vector<Leaf> leaves;          // of every address, the list's and the entries'
    QHash<QString, qsizetype> entries; // an entry that is none of the list's addresses
    std::vector<CheckResult> entryResults;
    QHash<qsizetype, QList<QPointer<Probe>>> waiting; // for a leaf under way
    QHash<qsizetype, PlaylistBody> heldPlaylists;     // a list address first asked as an entry
    QHash<qsizetype, QString> firstSegments;          // of each HLS media playlist asked

    std::vector<bool> done;
    std::deque<qsizetype> queue;
    std::vector<qsizetype> again; // dead at the first look, with a second one to come
    bool secondLook = false;
    int active = 0, cap = 1;
    std::deque<QPointer<Probe>> outOfDescriptors;
    QSet<Probe*> probes; // under way
    qsizetype stationsDone = 0, nextKnown = 0;
    bool startScheduled = false;

    QString urlOf(qsizetype address) const
    {
        return stations.url(firstStation[size_t(address)]).trimmed();
    }
    QByteArrayView keyOf(qsizetype address, QByteArray& scratch) const
    {
        return trimmedBlanks(stations.urlWtf8(firstStation[size_t(address)], scratch));
    }
    // The list address, or the entry, that this address is; a new entry when neither.
    qsizetype lookUp(const QString& address)
    {
        const QByteArray key = address.toUtf8();
        QByteArray scratch;
        const auto at = std::lower_bound(byAddress.begin(), byAddress.end(), key,
                                         [&](qsizetype a, const QByteArray& k) {
                                             return keyOf(a, scratch) < QByteArrayView(k);
                                         });
        if (at != byAddress.end() && keyOf(*at, scratch) == QByteArrayView(key))
            return *at;
        if (const auto found = entries.constFind(address); found != entries.constEnd())
            return *found;
        const qsizetype index = qsizetype(leaves.size());
        entries.insert(address, index);
        leaves.emplace_back();
        entryResults.emplace_back();
        return index;
    }
    bool isListAddress(qsizetype address) const { return address < qsizetype(firstStation.size()); }
    const CheckResult& leafResult(qsizetype address) const
    {
        return isListAddress(address) ? answers[address]
                                      : entryResults[size_t(address) - firstStation.size()];
    }
    CheckResult& leafResult(qsizetype address)
    {
        return isListAddress(address) ? answers[address]
                                      : entryResults[size_t(address) - firstStation.size()];
    }

    // stationsOwn: the probe of that address's own station asked it.
    void leafKnown(qsizetype address, const Verdict& verdict, const Probe* stationsOwn);
    // asked: not known before anything was asked (a second look may change it).
    void stationKnown(qsizetype address, CheckResult result, bool asked = true);
    void probeEnded();
    void scheduleStart();
    void startMore();
    void endOfPass();
};

// A station: its address asked (or its answer awaited where another station's playlist asked
// it first), then, for a playlist, its first entries until one plays; all within its time.
class Probe : public QObject {
public:
    Probe(Run& run, qsizetype address, int job) : m_run(run), m_address(address), m_job(job)
    {
        run.probes.insert(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        m_timer.start(run.settings.timeoutMs);
        obtain(address);
    }

    // The leaf this probe waited for is known.
    void leafReady(qsizetype address)
    {
        if (address == m_waitingFor)
            takeLeaf(address);
    }
    // A job freed: the ask that found no descriptor, once more, with the station's time anew.
    void retry()
    {
        m_timer.start(m_run.settings.timeoutMs);
        ask(m_asked, m_askedUrl);
    }

private:
    // ---- One leaf: known, awaited, or asked here ----

    void obtain(qsizetype address)
    {
        m_waitingFor = -1;
        Leaf& leaf = m_run.leaves[size_t(address)];
        if (leaf.state == Leaf::State::Final || leaf.state == Leaf::State::Playlist)
            return takeLeaf(address);
        if (leaf.state == Leaf::State::Asking) {
            m_waitingFor = address;
            m_run.waiting[address].append(this);
            return;
        }
        leaf.state = Leaf::State::Asking;
        const QString written = m_run.isListAddress(address) ? m_run.urlOf(address) : m_entryUrl;
        Target t = target(written);
        if (t.result) // an entry that is no http or https address is not asked
            return leafDone(address, Verdict{Verdict::Kind::Final, *t.result, {}});
        m_origin = m_firstUrl = t.url;
        m_authorization = t.authorization;
        m_hops = 0;
        m_seen.clear();
        ask(address, t.url);
    }

    void ask(qsizetype address, const QUrl& url)
    {
        m_asked = address;
        m_askedUrl = url;
        m_seen.insert(url.toString());
        m_head.reset();
        m_body.clear();
        Exchange::Events events;
        events.head = [this](const Head& head) { takeHead(head); };
        events.body = [this](QByteArrayView bytes) {
            m_body += bytes;
            decide(false);
        };
        events.end = [this] { decide(true); };
        events.fail = [this](const QString& reason) {
            if (m_head)
                return decide(true);
            finalLeaf(CheckStatus::Dead, reason);
        };
        events.noResources = [this](const QString& reason) { noDescriptor(reason); };
        m_exchange = Exchange::start(
            url, sameOrigin(url, m_origin) ? m_authorization : QByteArray(),
            [this]() -> QNetworkAccessManager& { return m_run.tls->client(m_job); },
            m_run.settings.trusted, m_run.settings.maxBytes, std::move(events));
    }

    void takeHead(const Head& head)
    {
        if (head.isRedirect()) {
            QUrl next = m_askedUrl.resolved(
                QUrl(QString::fromLatin1(head.field("location")), QUrl::TolerantMode));
            next.setUserInfo({});
            if (m_seen.contains(next.toString()))
                return finalLeaf(CheckStatus::Dead,
                                 u"redirected in a loop, back to %1"_s.arg(next.toString()));
            if (++m_hops > m_run.settings.maxRedirects)
                return finalLeaf(CheckStatus::Dead,
                                 u"more than %1 redirects"_s.arg(m_run.settings.maxRedirects));
            if (next.scheme() != u"http"_s && next.scheme() != u"https"_s)
                return finalLeaf(CheckStatus::Dead,
                                 u"redirected to %1, which is not asked"_s.arg(next.toString()));
            return ask(m_asked, next);
        }
        if (std::optional<CheckResult> refused = refusal(head)) {
            if (head.status == 401 && !m_authorization.isEmpty() &&
                sameOrigin(m_askedUrl, m_origin))
                refused->detail += u"; the credentials in its address were refused"_s;
            return finalLeaf(*refused);
        }
        m_head = head;
        decide(false);
    }

    void decide(bool complete)
    {
        if (std::optional<Verdict> verdict = judge(*m_head, m_body, complete, m_askedUrl))
            leafDone(m_asked, atFinalAddress(std::move(*verdict)));
    }

    // Whatever the answer, its detail ends with the final address after redirects.
    Verdict atFinalAddress(Verdict verdict)
    {
        if (m_askedUrl != m_firstUrl && verdict.kind == Verdict::Kind::Final)
            verdict.result.detail += u"; at "_s + m_askedUrl.toString();
        return verdict;
    }

    void finalLeaf(CheckStatus status, const QString& why)
    {
        finalLeaf(CheckResult{status, why, {}, 0});
    }
    void finalLeaf(CheckResult result)
    {
        leafDone(m_asked, atFinalAddress(Verdict{Verdict::Kind::Final, std::move(result), {}}));
    }

    void leafDone(qsizetype address, Verdict verdict)
    {
        if (m_exchange)
            verdict.result.bytesRead = m_exchange->bytesRead();
        m_exchange.reset();
        m_run.leafKnown(address, verdict, address == m_address ? this : nullptr);
        if (verdict.kind == Verdict::Kind::Playlist && address == m_address)
            m_playlist = std::move(verdict.playlist);
        takeLeaf(address);
    }

    void noDescriptor(const QString& reason)
    {
        m_exchange.reset();
        if (m_run.active <= 1) // nothing will free one
            return finalLeaf(CheckStatus::Skipped,
                             u"not asked: the system had no socket for it (%1)"_s.arg(reason));
        m_timer.stop();
        m_run.cap = qMax(1, m_run.active - 1);
        --m_run.active;
        m_run.outOfDescriptors.push_back(this);
    }

    // ---- The station: its own leaf, then its playlist's entries ----

    void takeLeaf(qsizetype address)
    {
        m_waitingFor = -1;
        const Leaf::State state = m_run.leaves[size_t(address)].state;
        if (address == m_address) {
            if (state == Leaf::State::Final)
                return finish(m_run.leafResult(address));
            if (m_playlist.kind.isEmpty())
                m_playlist = m_run.heldPlaylists.take(address);
            m_entry = 0;
            return nextEntry();
        }
        // An entry: a stream plays, or an HLS master's variant leads to its first segment.
        if (state == Leaf::State::Playlist) {
            const QString segment = m_run.firstSegments.value(address);
            if (m_playlist.hls == PlaylistBody::Hls::Master && !m_inVariant && !segment.isEmpty()) {
                m_inVariant = true;
                m_variant = m_entryUrl;
                return askEntry(segment);
            }
            m_tried.append(u"%1: a playlist, not followed"_s.arg(m_entryUrl));
            m_failures.append(CheckStatus::Dead);
            return nextEntry();
        }
        const CheckResult& result = m_run.leafResult(address);
        if (result.status == CheckStatus::Ok) {
            QString detail = u"%1 of %2"_s.arg(m_playlist.kind, entryCount(m_playlist));
            if (m_inVariant)
                detail += u"; %1"_s.arg(m_variant);
            detail += u"; %1: %2"_s.arg(m_entryUrl, inner(result.detail));
            // HLS is the station's address itself; another playlist's stream is what it serves.
            const QString stream =
                m_playlist.hls == PlaylistBody::Hls::None ? m_entryUrl : QString();
            return finish(CheckResult{CheckStatus::Ok, detail, stream, result.bytesRead});
        }
        m_tried.append(u"%1: %2"_s.arg(m_entryUrl, inner(result.detail)));
        m_failures.append(result.status);
        nextEntry();
    }

    void nextEntry()
    {
        m_inVariant = false;
        if (m_outOfTime && m_failures.isEmpty()) {
            m_tried.append(u"no time left for its entries"_s);
            m_failures.append(CheckStatus::Timeout);
        }
        while (!m_outOfTime && m_entry < m_playlist.entries.size() &&
               m_asks < m_run.settings.entriesAsked) {
            const QString entry = m_playlist.entries[m_entry++];
            const qsizetype scheme = schemeLength(QStringView(entry));
            const QString name = entry.first(scheme).toLower();
            if (name != u"http"_s && name != u"https"_s) {
                // Never asked, and never written in the station's place.
                m_tried.append(u"%1: %2: is not asked"_s.arg(withoutPassword(entry), name));
                m_failures.append(CheckStatus::Skipped);
                continue;
            }
            ++m_asks;
            return askEntry(entry);
        }
        // None played: dead, unless one was only slow, busy or not asked.
        CheckStatus status = CheckStatus::Dead;
        for (const CheckStatus kept :
             {CheckStatus::Timeout, CheckStatus::Busy, CheckStatus::Skipped}) {
            if (m_failures.contains(kept))
                status = kept;
        }
        QStringList parts{u"%1 of %2"_s.arg(m_playlist.kind, entryCount(m_playlist))};
        parts += m_tried;
        finish(CheckResult{status, parts.join(u"; "_s), {}, 0});
    }

    void askEntry(const QString& entry)
    {
        if (m_outOfTime)
            return nextEntry();
        m_entryUrl = entry;
        obtain(m_run.lookUp(entry));
    }

    void timedOut()
    {
        m_outOfTime = true;
        if (m_exchange && m_head && !m_body.isEmpty())
            return decide(true);
        const QString wait = seconds(m_run.settings.timeoutMs);
        const QString why = m_exchange && m_head ? u"an answer, but no bytes in "_s + wait
                                                 : u"no answer in "_s + wait;
        if (m_exchange)
            return finalLeaf(CheckStatus::Timeout, why);
        // Waiting for an answer another station's probe awaits.
        if (m_waitingFor >= 0)
            m_run.waiting[m_waitingFor].removeAll(this);
        if (m_waitingFor == m_address)
            return finish(CheckResult{CheckStatus::Timeout, why, {}, 0});
        m_tried.append(u"%1: %2"_s.arg(m_entryUrl, why));
        QStringList parts{u"%1 of %2"_s.arg(m_playlist.kind, entryCount(m_playlist))};
        parts += m_tried;
        finish(CheckResult{CheckStatus::Timeout, parts.join(u"; "_s), {}, 0});
    }

    void finish(CheckResult result)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_exchange.reset();
        m_timer.stop();
        m_run.probes.remove(this);
        m_run.freeJobs.push_back(m_job);
        m_run.stationKnown(m_address, std::move(result));
        m_run.probeEnded();
        deleteLater();
    }

    Run& m_run;
    const qsizetype m_address;
    const int m_job;
    QTimer m_timer;
    bool m_finished = false;
    // The leaf under way
    qsizetype m_asked = -1, m_waitingFor = -1;
    QUrl m_askedUrl, m_firstUrl, m_origin;
    QByteArray m_authorization;
    int m_hops = 0;
    QSet<QString> m_seen;
    std::optional<Head> m_head;
    QByteArray m_body;
    Exchange::Handle m_exchange{nullptr};
    // The station's playlist
    PlaylistBody m_playlist;
    qsizetype m_entry = 0;
    int m_asks = 0;
    QString m_entryUrl, m_variant;
    bool m_inVariant = false;
    bool m_outOfTime = false;
    QStringList m_tried;
    QList<CheckStatus> m_failures;
};

void Run::leafKnown(qsizetype address, const Verdict& verdict, const Probe* stationsOwn)
{
    Leaf& leaf = leaves[size_t(address)];
    if (verdict.kind == Verdict::Kind::Final) {
        leaf.state = Leaf::State::Final;
        leafResult(address) = verdict.result;
    } else {
        leaf.state = Leaf::State::Playlist;
        // A list address asked first as another station's entry: its own probe follows the
        // playlist later without asking it again.
        if (isListAddress(address) && !stationsOwn)
            heldPlaylists.insert(address, verdict.playlist);
        if (verdict.playlist.hls == PlaylistBody::Hls::Media && !verdict.playlist.entries.isEmpty())
            firstSegments.insert(address, verdict.playlist.entries.first());
    }
    for (const QPointer<Probe>& probe : waiting.take(address)) {
        if (probe)
            probe->leafReady(address);
    }
}

void Run::stationKnown(qsizetype address, CheckResult result, bool asked)
{
    heldPlaylists.remove(address);
    if (asked && !secondLook && settings.secondLookMs >= 0 && isDeadEnd(result.status)) {
        answers[address] = std::move(result);
        again.push_back(address);
        return;
    }
    if (secondLook && isDeadEnd(result.status))
        result.detail += u"; so again %1 later"_s.arg(seconds(settings.secondLookMs));
    answers[address] = std::move(result);
    done[size_t(address)] = true;
    stationsDone += stationsOf[size_t(address)];
    if (events.progress)
        events.progress(stationsDone, stations.size());
    while (nextKnown < stations.size() && done[size_t(addressOf[size_t(nextKnown)])]) {
        if (events.known)
            events.known(nextKnown, answers[addressOf[size_t(nextKnown)]]);
        ++nextKnown;
    }
}

void Run::probeEnded()
{
    --active;
    // A job freed: first the asks that found no descriptor.
    while (!outOfDescriptors.empty()) {
        QPointer<Probe> probe = outOfDescriptors.front();
        outOfDescriptors.pop_front();
        if (probe) {
            ++active;
            QTimer::singleShot(0, probe, [probe] { probe->retry(); });
            return;
        }
    }
    scheduleStart();
}

// From the event loop, never from within a probe that ends: a list whose every connection fails
// at once would otherwise start the next station from the last one's end, as deep as the list.
void Run::scheduleStart()
{
    if (startScheduled)
        return;
    startScheduled = true;
    QTimer::singleShot(0, &loop, [this] {
        startScheduled = false;
        startMore();
    });
}

void Run::startMore()
{
    if (events.stop && events.stop())
        return loop.quit();
    while (active < cap && !queue.empty() && !freeJobs.empty()) {
        const qsizetype address = queue.front();
        queue.pop_front();
        if (done[size_t(address)])
            continue;
        // Asked first as a playlist's entry, and final: the station has its answer.
        if (leaves[size_t(address)].state == Leaf::State::Final) {
            stationKnown(address, answers[address]);
            continue;
        }
        ++active;
        const int job = freeJobs.back();
        freeJobs.pop_back();
        new Probe(*this, address, job);
    }
    if (active == 0 && queue.empty() && outOfDescriptors.empty())
        endOfPass();
}

void Run::endOfPass()
{
    if (again.empty() || secondLook)
        return loop.quit();
    secondLook = true;
    // Every answer of the first look forgotten for these, their entries' too.
    for (const qsizetype address : again) {
        leaves[size_t(address)].state = Leaf::State::Unasked;
        queue.push_back(address);
    }
    again.clear();
    for (const qsizetype entry : std::as_const(entries))
        leaves[size_t(entry)].state = Leaf::State::Unasked;
    QTimer::singleShot(settings.secondLookMs, &loop, [this] { scheduleStart(); });
}

} // namespace

int jobsAllowed(int jobs)
{
    const long left = descriptorsLeft();
    if (left < 0)
        return jobs;
    // Kept for the source, the target, the library's own; each job a socket, and for https a
    // client whose thread wakes through a descriptor or two.
    constexpr long kReserved = 16, kPerJob = 4;
    return int(qBound(1L, (left - kReserved) / kPerJob, long(jobs)));
}

QList<CheckResult> checkStations(const Stations& stations, const CheckSettings& settings,
                                 const CheckEvents& events)
{
    Run run(stations, settings, events);
    const qsizetype n = stations.size();
    // Each distinct address once, found by sorting the list's addresses: a long list holds
    // little more than a result for each.
    run.addressOf.resize(size_t(n));
    {
        std::vector<qsizetype> order(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            order[size_t(i)] = i;
        QByteArray scratchA, scratchB;
        const auto key = [&](qsizetype i, QByteArray& scratch) {
            return trimmedBlanks(stations.urlWtf8(i, scratch));
        };
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return key(a, scratchA) < key(b, scratchB);
        });
        std::vector<qsizetype> groupOf(
            static_cast<size_t>(n)); // the first station of each one's address
        for (size_t k = 0; k < order.size(); ++k) {
            const bool same = k > 0 && key(order[k], scratchA) == key(order[k - 1], scratchB);
            groupOf[size_t(order[k])] = same ? groupOf[size_t(order[k - 1])] : order[k];
        }
        std::vector<qsizetype> indexOfFirst(static_cast<size_t>(n), -1);
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype first = groupOf[size_t(i)];
            if (first == i) {
                indexOfFirst[size_t(i)] = qsizetype(run.firstStation.size());
                run.firstStation.push_back(i);
                run.stationsOf.push_back(0);
            }
            const qsizetype address = indexOfFirst[size_t(first)];
            run.addressOf[size_t(i)] = address;
            ++run.stationsOf[size_t(address)];
        }
        for (const qsizetype i : order) {
            if (groupOf[size_t(i)] == i)
                run.byAddress.push_back(run.addressOf[size_t(i)]);
        }
    }
    const qsizetype distinct = qsizetype(run.firstStation.size());
    run.answers.resize(distinct);
    run.leaves.resize(size_t(distinct));
    run.done.resize(size_t(distinct));
    run.cap = jobsAllowed(qMax(1, settings.jobs));
    run.tls = std::make_unique<TlsClients>(run.cap);
    for (int job = run.cap - 1; job >= 0; --job)
        run.freeJobs.push_back(job);
    for (qsizetype address = 0; address < distinct; ++address) {
        if (std::optional<CheckResult> known = target(run.urlOf(address)).result) {
            run.leaves[size_t(address)].state = Leaf::State::Final;
            run.stationKnown(address, std::move(*known), false);
        } else {
            run.queue.push_back(address);
        }
    }
    if (!run.queue.empty()) {
        QTimer poll;
        if (events.stop) {
            QObject::connect(&poll, &QTimer::timeout, &run.loop, [&] {
                if (events.stop())
                    run.loop.quit();
            });
            poll.start(100);
        }
        run.scheduleStart();
        run.loop.exec();
        poll.stop();
        // What a stop left under way goes now, its connections closed.
        qDeleteAll(std::exchange(run.probes, {}));
        run.tls.reset(); // its clients after their exchanges, whose deletion was asked first
        // The probes' last deleteLater and the exchanges' are due now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QList<CheckResult> results;
    results.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype address = run.addressOf[size_t(i)];
        results.append(
            run.done[size_t(address)]
                ? run.answers[address]
                : CheckResult{CheckStatus::Skipped, u"not asked: the check was stopped"_s, {}, 0});
    }
    return results;
}

std::optional<qint64> CheckEstimate::secondsLeft(qsizetype done, qsizetype total)
{
    if (m_first < 0)
        m_first = done;
    const qsizetype asked = done - m_first;
    const qint64 elapsed = m_clock.elapsed();
    if (asked <= 0 || elapsed < 1000)
        return std::nullopt;
    return (elapsed * (total - done) / asked + 999) / 1000;
}

Stations applyCheck(const Stations& stations, const QList<CheckResult>& results, bool dropDead,
                    bool resolve, const QString& fileName, Report& report)
{
    const auto kept = [&](qsizetype i) {
        const CheckStatus status = results[i].status;
        if (dropDead && isDeadEnd(status)) {
            report.count(Notice::Kind::NoStreamAnswered, fileName, i + 1, stations.titel(i));
            return false;
        }
        if (dropDead && status == CheckStatus::Timeout)
            report.count(Notice::Kind::SlowKept, fileName, i + 1, stations.titel(i));
        if (dropDead && status == CheckStatus::Busy)
            report.count(Notice::Kind::BusyKept, fileName, i + 1, stations.titel(i));
        return true;
    };
    Stations out;
    if (!resolve) {
        out.appendFrom(stations, kept);
    } else {
        for (qsizetype i = 0; i < stations.size(); ++i) {
            if (!kept(i))
                continue;
            const CheckResult& result = results[i];
            if (result.status == CheckStatus::Ok && !result.stream.isEmpty()) {
                report.count(Notice::Kind::PlaylistResolved, fileName, i + 1, stations.titel(i));
                out.append(stations.titel(i), result.stream);
            } else {
                out.append(stations.titel(i), stations.url(i));
            }
        }
    }
    if (out.isEmpty() && !stations.isEmpty())
        throw ConversionError(u"all %1 left out: no stream answered; nothing was written"_s.arg(
            stationCount(results.size())));
    return out;
}

QString withoutPassword(const QString& address)
{
    const qsizetype scheme = schemeLength(QStringView(address));
    if (scheme < 2 || QStringView(address).sliced(scheme).startsWith(u"://"_s) == false)
        return address;
    const qsizetype authority = scheme + 3;
    qsizetype end = authority;
    while (end < address.size() && address[end] != u'/' && address[end] != u'?' &&
           address[end] != u'#')
        ++end;
    const qsizetype at = address.lastIndexOf(u'@', end - 1);
    if (at < authority)
        return address;
    const qsizetype colon = address.indexOf(u':', authority);
    if (colon < 0 || colon > at)
        return address;
    return address.first(colon + 1) + u"***"_s + address.sliced(at);
}
