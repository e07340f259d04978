#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    int status;
    QString out;
    QString err;
};

Run tunerix(const QStringList& arguments, const QString& workingDirectory)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(TUNERIX_CLI), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void convertsIntoTheCurrentDirectory();
    void outputDirectoryAndKindNumbers();
    void json();
    void databaseIntoRelativeOutputDirectory();
    void warningsNameWhatWasLost();
    void failures_data();
    void failures();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->path();
    writeBytes(m_dir->filePath(u"radio.txt"_s), readBytes(fixture(u"radio-mixed.txt"_s)));
}

void TestCli::convertsIntoTheCurrentDirectory()
{
    const Run run =
        tunerix({u"--from"_s, u"radio-txt"_s, u"--to"_s, u"kavelo"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote 3 stations to %1/favorites.cfg\n"_s.arg(m_path));
    QVERIFY(
        readBytes(m_dir->filePath(u"favorites.cfg"_s)).contains("Title=Radio \"Z\xFCrich\"; live"));
}

void TestCli::outputDirectoryAndKindNumbers()
{
    QDir(m_path).mkdir(u"out"_s);
    const Run run = tunerix({u"--from"_s, u"0"_s, u"--to"_s, u"1"_s, u"--output-dir"_s, u"out"_s,
                             m_dir->filePath(u"radio.txt"_s)},
                            m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(entries(m_dir->filePath(u"out"_s)), QStringList{u"favorites.mpc_lst"_s});
}

void TestCli::json()
{
    const Run run =
        tunerix({u"--from"_s, u"radio-txt"_s, u"--to"_s, u"json"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    const QJsonArray stations = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QCOMPARE(stations.size(), 4);
    QCOMPARE(stations[0].toObject().value(u"title"_s).toString(), u"Ö1 Klassik"_s);
    QCOMPARE(stations[3].toObject().value(u"url"_s).toString(), QString());
    QCOMPARE(entries(m_path), QStringList{u"radio.txt"_s});
}

void TestCli::databaseIntoRelativeOutputDirectory()
{
    // The reader moves into the database's directory; the output directory was resolved before.
    QDir(m_path).mkpath(u"db/sub"_s);
    QDir(m_path).mkdir(u"out"_s);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_dir->filePath(u"db/sub/foobar.db"_s)), &db),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE radio(name, url);"
                          "INSERT INTO radio VALUES('Ö1','http://oe1'),('FM4','http://fm4');",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    const Run run = tunerix({u"--from"_s, u"foobar"_s, u"--to"_s, u"pls"_s, u"--output-dir"_s,
                             u"out"_s, u"db/sub/foobar.db"_s},
                            m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote 2 stations to %1/out/radio.pls\n"_s.arg(m_path));
    QCOMPARE(readBytes(m_dir->filePath(u"out/radio.pls"_s)),
             QByteArray("[playlist]\r\nnumberofentries=2\r\nfile1=http://oe1\r\ntitle1=\xD6"
                        "1\r\nfile2=http://fm4\r\ntitle2=FM4\r\n"));
    QCOMPARE(entries(m_dir->filePath(u"db/sub"_s)), QStringList{u"foobar.db"_s});
}

void TestCli::warningsNameWhatWasLost()
{
    writeBytes(m_dir->filePath(u"radio.txt"_s), "A;\r\nB;http://b\r\nE;\r\n");
    const Run run =
        tunerix({u"--from"_s, u"radio-txt"_s, u"--to"_s, u"kavelo"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote 1 station to %1/favorites.cfg\n"_s.arg(m_path));
    QCOMPARE(run.err, u"tunerix: warning: 2 stations without an address left out of favorites.cfg "
                      "(first: #1 \"A\")\n"_s);
}

void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // %1: the temporary directory
    QTest::newRow("no such file") << QStringList{u"--from"_s, u"radio-txt"_s, u"--to"_s,
                                                 u"kavelo"_s, u"gone.txt"_s}
                                  << u"tunerix: %1/gone.txt: no such file\n"_s;
    QTest::newRow("format message")
        << QStringList{u"--from"_s, u"radio-txt"_s, u"--to"_s, u"kavelo"_s, u"bad.txt"_s}
        << u"Error, check your radio.txt and the format:\r\nRadioname;URL\n"_s;
    QTest::newRow("writer failure gets its full stop")
        << QStringList{u"--from"_s,       u"radio-txt"_s, u"--to"_s,     u"kavelo"_s,
                       u"--output-dir"_s, u"missing"_s,   u"radio.txt"_s}
        << u"In %1/missing/favorites.cfg kann nicht geschrieben werden.\n"_s;
}

void TestCli::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    writeBytes(m_dir->filePath(u"bad.txt"_s), "no semicolon here\r\n");
    const Run run = tunerix(arguments, m_path);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, message.contains(u"%1"_s) ? message.arg(m_path) : message);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(entries(m_path), (QStringList{u"bad.txt"_s, u"radio.txt"_s}));
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("no --to") << QStringList{u"--from"_s, u"pls"_s, u"radio.txt"_s};
    QTest::newRow("no file") << QStringList{u"--from"_s, u"0"_s, u"--to"_s, u"0"_s};
    QTest::newRow("two files") << QStringList{u"--from"_s, u"0"_s, u"--to"_s,
                                              u"0"_s,      u"a"_s, u"b"_s};
    QTest::newRow("unknown source")
        << QStringList{u"--from"_s, u"m3u"_s, u"--to"_s, u"0"_s, u"radio.txt"_s};
    QTest::newRow("json is no source")
        << QStringList{u"--from"_s, u"json"_s, u"--to"_s, u"0"_s, u"radio.txt"_s};
    QTest::newRow("unknown target")
        << QStringList{u"--from"_s, u"0"_s, u"--to"_s, u"3"_s, u"radio.txt"_s};
    QTest::newRow("unknown option") << QStringList{u"--frmo"_s, u"0"_s};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    const Run run = tunerix(arguments, m_path);
    QCOMPARE(run.status, 2);
    QVERIFY(run.err.contains(u"Usage: tunerix --from KIND --to KIND"_s));
    QCOMPARE(entries(m_path), QStringList{u"radio.txt"_s});
}

void TestCli::helpAndVersion()
{
    const Run help = tunerix({u"--help"_s}, m_path);
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains(u"radio-txt (0), pls (1), mpc-be (2), kavelo (3), foobar (4)"_s));
    const Run version = tunerix({u"--version"_s}, m_path);
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, u"tunerix 1.0.0\n"_s);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
