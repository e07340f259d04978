// The check of a list's stations against a server of every kind of answer on 127.0.0.1.
#include "CheckServer.h"
#include "CliSupport.h"
#include "TestSupport.h"

#include "check/HttpAnswer.h"
#include "check/StationCheck.h"
#include "formats/PlsPlaylist.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Long enough for every answer that comes on a loaded machine, under Wine too.
constexpr int kTimeoutMs = 3000;

#ifdef Q_OS_WIN
// A macro rather than a function, because QSKIP returns from the function it is expanded in: from
// a helper, the test itself would go on.
#define SKIP_THE_COMMAND_LINE_ON_WINDOWS()                                                         \
    QSKIP("the Windows build's tunerix.exe is checked in its own part of the suite")
#else
#define SKIP_THE_COMMAND_LINE_ON_WINDOWS()
#endif

} // namespace

// The tests share one server and the results of one batch, and Qt Test runs the slots in the order
// declared here. That order counts: eachAddressOnceAndNowhereElse compares the server's whole log
// of requests, so no test that asks the server for more, or calls clear(), may stand before it.
// Several later tests give their addresses a query of their own, such as /mp3?second, or clear the
// log before they count.
class TestCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statuses_data();
    void statuses();
    void eachAddressOnceAndNowhereElse();
    void readsAtMost64KiB();
    void trustedTls_data();
    void trustedTls();
    void everyJobAsksAtOnce();
    void summary();
    void dropDeadAndResolve_data();
    void dropDeadAndResolve();
    void secondLook();
    void connectionsFailingAtOnce();
    void httpAnswer_data();
    void httpAnswer();
    void descriptorLimit_data();
    void descriptorLimit();
    void reportStreams();
    void interrupted();
    void commandLineTargets();
    void commandLine();
    void commandLineWritesTheCheckedList();
    void commandLineUsage_data();
    void commandLineUsage();
    void progressOnATerminal();

private:
    // One station and the verdict expected of it. The address is taken as it stands, but the
    // detail is a regular expression, so literal dots and question marks in it need a backslash.
    struct Row {
        const char* name;
        QString address;
        QString status;
        QString detail; // a pattern of the whole detail
    };
    QList<Row> rows() const;
    const CheckResult& resultFor(const QString& address) const;

    std::unique_ptr<CheckServer> m_server;
    QStringList m_addresses; // the batch checked once, in initTestCase
    QList<CheckResult> m_results;
    QList<CheckResult> m_trustedResults;
    QTemporaryDir m_dir;
};

// Every row's address in one list, checked once: the table then reads its results.
void TestCheck::initTestCase()
{
    m_server = std::make_unique<CheckServer>();
    // Whatever the environment says of proxies, nothing goes through one.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        qputenv(name, m_server->elsewhereUrl().toLatin1());
    // Without duplicates, an address's place in m_addresses is also the place of its result in
    // m_results, which resultFor relies on.
    for (const Row& row : rows()) {
        if (!m_addresses.contains(row.address))
            m_addresses.append(row.address);
    }
    Stations list;
    for (const QString& address : m_addresses)
        list.append(u"title"_s, address);
    // One station more than there are addresses, put at the end so that the indexes before it
    // still fit.
    list.append(u"again"_s, m_server->url(u"/mp3"_s)); // asked once all the same
    CheckSettings settings;
    settings.timeoutMs = kTimeoutMs;
    // Six are asked side by side, so answers can come in another order than the list's, while
    // events.known must still report 0, 1, 2 and so on.
    settings.jobs = 6;
    qsizetype lastDone = 0, calls = 0, nextKnown = 0;
    CheckEvents events;
    // Stations, not addresses, are counted; and each is known in list order.
    events.progress = [&](qsizetype done, qsizetype total) {
        // A failed QCOMPARE or QVERIFY in these lambdas returns from the lambda alone: the test is
        // marked as failed, but the check goes on to its end.
        QCOMPARE(total, list.size());
        QVERIFY(done > lastDone);
        lastDone = done;
        ++calls;
    };
    events.known = [&](qsizetype station, const CheckResult&) {
        QCOMPARE(station, nextKnown);
        ++nextKnown;
    };
    m_results = checkStations(list, settings, events);
    QCOMPARE(m_results.size(), list.size());
    QCOMPARE(lastDone, list.size());
    QCOMPARE(nextKnown, list.size());
    QVERIFY(calls > 0);
    QCOMPARE(m_results.last().detail, resultFor(m_server->url(u"/mp3"_s)).detail);
}

const CheckResult& TestCheck::resultFor(const QString& address) const
{
    // Holds for addresses of the batch alone: for another, indexOf gives -1, which is no index
    // into the results.
    return m_results[m_addresses.indexOf(address)];
}

