/*
 * Runs the tunerix command with chosen arguments, working directory and standard input, then
 * compares its exit status, its two output streams and the files left on disk. Status 0 stands for
 * a conversion, 1 for one that failed and 2 for a wrong command line. Before a test function or
 * data row runs, a fresh temporary directory is set up holding one semicolon list, radio.txt,
 * which many tests convert. The expected texts are exact program output with the directory filled
 * in, so a reworded message, a new kind or a changed fixture shows up here.
 */
#include "CliSupport.h"
#include "TestSupport.h"

#include "conversion/Formats.h"
#include "formats/XspfPlaylist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

// Qt Test calls the private slots by name through the meta-object: a slot ending in _data fills
// the table for the slot of the same name without the ending, and init runs before each of them. A
// new test therefore needs its declaration in this section, and a renamed one needs its _data
// partner renamed with it.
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
    void manualNamesEveryKind();
    void kindFromContent_data();
    void kindFromContent();
    void noKindFits_data();
    void noKindFits();
    void explicitFromWins();
    void emptySourceWritesNothing_data();
    void emptySourceWritesNothing();
    void kindNames_data();
    void kindNames();
    void favouritesNamedByExtension();
    void kindFromName_data();
    void kindFromName();
    void outputFile_data();
    void outputFile();
    void newFormatsWarn();
    void controlCharactersStayVisible();
    void severalFilesIntoOne();
    void severalFilesOneFails_data();
    void severalFilesOneFails();
    void standardStreams_data();
    void standardStreams();
    void pipesAsSources();
    void noClobberAndBackup();
    void shortOptionsAndQuiet();
    void extensionOfAnotherKindWarns();
    void sourceIsNotOverwritten_data();
    void sourceIsNotOverwritten();
    void anotherKindThatParsesIsSaid();

private:
    // Owns the directory of the current test or row. Assigning a new one destroys the old
    // QTemporaryDir, which deletes its directory with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The directory's path, kept as a string because it is both the working directory of the runs
    // and the text that replaces %1 in expected messages. It must be set again whenever m_dir is.
    QString m_path;
};

// Called anew for every row of a data-driven test as well, so a row can't see the files of the row
// before it. Within one test function nothing is reset: several runs there share the directory,
// and later ones see what earlier ones wrote.
void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->path();
    // The fixture has four stations, the last of them without an address. That is why most targets
    // below report 3 stations written from it and PLS, which keeps the fourth, reports 4.
    writeBytes(m_dir->filePath(u"radio.txt"_s), readBytes(fixture(u"radio-mixed.txt"_s)));
}

