/*
 * Checks how stations are read from the table radio of a SQLite file, down to exact error texts
 * and to what a read leaves on disk. The files to read are built with SQLite calls, copied, or
 * written as plain bytes into a fresh directory from init(). Their path goes to
 * ReadFoobarDatabase() directly, through readFailure(), or through a Conversion. Reading also
 * moves the process's current directory, which is state shared by the tests, so cleanup() puts it
 * back.
 */
#include "TestSupport.h"

#include "conversion/Conversion.h"
#include "core/ConversionError.h"
#include "formats/FoobarDatabase.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A real database file, built with the SQLite API.
void makeDatabase(const QString& path, const QByteArray& sql)
{
    // A failing QCOMPARE or QVERIFY2 in here returns from this helper only: the test counts as
    // failed, but its caller runs on.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    // The message belongs to SQLite, so it is copied before sqlite3_free(). Closing comes ahead of
    // QVERIFY2, which returns on failure and would leave the file open.
    const QByteArray message = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, message.constData());
}

// Turns only a ConversionError into text; another exception passes through to Qt Test. A
// successful read gives a fixed text, so a test that expects a failure ends in a readable
// mismatch. Some tests ignore the result and use this to run a read that may fail.
QString readFailure(const QString& path)
{
    Report report;
    try {
        ReadFoobarDatabase(path, report);
    } catch (const ConversionError& error) {
        return error.message();
    }
    return u"<no error>"_s;
}

// Lets a Conversion run unattended: messages to the user are dropped, so the tests judge by
// outcome, stations and output instead.
class NoPrompts : public ConversionUser {
public:
    void showMessage(const UserMessage&) override {}
};

} // namespace

// Qt Test finds the private slots by name. A slot ending in _data supplies the rows of the slot it
// is named after, and init() and cleanup() run around every row, not just once per function.
class TestFoobar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rows_data();
    void rows();
    void failures_data();
    void failures();
    void lockedDatabaseFailsAtOnce();
    void goneFileIsNamedNotCreated();
    void sourceStaysUntouched_data();
    void sourceStaysUntouched();
    void unfinishedWriterIsReadFromACopy_data();
    void unfinishedWriterIsReadFromACopy();
    void readingTwiceGivesTheSameStations();
    void currentDirectoryBecomesTheDatabasesDirectory();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only a path after init(): no file exists there until a test creates one, which
    // goneFileIsNamedNotCreated() relies on.
    QString m_db;
    QString m_startDirectory;
};

// The current directory is noted before a read can change it. Assigning a new QTemporaryDir
// deletes the previous one with its files, so no row sees what another left.
void TestFoobar::init()
{
    m_startDirectory = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = m_dir->filePath(u"foobar2000.db"_s);
}

// Runs after failed tests too. Without it the process would still stand in the temporary directory
// that the next init() removes, and Windows does not remove a directory in use.
void TestFoobar::cleanup()
{
    QDir::setCurrent(m_startDirectory);
}