QList<TestCheck::Row> TestCheck::rows() const
{
    QList<Row> rows;
    const auto row = [&](const char* name, const QString& address, const char* status,
                         const QString& detail) {
        rows.append({name, address, QString::fromLatin1(status), detail});
    };
    const auto url = [&](const char* path) { return m_server->url(QString::fromLatin1(path)); };
    // The server's address goes into patterns with its dots escaped; unescaped, they would match
    // other characters in their place.
    const QString here = QRegularExpression::escape(url(""));
    // Replaces each // in the address, so the path must hold none: //host/auth becomes
    // //user:secret@host/auth.
    const auto withUser = [&](const char* path, const char* user) {
        return url(path).replace(u"//"_s, u"//%1@"_s.arg(QLatin1StringView(user)));
    };

    row("MP3 stream", url("/mp3"), "ok", u"audio/mpeg"_s);
    row("ICY 200 OK", url("/icy"), "ok",
        u"ICY 200 OK; audio/mpeg; icy-name: Test ICY; icy-br: 128"_s);
    row("AAC, icy-name and icy-br", url("/aac"), "ok",
        u"audio/aacp; icy-name: Jazz ü; icy-br: 64"_s);
    row("Ogg by its bytes", url("/octet-ogg"), "ok", u"application/octet-stream; Ogg bytes"_s);
    row("audio type, bytes of no media", url("/foo"), "ok", u"audio/x-foo; bytes not recognised"_s);
    // Judged by the bytes, not the label.
    row("audio/mpeg, empty", url("/empty-mp3"), "dead", u"audio/mpeg; an empty answer"_s);
    row("audio/mpeg, an HTML page", url("/offline-mp3"), "not-audio",
        u"audio/mpeg; an HTML page"_s);
    // The 3 s in this and later patterns is kTimeoutMs written out; a change of the constant needs
    // the same change in these rows.
    row("audio/mpeg, a head and nothing", url("/headless-mp3"), "timeout",
        u"an answer, but no bytes in 3 s"_s);
    // The verdict on a playlist names the entry that was asked and, after a colon, what came back,
    // with commas where a station of its own has semicolons: /icy above reads ICY 200 OK;
    // audio/mpeg, and within the VCLT below ICY 200 OK, audio/mpeg.
    row("an M3U as audio/mpeg", url("/m3u-as-mp3"), "ok",
        u"M3U of 1 entry; %1/mp3: audio/mpeg"_s.arg(here));
    row("Icecast's VCLT", url("/live.vclt"), "ok",
        u"VCLT of 1 entry; %1/icy: ICY 200 OK, audio/mpeg, icy-name: Test ICY, icy-br: 128"_s.arg(
            here));
    row("empty PLS", url("/empty.pls"), "dead", u"audio/x-scpls; an empty PLS"_s);
    row("HTML as a PLS", url("/error.pls"), "not-audio", u"audio/x-scpls; an HTML page"_s);
    row("HTML as an M3U", url("/error.m3u"), "not-audio", u"audio/x-mpegurl; an HTML page"_s);
    // A playlist plays when its stream does.
    row("PLS", url("/list.pls"), "ok", u"PLS of 2 entries; %1/mp3: audio/mpeg"_s.arg(here));
    row("M3U, relative entry", url("/list.m3u"), "ok",
        u"M3U of 1 entry; %1/aac: audio/aacp, icy-name: Jazz ü, icy-br: 64"_s.arg(here));
    row("PLS in chunks, as text", url("/chunked.pls"), "ok",
        u"PLS of 1 entry; %1/icy: ICY 200 OK, audio/mpeg, icy-name: Test ICY, icy-br: 128"_s.arg(
            here));
    row("chunk extensions", url("/chunk-ext.pls"), "ok",
        u"PLS of 1 entry; %1/aac: audio/aacp, icy-name: Jazz ü, icy-br: 64"_s.arg(here));
    // When its one entry does not play, the playlist takes that entry's verdict and reason: the
    // list itself is served well, but the stream it names is a 404.
    row("PLS of an idle mount", url("/idle.pls"), "dead",
        u"PLS of 1 entry; %1/idle\\.mp3: HTTP 404 Not Found"_s.arg(here));
    row("PLS, the second entry plays", url("/second.pls"), "ok",
        u"PLS of 2 entries; %1/icy: ICY 200 OK, .*"_s.arg(here));
    row("PLS, the first entry refused at once", url("/refused-first.pls"), "ok",
        u"PLS of 2 entries; %1/mp3: audio/mpeg"_s.arg(here));
    // Neither entry is asked, so nothing is known of the station: skipped, not dead, with a reason
    // for each entry.
    row("PLS of file: and smb:", url("/evil.pls"), "skipped",
        u"PLS of 2 entries; file:///etc/passwd: file: is not asked; "
        "smb://127\\.0\\.0\\.1/share/a\\.mp3: smb: is not asked"_s);
    row("HLS media playlist", url("/live.m3u8"), "ok",
        u"HLS of 1 segment; %1/seg1\\.ts: video/mp2t"_s.arg(here));
    row("HLS master playlist", url("/master.m3u8"), "ok",
        u"HLS of 1 variant; %1/live\\.m3u8; %1/seg1\\.ts: video/mp2t"_s.arg(here));
    row("HLS in lower case", url("/lower.m3u8"), "ok",
        u"HLS of 1 segment; %1/seg1\\.ts: video/mp2t"_s.arg(here));
    // Redirects as players follow them.
    row("2 redirects", url("/hop/a/2"), "ok", u"audio/mpeg; at %1/mp3\\?from=a"_s.arg(here));
    // Ten redirects are the most that are followed. /hop/c/10 leads to 9, then down to 1 and on to
    // /mp3, which is the tenth. /hop/b/11 spends its ten on the way to /hop/b/1, and the next one
    // ends it there.
    row("10 redirects", url("/hop/c/10"), "ok", u"audio/mpeg; at %1/mp3\\?from=c"_s.arg(here));
    row("11 redirects", url("/hop/b/11"), "dead",
        u"more than 10 redirects; at %1/hop/b/1"_s.arg(here));
    row("307", url("/r307"), "ok", u"audio/mpeg; at %1/mp3\\?from=r307"_s.arg(here));
    row("308", url("/r308"), "ok", u"audio/mpeg; at %1/mp3\\?from=r308"_s.arg(here));
    // /loop/a leads to /loop/b and that back to /loop/a, so the loop is seen at the first address
    // that comes again, long before the limit of ten.
    row("a redirect loop", url("/loop/a"), "dead",
        u"redirected in a loop, back to %1/loop/a; at %1/loop/b"_s.arg(here));
    row("redirect to mms", url("/to-mms"), "dead",
        u"redirected to mms://127\\.0\\.0\\.1/live, which is not asked"_s);
    row("404", url("/missing"), "dead", u"HTTP 404 Not Found"_s);
    // Busy is not dead.
    row("503", url("/busy"), "busy", u"HTTP 503 Service Unavailable"_s);
    row("429", url("/too-many"), "busy", u"HTTP 429 Too Many Requests"_s);
    row("ICY 400 Server Full", url("/full"), "busy", u"ICY 400 Server Full"_s);
    // Credentials as listeners' players send them.
    row("credentials in the address", withUser("/auth", "user:secret"), "ok", u"audio/mpeg"_s);
    // The server's log has /auth twice because of this row and the one above: the addresses differ
    // in their credentials, so they are two addresses to the check.
    row("credentials refused", withUser("/auth", "user:wrong"), "dead",
        u"HTTP 401 Unauthorized; the credentials in its address were refused"_s);
    row("credentials, redirected elsewhere", withUser("/auth-elsewhere", "user:secret"), "ok",
        u"audio/mpeg; at http://localhost:\\d+/mp3\\?from=auth"_s);
    row("refused", m_server->refusedUrl(), "dead", u"connection refused"_s);
    row("TLS, self-signed", m_server->tlsUrl(u"/mp3"_s), "dead", u"TLS: .*certificate.*"_s);
    QString plain = url("/mp3");
    row("TLS to a server without it", plain.replace(u"http:"_s, u"https:"_s), "dead", u"TLS: .+"_s);
    row("HTML page", url("/page.html"), "not-audio", u"text/html; an HTML page"_s);
    row("endless text", url("/endless"), "not-audio", u"no content type; not a stream"_s);
    row("never answers", url("/silent"), "timeout", u"no answer in 3 s"_s);
    row("a head, no bytes", url("/headless"), "timeout", u"an answer, but no bytes in 3 s"_s);
    row("mms", u"mms://127.0.0.1/live"_s, "skipped", u"mms: is not asked"_s);
    row("rtsp", u"rtsp://127.0.0.1/live"_s, "skipped", u"rtsp: is not asked"_s);
    row("file", u"file:///music/a.mp3"_s, "skipped", u"file: is not asked"_s);
    row("relative", u"music/a.mp3"_s, "skipped", u"a relative path, not asked"_s);
    row("no address", QString(), "skipped", u"no address"_s);
    return rows;
}