// With neither --output nor --output-dir, the target gets its kind's fixed name in the working
// directory, and the success line gives the absolute path although the source was named
// relatively.
void TestCli::convertsIntoTheCurrentDirectory()
{
    const Run run =
        tunerix({u"--from"_s, u"radio-txt"_s, u"--to"_s, u"kavelo"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote 3 stations to %1/favorites.cfg (read as radio-txt)\n"_s.arg(m_path));
    // The ü is expected as the single byte FC; a file written as UTF-8 would have C3 BC there and
    // fail. The quotes and the semicolon inside the title show that neither ends the title early.
    QVERIFY(
        readBytes(m_dir->filePath(u"favorites.cfg"_s)).contains("Title=Radio \"Z\xFCrich\"; live"));
}

// Sources and targets are numbered separately: 0 after --from is radio-txt, while 1 after --to is
// mpc-be, recognised here by its file name favorites.mpc_lst. The source is given as an absolute
// path and the output directory as a relative one, so both forms are mixed in one run.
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
    // Text that isn't valid JSON gives a null document, whose array is empty, so the size check
    // below catches broken output as well as a wrong number of stations.
    const QJsonArray stations = QJsonDocument::fromJson(run.out.toUtf8()).array();
    // The fourth station has no address: left out, and said, as every playlist writer does.
    QCOMPARE(stations.size(), 3);
    QCOMPARE(stations[0].toObject().value(u"title"_s).toString(), u"Ö1 Klassik"_s);
    // The whole stream is compared, which fixes the order too: warning first, success line last.
    // The #4 is the station's place in the source list, not its place among those left out.
    QCOMPARE(run.err,
             u"tunerix: warning: 1 station without an address left out of standard "
             u"output (first: #4 \"Łódź FM\")\nWrote 3 stations to standard output (read as "
             u"radio-txt)\n"_s);
    // Writing to standard output must not leave a radio.json behind as well.
    QCOMPARE(entries(m_path), QStringList{u"radio.txt"_s});

    // With --output-dir, its file there, as the window writes it.
    QDir(m_path).mkdir(u"out"_s);
    // There is no --from here, so the kind comes from the content, and JSON in capitals must be
    // accepted as json.
    const Run written =
        tunerix({u"--to"_s, u"JSON"_s, u"--output-dir"_s, u"out"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(written.status, 0);
    QCOMPARE(written.out,
             u"Wrote 3 stations to %1/out/radio.json (read as radio-txt)\n"_s.arg(m_path));
    // The file and the earlier standard output must hold the same bytes. The text was decoded for
    // run.out, so it is turned back into UTF-8 for the comparison.
    QCOMPARE(readBytes(m_dir->filePath(u"out/radio.json"_s)), run.out.toUtf8());
}

void TestCli::databaseIntoRelativeOutputDirectory()
{
    // The reader moves into the database's directory; the output directory was resolved before.
    QDir(m_path).mkpath(u"db/sub"_s);
    QDir(m_path).mkdir(u"out"_s);
    // Stays null if the open fails before a handle is made; sqlite3_close accepts a null pointer.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_dir->filePath(u"db/sub/foobar.db"_s)), &db),
             SQLITE_OK);
    // The smallest database the foobar reader takes here: a table named radio with the columns
    // name and url.
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE radio(name, url);"
                          "INSERT INTO radio VALUES('Ö1','http://oe1'),('FM4','http://fm4');",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Closed before the run, so that the command meets a finished database and nothing this
    // connection holds can disturb the run or the listing at the end.
    sqlite3_close(db);
    // Both paths are relative to the temporary directory. Were "out" resolved after the move into
    // db/sub, it would mean db/sub/out, and the success line and the listing below would both
    // differ.
    const Run run = tunerix({u"--from"_s, u"foobar"_s, u"--to"_s, u"pls"_s, u"--output-dir"_s,
                             u"out"_s, u"db/sub/foobar.db"_s},
                            m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote 2 stations to %1/out/radio.pls (read as foobar)\n"_s.arg(m_path));
    // The file is compared byte for byte: CRLF line ends, the count before the entries, and Ö as
    // the single byte D6. The literal is split after \xD6 because a hex escape takes in all hex
    // digits that follow, and the title's "1" would become part of it.
    QCOMPARE(readBytes(m_dir->filePath(u"out/radio.pls"_s)),
             QByteArray("[playlist]\r\nnumberofentries=2\r\nfile1=http://oe1\r\ntitle1=\xD6"
                        "1\r\nfile2=http://fm4\r\ntitle2=FM4\r\n"));
    // No output directory and no file beside the database may appear where the reader worked.
    QCOMPARE(entries(m_dir->filePath(u"db/sub"_s)), QStringList{u"foobar.db"_s});
}

void TestCli::warningsNameWhatWasLost()
{
    // Replaces the fixture with three stations of which the first and third have no address. So 1
    // is written, 2 are left out, and the warning names the first of them, #1 "A". The run also
    // covers the singular "1 station" and the plural "2 stations".
    writeBytes(m_dir->filePath(u"radio.txt"_s), "A;\r\nB;http://b\r\nE;\r\n");
    const Run run =
        tunerix({u"--from"_s, u"radio-txt"_s, u"--to"_s, u"kavelo"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote 1 station to %1/favorites.cfg (read as radio-txt)\n"_s.arg(m_path));
    QCOMPARE(run.err, u"tunerix: warning: 2 stations without an address left out of favorites.cfg "
                      "(first: #1 \"A\")\n"_s);
}

// Rows for conversions that start and then fail with status 1. The sources are radio.txt from
// init, bad.txt, which failures() writes before the run, and paths that can't be read as a list.
void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // %1: the temporary directory
    QTest::newRow("no such file") << QStringList{u"--from"_s, u"radio-txt"_s, u"--to"_s,
                                                 u"kavelo"_s, u"gone.txt"_s}
                                  << u"tunerix: %1/gone.txt: no such file\n"_s;
    QTest::newRow("format message")
        << QStringList{u"--from"_s, u"radio-txt"_s, u"--to"_s, u"kavelo"_s, u"bad.txt"_s}
        << u"tunerix: %1/bad.txt: Error, check your radio.txt and the format: Radioname;URL line "
           u"1\n"_s;
    // radio.txt is a regular file, so nothing can be created below it. That fails with "Not a
    // directory" for every user, whereas a directory without write permission would not stop root.
    QTest::newRow("writer failure gets its full stop")
        << QStringList{u"--from"_s,       u"radio-txt"_s,         u"--to"_s,     u"kavelo"_s,
                       u"--output-dir"_s, u"radio.txt/missing"_s, u"radio.txt"_s}
        << u"tunerix: In %1/radio.txt/missing/favorites.cfg kann nicht geschrieben werden. (Not a "
           u"directory)\n"_s;
    // Reading a semicolon list as PLS is no error for the reader, it just yields no stations. The
    // content is then checked against the other kinds, and the match becomes the --from hint.
    QTest::newRow("no station, the kind it looks like")
        << QStringList{u"--from"_s, u"pls"_s, u"--to"_s, u"kavelo"_s, u"radio.txt"_s}
        << u"tunerix: No station found in %1/radio.txt read as pls; nothing was written; it looks "
           u"like radio-txt; try --from radio-txt.\n"_s;
    // The counterpart of the row above: bad.txt fits no kind, so the message ends without a hint.
    QTest::newRow("no station, no kind fits")
        << QStringList{u"--from"_s, u"kavelo"_s, u"--to"_s, u"pls"_s, u"bad.txt"_s}
        << u"tunerix: No station found in %1/bad.txt read as kavelo; nothing was written.\n"_s;
    // The "." is shown as the absolute path of the working directory. No --from is given, so the
    // check has to come before any attempt to tell the kind.
    QTest::newRow("a directory") << QStringList{u"--to"_s, u"pls"_s, u"."_s}
                                 << u"tunerix: %1: is a directory, not a station list\n"_s;
    QTest::newRow("a device") << QStringList{u"--to"_s, u"pls"_s, u"/dev/null"_s}
                              << u"tunerix: /dev/null: is not a regular file\n"_s;
}

void TestCli::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    writeBytes(m_dir->filePath(u"bad.txt"_s), "no semicolon here\r\n");
    const Run run = tunerix(arguments, m_path);
    QCOMPARE(run.status, 1);
    // The row for /dev/null has no %1 in its message. Calling arg() on such a string makes Qt
    // print a warning about a missing argument, so it is called just where the marker exists.
    QCOMPARE(run.err, message.contains(u"%1"_s) ? message.arg(m_path) : message);
    QVERIFY(run.out.isEmpty());
    // The complete listing shows that a failed run leaves neither a target nor a partial file.
    QCOMPARE(entries(m_path), (QStringList{u"bad.txt"_s, u"radio.txt"_s}));
}

// Rows for command lines refused before any conversion. The kinds and files in them are valid
// apart from the one thing the row is about, so that status 2 can't come from something else.
void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("no --to") << QStringList{u"--from"_s, u"pls"_s, u"radio.txt"_s};
    QTest::newRow("no file") << QStringList{u"--from"_s, u"0"_s, u"--to"_s, u"0"_s};
    QTest::newRow("unknown source")
        << QStringList{u"--from"_s, u"mp3"_s, u"--to"_s, u"0"_s, u"radio.txt"_s};
    // Kinds outside the window's list have no number, and -1 must be refused as unknown, not taken
    // for one of them.
    QTest::newRow("a command-line kind has no number")
        << QStringList{u"--from"_s, u"-1"_s, u"--to"_s, u"0"_s, u"radio.txt"_s};
    // The target kinds in the help text end at 5, so 15 lies beyond the list.
    QTest::newRow("unknown target")
        << QStringList{u"--from"_s, u"0"_s, u"--to"_s, u"15"_s, u"radio.txt"_s};
    QTest::newRow("--output and --output-dir") << QStringList{
        u"--to"_s, u"pls"_s, u"--output"_s, u"a.pls"_s, u"--output-dir"_s, u"."_s, u"radio.txt"_s};
    // The extension .txt belongs to a source kind, but there is no target of that kind. Without
    // --to, nothing tells what to write.
    QTest::newRow("an extension that names no kind")
        << QStringList{u"--output"_s, u"stations.txt"_s, u"radio.txt"_s};
    QTest::newRow("no extension") << QStringList{u"--output"_s, u"stations"_s, u"radio.txt"_s};
    QTest::newRow("unknown option") << QStringList{u"--frmo"_s, u"0"_s};
    // QCommandLineParser can add --help-all by itself. Here it has to count as an unknown option.
    QTest::newRow("Qt's options are not ours") << QStringList{u"--help-all"_s};
    // An unset variable must not mean the fixed name in the current directory.
    QTest::newRow("empty --output")
        << QStringList{u"--to"_s, u"m3u"_s, u"--output"_s, QString(), u"radio.txt"_s};
    QTest::newRow("empty --output-dir")
        << QStringList{u"--to"_s, u"pls"_s, u"--output-dir"_s, QString(), u"radio.txt"_s};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    const Run run = tunerix(arguments, m_path);
    QCOMPARE(run.status, 2);
    // Looks for the usage line anywhere in the error stream, which leaves room for the message
    // that belongs to the row's own mistake.
    QVERIFY(run.err.contains(
        u"Usage: tunerix [-f KIND] [-t KIND] [-d DIR | -o FILE] [-u] [-q] FILE..."_s));
    // A refused command line must not create a file, not even where --output or --output-dir was
    // given.
    QCOMPARE(entries(m_path), QStringList{u"radio.txt"_s});
}

// Help and version asked for explicitly are successes: status 0, with the text on standard output.
// The kinds' lines are compared with their column spacing, so changing the layout, a kind's number
// or its file name means changing the strings here.
void TestCli::helpAndVersion()
{
    const Run help = tunerix({u"--help"_s}, m_path);
    QCOMPARE(help.status, 0);
    // Every kind with its files; the window's with their list index.
    for (const char* line :
         {"  radio-txt (0)   radio.txt\n", "  foobar (4)      an SQLite database\n",
          "  m3u (5)         *.m3u, *.m3u8\n", "  xspf (6)        *.xspf\n",
          "  json (7)        *.json\n",
          "  kavelo (0)      favorites.cfg in DIR, or --output FILE\n",
          "  mpc-be (1)      favorites.mpc_lst in DIR, or --output FILE\n",
          "  pls (2)         radio.pls in DIR, or --output FILE\n",
          "  m3u (3)         radio.m3u8 in DIR, or --output FILE\n",
          "  xspf (4)        radio.xspf in DIR, or --output FILE\n",
          "  json (5)        standard output, radio.json in DIR, or --output FILE\n",
          "The number is the kind's place in the window's list",
          "Examples:\n  tunerix --to kavelo radio.txt"})
        QVERIFY2(help.out.contains(QString::fromUtf8(line)), line);
    // The program's name, not the binary's path; no toolkit options.
    QVERIFY(help.out.startsWith(
        u"Usage: tunerix [-f KIND] [-t KIND] [-d DIR | -o FILE] [-u] [-q] FILE...\n"_s));
    // Options that Qt adds for its own use must not show up in the list.
    QVERIFY(!help.out.contains(u"help-all"_s) && !help.out.contains(u"qmljsdebugger"_s));
    const Run version = tunerix({u"--version"_s}, m_path);
    QCOMPARE(version.status, 0);
    // Compared in full, so raising the program's version needs a change here.
    QCOMPARE(version.out, u"tunerix 1.0.0\n"_s);
}

void TestCli::manualNamesEveryKind()
{
    // The manual page is written by hand: a kind added to the tables must reach it.
    const QString page = QString::fromUtf8(readBytes(fixture(u"../../packaging/man/tunerix.1"_s)));
    // Checks the page's header first, so that a wrong or empty file fails here and not as a kind
    // that seems to be missing.
    QVERIFY(page.startsWith(u".TH TUNERIX 1"_s));
    // Builds the roff text expected for a kind. One with a number in the window's list stands
    // under .BR, which alternates bold and roman type; one for the command line alone stands under
    // .B. Hyphens are written as \- in the page, so radio-txt is searched as ".BR radio\-txt".
    for (const SourceFormat& format : sourceFormats())
        QVERIFY2(page.contains(u".B"_s + (format.kind == kCommandLineOnly ? u" "_s : u"R "_s) +
                               QString(format.cliName).replace(u"-"_s, u"\\-"_s)),
                 qPrintable(format.cliName));
    // Targets are looked up by their file name, not by their kind name. An empty name is skipped
    // because every string contains the empty one, and the check would prove nothing.
    for (const TargetFormat& format : targetFormats()) {
        if (!format.fileName.isEmpty())
            QVERIFY2(page.contains(QString(format.fileName)), qPrintable(format.fileName));
    }
}

// The stations column counts what is written, not what the fixture holds: stations without an
// address are missing from the M3U target used in kindFromContent().
void TestCli::kindFromContent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("stations");
    QTest::newRow("semicolon list") << u"radio-mixed.txt"_s << u"radio-txt"_s << 3;
    QTest::newRow("PLS") << u"winamp-style.pls"_s << u"pls"_s << 2;
    QTest::newRow("PLS without a count") << u"no-count.pls"_s << u"pls"_s << 3;
    QTest::newRow("M3U") << u"extinf-attributes.m3u"_s << u"m3u"_s << 5;
    QTest::newRow("M3U8 with a mark") << u"utf8-bom.m3u8"_s << u"m3u"_s << 2;
    QTest::newRow("XSPF") << u"entities.xspf"_s << u"xspf"_s << 2; // and one without an address
    QTest::newRow("JSON") << u"radio-directory.json"_s << u"json"_s << 4;
    QTest::newRow("MPC playlist") << u"radio.mpcpl"_s << u"mpcpl"_s << 3;
    QTest::newRow("ASX") << u"radio.asx"_s << u"asx"_s << 3;
    // A marker and not a fixture's name: kindFromContent() creates a small database with two rows
    // when it sees it.
    QTest::newRow("database") << u"<database>"_s << u"foobar"_s << 2;
}

void TestCli::kindFromContent()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(int, stations);
    const QString input = m_dir->filePath(u"input"_s); // no extension to go by
    if (file == u"<database>"_s) {
        sqlite3* db = nullptr;
        // encodeName returns a temporary QByteArray that lives until the end of this statement,
        // long enough for the call that takes its characters.
        QCOMPARE(sqlite3_open(QFile::encodeName(input), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE radio(name, url); INSERT INTO radio VALUES"
                              "('a','http://a'),('b','http://b');",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    } else {
        writeBytes(input, readBytes(fixture(file)));
    }
    const Run run = tunerix({u"--to"_s, u"m3u"_s, u"input"_s}, m_path);
    QCOMPARE(run.status, 0);
    // arg(stations) fills the lowest marker, %1. The call with two arguments then fills %2 and %3
    // in one pass, so a percent sign in the path can't be taken for a marker.
    QCOMPARE(run.out, u"Wrote %1 stations to %2/radio.m3u8 (read as %3)\n"_s.arg(stations).arg(
                          m_path, kind));
}

void TestCli::noKindFits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain text") << QByteArray("just some words\nand more\n");
    // Well-formed XML alone must not be enough; the root element has to be one that a kind uses.
    QTest::newRow("another XML") << QByteArray("<?xml version=\"1.0\"?><rss/>");
    // The JSON lists read in these tests are arrays of objects. A single object must not be taken
    // for a list, even with a title in it.
    QTest::newRow("a JSON object") << QByteArray("{\"title\":\"a\"}");
    QTest::newRow("empty") << QByteArray();
}

void TestCli::noKindFits()
{
    QFETCH(QByteArray, bytes);
    writeBytes(m_dir->filePath(u"input"_s), bytes);
    const Run run = tunerix({u"--to"_s, u"pls"_s, u"input"_s}, m_path);
    QCOMPARE(run.status, 1);
    // Names every source kind in table order. A kind added to the table changes this text and its
    // copy in kindFromName_data().
    QCOMPARE(run.err, u"tunerix: %1/input: cannot tell its kind from its content; name it with "
                      u"--from KIND (one of radio-txt, pls, mpc-be, kavelo, foobar, m3u, xspf, "
                      u"json, mpcpl, asx, rhythmdb, wpl, radiotray, radiotray-ng, winamp-bm, opml, "
                      u"dpl, audpl, csv)\n"_s.arg(m_path));
    QVERIFY(run.out.isEmpty());
    // No radio.pls may appear when the kind stays unknown.
    QCOMPARE(entries(m_path), (QStringList{u"input"_s, u"radio.txt"_s}));
}

// Content and extension both say PLS here, yet the kind given by --from is the one used. The
// mismatch shows up in the hint at the end of the message and must not make the program switch
// kinds.
void TestCli::explicitFromWins()
{
    writeBytes(m_dir->filePath(u"list.pls"_s), readBytes(fixture(u"winamp-style.pls"_s)));
    const Run run =
        tunerix({u"--from"_s, u"radio-txt"_s, u"--to"_s, u"pls"_s, u"list.pls"_s}, m_path);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, u"tunerix: %1/list.pls: Error, check your radio.txt and the format: "
                      u"Radioname;URL line 1; it looks like pls; try --from pls\n"_s.arg(m_path));
}