void TestFoobar::rows_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");

    const QByteArray table = "CREATE TABLE radio(id INTEGER PRIMARY KEY, name TEXT, url TEXT, "
                             "genre TEXT);";
    QTest::newRow("three rows in order")
        << table + "INSERT INTO radio(name,url,genre) VALUES('One','http://1','x'),"
                   "('Two','http://2','y'),('Three','http://3','z');"
        << QStringList{u"One"_s, u"Two"_s, u"Three"_s}
        << QStringList{u"http://1"_s, u"http://2"_s, u"http://3"_s};
    QTest::newRow("empty table") << table << QStringList() << QStringList();
    // QString() equals an empty text in the comparison, so this row pins emptiness, not the
    // difference between null and empty.
    QTest::newRow("NULL values give empty texts")
        << table + "INSERT INTO radio(name,url) VALUES(NULL,'http://1'),('Two',NULL);"
        << QStringList{QString(), u"Two"_s} << QStringList{u"http://1"_s, QString()};
    QTest::newRow("non-ascii titles")
        << table + "INSERT INTO radio(name,url) VALUES('Ö1 Klassik','http://ö'),('Радио 日本','u');"
        << QStringList{u"Ö1 Klassik"_s, u"Радио 日本"_s} << QStringList{u"http://ö"_s, u"u"_s};
    // Each value by its own storage class, never by the first row's.
    QTest::newRow("numbers as SQLite's text, text after a number stays text")
        << QByteArray("CREATE TABLE radio(name, url);"
                      "INSERT INTO radio VALUES(1,42),(-7,'http://x'),(3.5,1e20),(2.0,'abc');")
        << QStringList{u"1"_s, u"-7"_s, u"3.5"_s, u"2.0"_s}
        << QStringList{u"42"_s, u"http://x"_s, u"1.0e+20"_s, u"abc"_s};
    // SQLite does not enforce declared lengths: 18 characters sit in VARCHAR(10) and 19 in
    // VARCHAR(5), and both must come back whole.
    QTest::newRow("declared length does not cut")
        << QByteArray("CREATE TABLE radio(name VARCHAR(10), url VARCHAR(5));"
                      "INSERT INTO radio VALUES('A title of fifteen','http://long.example');")
        << QStringList{u"A title of fifteen"_s} << QStringList{u"http://long.example"_s};
    // C3 A9 is valid UTF-8 for é. A lone E9 is not, so it falls back to the ANSI code page, where
    // it is é as well. The empty blob gives an empty text.
    QTest::newRow("blobs: UTF-8 where valid, else ANSI")
        << QByteArray("CREATE TABLE radio(name BLOB, url BLOB);"
                      "INSERT INTO radio VALUES(X'C3A9',X'687474703A2F2F78'),(X'E9',X'');")
        << QStringList{u"é"_s, u"é"_s} << QStringList{u"http://x"_s, QString()};
    // Here url stands before name and an unrelated column comes first, so reading by position
    // instead of by column name would fail.
    QTest::newRow("other columns and tables ignored")
        << QByteArray("CREATE TABLE other(name, url); INSERT INTO other VALUES('no','no');"
                      "CREATE TABLE radio(extra, url, name); INSERT INTO radio VALUES(1,'u','n');")
        << QStringList{u"n"_s} << QStringList{u"u"_s};
    // Closing the last connection in makeDatabase() checkpoints and removes the -wal file, so this
    // row has a single file that is merely marked as WAL. Leftover -wal files are covered by
    // unfinishedWriterIsReadFromACopy().
    QTest::newRow("WAL database") << QByteArray(
                                         "PRAGMA journal_mode=WAL; CREATE TABLE radio(name, url);"
                                         "INSERT INTO radio VALUES('w','http://wal');")
                                  << QStringList{u"w"_s} << QStringList{u"http://wal"_s};
}

// Comparing whole lists pins the number and the order of the stations as well as their texts.
void TestFoobar::rows()
{
    QFETCH(QByteArray, sql);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    makeDatabase(m_db, sql);
    Report report;
    const Stations stations = ReadFoobarDatabase(m_db, report);
    QCOMPARE(titelList(stations), titles);
    QCOMPARE(urlList(stations), urls);
}

void TestFoobar::failures_data()
{
    QTest::addColumn<QByteArray>("sql"); // empty: the file holds `bytes` instead
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a database")
        << QByteArray() << QByteArray(4096, 'x') << u"file is not a database"_s;
    QTest::newRow("a PLS file") << QByteArray() << QByteArray("[playlist]\r\nnumberofentries=0\r\n")
                                << u"file is not a database"_s;
    // SQLite takes a file of zero bytes for a valid empty database, so the failure comes from the
    // query and not from opening.
    QTest::newRow("empty file") << QByteArray() << QByteArray() << u"no such table: radio"_s;
    QTest::newRow("no table radio") << QByteArray("CREATE TABLE stations(name, url);")
                                    << QByteArray() << u"no such table: radio"_s;
    QTest::newRow("no column url") << QByteArray("CREATE TABLE radio(name, link);") << QByteArray()
                                   << u"no such column: url"_s;
    QTest::newRow("no column name") << QByteArray("CREATE TABLE radio(title, url);") << QByteArray()
                                    << u"no such column: name"_s;
    // %1: the path, %2: the file's size.
    const QString endless = u"%1: the table radio gives more than a database of %2 bytes can hold "
                            u"(a view without end?); nothing was read"_s;
    // UNION ALL keeps duplicates, so the recursion feeds itself the same row forever; with UNION
    // it would stop after the first. The reader has to end this by a bound taken from the file's
    // size.
    QTest::newRow("a view without end")
        << QByteArray("CREATE VIEW radio AS WITH RECURSIVE r(name, url) AS "
                      "(SELECT 'a', 'http://a' UNION ALL SELECT name, url FROM r) SELECT * FROM r;")
        << QByteArray() << endless;
    // Reaches the bound by long texts rather than by many short rows: each name is 100000
    // characters long.
    QTest::newRow("a view of texts without end")
        << QByteArray(
               "CREATE VIEW radio AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
               "FROM r) SELECT printf('%.*c', 100000, 'x') AS name, 'http://a' AS url FROM r;")
        << QByteArray() << endless;
}

