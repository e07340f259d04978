// The check of a list's stations against a server of every kind of answer on 127.0.0.1.
#include "CheckServer.h"
#include "CliSupport.h"
#include "TestSupport.h"

#include "check/StationCheck.h"
#include "formats/PlsPlaylist.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Long enough for every answer that comes on a loaded machine, under Wine too.
constexpr int kTimeoutMs = 3000;

#ifdef Q_OS_WIN
#define SKIP_THE_COMMAND_LINE_ON_WINDOWS()                                                         \
    QSKIP("the Windows build's tunerix.exe is checked in its own part of the suite")
#else
#define SKIP_THE_COMMAND_LINE_ON_WINDOWS()
#endif

} // namespace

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
    void commandLine();
    void commandLineWritesTheCheckedList();
    void commandLineUsage_data();
    void commandLineUsage();
    void progressOnATerminal();

private:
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
    m_server =
        std::make_unique<CheckServer>(QStringLiteral(TUNERIX_TEST_DATA "/selfsigned.pem"),
                                      QStringLiteral(TUNERIX_TEST_DATA "/selfsigned-key.pem"));
    // Whatever the environment says of proxies, nothing goes through one.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        qputenv(name, m_server->elsewhereUrl().toLatin1());
    for (const Row& row : rows()) {
        if (!m_addresses.contains(row.address))
            m_addresses.append(row.address);
    }
    Stations list;
    for (const QString& address : m_addresses)
        list.append(u"title"_s, address);
    list.append(u"again"_s, m_server->url(u"/mp3"_s)); // asked once all the same
    CheckSettings settings;
    settings.timeoutMs = kTimeoutMs;
    settings.jobs = 6;
    qsizetype lastDone = 0, calls = 0;
    m_results = checkStations(list, settings, [&](qsizetype done, qsizetype total) {
        QCOMPARE(total, m_addresses.size());
        QVERIFY(done > lastDone);
        lastDone = done;
        ++calls;
    });
    QCOMPARE(m_results.size(), list.size());
    QCOMPARE(lastDone, m_addresses.size());
    QVERIFY(calls > 0);
    QCOMPARE(m_results.last().detail, resultFor(m_server->url(u"/mp3"_s)).detail);
}

const CheckResult& TestCheck::resultFor(const QString& address) const
{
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
    const QString here = QRegularExpression::escape(url(""));

    row("MP3 stream", url("/mp3"), "ok", u"audio/mpeg"_s);
    row("ICY 200 OK", url("/icy"), "ok",
        u"ICY 200 OK; audio/mpeg; icy-name: Test ICY; icy-br: 128"_s);
    row("AAC, icy-name and icy-br", url("/aac"), "ok",
        u"audio/aacp; icy-name: Jazz ü; icy-br: 64"_s);
    row("Ogg by its bytes", url("/octet-ogg"), "ok", u"application/octet-stream; Ogg bytes"_s);
    row("HLS is a stream", url("/live.m3u8"), "ok", u"application/vnd\\.apple\\.mpegurl; HLS"_s);
    row("2 redirects", url("/hop/a/2"), "ok", u"audio/mpeg; at %1/mp3\\?from=a"_s.arg(here));
    row("5 redirects", url("/hop/c/5"), "ok", u"audio/mpeg; at %1/mp3\\?from=c"_s.arg(here));
    row("6 redirects", url("/hop/b/6"), "dead",
        u"more than 5 redirects; at %1/hop/b/1"_s.arg(here));
    row("redirect to mms", url("/to-mms"), "dead",
        u"redirected to mms://127\\.0\\.0\\.1/live, which is not asked"_s);
    row("404", url("/missing"), "dead", u"HTTP 404 Not Found"_s);
    row("503", url("/busy"), "dead", u"HTTP 503 Service Unavailable"_s);
    QString withUser = url("/auth");
    row("credentials in the address", withUser.replace(u"//"_s, u"//user:secret@"_s), "dead",
        u"HTTP 401 Unauthorized"_s);
    row("refused", m_server->refusedUrl(), "dead", u"connection refused"_s);
    row("TLS, self-signed", m_server->tlsUrl(u"/mp3"_s), "dead", u"TLS: .*certificate.*"_s);
    QString plain = url("/mp3");
    row("TLS to a server without it", plain.replace(u"http:"_s, u"https:"_s), "dead", u"TLS: .+"_s);
    row("HTML page", url("/page.html"), "not-audio", u"text/html; an HTML page"_s);
    row("endless text", url("/endless"), "not-audio", u"no content type; not a stream"_s);
    row("PLS", url("/list.pls"), "playlist",
        u"audio/x-scpls; PLS of 2 entries, the first %1/mp3"_s.arg(here));
    row("M3U, relative entry", url("/list.m3u"), "playlist",
        u"audio/x-mpegurl; M3U of 1 entry, the first %1/aac"_s.arg(here));
    row("PLS in chunks, as text", url("/chunked.pls"), "playlist",
        u"text/plain; PLS of 1 entry, the first %1/icy"_s.arg(here));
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
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(detail),
                                     QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(pattern.match(result.detail).hasMatch(), qPrintable(result.detail));
}