void TestCli::emptySourceWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    // Three contents without a station for the kinds they are paired with. Each is combined with
    // each source format, except for the pairs skipped below.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"semicolon list", "One;http://one\r\n"},
                 {"empty", {}},
                 {"PLS without entries", "[playlist]\r\nnumberofentries=0\r\n"}};
    for (const SourceFormat& format : sourceFormats()) {
        for (const auto& file : files) {
            // The semicolon list is radio-txt's own; M3U takes any line for an address.
            const bool empty = file.bytes.isEmpty();
            // Three pairs drop out: the semicolon list for radio-txt, and both non-empty contents
            // for m3u. With N source formats the loop makes 3N - 3 rows, and a new format that
            // finds a station in one of these contents needs an exception here too.
            if ((format.cliName == u"radio-txt"_s && file.bytes.startsWith("One")) ||
                (format.cliName == u"m3u"_s && !empty))
                continue;
            // The row's name joins kind and content, such as "pls, empty", which keeps names
            // distinct across the two loops.
            QTest::addRow("%s, %s", qPrintable(format.cliName), file.name)
                << format.cliName << file.bytes;
        }
    }
    // Stations, but not one with an address: as empty a list for the target.
    QTest::newRow("radio-txt, titles only") << u"radio-txt"_s << QByteArray("Alpha;\r\nBeta;\r\n");
    QTest::newRow("pls, titles only")
        << u"pls"_s << QByteArray("[playlist]\r\ntitle1=Alpha\r\nnumberofentries=1\r\n");
    // The address is one blank. It must count as missing, although the field is there and not
    // empty.
    QTest::newRow("json, blank addresses")
        << u"json"_s << QByteArray(R"([{"name":"A","url":" "}])");
}