void TestCheck::statuses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("detail");
    // rows() is built anew here but must give the same addresses as in initTestCase, since
    // statuses looks its results up by address.
    for (const Row& row : rows())
        QTest::newRow(row.name) << row.address << row.status << row.detail;
}

void TestCheck::statuses()
{
    QFETCH(QString, address);
    QFETCH(QString, status);
    QFETCH(QString, detail);
    if (address.startsWith(m_server->tlsUrl(QString())) && !m_server->tlsMissing().isEmpty())
        QSKIP(qPrintable(m_server->tlsMissing()));
    const CheckResult& result = resultFor(address);
    QCOMPARE(statusName(result.status), status);
    // Anchored at both ends, so the pattern must cover the whole detail and an extra clause fails
    // the test; case is not compared.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(detail),
                                     QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(pattern.match(result.detail).hasMatch(), qPrintable(result.detail));
}

// Every address once, the same address of two stations once too, each redirect's target once;
// the playlists' streams are not asked, nothing else is, and no proxy is; no credentials or
// cookies go with any request.
void TestCheck::eachAddressOnceAndNowhereElse()
{
    // Six jobs ask in no fixed order, so both lists are sorted before they are compared.
    // Duplicates stay in, which is what shows an address asked twice.
    QStringList asked = m_server->requests();
    asked.sort();
    QStringList expected;
    for (const QString& address : m_addresses) {
        // Addresses of other servers and schemes drop out here, and so do those with credentials,
        // which have the user name where the host would begin; the latter are added by hand below.
        // mid() leaves the path, such as /mp3.
        if (address.startsWith(m_server->url(u"/"_s)))
            expected.append(address.mid(m_server->url(QString()).size()));
    }
    expected.removeAll(u"/auth"_s); // asked twice: with good credentials and with wrong ones
    expected << u"/auth"_s << u"/auth"_s << u"/auth-elsewhere"_s;
    // Redirect targets are in no station's address, so they are listed here. /mp3?from=b is
    // absent: its chain is given up before it.
    expected << u"/hop/a/1"_s << u"/mp3?from=a"_s << u"/mp3?from=c"_s << u"/mp3?from=auth"_s
             << u"/mp3?from=r307"_s << u"/mp3?from=r308"_s << u"/loop/b"_s;
    for (int n = 9; n >= 1; --n)
        expected.append(u"/hop/c/%1"_s.arg(n));
    for (int n = 10; n >= 1; --n)
        expected.append(u"/hop/b/%1"_s.arg(n));
    // The entries of playlists that no station has, once for all the playlists that hold them.
    expected << u"/idle.mp3"_s << u"/seg1.ts"_s;
    expected.sort();
    QCOMPARE(asked, expected);
    // initTestCase set the proxy variables to this address, so a connection counted here would be
    // a request sent through a proxy.
    QCOMPARE(m_server->elsewhereConnections(), 0);
    // Credentials went to their own address, never where it redirected.
    QStringList credentialed = m_server->withCredentials();
    credentialed.sort();
    // /auth-elsewhere is there once and its target, /mp3?from=auth, is not. The wrong credentials
    // count once as well: a 401 is not answered with a second try.
    QCOMPARE(credentialed, QStringList({u"/auth"_s, u"/auth"_s, u"/auth-elsewhere"_s}));
    QCOMPARE(m_server->withCookies(), 0);
}

// An answer that never decides is read to the bound and no further, then closed by us.
void TestCheck::readsAtMost64KiB()
{
    const CheckResult& endless = resultFor(m_server->url(u"/endless"_s));
    // Exactly 65536 bytes: fewer would mean that it gave up early, more that the bound is not
    // kept.
    QCOMPARE(endless.bytesRead, 64 * 1024);
    // The server's thread sees the close when it comes to it: under Wine, with the whole suite
    // beside it, that took more than 10 s once.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->closedWhileSending(u"/endless"_s), 30000);
    // A stream is closed as soon as its head says it is one: after the first read.
    const CheckResult& mp3 = resultFor(m_server->url(u"/mp3"_s));
    QVERIFY2(mp3.bytesRead <= 16 * 1024, qPrintable(QString::number(mp3.bytesRead)));
    QTRY_VERIFY_WITH_TIMEOUT(m_server->closedWhileSending(u"/mp3"_s), 30000);
}