// Every address once, the same address of two stations once too, each redirect's target once;
// the playlists' streams are not asked, nothing else is, and no proxy is; no credentials or
// cookies go with any request.
void TestCheck::eachAddressOnceAndNowhereElse()
{
    QStringList asked = m_server->requests();
    asked.sort();
    QStringList expected;
    for (const QString& address : m_addresses) {
        if (address.startsWith(m_server->url(u"/"_s)))
            expected.append(address.mid(m_server->url(QString()).size()));
    }
    expected << u"/auth"_s;
    expected << u"/hop/a/1"_s << u"/mp3?from=a"_s << u"/hop/c/4"_s << u"/hop/c/3"_s << u"/hop/c/2"_s
             << u"/hop/c/1"_s << u"/mp3?from=c"_s;
    for (int n = 5; n >= 1; --n)
        expected.append(u"/hop/b/%1"_s.arg(n));
    expected.sort();
    QCOMPARE(asked, expected);
    QCOMPARE(m_server->elsewhereConnections(), 0);
    QCOMPARE(m_server->withCredentials(), 0);
}

// An answer that never decides is read to the bound and no further, then closed by us.
void TestCheck::readsAtMost64KiB()
{
    const CheckResult& endless = resultFor(m_server->url(u"/endless"_s));
    QCOMPARE(endless.bytesRead, 64 * 1024);
    // The server's thread sees the close when it comes to it.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->closedWhileSending(u"/endless"_s), 10000);
    // A stream is closed as soon as its head says it is one: after the first read.
    const CheckResult& mp3 = resultFor(m_server->url(u"/mp3"_s));
    QVERIFY2(mp3.bytesRead <= 16 * 1024, qPrintable(QString::number(mp3.bytesRead)));
    QTRY_VERIFY_WITH_TIMEOUT(m_server->closedWhileSending(u"/mp3"_s), 10000);
}

// Over TLS that the check trusts (its certificate given): the same answers as over http, and a
// redirect from one to the other.
void TestCheck::trustedTls_data()
{
    QTest::addColumn<qsizetype>("row");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("detail");
    if (!m_server->tlsMissing().isEmpty())
        QSKIP(qPrintable(m_server->tlsMissing()));
    const QString here = QRegularExpression::escape(m_server->url(QString()));
    const QString there = QRegularExpression::escape(m_server->tlsUrl(QString()));
    const QList<std::tuple<const char*, QString, const char*, QString>> rows = {
        {"stream", m_server->tlsUrl(u"/mp3"_s), "ok", u"audio/mpeg"_s},
        {"http to https", m_server->url(u"/to-https"_s), "ok",
         u"audio/mpeg; at %1/mp3\\?from=http"_s.arg(there)},
        {"PLS", m_server->tlsUrl(u"/list.pls"_s), "playlist",
         u"audio/x-scpls; PLS of 2 entries, the first %1/mp3"_s.arg(here)},
        {"404", m_server->tlsUrl(u"/missing"_s), "dead", u"HTTP 404 Not Found"_s},
        // Qt's client would answer the 401 with the address's user and password.
        {"credentials in the address",
         m_server->tlsUrl(u"/auth"_s).replace(u"//"_s, u"//user:secret@"_s), "dead",
         u"HTTP 401 Unauthorized"_s},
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
        const QByteArray head = m_server->requestHead(u"/mp3"_s).toLower();
        for (const char* field : {"\r\nuser-agent: tunerix/", "\r\naccept-language: *\r\n",
                                  "\r\naccept-encoding: identity\r\n", "\r\nconnection: close"})
            QVERIFY2(head.contains(field), head.constData());
        QVERIFY2(!head.contains("cookie") && !head.contains("authorization"), head.constData());
        QCOMPARE(m_server->withCredentials(), 0);
    }
}