void TestFoobar::failures()
{
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    if (sql.isEmpty())
        writeBytes(m_db, bytes);
    else
        makeDatabase(m_db, sql);
    // Only the texts for endless views hold %1. The others are compared as they stand, because
    // QString::arg() warns when it finds no place marker. The size is asked for here since the
    // file exists only after the branch above.
    QCOMPARE(readFailure(m_db), message.contains(u"%1"_s)
                                    ? message.arg(shown(m_db)).arg(QFileInfo(m_db).size())
                                    : message);
}

void TestFoobar::lockedDatabaseFailsAtOnce()
{
    makeDatabase(m_db, "CREATE TABLE radio(name, url); INSERT INTO radio VALUES('a','b');");
    sqlite3* holder = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_db).constData(), &holder), SQLITE_OK);
    // Shuts out readers only because the database has a rollback journal; in WAL mode they could
    // still read beside an exclusive transaction.
    QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(readFailure(m_db), u"database is locked"_s);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The same file reads once the holder is gone, which shows that the lock alone caused the
    // failure above.
    QCOMPARE(readFailure(m_db), u"<no error>"_s);
}

void TestFoobar::goneFileIsNamedNotCreated()
{
    QCOMPARE(readFailure(m_db),
             u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(shown(m_db), missingFileReason()));
    // SQLite's plain open creates a missing file, so the directory must still be empty after the
    // failed read.
    QVERIFY(entries(m_dir->path()).isEmpty());
}

void TestFoobar::sourceStaysUntouched_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("rollback journal")
        << QByteArray("CREATE TABLE radio(name, url); INSERT INTO radio VALUES('a','b');");
    // Opening a WAL database the usual way puts -wal and -shm files beside it, which the
    // comparison of directory entries would show.
    QTest::newRow("WAL") << QByteArray("PRAGMA journal_mode=WAL; CREATE TABLE radio(name, url);"
                                       "INSERT INTO radio VALUES('a','b');");
    QTest::newRow("failing query") << QByteArray("CREATE TABLE stations(x);");
    // Found by fuzz_database: SQLite reads in WAL mode by the read version alone.
    QTest::newRow("WAL read version without WAL write version")
        << QByteArray("CREATE TABLE radio(name, url); INSERT INTO radio VALUES('a','b');"
                      "<read version 2>");
}

void TestFoobar::sourceStaysUntouched()
{
    QFETCH(QByteArray, sql);
    // The marker is no SQL, so it is cut from a copy before execution; sql itself keeps it for the
    // check below.
    makeDatabase(m_db, QByteArray(sql).replace("<read version 2>", ""));
    if (sql.endsWith("<read version 2>")) {
        QByteArray bytes = readBytes(m_db);
        // Bytes 18 and 19 of a SQLite header are the write and read versions, 1 for a rollback
        // journal and 2 for WAL. They are patched after makeDatabase() has closed the file.
        bytes[18] = 1;
        bytes[19] = 2;
        writeBytes(m_db, bytes);
    }
    const QByteArray before = readBytes(m_db);
    const QStringList names = entries(m_dir->path());
    // Makes sure that building left just the database, so a file found later comes from the read.
    QCOMPARE(names, QStringList{u"foobar2000.db"_s});
    readFailure(m_db);
    QCOMPARE(readBytes(m_db), before);
    QCOMPARE(entries(m_dir->path()), names);
}