void TestCli::emptySourceWritesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    writeBytes(m_dir->filePath(u"list"_s), bytes);
    // An older target already lies where the result would go. It must survive unchanged, so a
    // writer that clears the file before it knows there is something to write fails this test.
    const QByteArray previous = "[001]\r\nPath=http://kept\r\nTitle=Kept\r\nAudioNum=1\r\n";
    writeBytes(m_dir->filePath(u"favorites.cfg"_s), previous);
    const Run run = tunerix({u"--from"_s, kind, u"--to"_s, u"kavelo"_s, u"list"_s}, m_path);
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.isEmpty());
    // Some readers refuse such content and others just find no station, so the wording depends on
    // the kind. What the messages share is the program's prefix and the path, and that much is
    // checked.
    QVERIFY2(run.err.startsWith(u"tunerix: "_s) && run.err.contains(m_path), qPrintable(run.err));
    QCOMPARE(readBytes(m_dir->filePath(u"favorites.cfg"_s)), previous);
    QCOMPARE(entries(m_path), (QStringList{u"favorites.cfg"_s, u"list"_s, u"radio.txt"_s}));
}

void TestCli::kindNames_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said"); // on standard error, or in the success line
    QTest::newRow("any letter case")
        << QStringList{u"--from"_s, u"Radio-TXT"_s, u"--to"_s, u"M3U"_s, u"radio.txt"_s}
        << u"Wrote 3 stations to %1/radio.m3u8 (read as radio-txt)"_s;
    // The name differs from radio-txt by a missing hyphen, close enough for a suggestion.
    QTest::newRow("the nearest source")
        << QStringList{u"--from"_s, u"radiotxt"_s, u"--to"_s, u"pls"_s, u"radio.txt"_s}
        << u"tunerix: unknown source kind 'radiotxt'; did you mean radio-txt?"_s;
    // m3u8 is an extension that --output accepts, but the kind is called m3u, so as a kind it gets
    // the suggestion.
    QTest::newRow("the nearest target")
        << QStringList{u"--to"_s, u"m3u8"_s, u"radio.txt"_s}
        << u"tunerix: unknown target kind 'm3u8'; did you mean m3u?"_s;
    // With no name close enough, the known kinds are listed, and for --to those are the targets
    // alone. A new target kind has to be added to this text.
    QTest::newRow("none near")
        << QStringList{u"--to"_s, u"realplayer"_s, u"radio.txt"_s}
        << u"tunerix: unknown target kind 'realplayer'; known: kavelo, mpc-be, pls, m3u, xspf, json"_s;
}

void TestCli::kindNames()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    const Run run = tunerix(arguments, m_path);
    // The first row succeeds and speaks on standard output, the others fail and speak on standard
    // error. Joining both streams lets one check serve them all.
    QVERIFY2((run.out + run.err).contains(said.contains(u"%1"_s) ? said.arg(m_path) : said),
             qPrintable(run.out + run.err));
}

void TestCli::favouritesNamedByExtension()
{
    // One format, two players: the name says whose list it is.
    const QByteArray favorites = "[001]\r\nPath=http://a\r\nTitle=A\r\n";
    // The same bytes are read under three names. The extension .MPC_LST, in capitals, gives
    // mpc-be; .cfg gives kavelo, and so does a name without an extension, which makes kavelo the
    // default for this format.
    for (const auto& [name, kind] :
         {std::pair{u"list.MPC_LST"_s, u"mpc-be"_s}, std::pair{u"list.cfg"_s, u"kavelo"_s},
          std::pair{u"list"_s, u"kavelo"_s}}) {
        writeBytes(m_dir->filePath(name), favorites);
        const Run run = tunerix({u"--to"_s, u"pls"_s, name}, m_path);
        QCOMPARE(run.out, u"Wrote 1 station to %1/radio.pls (read as %2)\n"_s.arg(m_path, kind));
    }
}

void TestCli::kindFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The complete expected stream, for successes and failures alike; kindFromName() picks the
    // stream by the exit status.
    QTest::addColumn<QString>("said");
    // Relative paths alone tell no kind; the extension does.
    const QByteArray relative = "music/a.mp3\n../b.ogg\n";
    QTest::newRow("an M3U of relative paths")
        << u"list.m3u"_s << relative << u"Wrote 2 stations to %1/radio.pls (read as m3u)\n"_s;
    QTest::newRow("the extension in capitals")
        << u"list.M3U8"_s << relative << u"Wrote 2 stations to %1/radio.pls (read as m3u)\n"_s;
    // The same bytes as in the two rows above, but without an extension to help. It ends in the
    // message that lists every source kind, the same text as in noKindFits().
    QTest::newRow("no extension to go by")
        << u"list"_s << relative
        << u"tunerix: %1/list: cannot tell its kind from its content; name it with --from KIND "
           u"(one of radio-txt, pls, mpc-be, kavelo, foobar, m3u, xspf, json, mpcpl, asx, "
           u"rhythmdb, "
           u"wpl, radiotray, radiotray-ng, winamp-bm, opml, dpl, audpl, csv)\n"_s;
    // The content wins over the name.
    QTest::newRow("a semicolon list named .pls")
        << u"list.pls"_s << QByteArray("A;http://a\r\n")
        << u"Wrote 1 station to %1/radio.pls (read as radio-txt)\n"_s;
}