// As many https stations on one host as there are jobs are asked at once, none of them queued
// behind a client's own limit of connections to a host while its time runs out.
void TestCheck::everyJobAsksAtOnce()
{
    Stations list;
    for (int i = 0; i < 12; ++i)
        list.append(u"slow"_s, m_server->muteTlsUrl(u"/%1"_s.arg(i)));
    CheckSettings settings;
    settings.timeoutMs = 2000;
    settings.jobs = 12;
    const QList<CheckResult> results = checkStations(list, settings);
    for (const CheckResult& result : results)
        QCOMPARE(statusName(result.status), u"timeout"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->muteConnections(), 12, 10000);
}

void TestCheck::summary()
{
    QList<CheckResult> results;
    for (const CheckStatus s : {CheckStatus::Skipped, CheckStatus::Ok, CheckStatus::Dead,
                                CheckStatus::Ok, CheckStatus::Timeout})
        results.append(CheckResult{s, {}, {}, 0});
    QCOMPARE(checkSummary(results), u"5 stations: 2 ok, 1 dead, 1 timeout, 1 skipped"_s);
    QCOMPARE(checkSummary({CheckResult{CheckStatus::Playlist, {}, {}, 0}}),
             u"1 station: 1 playlist"_s);
}

// What --drop-dead and --resolve make of the list, written as PLS and read back.
void TestCheck::dropDeadAndResolve_data()
{
    QTest::addColumn<bool>("dropDead");
    QTest::addColumn<bool>("resolve");
    QTest::addColumn<QStringList>("written"); // title, address as the server's paths
    QTest::addColumn<QStringList>("notices");

    const QStringList all = {u"A"_s, u"/mp3"_s,      u"B"_s, u"/missing"_s,
                             u"C"_s, u"/list.pls"_s, u"D"_s, u"/page.html"_s,
                             u"E"_s, u"/silent"_s,   u"F"_s, u"/live.m3u8"_s,
                             u"G"_s, u"/list.m3u"_s};
    QTest::newRow("neither") << false << false << all << QStringList();
    QTest::newRow("--drop-dead")
        << true << false
        << QStringList{u"A"_s,       u"/mp3"_s, u"C"_s,          u"/list.pls"_s, u"E"_s,
                       u"/silent"_s, u"F"_s,    u"/live.m3u8"_s, u"G"_s,         u"/list.m3u"_s}
        << QStringList{u"2 stations left out: no stream answered (first: #2 \"B\")"_s,
                       u"1 station kept that did not answer in time: a slow server is not a dead "
                       "one (first: #5 \"E\")"_s};
    QTest::newRow("--resolve")
        << false << true
        << QStringList{u"A"_s,    u"/mp3"_s,       u"B"_s,          u"/missing"_s, u"C"_s,
                       u"/mp3"_s, u"D"_s,          u"/page.html"_s, u"E"_s,        u"/silent"_s,
                       u"F"_s,    u"/live.m3u8"_s, u"G"_s,          u"/aac"_s}
        << QStringList{u"2 stations whose address serves a playlist given the playlist's first "
                       "stream (first: #3 \"C\")"_s};
    QTest::newRow("both") << true << true
                          << QStringList{u"A"_s, u"/mp3"_s,    u"C"_s, u"/mp3"_s,
                                         u"E"_s, u"/silent"_s, u"F"_s, u"/live.m3u8"_s,
                                         u"G"_s, u"/aac"_s}
                          << QStringList{u"2 stations left out: no stream answered (first: #2 "
                                         "\"B\")"_s,
                                         u"2 stations whose address serves a playlist given the "
                                         "playlist's first stream (first: #3 \"C\")"_s,
                                         u"1 station kept that did not answer in time: a slow "
                                         "server is not a dead one (first: #5 \"E\")"_s};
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
    for (const auto& [title, path] : {std::pair{u"A"_s, u"/mp3"_s},
                                      {u"B"_s, u"/missing"_s},
                                      {u"C"_s, u"/list.pls"_s},
                                      {u"D"_s, u"/page.html"_s},
                                      {u"E"_s, u"/silent"_s},
                                      {u"F"_s, u"/live.m3u8"_s},
                                      {u"G"_s, u"/list.m3u"_s}}) {
        list.append(title, here + path);
        results.append(resultFor(here + path));
    }
    Report report;
    const Stations checked = applyCheck(list, results, dropDead, resolve, u"radio.pls"_s, report);
    const QString path = m_dir.filePath(u"checked.pls"_s);
    Report writing;
    WritePlsPlaylist(checked, path, writing);
    Report reading;
    QStringList back = pairsOf(ReadPlsPlaylist(path, reading));
    for (QString& text : back)
        text.remove(here);
    QCOMPARE(back, written);
    QCOMPARE(describe(report), notices);
}