void TestFoobar::unfinishedWriterIsReadFromACopy_data()
{
    QTest::addColumn<bool>("wal");
    QTest::addColumn<QStringList>("titles"); // what SQLite's recovery gives
    // A crash in the middle of a transaction: the journal holds the pages before it.
    QTest::newRow("hot rollback journal") << false << QStringList{u"kept"_s};
    // A crash after commits into the WAL, before any checkpoint: they are the database's.
    QTest::newRow("-wal without -shm") << true << QStringList{u"kept"_s, u"committed"_s};
}

void TestFoobar::unfinishedWriterIsReadFromACopy()
{
    QFETCH(bool, wal);
    QFETCH(QStringList, titles);
    // A writer works on a database elsewhere; its files are copied as a crash would leave them.
    QTemporaryDir work;
    const QString live = work.filePath(u"live.db"_s);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(live).constData(), &db), SQLITE_OK);
    // Both setups keep a side file alive. Without automatic checkpoints the commits stay in -wal.
    // In the other case a cache of one page and three blobs of 20000 bytes force unfinished pages
    // into the database, while the open transaction keeps its journal.
    const QByteArray setup = wal ? "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                   "CREATE TABLE radio(name, url);"
                                   "INSERT INTO radio VALUES('kept','http://k');"
                                   "INSERT INTO radio VALUES('committed','http://c');"
                                 : "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1;"
                                   "CREATE TABLE radio(name, url);"
                                   "INSERT INTO radio VALUES('kept','http://k');"
                                   "BEGIN; INSERT INTO radio SELECT 'lost', randomblob(20000)"
                                   " FROM (SELECT 1 UNION SELECT 2 UNION SELECT 3);";
    QCOMPARE(sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    const QString side = wal ? u"-wal"_s : u"-journal"_s;
    QVERIFY(QFileInfo(live + side).size() > 0);
    // The copies must be made while the writer is still open: closing it would roll back or
    // checkpoint and remove the side file. The suffix has to follow the new database name, or
    // SQLite would not connect the two.
    QVERIFY(QFile::copy(live, m_db));
    QVERIFY(QFile::copy(live + side, m_db + side));
    sqlite3_close(db);

    const QByteArray database = readBytes(m_db), left = readBytes(m_db + side);
    const QStringList names = entries(m_dir->path());
    Report report;
    QCOMPARE(titelList(ReadFoobarDatabase(m_db, report)), titles);
    QCOMPARE(readBytes(m_db), database);
    QCOMPARE(readBytes(m_db + side), left);
    QCOMPARE(entries(m_dir->path()), names); // no -shm, no copy left beside it
}

void TestFoobar::readingTwiceGivesTheSameStations()
{
    makeDatabase(m_db,
                 "CREATE TABLE radio(name, url); INSERT INTO radio VALUES('a','u1'),('b','u2');");
    NoPrompts prompts;
    QTemporaryDir out;
    Conversion conversion(prompts, out.path());
    conversion.setTunerixe(m_db);
    QCOMPARE(conversion.convert(4, 2), Conversion::Outcome::Completed);
    QCOMPARE(conversion.convert(4, 2), Conversion::Outcome::Completed);
    // A second run that added to the first would give four addresses here, and numberofentries=4
    // in the file below.
    QCOMPARE(urlList(conversion.stations()), (QStringList{u"u1"_s, u"u2"_s}));
    QCOMPARE(readBytes(out.filePath(u"radio.pls"_s)),
             QByteArray("[playlist]\r\nnumberofentries=2\r\nfile1=u1\r\ntitle1=a\r\n"
                        "file2=u2\r\ntitle2=b\r\n"));
}

void TestFoobar::currentDirectoryBecomesTheDatabasesDirectory()
{
    makeDatabase(m_db, "CREATE TABLE radio(name, url);");
    readFailure(m_db);
    // The canonical path is needed because a temporary directory may be reached through a symbolic
    // link, while currentPath() gives the resolved path on Unix.
    QCOMPARE(QDir::currentPath(), QDir(m_dir->path()).canonicalPath());
}

QTEST_GUILESS_MAIN(TestFoobar)
#include "tst_foobar.moc"