void TestCli::kindFromName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    writeBytes(m_dir->filePath(name), bytes);
    const Run run = tunerix({u"--to"_s, u"pls"_s, name}, m_path);
    // A success is compared with standard output and a failure with standard error. The status
    // needs no column of its own: with the wrong one, the other stream is compared and its text
    // doesn't match.
    QCOMPARE(run.status == 0 ? run.out : run.err, said.arg(m_path));
}

// Apart from the last row, no --to is given and the extension of --output chooses the kind. The
// start column holds the first bytes of the written file, which show that the content has that
// format and not just the name.
void TestCli::outputFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("stations"); // all but PLS leave out the one without an address
    QTest::newRow(".pls") << QStringList() << u"out.pls"_s << QByteArray("[playlist]\r\n") << 4;
    QTest::newRow(".M3U, any letter case")
        << QStringList() << u"out.M3U"_s << QByteArray("#EXTM3U\n") << 3;
    QTest::newRow(".m3u8") << QStringList() << u"out.m3u8"_s << QByteArray("#EXTM3U\n") << 3;
    QTest::newRow(".xspf") << QStringList() << u"out.xspf"_s << QByteArray("<?xml version=") << 3;
    QTest::newRow(".json") << QStringList() << u"out.json"_s << QByteArray("[\n{\"title\":") << 3;
    // .cfg and .mpc_lst start with the same bytes because they share one format, so these two rows
    // show that the extensions are accepted, not that they are told apart.
    QTest::newRow(".cfg") << QStringList() << u"my.cfg"_s << QByteArray("[Comment]\r\n") << 3;
    QTest::newRow(".mpc_lst") << QStringList() << u"my.mpc_lst"_s << QByteArray("[Comment]\r\n")
                              << 3;
    // The name says JSON while the bytes and the count of 4 are those of PLS.
    QTest::newRow("--to wins over the extension")
        << QStringList{u"--to"_s, u"pls"_s} << u"out.json"_s << QByteArray("[playlist]\r\n") << 4;
}

void TestCli::outputFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QFETCH(int, stations);
    // The target lies in a subdirectory, so that its listing below contains nothing but what the
    // run made.
    QDir(m_path).mkdir(u"sub"_s);
    const Run run =
        tunerix(arguments + QStringList{u"--output"_s, u"sub/"_s + name, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote %1 stations to %2/sub/%3 (read as radio-txt)\n"_s.arg(stations).arg(
                          m_path, name));
    // The name must keep its letter case, as in out.M3U, and no temporary file may remain beside
    // it.
    QCOMPARE(entries(m_dir->filePath(u"sub"_s)), QStringList{name});
    QVERIFY(readBytes(m_dir->filePath(u"sub/"_s + name)).startsWith(start));
}