// ---- The command line -----------------------------------------------------------------------

namespace {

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
    writeBytes(m_dir.filePath(u"in.pls"_s),
               plsOf({here + u"/mp3"_s, here + u"/missing"_s, here + u"/silent"_s,
                      u"mms://127.0.0.1/x"_s, here + u"/mp3"_s}));
    m_server->clear();
    const Run run =
        tunerix({u"--check"_s, u"--timeout"_s, u"3"_s, u"-j"_s, u"2"_s, u"in.pls"_s}, m_dir.path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"1\tok\taudio/mpeg\tStation\\t1\t%1/mp3\n"
                      "2\tdead\tHTTP 404 Not Found\tStation\\t2\t%1/missing\n"
                      "3\ttimeout\tno answer in 3 s\tStation\\t3\t%1/silent\n"
                      "4\tskipped\tmms: is not asked\tStation\\t4\tmms://127.0.0.1/x\n"
                      "5\tok\taudio/mpeg\tStation\\t5\t%1/mp3\n"_s.arg(here));
    QCOMPARE(run.err, u"5 stations: 2 ok, 1 dead, 1 timeout, 1 skipped\n"_s);
    QCOMPARE(m_server->requests().count(u"/mp3"_s), 1);
    QVERIFY(!QFile::exists(m_dir.filePath(u"radio.pls"_s))); // the report alone
}

void TestCheck::commandLineWritesTheCheckedList()
{
    SKIP_THE_COMMAND_LINE_ON_WINDOWS();
    const QString here = m_server->url(QString());
    writeBytes(m_dir.filePath(u"mixed.pls"_s),
               plsOf({here + u"/list.pls"_s, here + u"/missing"_s, here + u"/icy"_s}));
    const Run run = tunerix({u"--drop-dead"_s, u"--resolve"_s, u"--to"_s, u"m3u"_s, u"-o"_s,
                             u"out.m3u"_s, u"mixed.pls"_s},
                            m_dir.path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out,
             u"Wrote 2 stations to %1 (read as pls)\n"_s.arg(shown(m_dir.filePath(u"out.m3u"_s))));
    QCOMPARE(readBytes(m_dir.filePath(u"out.m3u"_s)),
             u"#EXTM3U\n#EXTINF:-1,Station\t1\n%1/mp3\n#EXTINF:-1,Station\t3\n%1/icy\n"_s.arg(here)
                 .toUtf8());
    QVERIFY2(run.err.contains(u"3 stations: 1 ok, 1 playlist, 1 dead\n"_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"tunerix: warning: 1 station left out: no stream answered"_s),
             qPrintable(run.err));

    // Nothing answers: the target is not emptied.
    writeBytes(m_dir.filePath(u"gone.pls"_s), plsOf({here + u"/missing"_s}));
    writeBytes(m_dir.filePath(u"kept.m3u"_s), "#EXTM3U\nhttp://kept/\n");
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
    QCOMPARE(process.exitCode(), 0);
    const QString seen = QString::fromUtf8(readBytes(m_dir.filePath(u"typescript"_s)));
    QVERIFY2(seen.contains(u"\rchecked 2/2, 0 s left"_s), qPrintable(seen));
    QVERIFY2(seen.contains(u"\r                     \r2 stations: 2 ok"_s), qPrintable(seen));
    QCOMPARE(readBytes(m_dir.filePath(u"report.txt"_s)).count('\n'), 2);
}

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