// Over TLS that the check trusts (its certificate given): the same answers as over http, and a
// redirect from one to the other.
void TestCheck::trustedTls_data()
{
    // The batch is asked here and not in the test, because a data function runs once and the test
    // once per row. A QSKIP here skips the rows as a whole, so trustedTls does not read
    // m_trustedResults when it was not filled.
    QTest::addColumn<qsizetype>("row");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("detail");
    if (!m_server->tlsMissing().isEmpty())
        QSKIP(qPrintable(m_server->tlsMissing()));
    const QString here = QRegularExpression::escape(m_server->url(QString()));
    const QString there = QRegularExpression::escape(m_server->tlsUrl(QString()));
    const QList<std::tuple<const char*, QString, const char*, QString>> rows = {
        {"stream", m_server->tlsUrl(u"/mp3?tls"_s), "ok", u"audio/mpeg"_s},
        {"http to https", m_server->url(u"/to-https"_s), "ok",
         u"audio/mpeg; at %1/mp3\\?from=http"_s.arg(there)},
        {"PLS", m_server->tlsUrl(u"/list.pls"_s), "ok",
         u"PLS of 2 entries; %1/mp3: audio/mpeg"_s.arg(here)},
        {"404", m_server->tlsUrl(u"/missing"_s), "dead", u"HTTP 404 Not Found"_s},
        {"credentials in the address",
         m_server->tlsUrl(u"/auth"_s).replace(u"//"_s, u"//user:secret@"_s), "ok", u"audio/mpeg"_s},
        // Sent once: Qt's client would answer the 401 with them again.
        {"credentials refused", m_server->tlsUrl(u"/auth?wrong"_s).replace(u"//"_s, u"//user:x@"_s),
         "dead", u"HTTP 401 Unauthorized; the credentials in its address were refused"_s},
        {"endless text", m_server->tlsUrl(u"/endless"_s), "not-audio",
         u"no content type; not a stream"_s},
    };
    Stations list;
    for (const auto& [name, address, status, detail] : rows)
        list.append(QString::fromLatin1(name), address);
    CheckSettings settings;
    settings.timeoutMs = kTimeoutMs;
    QFile certificate(QStringLiteral(TUNERIX_TEST_DATA "/selfsigned.pem"));
    QVERIFY(certificate.open(QIODevice::ReadOnly));
    // fromData reads PEM by default and gives a list. A file without a certificate gives an empty
    // one, and then the rows that expect ok fail.
    settings.trusted = QSslCertificate::fromData(certificate.readAll());
    m_trustedResults = checkStations(list, settings);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto& [name, address, status, detail] = rows[i];
        QTest::newRow(name) << i << QString::fromLatin1(status) << detail;
    }
}

void TestCheck::trustedTls()
{
    QFETCH(qsizetype, row);
    QFETCH(QString, status);
    QFETCH(QString, detail);
    const CheckResult& result = m_trustedResults[row];
    QCOMPARE(statusName(result.status), status);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(detail))
                 .match(result.detail)
                 .hasMatch(),
             qPrintable(result.detail));
    if (row == 0) {
        // What Qt's client would add of its own is ours: no language, no compression.
        const QByteArray head = m_server->requestHead(u"/mp3?tls"_s).toLower();
        // The head was lower-cased, so the names are compared without regard to case, and the
        // leading line break makes sure that each field begins a line.
        for (const char* field : {"\r\nuser-agent: tunerix/", "\r\naccept-language: *\r\n",
                                  "\r\naccept-encoding: identity\r\n", "\r\nconnection: close"})
            QVERIFY2(head.contains(field), head.constData());
        QVERIFY2(!head.contains("cookie") && !head.contains("authorization"), head.constData());
        QCOMPARE(m_server->withCookies(), 0);
        QCOMPARE(m_server->withCredentials().count(u"/auth?wrong"_s), 1);
    }
}

// As many https stations on one host as there are jobs are asked at once, none of them queued
// behind a client's own limit of connections to a host while its time runs out.
void TestCheck::everyJobAsksAtOnce()
{
    Stations list;
    // The paths differ, since equal addresses would be asked once and give one connection in place
    // of twelve.
    for (int i = 0; i < 12; ++i)
        list.append(u"slow"_s, m_server->muteTlsUrl(u"/%1"_s.arg(i)));
    CheckSettings settings;
    settings.timeoutMs = 2000;
    settings.jobs = 12;
    const QList<CheckResult> results = checkStations(list, settings);
    // The verdicts alone would not tell: a station still waiting in a queue would run out of time
    // as well. The count of connections at the server is what shows that all twelve were opened;
    // it may come in after the results, hence the wait below.
    for (const CheckResult& result : results)
        QCOMPARE(statusName(result.status), u"timeout"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->muteConnections(), 12, 10000);
}

void TestCheck::summary()
{
    // The statuses come mixed and Ok comes twice: the summary has an order of its own, leaves out
    // statuses that did not occur, and says station for one.
    QList<CheckResult> results;
    for (const CheckStatus s : {CheckStatus::Skipped, CheckStatus::Ok, CheckStatus::Dead,
                                CheckStatus::Ok, CheckStatus::Timeout, CheckStatus::Busy})
        results.append(CheckResult{s, {}, {}, 0});
    QCOMPARE(checkSummary(results), u"6 stations: 2 ok, 1 dead, 1 busy, 1 timeout, 1 skipped"_s);
    QCOMPARE(checkSummary({CheckResult{CheckStatus::NotAudio, {}, {}, 0}}),
             u"1 station: 1 not-audio"_s);
}