void TestCli::newFormatsWarn()
{
    writeBytes(m_dir->filePath(u"list.m3u"_s), "#EXTINF:-1,Here\nmusic/a.mp3\n");
    // The lone address "music/a.mp3" is relative. It is kept as written and counts as a station,
    // so there is a warning and a success with 1 station.
    Run run = tunerix({u"--to"_s, u"json"_s, u"list.m3u"_s}, m_path);
    QCOMPARE(run.status, 0);
    // Standard output holds the stations: the success line goes to standard error.
    QCOMPARE(run.err, u"tunerix: warning: 1 station in list.m3u with an address relative to its "
                      u"folder, kept as written (first: #1 \"Here\")\n"
                      u"Wrote 1 station to standard output (read as m3u)\n"_s);

    // Of the three elements, the number 1 is no object and the second object has no address. Those
    // are the 2 skipped, the first being #1, and "b" remains so that the run succeeds.
    writeBytes(m_dir->filePath(u"list.json"_s),
               "[1, {\"name\":\"a\"}, {\"name\":\"b\",\"url\":\"u\"}]");
    run = tunerix({u"--to"_s, u"m3u"_s, u"list.json"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, u"tunerix: warning: 2 elements of list.json skipped: not an object with an "
                      u"address (first: #1)\n"_s);

    // An address M3U can only read as a comment is left out, and not counted as written.
    writeBytes(m_dir->filePath(u"hash.txt"_s), "A;#x\r\nB;http://b\r\n");
    run = tunerix({u"--to"_s, u"m3u"_s, u"hash.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote 1 station to %1/radio.m3u8 (read as radio-txt)\n"_s.arg(m_path));
    QCOMPARE(run.err, u"tunerix: warning: 1 station whose address starts with \"#\", which M3U "
                      u"reads as a comment, left out of radio.m3u8 (first: #1 \"A\")\n"_s);

    // The count says 1, but a second entry follows. The count decides: file2 stays unread and the
    // warning names it by its number and title, #2 "B".
    writeBytes(m_dir->filePath(u"list.pls"_s),
               "[playlist]\nnumberofentries=1\nfile1=http://a\nfile2=http://b\ntitle2=B\n");
    run = tunerix({u"--to"_s, u"m3u"_s, u"list.pls"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, u"tunerix: warning: 1 station numbered above the count of 1 in list.pls left "
                      u"unread (first: #2 \"B\")\n"_s);
}

// The titles sit on stations without an address because a station left out is quoted in the
// warning, which is how text from a list reaches the terminal. Another station with an address
// keeps the run successful.
void TestCli::controlCharactersStayVisible()
{
    // A list from someone else must not reach the terminal with escape sequences or line breaks.
    writeBytes(m_dir->filePath(u"radio.txt"_s), "A;a\r\nX\x1b[2JRED;\r\n");
    Run run = tunerix({u"--to"_s, u"kavelo"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    // The escape byte comes out as the four visible characters \x1b; the rest of the title stays
    // as it was.
    QCOMPARE(run.err, u"tunerix: warning: 1 station without an address left out of favorites.cfg "
                      u"(first: #2 \"X\\x1b[2JRED\")\n"_s);

    // Gathers characters that break lines or change how a terminal shows text: carriage return,
    // line feed, tab, delete, a C1 control, a direction override and isolate, and the paragraph
    // separator. The doubled backslashes leave the decoding to the JSON reader.
    writeBytes(
        m_dir->filePath(u"list.json"_s),
        "[{\"title\":\"a\\rb\\nc\\u0085d\\u007f\\te\\u202ef\\u2066g\\u2029\", \"url\":\"\"},\n"
        " {\"title\":\"b\", \"url\":\"http://b\"}]");
    run = tunerix({u"--to"_s, u"m3u"_s, u"list.json"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, u"tunerix: warning: 1 station without an address left out of radio.m3u8 "
                      u"(first: #1 \"a\\rb\\nc\\u0085d\\x7f\\te\\u202ef\\u2066g\\u2029\")\n"_s);

    // Paths too: one line each, in a message and in the success line.
    run = tunerix({u"--to"_s, u"pls"_s, u"gone\r\n.txt"_s}, m_path);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, u"tunerix: %1/gone\\r\\n.txt: no such file\n"_s.arg(m_path));
    // The line feed is valid in a Unix file name; what is escaped is the display, not the name of
    // the file. The count is 1 because radio.txt was replaced at the top of this test.
    run = tunerix({u"--output"_s, u"out\n.m3u"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Wrote 1 station to %1/out\\n.m3u (read as radio-txt)\n"_s.arg(m_path));
}

// Every file by its own kind, in the order given; --unique leaves out an address an earlier station
// has (blanks around it aside), and says which.
void TestCli::severalFilesIntoOne()
{
    writeBytes(m_dir->filePath(u"a.pls"_s),
               "[playlist]\r\nnumberofentries=2\r\nfile1=http://one\r\ntitle1=One\r\n"
               "file2=http://two\r\ntitle2=Two\r\n");
    // The second file repeats both addresses of the first, one of them with blanks around it, and
    // adds a new one: 2 + 3 stations read, of which 3 have distinct addresses.
    writeBytes(m_dir->filePath(u"b.m3u8"_s),
               "#EXTM3U\n#EXTINF:-1,Two again\n http://two \n#EXTINF:-1,Three\nhttp://three\n"
               "#EXTINF:-1,One again\nhttp://one\n");
    const Run all = tunerix({u"a.pls"_s, u"b.m3u8"_s, u"--output"_s, u"all.xspf"_s}, m_path);
    QCOMPARE(all.status, 0);
    QCOMPARE(all.out,
             u"Wrote 5 stations to %1/all.xspf (5 stations read from 2 files)\n"_s.arg(m_path));
    // The reader needs a report to write to; what it collects isn't looked at here.
    Report report;
    QCOMPARE(pairsOf(ReadXspfPlaylist(m_dir->filePath(u"all.xspf"_s), report)),
             (QStringList{u"One"_s, u"http://one"_s, u"Two"_s, u"http://two"_s, u"Two again"_s,
                          u"http://two"_s, u"Three"_s, u"http://three"_s, u"One again"_s,
                          u"http://one"_s}));

    const Run unique =
        tunerix({u"a.pls"_s, u"b.m3u8"_s, u"--unique"_s, u"--output"_s, u"all.xspf"_s}, m_path);
    QCOMPARE(unique.status, 0);
    // The two counts differ on purpose: 3 is what was written after leaving out duplicates, 5 is
    // what the files held.
    QCOMPARE(unique.out,
             u"Wrote 3 stations to %1/all.xspf (5 stations read from 2 files)\n"_s.arg(m_path));
    // "Two again" is #1 because stations are numbered within their own file; in the joined list it
    // would be the third. Of stations with the same address the first is kept, so a.pls loses none
    // and isn't mentioned.
    QCOMPARE(unique.err, u"tunerix: warning: 2 stations of b.m3u8 left out: an earlier station has "
                         u"the same address (first: #1 \"Two again\")\n"_s);
    QCOMPARE(pairsOf(ReadXspfPlaylist(m_dir->filePath(u"all.xspf"_s), report)),
             (QStringList{u"One"_s, u"http://one"_s, u"Two"_s, u"http://two"_s, u"Three"_s,
                          u"http://three"_s}));

    // One file, one kind: the line says the kind, as ever; --unique works within it too.
    writeBytes(m_dir->filePath(u"twice.txt"_s), "A;http://a\r\nB;http://a\r\n");
    const Run one = tunerix({u"--to"_s, u"pls"_s, u"--unique"_s, u"twice.txt"_s}, m_path);
    QCOMPARE(one.status, 0);
    QCOMPARE(one.out, u"Wrote 1 station to %1/radio.pls (read as radio-txt)\n"_s.arg(m_path));
}

// Contents for the second file, one without stations and one with a faulty second line. The first
// file is good in both cases, so the failure comes after stations have already been read.
void TestCli::severalFilesOneFails_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("message");
    QTest::newRow("no station") << QByteArray("[playlist]\r\nnumberofentries=0\r\n")
                                << u"tunerix: No station found in %1/b.pls read as pls; nothing "
                                   u"was written.\n"_s;
    QTest::newRow("a bad line") << QByteArray("A;http://a\r\nno semicolon\r\n")
                                << u"tunerix: %1/b.pls: Error, check your radio.txt and the "
                                   u"format: Radioname;URL line 2\n"_s;
}

// A file that fails ends the conversion with its message, whichever it is; nothing is written.
void TestCli::severalFilesOneFails()
{
    QFETCH(QByteArray, second);
    QFETCH(QString, message);
    writeBytes(m_dir->filePath(u"a.pls"_s),
               "[playlist]\r\nnumberofentries=1\r\nfile1=http://one\r\ntitle1=One\r\n");
    writeBytes(m_dir->filePath(u"b.pls"_s), second);
    // An existing target with recognisable content, to see that the good first file alone doesn't
    // replace it.
    writeBytes(m_dir->filePath(u"all.m3u8"_s), "old");
    // The first file good, of the kind --from names.
    const bool pls = second.startsWith('[');
    // One --from holds for all files, so the first file has to match the second one's kind. The
    // PLS row runs a.pls and b.pls as pls, the other runs radio.txt and b.pls as radio-txt, the
    // latter in spite of its extension.
    const Run run =
        tunerix({u"--from"_s, pls ? u"pls"_s : u"radio-txt"_s, pls ? u"a.pls"_s : u"radio.txt"_s,
                 u"b.pls"_s, u"--output"_s, u"all.m3u8"_s},
                m_path);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, message.arg(m_path));
    QCOMPARE(readBytes(m_dir->filePath(u"all.m3u8"_s)), QByteArray("old"));
}

// Provides main() with a QCoreApplication, so no display is needed. The moc include below it is
// required because the class with Q_OBJECT is declared in a .cpp file. The members defined after
// both still belong to the class and run like the others.
QTEST_GUILESS_MAIN(TestCli)

#include "tst_cli.moc"

void TestCli::standardStreams_data()
{
    // The rows come from the table of target formats, so a new kind is covered without a change
    // here.
    QTest::addColumn<QString>("kind");
    for (const TargetFormat& format : targetFormats())
        QTest::newRow(qPrintable(format.cliName)) << format.cliName;
}

void TestCli::standardStreams()
{
    QFETCH(QString, kind);
    // Standard output gets exactly the file's bytes; the line that says so goes to stderr.
    const Run file = tunerix({u"-t"_s, kind, u"-o"_s, u"out.file"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(file.status, 0);
    // The list goes in as the third argument, the bytes for standard input. The first "-" is the
    // target of -o, the second the source.
    const Run streams = tunerix({u"-t"_s, kind, u"-o"_s, u"-"_s, u"-"_s}, m_path,
                                readBytes(m_dir->filePath(u"radio.txt"_s)));
    QCOMPARE(streams.status, 0);
    // Raw bytes are compared because the favourites kinds and PLS aren't written as UTF-8, and
    // decoding could hide a difference.
    QCOMPARE(streams.outBytes, readBytes(m_dir->filePath(u"out.file"_s)));
    QString said = file.out;
    // The expected line is taken from the run into a file, with the path exchanged: "Wrote 3
    // stations to DIR/out.file" becomes "Wrote 3 stations to standard output". That way each
    // kind's own count fits without a column for it.
    said.replace(m_path + u"/out.file"_s, u"standard output"_s);
    // Warnings may come before the success line on the same stream, so the end is compared and not
    // the whole.
    QVERIFY2(streams.err.endsWith(said), qPrintable(streams.err));
    // Messages name standard input as such.
    const Run empty = tunerix({u"-f"_s, u"pls"_s, u"-t"_s, kind, u"-"_s}, m_path, "[playlist]\n");
    QCOMPARE(empty.status, 1);
    QVERIFY2(empty.err.startsWith(u"tunerix: No station found in standard input read as pls"_s),
             qPrintable(empty.err));
    // out.file is from the first run. There must be no file named "-" and no leftover copy of
    // standard input.
    QCOMPARE(entries(m_path), (QStringList{u"out.file"_s, u"radio.txt"_s}));
}

// A pipe named as a source is read as standard input is; messages name each stream as the user
// did, never the copy the readers read.
void TestCli::pipesAsSources()
{
    const QByteArray list = "A;http://a\r\n";
    const Run piped = tunerix({u"-t"_s, u"m3u"_s, u"-o"_s, u"-"_s, u"/dev/stdin"_s}, m_path, list);
    QVERIFY2(piped.status == 0, qPrintable(piped.err));
    QCOMPARE(piped.outBytes, QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://a\n"));
    // The length is given because the content ends in a zero byte, which would otherwise end the
    // string: 7 characters, a line feed and the zero make 9. That byte is what makes it "not a
    // text file".
    const Run binary = tunerix({u"-f"_s, u"m3u"_s, u"-t"_s, u"pls"_s, u"-o"_s, u"x.pls"_s, u"-"_s},
                               m_path, QByteArray("#EXTM3U\n\0", 9));
    QCOMPARE(binary.status, 1);
    QVERIFY2(binary.err.startsWith(u"tunerix: standard input: not a text file"_s),
             qPrintable(binary.err));
    QVERIFY2(!binary.err.contains(u"/proc/"_s) && !binary.err.contains(u"tunerix-"_s),
             qPrintable(binary.err));
    // An address that PLS reads back as none is none: the old list stays.
    writeBytes(m_dir->filePath(u"kept.pls"_s), "[playlist]\nFile1=http://kept/\n");
    // The address consists of two quotation marks, so it isn't empty as JSON. As the comment above
    // says, PLS would read it back as none, so the run must fail before it touches kept.pls.
    const Run quoted =
        tunerix({u"-f"_s, u"json"_s, u"-t"_s, u"pls"_s, u"-o"_s, u"kept.pls"_s, u"-"_s}, m_path,
                R"([{"title": "A", "url": "\"\""}])");
    QCOMPARE(quoted.status, 1);
    QVERIFY2(quoted.err.contains(u"has an address; nothing was written"_s), qPrintable(quoted.err));
    QCOMPARE(readBytes(m_dir->filePath(u"kept.pls"_s)), "[playlist]\nFile1=http://kept/\n");
    QFile::remove(m_dir->filePath(u"kept.pls"_s));
}

// As cp: -n leaves an existing target and writes nothing, --backup keeps it as NAME~.
void TestCli::noClobberAndBackup()
{
    const QByteArray old = "[playlist]\nFile1=http://old/\n";
    writeBytes(m_dir->filePath(u"old.pls"_s), old);
    const Run kept =
        tunerix({u"-n"_s, u"-t"_s, u"pls"_s, u"-o"_s, u"old.pls"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(kept.status, 1);
    QCOMPARE(kept.err,
             u"tunerix: %1/old.pls: exists; nothing was written (--no-clobber)\n"_s.arg(m_path));
    QCOMPARE(readBytes(m_dir->filePath(u"old.pls"_s)), old);
    // Where no target exists yet, --no-clobber changes nothing. The new.pls it writes serves below
    // as the model for what the backup run should produce.
    const Run fresh = tunerix(
        {u"--no-clobber"_s, u"-t"_s, u"pls"_s, u"-o"_s, u"new.pls"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(fresh.status, 0);

    const Run backup =
        tunerix({u"--backup"_s, u"-t"_s, u"pls"_s, u"-o"_s, u"old.pls"_s, u"radio.txt"_s}, m_path);
    QVERIFY2(backup.status == 0, qPrintable(backup.err));
    QCOMPARE(readBytes(m_dir->filePath(u"old.pls~"_s)), old);
    // Both files come from the same source and kind, so the replaced old.pls must equal the fresh
    // new.pls, while the old content has moved to old.pls~.
    QCOMPARE(readBytes(m_dir->filePath(u"old.pls"_s)), readBytes(m_dir->filePath(u"new.pls"_s)));

    // Keeping the target and replacing it with a backup exclude each other, and on standard output
    // there is no existing file to keep. Both are usage errors, so the status is 2 and not 1.
    QCOMPARE(tunerix({u"-n"_s, u"--backup"_s, u"-t"_s, u"pls"_s, u"radio.txt"_s}, m_path).status,
             2);
    QCOMPARE(tunerix({u"-n"_s, u"-t"_s, u"pls"_s, u"-o"_s, u"-"_s, u"radio.txt"_s}, m_path).status,
             2);
    for (const QString& file : {u"old.pls"_s, u"old.pls~"_s, u"new.pls"_s})
        QFile::remove(m_dir->filePath(file));
}

void TestCli::shortOptionsAndQuiet()
{
    // Two stations share one address, so -u has something to leave out and a warning to give while
    // -q is set.
    writeBytes(m_dir->filePath(u"twice.txt"_s), "A;http://a\r\nB;http://a\r\n");
    QDir(m_path).mkdir(u"out"_s);
    const Run run = tunerix({u"-f"_s, u"radio-txt"_s, u"-t"_s, u"pls"_s, u"-d"_s, u"out"_s, u"-u"_s,
                             u"-q"_s, u"twice.txt"_s},
                            m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QString()); // quiet: no success line
    QVERIFY2(run.err.startsWith(u"tunerix: warning: 1 station of twice.txt left out"_s),
             qPrintable(run.err)); // warnings stay
    // The count in the file must match the 1 station that remains, not the 2 that were read.
    QVERIFY(readBytes(m_dir->filePath(u"out/radio.pls"_s)).contains("numberofentries=1"));
    const Run help = tunerix({u"--help"_s}, m_path);
    for (const char* option : {"-f, --from", "-t, --to", "-o, --output", "-d, --output-dir",
                               "-u, --unique", "-q, --quiet"})
        QVERIFY2(help.out.contains(QLatin1StringView(option)), option);
    // A favourites file refuses addresses it cannot hold, on standard output too.
    const Run refused = tunerix({u"-f"_s, u"json"_s, u"-t"_s, u"kavelo"_s, u"-o"_s, u"-"_s, u"-"_s},
                                m_path, R"([{"title": "A", "url": "\"\""}])");
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(u"has an address; nothing was written"_s),
             qPrintable(refused.err));
    // Nothing at all may reach standard output on a refusal, so the next program in a pipe doesn't
    // get half a list.
    QVERIFY(refused.outBytes.isEmpty());
    // Standard input once, and standard output with a kind to write.
    QCOMPARE(tunerix({u"-t"_s, u"pls"_s, u"-"_s, u"-"_s}, m_path).status, 2);
    // "-" has no extension to take the kind from, so --to can't be left out here.
    QCOMPARE(tunerix({u"-o"_s, u"-"_s, u"radio.txt"_s}, m_path).status, 2);
    QCOMPARE(tunerix({u"-t"_s, u"pls"_s}, m_path).status, 2);
}

void TestCli::extensionOfAnotherKindWarns()
{
    Run run = tunerix({u"--to"_s, u"pls"_s, u"--output"_s, u"x.m3u"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    // The warning about the station without an address, or others, could come first, so just the
    // end is compared. It names the target without its directory.
    QVERIFY2(run.err.endsWith(u"tunerix: warning: x.m3u gets a PLS playlist; its extension says "
                              u"m3u\n"_s),
             qPrintable(run.err));
    QVERIFY(readBytes(m_dir->filePath(u"x.m3u"_s)).startsWith("[playlist]"));
    // One format under two names is no other kind.
    run = tunerix({u"--to"_s, u"mpc-be"_s, u"--output"_s, u"x.cfg"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    // kavelo and mpc-be share a format, so .cfg is no mismatch. Just the word "extension" is
    // searched for, as other warnings about the list may be there.
    QVERIFY2(!run.err.contains(u"extension"_s), qPrintable(run.err));
}

void TestCli::sourceIsNotOverwritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // empty: converted
    // No --output here: the fixed name of the m3u target in the working directory, radio.m3u8,
    // happens to be the source.
    QTest::newRow("its own name in the directory")
        << QStringList{u"--to"_s, u"m3u"_s, u"radio.m3u8"_s} << u"radio.m3u8"_s
        << u"is the source too; give --output"_s;
    // The two spellings differ as text but lead to the same file, so comparing the strings
    // wouldn't notice. The path goes through sub, which the test creates so that it resolves.
    QTest::newRow("named by --output, through another path")
        << QStringList{u"--to"_s, u"pls"_s, u"-o"_s, u"./sub/../radio.m3u8"_s, u"radio.m3u8"_s}
        << u"radio.m3u8"_s << u"is the source too; give another --output"_s;
    // The fixed name of the kavelo target is the source here as well, but this is allowed. The
    // empty message tells the test to expect a conversion.
    QTest::newRow("a favourites file updated in place")
        << QStringList{u"-f"_s, u"kavelo"_s, u"-t"_s, u"kavelo"_s, u"favorites.cfg"_s}
        << u"favorites.cfg"_s << QString();
    // Only a favourites source is updated in place: a playlist would be replaced by what it held.
    QTest::newRow("a playlist named as the favourites target")
        << QStringList{u"-f"_s, u"m3u"_s,      u"-t"_s,      u"kavelo"_s,
                       u"-o"_s, u"same.m3u"_s, u"same.m3u"_s}
        << u"same.m3u"_s << u"is the source too; give another --output"_s;
}

void TestCli::sourceIsNotOverwritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QDir(m_path).mkdir(u"sub"_s);
    // Both contents hold something the stations themselves don't carry: the key Keep in the
    // favourites file and the #EXTVLCOPT line in the playlist. If either were rebuilt from its
    // stations alone, that would be lost.
    const QByteArray bytes = file.endsWith(u".cfg"_s)
                                 ? QByteArray("[001]\r\nPath=http://a\r\nTitle=A\r\nKeep=1\r\n")
                                 : QByteArray("#EXTM3U\n#EXTVLCOPT:x\nhttp://a\n");
    writeBytes(m_dir->filePath(file), bytes);
    const Run run = tunerix(arguments, m_path);
    if (message.isEmpty()) {
        QCOMPARE(run.status, 0);
        QVERIFY(readBytes(m_dir->filePath(file)).contains("Keep=1")); // what it does not write
        return;
    }
    QCOMPARE(run.status, 1);
    // The message names the source by its plain path, even in the row where --output reaches it by
    // a detour.
    QCOMPARE(run.err, u"tunerix: %1/%2: %3\n"_s.arg(m_path, file, message));
    QCOMPARE(readBytes(m_dir->filePath(file)), bytes);
}

void TestCli::anotherKindThatParsesIsSaid()
{
    // A semicolon list read as M3U parses, into stations none of which a player opens: nothing
    // is written, and the old target stays.
    writeBytes(m_dir->filePath(u"radio.pls"_s), "[playlist]\r\nfile1=http://kept/\r\n");
    // M3U takes each of the four lines as an address, so 4 stations are found and the plain check
    // for an empty list wouldn't stop this run.
    const Run wrong = tunerix({u"--from"_s, u"m3u"_s, u"--to"_s, u"pls"_s, u"radio.txt"_s}, m_path);
    QCOMPARE(wrong.status, 1);
    QCOMPARE(wrong.err, u"tunerix: %1/radio.txt read as m3u gives 4 stations without a usable "
                        u"address; it looks like radio-txt; nothing was written.\n"_s.arg(m_path));
    QCOMPARE(readBytes(m_dir->filePath(u"radio.pls"_s)), "[playlist]\r\nfile1=http://kept/\r\n");
    // Where one of them is an address, the list is written, and what it looks like said.
    writeBytes(m_dir->filePath(u"mixed.txt"_s), "Jazz;http://a\r\nhttp://b;http://b\r\n");
    const Run run = tunerix({u"--from"_s, u"m3u"_s, u"--to"_s, u"pls"_s, u"mixed.txt"_s}, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(
        run.out,
        u"Wrote 2 stations to %1/radio.pls (read as m3u; it looks like radio-txt)\n"_s.arg(m_path));
    QFile::remove(m_dir->filePath(u"mixed.txt"_s));
    QFile::remove(m_dir->filePath(u"radio.pls"_s));
    // A reader's refusal names what the file is too.
    writeBytes(m_dir->filePath(u"list.pls"_s), "[playlist]\r\nfile1=http://a\r\n");
    const Run refused =
        tunerix({u"--from"_s, u"xspf"_s, u"--to"_s, u"m3u"_s, u"list.pls"_s}, m_path);
    QCOMPARE(refused.status, 1);
    QCOMPARE(refused.err, u"tunerix: %1/list.pls is not well-formed XML: line 1, column 1: syntax "
                          u"error; it looks like pls; try --from pls.\n"_s.arg(m_path));

    // The semicolon list's format message, with the line and the kind it looks like.
    writeBytes(m_dir->filePath(u"list.pls"_s), "[playlist]\r\nfile1=http://a\r\n");
    const Run rejected =
        tunerix({u"--from"_s, u"radio-txt"_s, u"--to"_s, u"pls"_s, u"list.pls"_s}, m_path);
    QCOMPARE(rejected.status, 1);
    // The hint adopts the ending of the message it extends: none here, whereas the XML message
    // above keeps its full stop after the hint.
    QCOMPARE(rejected.err,
             u"tunerix: %1/list.pls: Error, check your radio.txt and the format: "
             u"Radioname;URL line 1; it looks like pls; try --from pls\n"_s.arg(m_path));
}