// What --drop-dead and --resolve make of the list, written as PLS and read back.
void TestCheck::dropDeadAndResolve_data()
{
    QTest::addColumn<bool>("dropDead");
    QTest::addColumn<bool>("resolve");
    QTest::addColumn<QStringList>("written"); // title, address as the server's paths
    QTest::addColumn<QStringList>("notices");

    // Nine stations, A to I, as title and path in turn. The titles and their order must match the
    // list of paths in dropDeadAndResolve, which makes the letters by counting.
    const QStringList all = {
        u"A"_s, u"/mp3"_s,       u"B"_s, u"/missing"_s, u"C"_s, u"/list.pls"_s,
        u"D"_s, u"/page.html"_s, u"E"_s, u"/silent"_s,  u"F"_s, u"/live.m3u8"_s,
        u"G"_s, u"/list.m3u"_s,  u"H"_s, u"/busy"_s,    u"I"_s, u"/evil.pls"_s};
    QTest::newRow("neither") << false << false << all << QStringList();
    QTest::newRow("--drop-dead keeps what was not asked, the busy and the slow")
        << true << false
        << QStringList{u"A"_s,       u"/mp3"_s,  u"C"_s,          u"/list.pls"_s, u"E"_s,
                       u"/silent"_s, u"F"_s,     u"/live.m3u8"_s, u"G"_s,         u"/list.m3u"_s,
                       u"H"_s,       u"/busy"_s, u"I"_s,          u"/evil.pls"_s}
        << QStringList{u"2 stations left out: no stream answered (first: #2 \"B\")"_s,
                       u"1 station kept that did not answer in time: a slow server is not a dead "
                       "one (first: #5 \"E\")"_s,
                       u"1 station kept whose server was busy: a full server is not a dead one "
                       "(first: #8 \"H\")"_s};
    // The entry that played, never HLS's segment nor a playlist's file: or smb: entry.
    QTest::newRow("--resolve")
        << false << true
        << QStringList{u"A"_s, u"/mp3"_s,       u"B"_s, u"/missing"_s, u"C"_s, u"/mp3"_s,
                       u"D"_s, u"/page.html"_s, u"E"_s, u"/silent"_s,  u"F"_s, u"/live.m3u8"_s,
                       u"G"_s, u"/aac"_s,       u"H"_s, u"/busy"_s,    u"I"_s, u"/evil.pls"_s}
        << QStringList{u"2 stations whose address serves a playlist given the stream of it that "
                       "played (first: #3 \"C\")"_s};
}

void TestCheck::dropDeadAndResolve()
{
    QFETCH(bool, dropDead);
    QFETCH(bool, resolve);
    QFETCH(QStringList, written);
    QFETCH(QStringList, notices);
    const QString here = m_server->url(QString());
    Stations list;
    QList<CheckResult> results;
    for (const QString& path :
         {u"/mp3"_s, u"/missing"_s, u"/list.pls"_s, u"/page.html"_s, u"/silent"_s, u"/live.m3u8"_s,
          u"/list.m3u"_s, u"/busy"_s, u"/evil.pls"_s}) {
        list.append(QString(QChar(char16_t(u'A' + list.size()))), here + path);
        results.append(resultFor(here + path));
    }
    Report report;
    const Stations checked = applyCheck(list, results, dropDead, resolve, u"radio.pls"_s, report);
    const QString path = m_dir.filePath(u"checked.pls"_s);
    // Writing and reading have reports of their own, so the notices compared at the end are those
    // of applyCheck alone.
    Report writing;
    WritePlsPlaylist(checked, path, writing);
    Report reading;
    QStringList back = pairsOf(ReadPlsPlaylist(path, reading));
    for (QString& text : back)
        text.remove(here);
    QCOMPARE(back, written);
    QCOMPARE(describe(report), notices);
}

// A station dead at the first look is asked once more after the rest, and kept when it then
// plays; one dead both times says so.
void TestCheck::secondLook()
{
    Stations list;
    list.append(u"flaky"_s, m_server->url(u"/flaky?second"_s));
    list.append(u"gone"_s, m_server->url(u"/missing?second"_s));
    list.append(u"fine"_s, m_server->url(u"/mp3?second"_s));
    CheckSettings settings;
    settings.timeoutMs = kTimeoutMs;
    // 200 ms is what the detail below calls 0.2 s. The batch in initTestCase leaves secondLookMs
    // at its default, and its dead stations were asked once.
    settings.secondLookMs = 200;
    m_server->clear();
    const QList<CheckResult> results = checkStations(list, settings);
    QCOMPARE(statusName(results[0].status), u"ok"_s);
    QCOMPARE(statusName(results[1].status), u"dead"_s);
    QCOMPARE(results[1].detail, u"HTTP 404 Not Found; so again 0.2 s later"_s);
    // Two, two and one: the flaky station and the missing one are asked again, the one that played
    // is left alone.
    QCOMPARE(m_server->requests().count(u"/flaky?second"_s), 2);
    QCOMPARE(m_server->requests().count(u"/missing?second"_s), 2);
    QCOMPARE(m_server->requests().count(u"/mp3?second"_s), 1);
}

// The HTTP answer's grammar, a byte at a time and at once alike.
void TestCheck::httpAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("events");
    // In the expected strings, head, body, end and fail come from the parser's callbacks; closed
    // means that the bytes ran out with the parser still waiting for more.
    const QByteArray head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    QTest::newRow("chunks") << head + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"
                            << u"head 200; body abcde; end"_s;
    QTest::newRow("a chunk extension") << head + "3;name=value\r\nabc\r\n0\r\n\r\n"
                                       << u"head 200; body abc; end"_s;
    QTest::newRow("blanks before an extension") << head + "3 \t;x\r\nabc\r\n0\r\n\r\n"
                                                << u"head 200; body abc; end"_s;
    // strtol and its like, given base 16, take 0x3 and +3 as 3. A chunk size is hex digits and
    // nothing else, so both must fail.
    QTest::newRow("0x before the size") << head + "0x3\r\nabc\r\n0\r\n\r\n"
                                        << u"head 200; fail its chunks are broken"_s;
    QTest::newRow("+ before the size") << head + "+3\r\nabc\r\n0\r\n\r\n"
                                       << u"head 200; fail its chunks are broken"_s;
    // After three bytes of data a line end is due. The body handed on before the fault stays
    // handed on.
    QTest::newRow("junk after a chunk") << head + "3\r\nabcjunk\r\n0\r\n\r\n"
                                        << u"head 200; body abc; fail its chunks are broken"_s;
    // Hexadecimal, so 2 to the 60th: it fits a 64-bit integer and would pass a test for overflow
    // alone.
    QTest::newRow("a size past any answer") << head + "1000000000000000\r\n"
                                            << u"head 200; fail its chunks are broken"_s;
    QTest::newRow("by length") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nabcd")
                               << u"head 200; body ab; end"_s;
    // The 100 gives no head event. The 404 has neither a length nor chunks, so its body lasts
    // until the connection closes and there is no end event.
    QTest::newRow("interim answer first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n\r\n")
        << u"head 404; closed"_s;
    QTest::newRow("ICY") << QByteArray("ICY 200 OK\r\nicy-name: x\r\n\r\nab")
                         << u"head 200; body ab; closed"_s;
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n") << u"fail its answer is not HTTP"_s;
}

void TestCheck::httpAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, events);
    // A single piece, then bytes one by one, which puts a break at each point of the answer,
    // inside line ends and chunk sizes too.
    for (const qsizetype piece : {answer.size(), qsizetype(1)}) {
        QStringList seen;
        QByteArray body;
        // The body is gathered and written out as one word when the answer ends, since the number
        // of body calls may depend on the size of the pieces.
        HttpAnswer parser({[&](const Head& h) { seen.append(u"head %1"_s.arg(h.status)); },
                           [&](QByteArrayView b) { body += b; },
                           [&] {
                               if (!body.isEmpty())
                                   seen.append(u"body "_s + QString::fromLatin1(body));
                               seen.append(u"end"_s);
                           },
                           [&](const QString& reason) {
                               if (!body.isEmpty())
                                   seen.append(u"body "_s + QString::fromLatin1(body));
                               seen.append(u"fail "_s + reason);
                           }});
        // Stops once the parser is done, by end or by failure, so it is given no bytes after that;
        // qMin cuts the last piece to what is left.
        for (qsizetype at = 0; at < answer.size() && !parser.done(); at += piece)
            parser.take(QByteArrayView(answer).sliced(at, qMin(piece, answer.size() - at)));
        if (!parser.done()) {
            if (!body.isEmpty())
                seen.append(u"body "_s + QString::fromLatin1(body));
            seen.append(u"closed"_s);
        }
        QCOMPARE(seen.join(u"; "_s), events);
    }
}

// ---- The command line -----------------------------------------------------------------------

namespace {

// Stations are numbered from 1, as PLS has them. The titles hold a tab, which is also the report's
// separator, so a report that did not escape it would have a column too many.
QByteArray plsOf(const QStringList& addresses)
{
    QByteArray pls = "[playlist]\n";
    for (qsizetype i = 0; i < addresses.size(); ++i)
        pls += "File" + QByteArray::number(i + 1) + '=' + addresses[i].toUtf8() + "\nTitle" +
               QByteArray::number(i + 1) + "=Station\t" + QByteArray::number(i + 1) + '\n';
    return pls + "NumberOfEntries=" + QByteArray::number(addresses.size()) + '\n';
}

} // namespace

void TestCheck::commandLine()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    const QString here = m_server->url(QString());
    QString secret = here + u"/auth"_s;
    secret.replace(u"//"_s, u"//user:secret@"_s);
    writeBytes(m_dir.filePath(u"in.pls"_s),
               plsOf({here + u"/mp3"_s, here + u"/missing"_s, here + u"/silent"_s,
                      u"mms://127.0.0.1/x"_s, here + u"/mp3"_s, secret}));
    m_server->clear();
    const Run run =
        tunerix({u"--check"_s, u"--timeout"_s, u"3"_s, u"-j"_s, u"2"_s, u"in.pls"_s}, m_dir.path());
    // Dead and slow stations are findings, not failures: the exit status stays 0.
    QCOMPARE(run.status, 0);
    // Number, status, detail, title and address, parted by tabs. The tab in a title comes out as a
    // backslash and a t, and the password in an address as three asterisks. The 404 has no "so
    // again", for --check alone takes no second look.
    QCOMPARE(run.out, u"1\tok\taudio/mpeg\tStation\\t1\t%1/mp3\n"
                      "2\tdead\tHTTP 404 Not Found\tStation\\t2\t%1/missing\n"
                      "3\ttimeout\tno answer in 3 s\tStation\\t3\t%1/silent\n"
                      "4\tskipped\tmms: is not asked\tStation\\t4\tmms://127.0.0.1/x\n"
                      "5\tok\taudio/mpeg\tStation\\t5\t%1/mp3\n"
                      "6\tok\taudio/mpeg\tStation\\t6\t%2\n"_s.arg(
                          here, QString(secret).replace(u"secret@"_s, u"***@"_s)));
    QCOMPARE(run.err, u"6 stations: 3 ok, 1 dead, 1 timeout, 1 skipped\n"_s);
    QCOMPARE(m_server->requests().count(u"/mp3"_s), 1);
    QVERIFY(!QFile::exists(m_dir.filePath(u"radio.pls"_s))); // the report alone
}

void TestCheck::commandLineWritesTheCheckedList()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    const QString here = m_server->url(QString());
    writeBytes(m_dir.filePath(u"mixed.pls"_s),
               plsOf({here + u"/list.pls"_s, here + u"/missing"_s, here + u"/icy"_s}));
    const Run run = tunerix({u"--check"_s, u"--drop-dead"_s, u"--resolve"_s, u"--to"_s, u"m3u"_s,
                             u"-o"_s, u"out.m3u"_s, u"mixed.pls"_s},
                            m_dir.path());
    QCOMPARE(run.status, 0);
    // Standard output holds the report alone; the line that says what was written goes beside
    // the summary, and the station left out is named.
    QCOMPARE(run.out.count(u'\n'), 3);
    QVERIFY2(run.err.contains(u"Wrote 2 stations to %1 (read as pls)\n"_s.arg(
                 shown(m_dir.filePath(u"out.m3u"_s)))),
             qPrintable(run.err));
    // --drop-dead looks a second time before it drops a station, 3 s later, which the detail says.
    QVERIFY2(run.err.contains(u"tunerix: left out: 2\tdead\tHTTP 404 Not Found; so again 3 s "
                              "later\tStation\\t2\t%1/missing\n"_s.arg(here)),
             qPrintable(run.err));
    // The titles keep their numbers 1 and 3 and their tab, which is escaped in the report but not
    // in the playlist.
    QCOMPARE(readBytes(m_dir.filePath(u"out.m3u"_s)),
             u"#EXTM3U\n#EXTINF:-1,Station\t1\n%1/mp3\n#EXTINF:-1,Station\t3\n%1/icy\n"_s.arg(here)
                 .toUtf8());
    QVERIFY2(run.err.contains(u"3 stations: 2 ok, 1 dead\n"_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"tunerix: warning: 1 station left out: no stream answered"_s),
             qPrintable(run.err));

    // Nothing answers: the target is not emptied.
    writeBytes(m_dir.filePath(u"gone.pls"_s), plsOf({here + u"/missing"_s}));
    writeBytes(m_dir.filePath(u"kept.m3u"_s), "#EXTM3U\nhttp://kept/\n");
    // No -t is needed when -o names a file. Exit status 1 tells a run that failed from wrong
    // usage, which is 2.
    const Run none =
        tunerix({u"--drop-dead"_s, u"-o"_s, u"kept.m3u"_s, u"gone.pls"_s}, m_dir.path());
    QCOMPARE(none.status, 1);
    QVERIFY2(
        none.err.contains(u"all 1 station left out: no stream answered; nothing was written"_s),
        qPrintable(none.err));
    QCOMPARE(readBytes(m_dir.filePath(u"kept.m3u"_s)), "#EXTM3U\nhttp://kept/\n");
}

void TestCheck::commandLineUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("--drop-dead alone")
        << QStringList{u"--drop-dead"_s, u"in.pls"_s} << u"--to KIND is needed"_s;
    QTest::newRow("--jobs 0") << QStringList{u"--check"_s, u"--jobs"_s, u"0"_s, u"in.pls"_s}
                              << u"--jobs takes a number from 1 to 256, not '0'"_s;
    QTest::newRow("--timeout x") << QStringList{u"--check"_s, u"--timeout"_s, u"x"_s, u"in.pls"_s}
                                 << u"--timeout takes seconds from 0.1 to 3600, not 'x'"_s;
    QTest::newRow("--jobs without a check")
        << QStringList{u"--jobs"_s, u"2"_s, u"-t"_s, u"pls"_s, u"in.pls"_s}
        << u"--jobs is for --check, --drop-dead and --resolve"_s;
    QTest::newRow("report and list on standard output")
        << QStringList{u"--check"_s, u"-t"_s, u"m3u"_s, u"-o"_s, u"-"_s, u"in.pls"_s}
        << u"--check prints its report on standard output"_s;
}

void TestCheck::commandLineUsage()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    m_server->clear();
    const Run run = tunerix(arguments, m_dir.path());
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith(u"tunerix: "_s + said), qPrintable(run.err));
    QCOMPARE(m_server->requests(), QStringList());
}

// On a terminal the check shows how far it got, and clears the line before the summary.
void TestCheck::progressOnATerminal()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    const QString script = QStandardPaths::findExecutable(u"script"_s);
    if (script.isEmpty())
        QSKIP("no script(1) to give tunerix a terminal");
    writeBytes(m_dir.filePath(u"two.pls"_s),
               plsOf({m_server->url(u"/icy"_s), m_server->url(u"/aac"_s)}));
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // Standard output to a file, standard error to the terminal script(1) records.
    process.start(script, {u"-qec"_s,
                           u"'%1' --check two.pls >report.txt"_s.arg(QStringLiteral(TUNERIX_CLI)),
                           m_dir.filePath(u"typescript"_s)});
    QVERIFY(process.waitForFinished(60000));
    // With -e, script passes on the exit status of its command, so this 0 is tunerix's and not
    // script's own.
    QCOMPARE(process.exitCode(), 0);
    const QString seen = QString::fromUtf8(readBytes(m_dir.filePath(u"typescript"_s)));
    // Without its \r this text is 20 characters long, and the pattern below wants as many blanks
    // over it, between two \r.
    QVERIFY2(seen.contains(u"\rchecked 2/2 stations"_s), qPrintable(seen));
    QVERIFY2(!seen.contains(u"s left"_s), qPrintable(seen)); // no estimate within a second
    // Cleared before the summary.
    QVERIFY2(QRegularExpression(u"\r {20}\r2 stations: 2 ok"_s).match(seen).hasMatch(),
             qPrintable(seen));
    // Two lines and no more: progress and summary go to standard error.
    QCOMPARE(readBytes(m_dir.filePath(u"report.txt"_s)).count('\n'), 2);
}

// A long list whose connections fail at once (no descriptor left for a socket) is no recursion
// as deep as the list: the next station starts from the event loop.
void TestCheck::connectionsFailingAtOnce()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    QStringList addresses;
    for (int i = 0; i < 10000; ++i)
        addresses.append(m_server->refusedUrl() + u"?%1"_s.arg(i));
    writeBytes(m_dir.filePath(u"refused.pls"_s), plsOf(addresses));
    // The last argument has sh run in place of tunerix, so that ulimit can lower the limit first;
    // exec then puts tunerix in the shell's place, and the status is its own.
    const Run run = tunerix({u"-c"_s, u"ulimit -n 64 && exec '%1' --check -j 256 refused.pls"_s.arg(
                                          QStringLiteral(TUNERIX_CLI))},
                            m_dir.path(), {}, u"sh"_s);
    QVERIFY2(run.status == 0, qPrintable(run.err.right(2000)));
    QCOMPARE(run.out.count(u"\tdead\tconnection refused\t"_s), 10000);
}

// Short of descriptors, jobs are held to what the system allows, and no station that plays is
// called dead: every one is asked and kept, http or https alike.
void TestCheck::descriptorLimit_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("descriptors");
    QTest::addColumn<int>("stations");
    // In both rows 256 jobs want more descriptors than there are, and there are more stations than
    // jobs, so the later ones wait for a job to come free.
    QTest::newRow("http, 64 descriptors") << u"http"_s << 64 << 400;
    QTest::newRow("https, 512 descriptors") << u"https"_s << 512 << 300;
}

void TestCheck::descriptorLimit()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    QFETCH(QString, scheme);
    QFETCH(int, descriptors);
    QFETCH(int, stations);
    if (scheme == u"https"_s && !m_server->tlsMissing().isEmpty())
        QSKIP(qPrintable(m_server->tlsMissing()));
    QStringList addresses;
    for (int i = 0; i < stations; ++i) {
        addresses.append(scheme == u"http"_s ? m_server->url(u"/mp3?n=%1"_s.arg(i))
                                             : m_server->tlsUrl(u"/mp3?n=%1"_s.arg(i)));
    }
    writeBytes(m_dir.filePath(u"many.pls"_s), plsOf(addresses));
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(u"sh"_s, {u"-c"_s, u"ulimit -n %1 && exec '%2' --check --drop-dead -j 256 "
                                     "--timeout 20 -t pls -o kept.pls many.pls"_s.arg(descriptors)
                                         .arg(QStringLiteral(TUNERIX_CLI))});
    // The TLS server answers while this thread's event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 180000);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QStringList report =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(err.contains(u"jobs at once, not 256: the system lets this process open too few "
                          "files for more"_s),
             qPrintable(err));
    QCOMPARE(report.size(), stations);
    // The http stations play, so nothing may be dropped and the file holds as many as were asked.
    // The https ones fail over TLS, since the command line was given no certificate to trust;
    // --drop-dead then has nothing to write, and the exit status is not tested in that branch.
    if (scheme == u"http"_s) {
        QVERIFY2(process.exitCode() == 0, qPrintable(err));
        QVERIFY2(err.contains(u"%1 stations: %1 ok"_s.arg(stations)), qPrintable(err));
        Report read;
        QCOMPARE(ReadPlsPlaylist(m_dir.filePath(u"kept.pls"_s), read).size(), stations);
    } else {
        // Untrusted, every https station is dead: each one asked, none lost unasked.
        for (const QString& line : report)
            QVERIFY2(line.section(u'\t', 1, 2).startsWith(u"dead\tTLS: "_s), qPrintable(line));
    }
}

// Each report line goes out as soon as it and the ones before it are known.
void TestCheck::reportStreams()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    // The second station holds its answer back, so there is a span of up to 5 s in which the first
    // line is out and the process still runs.
    writeBytes(m_dir.filePath(u"slow.pls"_s),
               plsOf({m_server->url(u"/mp3"_s), m_server->url(u"/silent?stream"_s)}));
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(TUNERIX_CLI),
                  {u"--check"_s, u"--timeout"_s, u"5"_s, u"slow.pls"_s});
    // Ends as soon as the process does, too, so an early death fails at the next line and not
    // after 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine() || process.state() == QProcess::NotRunning,
                             20000);
    QCOMPARE(process.state(), QProcess::Running); // the second station is still asked
    QVERIFY(process.readLine().startsWith("1\tok\t"));
    QVERIFY(process.waitForFinished(20000));
    QVERIFY(process.readAll().startsWith("2\ttimeout\t"));
}

// Ctrl-C: what is known, its summary, then the end SIGINT brings.
void TestCheck::interrupted()
{
#ifdef Q_OS_WIN
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
#else
    // With one job the stations go in turn: the first is answered, the second hangs for up to 60 s
    // and the third is not begun.
    writeBytes(m_dir.filePath(u"stuck.pls"_s),
               plsOf({m_server->url(u"/mp3"_s), m_server->url(u"/silent?ctrl-c"_s),
                      m_server->url(u"/mp3?after"_s)}));
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(TUNERIX_CLI),
                  {u"--check"_s, u"-j"_s, u"1"_s, u"--timeout"_s, u"60"_s, u"stuck.pls"_s});
    // The first line on standard output shows that the first station is done; a signal sent before
    // it could find nothing known.
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 20000);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(20000));
    // Qt calls a death by signal CrashExit. The process must die of SIGINT and not exit with a
    // number, so that a shell which started it sees the interruption.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QVERIFY(process.readAllStandardOutput().startsWith("1\tok\t"));
    // The whole of standard error: the summary counts the one known station, and the two not
    // checked are the one under way and the one not begun.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             u"1 station: 1 ok; interrupted, 2 stations not checked\n"_s);
#endif
}

// Where the check's list goes: a missing --output-dir is made, a folder that takes nothing is
// refused before a station is asked, and a report that cannot be written is a failure.
void TestCheck::commandLineTargets()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    writeBytes(m_dir.filePath(u"one.pls"_s), plsOf({m_server->url(u"/mp3?target"_s)}));
    m_server->clear();
    const Run made = tunerix(
        {u"--drop-dead"_s, u"-t"_s, u"m3u"_s, u"-d"_s, u"new/out"_s, u"one.pls"_s}, m_dir.path());
    QVERIFY2(made.status == 0, qPrintable(made.err));
    QVERIFY(QFile::exists(m_dir.filePath(u"new/out/radio.m3u8"_s)));

    m_server->clear();
    // -o, unlike -d, makes no folder. The log was cleared just before, so its being empty shows
    // that the refusal came first.
    const Run missing = tunerix(
        {u"--check"_s, u"-t"_s, u"m3u"_s, u"-o"_s, u"nowhere/x.m3u"_s, u"one.pls"_s}, m_dir.path());
    QCOMPARE(missing.status, 1);
    QCOMPARE(missing.err,
             u"tunerix: %1: no such folder\n"_s.arg(shown(m_dir.filePath(u"nowhere"_s))));
    QCOMPARE(m_server->requests(), QStringList());

    // On Linux /dev/full opens like any file and fails each write with no space left, so the loss
    // shows up when the output is written and not when it is opened.
    QProcess full;
    full.setWorkingDirectory(m_dir.path());
    full.setStandardOutputFile(u"/dev/full"_s);
    full.start(QStringLiteral(TUNERIX_CLI), {u"--check"_s, u"one.pls"_s});
    QVERIFY(full.waitForFinished(20000));
    QCOMPARE(full.exitCode(), 1);
    QVERIFY2(full.readAllStandardError().contains("cannot write to standard output"),
             "no word of the lost report");
    // So for every line of standard output.
    full.start(QStringLiteral(TUNERIX_CLI), {u"--version"_s});
    QVERIFY(full.waitForFinished(20000));
    QCOMPARE(full.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
