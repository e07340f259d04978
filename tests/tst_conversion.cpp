/*
 * Runs conversions of station lists from end to end and checks what they leave behind: the outcome
 * or the thrown ConversionError, the messages shown, and the names and bytes in the target
 * directory. A test writes a source, hands its path to setTunerixe and calls convert, with a
 * RecordingUser in place of a real user interface. Sources lie mostly in m_dir, which lasts for
 * the whole run, while init gives every row an empty target directory, so a directory listing can
 * be compared exactly. The format tables and the detection of a kind from content are tested
 * directly, without a Conversion.
 */
#include "TestSupport.h"

#include "conversion/Conversion.h"
#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "core/Progress.h"
#include "formats/XspfPlaylist.h"
#include "platform/FileIo.h"

#include <chrono>
#include <memory>
#include <thread>

#include <sqlite3.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// One call to showMessage appends one element to each of the four lists, so the same index in all
// of them belongs to the same message. An empty messages list therefore proves that nothing was
// shown, and last() gives the parts of the latest message.
class RecordingUser : public ConversionUser {
public:
    void showMessage(const UserMessage& message) override
    {
        messages.append(message.text);
        details.append(message.details);
        informative.append(message.informative);
        warnings.append(message.warning);
    }
    QStringList messages, informative;
    // One inner list per message: a conversion that lost nothing adds an empty list here, not no
    // element at all.
    QList<QStringList> details;
    QList<bool> warnings;
};

// Two well-formed stations, on which the expected counts and titles of many tests rest. The same
// bytes serve as the wrong kind for the other readers, where the error has to say that they look
// like "Simple Kavelo 0.1 - 0.3".
const QByteArray kRadioTxt = "One;http://one\r\nTwo;http://two\r\n";

} // namespace

// QtTest runs the private slots as tests, apart from the special ones: init comes before each row,
// and a slot whose name ends in _data fills the table for the slot of the same name without that
// ending. A column's name and type must match the QFETCH that reads it.
class TestConversion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void existenceTest_data();
    void existenceTest();
    void tables();
    void convertsEachSourceToEachTarget_data();
    void convertsEachSourceToEachTarget();
    void noSourceFileDoesNothing();
    void otherKindsRunNothingButComplete();
    void emptySourceWritesNothing_data();
    void emptySourceWritesNothing();
    void noAddressWritesNothing_data();
    void noAddressWritesNothing();
    void binaryIsNoText_data();
    void binaryIsNoText();
    void completionSaysWhatWasWritten_data();
    void completionSaysWhatWasWritten();
    void formatMessageEndsConversionOnly();
    void failingReaderShowsNoCompletion();
    void failingWriterKeepsTarget();
    void sameFileAsSourceAndTarget_data();
    void sameFileAsSourceAndTarget();
    void favouritesChangedBeforeWritingAreReadAgain_data();
    void favouritesChangedBeforeWritingAreReadAgain();
    void fifoIsRefusedNotWaitedFor();
    void completionDetailsWhatWasLost();
    void detection_data();
    void detection();
    void ownOutputToldAsItsKind_data();
    void ownOutputToldAsItsKind();
    void favouritesBeyondThePlayersSaid();
    void anyKindIntoAGivenPath();
    void calledOffLeavesTheTarget_data();
    void calledOffLeavesTheTarget();

private:
    // Shared by all tests and rows, so files of earlier ones are still there. A test must write
    // its source anew before converting, or use a name no other test uses, as "gone" and "fifo"
    // do.
    QTemporaryDir m_dir;
    // Held by pointer so that init can replace it: the assignment destroys the former
    // QTemporaryDir, which deletes its directory with all that a row wrote there.
    std::unique_ptr<QTemporaryDir> m_outDir;
    // Path of the current m_outDir; it changes with every row, so it must not be kept beyond one.
    QString m_out;
};

void TestConversion::init()
{
    // Every test and every row gets a target directory of its own.
    m_outDir = std::make_unique<QTemporaryDir>();
    m_out = m_outDir->path();
}

void TestConversion::existenceTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("empty path") << QString() << false;
    QTest::newRow("file") << u"file"_s << true;
    QTest::newRow("missing") << u"missing"_s << false;
    QTest::newRow("missing folder") << u"nofolder/file"_s << false;
    QTest::newRow("directory") << u"dir"_s << false;
    // Links are judged by what they lead to: a link to a file exists, while one to a directory or
    // to nothing does not.
    QTest::newRow("link to file") << u"link-file"_s << true;
    QTest::newRow("link to directory") << u"link-dir"_s << false;
    QTest::newRow("dangling link") << u"link-missing"_s << false;
    // Cut at the NUL, as a C string would be, this name would become "file", which does exist. The
    // expected false shows that the whole name counts.
    QTest::newRow("nul in the name") << u"file"_s + QChar(0) + u"x"_s << false;
}

// Each row builds the same small tree in a directory of its own: a file, a directory and three
// links. The rows' names are relative to it.
void TestConversion::existenceTest()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
#ifdef Q_OS_WIN
    // QFile::link makes a shell shortcut there, not a reparse point; tst_win32 covers those.
    if (name.startsWith(u"link-"_s))
        QSKIP("symbolic links are made differently on Windows");
#endif
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"file"_s), "x");
    QDir(dir.path()).mkdir(u"dir"_s);
    QFile::link(dir.filePath(u"file"_s), dir.filePath(u"link-file"_s));
    QFile::link(dir.filePath(u"dir"_s), dir.filePath(u"link-dir"_s));
    // The link can be made although its target does not exist; that is what makes it dangling.
    QFile::link(dir.filePath(u"missing"_s), dir.filePath(u"link-missing"_s));
    // An empty name is passed on as it is. Joined to the directory it would name the directory
    // itself, and the row would test something else.
    QCOMPARE(namesExistingFile(name.isEmpty() ? name : dir.filePath(name)), exists);
}

// Pins both format tables as text, one string per entry, so that an added, moved or renamed format
// shows up here. A new entry needs its line in the expected list and new limits in the lookups
// further down.
void TestConversion::tables()
{
    QStringList sources, targets;
    for (const SourceFormat& f : sourceFormats())
        sources.append(u"%1 %2 %3"_s.arg(f.kind).arg(f.cliName, f.entry));
    // The fifth field is the mpc flag, printed as 0 or 1; only the mpc-be target has it set.
    for (const TargetFormat& f : targetFormats())
        targets.append(
            u"%1 %2 %3 %4 %5"_s.arg(f.kind).arg(f.cliName, f.entry, f.fileName).arg(f.mpc));
    QCOMPARE(
        sources,
        (QStringList{
            u"0 radio-txt Simple Kavelo 0.1 - 0.3"_s, u"1 pls Playlist winamp etc (pls)"_s,
            u"2 mpc-be MPC-BE Favorites list"_s, u"3 kavelo Simple Kavelo 0.4"_s,
            u"4 foobar Foobar2000 sqlite"_s, u"5 m3u M3U / M3U8 playlist"_s,
            u"6 xspf XSPF playlist"_s, u"7 json JSON station list"_s, u"8 mpcpl MPC playlist"_s,
            u"9 asx ASX playlist"_s, u"10 rhythmdb Rhythmbox library"_s,
            u"11 wpl Windows Media Player playlist (wpl)"_s, u"12 radiotray RadioTray bookmarks"_s,
            u"13 radiotray-ng RadioTray-NG bookmarks"_s, u"14 winamp-bm Winamp bookmarks"_s,
            u"15 opml OPML list"_s, u"16 dpl PotPlayer playlist (dpl)"_s,
            u"17 audpl Audacious playlist"_s, u"18 csv CSV station list"_s}));
    QCOMPARE(targets, (QStringList{u"0 kavelo Simple Kavelo 0.4 - favorites.cfg 0"_s,
                                   u"1 mpc-be MPC-BE favorites.mpc_lst 1"_s,
                                   u"2 pls Playlist winamp etc... (pls) radio.pls 0"_s,
                                   u"3 m3u M3U / M3U8 playlist radio.m3u8 0"_s,
                                   u"4 xspf XSPF playlist radio.xspf 0"_s,
                                   u"5 json JSON station list radio.json 0"_s,
                                   u"6 mpcpl MPC playlist radio.mpcpl 0"_s,
                                   u"7 asx ASX playlist radio.asx 0"_s,
                                   u"8 wpl Windows Media Player playlist (wpl) radio.wpl 0"_s,
                                   u"9 radiotray RadioTray bookmarks bookmarks.xml 0"_s,
                                   u"10 radiotray-ng RadioTray-NG bookmarks bookmarks.json 0"_s,
                                   u"11 winamp-bm Winamp bookmarks Winamp.bm8 0"_s,
                                   u"12 dpl PotPlayer playlist (dpl) radio.dpl 0"_s,
                                   u"13 opml OPML list favorites.opml 0"_s,
                                   u"14 csv CSV station list stations.csv 0"_s}));
    // The window's lists: the indices in table order, from 0 without a gap.
    for (qsizetype i = 0; i < sourceFormats().size(); ++i)
        QCOMPARE(sourceFormats()[i].kind, int(i));
    for (qsizetype i = 0; i < targetFormats().size(); ++i)
        QCOMPARE(targetFormats()[i].kind, int(i));
    // Sources run from 0 to 18 and targets from 0 to 14, so 19 and 15 are the first numbers past
    // the ends. A number outside its table gives a null pointer, not an entry.
    QVERIFY(!sourceFormat(-1) && !sourceFormat(19) && !targetFormat(15) && !targetFormat(-1));
    QCOMPARE(sourceFormat(4)->cliName, u"foobar"_s);
    // The lookup by name also takes the number written as text: "1" finds pls, while "-1" and "15"
    // find nothing.
    QCOMPARE(findSourceFormat(u"1"_s)->cliName, u"pls"_s);
    QCOMPARE(findSourceFormat(u"xspf"_s)->kind, 6);
    QVERIFY(!findSourceFormat(u"-1"_s) && !findTargetFormat(u"15"_s));
    // Names in any letter case.
    QCOMPARE(findSourceFormat(u"Radio-TXT"_s)->cliName, u"radio-txt"_s);
    QCOMPARE(findTargetFormat(u"M3U"_s)->cliName, u"m3u"_s);
}

// Crosses four source kinds with the window's target kinds. All sources hold the same stations,
// One and Two, so the test needs just one expected result for every pair.
void TestConversion::convertsEachSourceToEachTarget_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("mpc");

    const QByteArray favorites =
        "[001]\r\nPath=http://one\r\nTitle=One\r\n[002]\r\nPath=http://two\r\nTitle=Two\r\n";
    const QByteArray pls = "[playlist]\r\nnumberofentries=2\r\nfile1=http://one\r\ntitle1=One\r\n"
                           "file2=http://two\r\ntitle2=Two\r\n";
    const struct {
        int kind;
        // Kinds 2 and 3 get the same bytes, since the favourites of both are read from numbered
        // sections with Path and Title.
        QByteArray bytes;
    } sources[] = {{0, kRadioTxt}, {1, pls}, {2, favorites}, {3, favorites}};
    for (const auto& s : sources) {
        for (const TargetFormat& t : targetFormats()) {
            if (t.kind == kCommandLineOnly)
                continue; // the window's kinds; tst_everyformat reads back every writer
            QTest::addRow("%d to %d", s.kind, t.kind)
                << s.kind << s.bytes << t.kind << t.fileName << t.mpc;
        }
    }
}

void TestConversion::convertsEachSourceToEachTarget()
{
    QFETCH(int, source);
    QFETCH(QByteArray, bytes);
    QFETCH(int, target);
    QFETCH(QString, written);
    QFETCH(bool, mpc);
    // Source and target number are joined, so source 1 and target 10 give "source110". The source
    // kinds here have one digit, so no two rows share a name.
    const QString input = m_dir.filePath(u"source%1%2"_s.arg(source).arg(target));
    writeBytes(input, bytes);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    QCOMPARE(conversion.convert(source, target), Conversion::Outcome::Completed);
    QCOMPARE(user.messages, QStringList{u"I have finished, please check the new tunerix"_s});
    // The stations read stay available from the conversion after it has finished, in source order.
    QCOMPARE(titelList(conversion.stations()), (QStringList{u"One"_s, u"Two"_s}));
    QCOMPARE(urlList(conversion.stations()), (QStringList{u"http://one"_s, u"http://two"_s}));
    QCOMPARE(conversion.mpc(), mpc);
    // The target is the only file in the directory: no temporary file of the writing may stay
    // behind.
    QCOMPARE(entries(m_out), QStringList{written});
    QCOMPARE(conversion.writtenPath(), m_out + u'/' + written);
    // A conversion reads its source and must leave it byte for byte as it was.
    QCOMPARE(readBytes(input), bytes);
}

// A good conversion comes first, so that there are stations, a message and a target to lose. The
// attempts that follow have no usable source and must leave all of that alone.
void TestConversion::noSourceFileDoesNothing()
{
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(m_dir.filePath(u"radio.txt"_s));
    writeBytes(conversion.tunerixe(), kRadioTxt);
    QCOMPARE(conversion.convert(0, 0), Conversion::Outcome::Completed);
    const QByteArray target = readBytes(m_out + u"/favorites.cfg"_s);

    // An empty path, a missing file and a directory: none of them counts as a source file.
    for (const QString& path : {QString(), m_dir.filePath(u"gone"_s), m_dir.path()}) {
        conversion.setTunerixe(path);
        // Target 1 is the one with the mpc flag. Had the conversion begun, mpc() would have turned
        // true or favorites.mpc_lst would have appeared, and the checks below look for both.
        QCOMPARE(conversion.convert(0, 1), Conversion::Outcome::NoSourceFile);
    }
    // The one message is that of the first conversion; the three attempts after it show nothing
    // and are told by their outcome alone.
    QCOMPARE(user.messages.size(), 1);
    QCOMPARE(conversion.stations().size(), 2);
    QVERIFY(!conversion.mpc());
    QCOMPARE(entries(m_out), QStringList{u"favorites.cfg"_s});
    QCOMPARE(readBytes(m_out + u"/favorites.cfg"_s), target);
}

// Numbers outside the tables are no error to convert: the step they stand for is left out, and the
// conversion still completes with its message.
void TestConversion::otherKindsRunNothingButComplete()
{
    const QString input = m_dir.filePath(u"other.txt"_s);
    writeBytes(input, kRadioTxt);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    // No reader runs for source 99, so there are no stations, though the file itself holds two.
    QCOMPARE(conversion.convert(99, -1), Conversion::Outcome::Completed);
    QCOMPARE(user.messages.size(), 1);
    QVERIFY(conversion.stations().isEmpty());
    // Here the source is known and gets read, hence the two stations, but no writer runs for
    // target 99 and the directory stays empty.
    QCOMPARE(conversion.convert(0, 99), Conversion::Outcome::Completed);
    QCOMPARE(conversion.stations().size(), 2);
    QVERIFY(entries(m_out).isEmpty());
}

// Rows come in two sorts. Those marked "<format message>" expect the reader to reject the file
// through a message to the user; the others give the text of the ConversionError that is thrown.
void TestConversion::emptySourceWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // %1: the source's path; "<format message>"
    const QByteArray semicolons = kRadioTxt;
    const QByteArray noEntries = "[playlist]\r\nnumberofentries=0\r\n";
    const QByteArray favorites = "[001]\r\nPath=http://one\r\nTitle=One\r\n";
    // The rows fill %1 with the text "%1" itself, which keeps the place open until the test knows
    // the path. This works because arg with several arguments replaces them in one pass, so the
    // inserted "%1" is not taken for a place to fill.
    const QString none = u"No station found in %1 read as %2; nothing was written."_s;
    const QString looks = u"No station found in %1 read as %2; nothing was written. It looks like "
                          u"%3."_s;
    const QString radioTxt = u"Simple Kavelo 0.1 - 0.3"_s, pls = u"Playlist winamp etc (pls)"_s;
    QTest::newRow("radio-txt, empty")
        << u"radio-txt"_s << QByteArray() << none.arg(u"%1", radioTxt);
    // The line "[playlist]" has no semicolon, which the radio-txt reader answers with its message
    // about the format instead of an empty list.
    QTest::newRow("radio-txt, PLS without entries")
        << u"radio-txt"_s << noEntries << u"<format message>"_s;
    QTest::newRow("radio-txt, favourites") << u"radio-txt"_s << favorites << u"<format message>"_s;
    QTest::newRow("pls, semicolon list")
        << u"pls"_s << semicolons << looks.arg(u"%1", pls, radioTxt);
    QTest::newRow("pls, empty") << u"pls"_s << QByteArray() << none.arg(u"%1", pls);
    // Its own kind: no hint.
    QTest::newRow("pls, PLS without entries") << u"pls"_s << noEntries << none.arg(u"%1", pls);
    // Both favourites kinds get the same three inputs. A file without numbered sections is
    // readable to them and simply gives no station, so the hint at another kind comes from the
    // detection.
    for (const QString& kind : {u"mpc-be"_s, u"kavelo"_s}) {
        const QString entry = findSourceFormat(kind)->entry;
        QTest::addRow("%s, semicolon list", qPrintable(kind))
            << kind << semicolons << looks.arg(u"%1", entry, radioTxt);
        QTest::addRow("%s, empty", qPrintable(kind))
            << kind << QByteArray() << none.arg(u"%1", entry);
        QTest::addRow("%s, PLS without entries", qPrintable(kind))
            << kind << noEntries << looks.arg(u"%1", entry, pls);
    }
    // SQLite refuses what is no database, and the line below names what it is; an empty file is
    // an empty one.
    const QString alike = u".\r\nIt looks like %1."_s;
    QTest::newRow("foobar, semicolon list")
        << u"foobar"_s << semicolons << u"file is not a database"_s + alike.arg(radioTxt);
    QTest::newRow("foobar, empty") << u"foobar"_s << QByteArray() << u"no such table: radio."_s;
    QTest::newRow("foobar, PLS without entries")
        << u"foobar"_s << noEntries << u"file is not a database"_s + alike.arg(pls);
    // M3U takes every line that is no comment for an address: only a file without one is empty.
    QTest::newRow("m3u, empty") << u"m3u"_s << QByteArray()
                                << none.arg(u"%1", u"M3U / M3U8 playlist"_s);
    QTest::newRow("m3u, header only")
        << u"m3u"_s << QByteArray("#EXTM3U\n") << none.arg(u"%1", u"M3U / M3U8 playlist"_s);
    // The call to arg binds to alike alone, before the texts are joined, so the %1 at the front
    // stays open for the path.
    QTest::newRow("xspf, PLS without entries")
        << u"xspf"_s << noEntries
        << u"%1 is not well-formed XML: line 1, column 1: syntax error"_s + alike.arg(pls);
    QTest::newRow("asx, PLS without entries")
        << u"asx"_s << noEntries
        << u"%1 is not well-formed XML: line 1, column 1: syntax error"_s + alike.arg(pls);
    // Well-formed and of the right kind, but with an empty track list: the parser has nothing to
    // report, and the refusal comes from the missing stations.
    QTest::newRow("xspf, no tracks")
        << u"xspf"_s
        << QByteArray("<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList/></playlist>")
        << none.arg(u"%1", u"XSPF playlist"_s);
    // The list begins with the "O" of "One", which cannot start a JSON value, so the parser stops
    // at offset 0.
    QTest::newRow("json, semicolon list")
        << u"json"_s << semicolons
        << u"%1 is not valid JSON: illegal value at offset 0"_s + alike.arg(radioTxt);
    QTest::newRow("json, empty array")
        << u"json"_s << QByteArray("[]") << none.arg(u"%1", u"JSON station list"_s);
}

// Tries each row against three targets and expects that none of them touches the directory,
// whichever way the source is refused.
void TestConversion::emptySourceWritesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString input = m_dir.filePath(u"list"_s);
    writeBytes(input, bytes);
    // A target of earlier conversions, which a list of no stations would empty.
    const QString target = m_out + u"/favorites.cfg"_s;
    const QByteArray previous = "[001]\r\nPath=http://kept\r\nTitle=Kept\r\nAudioNum=1\r\n";
    writeBytes(target, previous);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    // Targets 0, 1 and 2 are kavelo, mpc-be and pls. The file prepared above belongs to the first;
    // the other two would each create one, which the listing at the end would show.
    for (int targetKind = 0; targetKind < 3; ++targetKind) {
        if (message == u"<format message>"_s) {
            // A rejected source has already been explained to the user, so convert returns an
            // outcome here and throws nothing.
            QCOMPARE(conversion.convert(findSourceFormat(kind), targetFormat(targetKind)),
                     Conversion::Outcome::Rejected);
            continue;
        }
        try {
            conversion.convert(findSourceFormat(kind), targetFormat(targetKind));
            QFAIL("no error");
        } catch (const ConversionError& error) {
            // The rows give their texts with a closing full stop, so the message is brought to the
            // same form. SQLite's texts hold no %1, and arg on a string without a place to fill
            // would only give a warning, hence the check.
            QCOMPARE(withFullStop(error.message()),
                     message.contains(u"%1"_s) ? message.arg(shown(input)) : message);
            // The error names the source, even where the text itself, as with SQLite's, does not
            // mention a file.
            QCOMPARE(error.path(), input);
        }
        QVERIFY(!user.messages.contains(kFinishedMessage));
    }
    QCOMPARE(entries(m_out), QStringList{u"favorites.cfg"_s});
    QCOMPARE(readBytes(target), previous);
}

// Stations are found in each of these sources, but every address is missing, empty or blank. Five
// sources against 15 targets make 75 rows.
void TestConversion::noAddressWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes"); // "<database>": a foobar database whose urls are NULL
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("targetIndex"); // in targetFormats()
    const struct {
        const char* kind;
        QByteArray bytes;
        int found;
    } sources[] = {
        {"radio-txt", "Alpha;\r\nBeta; \r\n", 2},
        {"pls", "[playlist]\r\nnumberofentries=2\r\ntitle1=Alpha\r\ntitle2=Beta\r\n", 2},
        {"xspf",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><title>Alpha</title>"
         "</track><track><location> </location></track></trackList></playlist>",
         2},
        {"json", R"([{"title": "Alpha", "url": ""}, {"title": "Beta", "url": " \n "}])", 2},
        {"foobar", "<database>", 3},
    };
    for (const auto& source : sources) {
        // Every target is tried, as the writers treat a station without an address differently:
        // radio.pls keeps it and favorites.cfg leaves it out. The refusal must not depend on that.
        for (qsizetype t = 0; t < targetFormats().size(); ++t) {
            QTest::addRow("%s into %s", source.kind, qPrintable(targetFormats()[t].cliName))
                << QString::fromLatin1(source.kind) << source.bytes << source.found << int(t);
        }
    }
}

void TestConversion::noAddressWritesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, found);
    QFETCH(int, targetIndex);
    const QString input = m_dir.filePath(u"no-address-"_s + kind);
    // All rows of a kind use the same path in m_dir. Without the removal, CREATE TABLE would fail
    // on the database that the row before left there.
    QFile::remove(input);
    if (bytes == "<database>") {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(pathToBytes(input).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE radio(name TEXT, url TEXT);"
                              "INSERT INTO radio VALUES('Alpha', NULL), ('Beta', NULL), "
                              "('Gamma', '');",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The test's own connection is closed before the conversion opens the same file.
        sqlite3_close(db);
    } else {
        writeBytes(input, bytes);
    }
    const TargetFormat& into = targetFormats()[targetIndex];
    const QString targetPath = m_out + u'/' + into.fileName;
    const QByteArray previous = "[001]\r\nPath=http://kept\r\nTitle=Kept\r\nAudioNum=1\r\n";
    // The bytes are favourites whatever the target's format is. That does no harm, because the
    // test asks only whether they are still the same afterwards.
    writeBytes(targetPath, previous);
    // The two settings differ in how the message names the source kind: by the window's entry,
    // such as "Playlist winamp etc (pls)", or by the command line's name, such as "pls".
    for (const auto names :
         {Conversion::KindNames::WindowEntries, Conversion::KindNames::CommandLine}) {
        RecordingUser user;
        Conversion conversion(user, m_out, names);
        conversion.setTunerixe(input);
        const SourceFormat* source = findSourceFormat(kind);
        try {
            conversion.convert(source, &into);
            QFAIL("no error");
        } catch (const ConversionError& error) {
            const QString name =
                names == Conversion::KindNames::WindowEntries ? source->entry : source->cliName;
            // The number goes in first, then path and name together in one pass, so a percent sign
            // with a digit in the path cannot be taken for the place of the name.
            QCOMPARE(error.message(),
                     u"%1 stations found in %2 read as %3, but none has an address; nothing was "
                     u"written"_s.arg(found)
                         .arg(shown(input), name));
            QCOMPARE(error.path(), input);
        }
        QVERIFY(user.messages.isEmpty());
        // The stations were found but are not kept: after this refusal the conversion holds none.
        QVERIFY(conversion.stations().isEmpty());
    }
    QCOMPARE(readBytes(targetPath), previous);
    QCOMPARE(entries(m_out), QStringList{into.fileName});
}

void TestConversion::binaryIsNoText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    const QByteArray zeros(4096, '\0');
    QTest::newRow("radio-txt after a station") << u"radio-txt"_s << "A;http://a\r\n" + zeros << 12;
    QTest::newRow("m3u of zeros") << u"m3u"_s << zeros << 0;
    QTest::newRow("m3u with a mark")
        << u"m3u"_s << "\xEF\xBB\xBF#EXTM3U\nhttp://a\0b\n" + zeros << 19;
    // The header line takes 13 bytes and "1,filename," takes 11, which gives 24.
    QTest::newRow("mpcpl") << u"mpcpl"_s << "MPCPLAYLIST\r\n1,filename,\0" + zeros << 24;
}

// A text reader must stop at the first NUL instead of making stations of what surrounds it. The
// station before the zeros in the first row does not save the file: nothing is written.
void TestConversion::binaryIsNoText()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    const QString input = m_dir.filePath(u"binary"_s);
    writeBytes(input, bytes);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    try {
        conversion.convert(findSourceFormat(kind), findTargetFormat(u"pls"_s));
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(), u"not a text file: a NUL byte at offset %1"_s.arg(offset));
        QCOMPARE(error.path(), input);
    }
    QVERIFY(entries(m_out).isEmpty());
}

void TestConversion::completionSaysWhatWasWritten_data()
{
    // The JSON stands in raw literals, so \n reaches the parser as a backslash and a letter, which
    // is JSON's escape for a line break. A real line break inside a JSON string would be invalid.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("informative"); // %1: the target's path
    QTest::addColumn<bool>("warning");
    QTest::newRow("nothing lost")
        << QByteArray(R"([{"title":"A","url":"http://a"},{"title":"B","url":"http://b"}])")
        << u"Wrote 2 stations to %1"_s << false;
    // A line break and a character ANSI cannot hold in one station: one station changed.
    QTest::newRow("two changes to one station")
        << QByteArray(R"([{"title":"A\nĀ","url":"http://a"},{"title":"B","url":"http://b"}])")
        << u"Wrote 2 stations to %1\n1 station changed or left out; the details say how."_s << true;
    // A has no address and is left out, B loses the line break in its title: one station is
    // written, and the second line counts both.
    QTest::newRow("one left out, one changed")
        << QByteArray(R"([{"title":"A","url":""},{"title":"B\nb","url":"http://b"}])")
        << u"Wrote 1 station to %1\n2 stations changed or left out; the details say how."_s << true;
    // Kept as written: a caution, no loss.
    QTest::newRow("relative address") << QByteArray(R"([{"title":"A","url":"music/a.mp3"}])")
                                      << u"Wrote 1 station to %1"_s << false;
}

// Compares the short text and the warning flag of the completion message. The flag is set when a
// station was changed or left out, and stays unset for a mere caution in the details.
void TestConversion::completionSaysWhatWasWritten()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, informative);
    QFETCH(bool, warning);
    const QString input = m_dir.filePath(u"stations.json"_s);
    writeBytes(input, json);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    // radio.pls keeps the empty address, favorites.cfg leaves it out.
    const int target = QTest::currentDataTag() == QByteArray("one left out, one changed") ? 0 : 2;
    QCOMPARE(conversion.convert(findSourceFormat(u"json"_s), targetFormat(target)),
             Conversion::Outcome::Completed);
    QCOMPARE(user.messages, QStringList{kFinishedMessage});
    // The path comes from the conversion itself, since the file's name depends on the target
    // chosen above.
    QCOMPARE(user.informative, QStringList{informative.arg(shown(conversion.writtenPath()))});
    QCOMPARE(user.warnings, QList<bool>{warning});
}

// A single Conversion goes through five calls: two rejected, one completed, one that throws and
// one more completed. No failure may leave it in a state that spoils the next call.
void TestConversion::formatMessageEndsConversionOnly()
{
    const QString input = m_dir.filePath(u"playlist.pls"_s);
    writeBytes(input, "[playlist]\r\nnumberofentries=1\r\nfile1=http://x\r\n");
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    QCOMPARE(conversion.convert(0, 0), Conversion::Outcome::Rejected);
    // The text as ever; below it the line and the kind the file looks like.
    QCOMPARE(user.messages, QStringList{u"Error, check your radio.txt and the format:\r\n"
                                        u"Radioname;URL\r\nLine 1. It looks like Playlist winamp "
                                        u"etc (pls)."_s});
    QVERIFY(entries(m_out).isEmpty());
    // A bad line further on, in a file that looks like no other kind: its line alone.
    writeBytes(input, "A;http://a\r\nB;http://b\r\n\r\nC;http://c\r\n");
    // The bad line is the blank one between B and C. Lines are counted from 1, and a blank one
    // counts and is refused like other lines without a semicolon.
    QCOMPARE(conversion.convert(0, 0), Conversion::Outcome::Rejected);
    QCOMPARE(user.messages.last(),
             u"Error, check your radio.txt and the format:\r\nRadioname;URL\r\nLine 3."_s);
    // The program goes on: the next conversion works.
    writeBytes(input, kRadioTxt);
    QCOMPARE(conversion.convert(0, 0), Conversion::Outcome::Completed);
    // A kind that parses though the file looks like another, into stations none of which a
    // player opens: nothing is written.
    try {
        conversion.convert(findSourceFormat(u"m3u"_s), targetFormat(2));
        QFAIL("a semicolon list read as M3U was written");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(),
                 u"%1 read as M3U / M3U8 playlist gives 2 stations without a usable address; it "
                 u"looks like Simple Kavelo 0.1 - 0.3; nothing was written"_s.arg(
                     QDir::toNativeSeparators(input)));
    }
    // Only this name is checked, not the whole directory, because favorites.cfg of the completed
    // conversion above is rightly there.
    QVERIFY(!QFile::exists(m_out + u"/radio.pls"_s));
    // One that a player opens: written, and the details say what the file looks like.
    writeBytes(input, "Jazz;http://a\r\nhttp://b;http://b\r\n");
    QCOMPARE(conversion.convert(findSourceFormat(u"m3u"_s), targetFormat(2)),
             Conversion::Outcome::Completed);
    QVERIFY(user.details.last().contains(
        u"playlist.pls, read as M3U / M3U8 playlist, looks like Simple Kavelo 0.1 - 0.3"_s));
    // Nothing need be lost for a warning: that the file looks like another kind is reason enough.
    QVERIFY(user.warnings.last());
}

// An error while reading leaves convert as an exception. The user must then see no message from
// it, least of all that of the completion.
void TestConversion::failingReaderShowsNoCompletion()
{
    const QString input = m_dir.filePath(u"bad.txt"_s);
    // The first three bytes are the mark of UTF-8, and 0xFF never occurs in UTF-8, so the text
    // cannot be decoded.
    writeBytes(input, "\xEF\xBB\xBF\xFF");
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    QVERIFY_THROWS_EXCEPTION(ConversionError, conversion.convert(0, 0));
    QVERIFY(user.messages.isEmpty());
    QVERIFY(entries(m_out).isEmpty());
}

// Here the reading succeeds and the writing fails, so an error this late must also suppress the
// completion message.
void TestConversion::failingWriterKeepsTarget()
{
    const QString input = m_dir.filePath(u"radio.txt"_s);
    writeBytes(input, kRadioTxt);
    RecordingUser user;
    // Nothing creates this directory, neither the test nor the conversion, so the target file
    // cannot be made in it.
    Conversion conversion(user, m_dir.filePath(u"no/such/dir"_s));
    conversion.setTunerixe(input);
    try {
        conversion.convert(0, 1);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(), u"In %1 kann nicht geschrieben werden"_s.arg(
                                      shown(m_dir.filePath(u"no/such/dir/favorites.mpc_lst"_s))));
    }
    QVERIFY(user.messages.isEmpty());
}

void TestConversion::sameFileAsSourceAndTarget_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("sourceKind");
    QTest::addColumn<int>("targetKind");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // A favourites file is updated in place: the sections keep their order, each gains AudioNum=1,
    // the second gets an empty Title because it had none, and the missing [Comment] section goes
    // to the end.
    QTest::newRow("favourites")
        << u"favorites.cfg"_s << 3 << 0
        << QByteArray("[001]\r\nPath=http://one\r\nTitle=One\r\n[002]\r\nPath=http://two\r\n")
        << QByteArray("[001]\r\nPath=http://one\r\nTitle=One\r\nAudioNum=1\r\n"
                      "[002]\r\nPath=http://two\r\nTitle=\r\nAudioNum=1\r\n"
                      "[Comment]\r\n;Quorvel Kavelo Favorites File 0.1\r\n"
                      ";converted with Tunerix Converter=\r\n");
    // A playlist is written anew, not updated: the keys turn to lower case, the line ends to CRLF,
    // and Length1 is gone.
    QTest::newRow("pls") << u"radio.pls"_s << 1 << 2
                         << QByteArray("[Playlist]\nNumberOfEntries=1\nFile1=http://one\n"
                                       "Title1=One\nLength1=-1\n")
                         << QByteArray("[playlist]\r\nnumberofentries=1\r\nfile1=http://one\r\n"
                                       "title1=One\r\n");
}

void TestConversion::sameFileAsSourceAndTarget()
{
    // The reader has read the whole file and let it go before the writer replaces it.
    QFETCH(QString, fileName);
    QFETCH(int, sourceKind);
    QFETCH(int, targetKind);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // The source is given the target's default name in the target directory, so both paths name
    // one file.
    const QString path = m_out + u'/' + fileName;
    writeBytes(path, before);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(path);
    QCOMPARE(conversion.convert(sourceKind, targetKind), Conversion::Outcome::Completed);
    QCOMPARE(readBytes(path), after);
}

// The expected bytes follow from the file as it is when the writing starts. A section unknown to
// the writer stays in front, with the comment and the stations after it.
void TestConversion::favouritesChangedBeforeWritingAreReadAgain_data()
{
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<QByteArray>("after");
    const QByteArray stations = "[001]\r\nPath=http://one\r\nTitle=One\r\nAudioNum=1\r\n"
                                "[002]\r\nPath=http://two\r\nTitle=Two\r\nAudioNum=1\r\n";
    const QByteArray comment = "[Comment]\r\n;Quorvel Kavelo Favorites File 0.1\r\n"
                               ";converted with Tunerix Converter=\r\n";
    QTest::newRow("changed") << QByteArray("[Kept]\r\nkey=added meanwhile\r\n")
                             << "[Kept]\r\nkey=added meanwhile\r\n" + comment + stations;
    // Empty bytes mean that the file is removed, after which the favourites are built from
    // nothing.
    QTest::newRow("removed") << QByteArray() << comment + stations;
}

void TestConversion::favouritesChangedBeforeWritingAreReadAgain()
{
    // The file to update is opened while the source is read; what happens to it before the
    // writing is what the writing updates.
    QFETCH(QByteArray, changed);
    QFETCH(QByteArray, after);
    const QString input = m_dir.filePath(u"radio.txt"_s);
    writeBytes(input, kRadioTxt);
    const QString target = m_out + u"/favorites.cfg"_s;
    // Both sections are traps: "Old" or [Gone] in the result would show that the writer used the
    // copy opened earlier instead of the file as it was changed.
    writeBytes(target, "[001]\r\nPath=http://old\r\nTitle=Old\r\n[Gone]\r\nkey=x\r\n");
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    // The function set here runs after the reading and before the writing, which is the only
    // moment at which the change tests anything.
    conversion.setBeforeWriting([&](Stations&, Report&) {
        // Time for the opening to be done, so that the change comes after it (on a machine too
        // slow for that, the change comes first and the test passes all the same).
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (changed.isEmpty())
            QFile::remove(target);
        else
            writeBytes(target, changed);
    });
    QCOMPARE(conversion.convert(0, 0), Conversion::Outcome::Completed);
    QCOMPARE(readBytes(target), after);
}

// A FIFO passes the check for an existing source, so the outcome is not NoSourceFile. The refusal
// comes on opening it, as an error with the system's text for an invalid argument.
void TestConversion::fifoIsRefusedNotWaitedFor()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no FIFO in the file system");
#else
    const QString fifo = m_dir.filePath(u"fifo"_s);
    // No one opens the other end for writing, so an ordinary blocking open for reading would wait
    // forever and hang the test run.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(fifo);
    try {
        conversion.convert(0, 0);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(),
                 u"Datei %1 kann nicht geöffnet werden. Invalid argument"_s.arg(fifo));
    }
    QVERIFY(entries(m_out).isEmpty());
#endif
}

// Each row gives the first bytes of a file and the command line name of the kind they must be told
// as. Several rows lie close to a border between two kinds, where the order or strictness of the
// checks decides.
void TestConversion::detection_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("kind"); // empty: none fits
    // The length is given because the constructor would otherwise stop at the NUL, which belongs
    // to the header: 15 characters, the NUL and "rest" make 20 bytes.
    QTest::newRow("SQLite header") << QByteArray("SQLite format 3\0rest", 20) << u"foobar"_s;
    QTest::newRow("SQLite header cut short") << QByteArray("SQLite format 3") << QString();
    QTest::newRow("XSPF")
        << QByteArray("<?xml version=\"1.0\"?>\n<playlist xmlns=\"http://xspf.org/ns/0/\">")
        << u"xspf"_s;
    QTest::newRow("XSPF without namespace, after a comment")
        << QByteArray("\n  <!-- x --><playlist version=\"1\"><trackList>") << u"xspf"_s;
    QTest::newRow("other XML") << QByteArray("<html><body/></html>") << QString();
    // A missing namespace is accepted, as in the row above the last, but a foreign one is not.
    QTest::newRow("XML of another namespace")
        << QByteArray("<playlist xmlns=\"urn:x\"/>") << QString();
    QTest::newRow("JSON array of objects") << QByteArray(" [ {\"name\":\"a\"}]") << u"json"_s;
    QTest::newRow("empty JSON array") << QByteArray("[]") << u"json"_s;
    QTest::newRow("JSON array of numbers") << QByteArray("[1, 2]") << u"json"_s;
    // Among JSON texts, an array at the top is what counts, whatever it holds; an object is not
    // taken for a station list.
    QTest::newRow("JSON object") << QByteArray("{\"a\":1}") << QString();
    QTest::newRow("PLS") << QByteArray("[playlist]\r\nFile1=http://a\r\n") << u"pls"_s;
    // Comments, blank lines, spaces within the brackets and the case of the letters must not hide
    // the section's name.
    QTest::newRow("PLS after comments, any case")
        << QByteArray("; made by hand\n\n  [ PlayList ]\nfile1=a\n") << u"pls"_s;
    QTest::newRow("PLS in UTF-16LE") << utf16le(u"[playlist]\r\nfile1=a\r\n"_s) << u"pls"_s;
    // The numbered section marks favourites, and a section before it does not prevent that. The
    // answer is kavelo, though mpc-be uses the same layout.
    QTest::newRow("favourites") << QByteArray("[Comment]\r\n;x\r\n[001]\r\nPath=a\r\n")
                                << u"kavelo"_s;
    QTest::newRow("favourites from 001") << QByteArray("[001]\nPath=a\n") << u"kavelo"_s;
    QTest::newRow("other profile file") << QByteArray("[settings]\nx=1\n") << QString();
    QTest::newRow("M3U header") << QByteArray("\xEF\xBB\xBF#EXTM3U\nx\n") << u"m3u"_s;
    // The line "[2]" would pass for a section of favourites by itself; the M3U header before it
    // decides.
    QTest::newRow("M3U header before a section-like address")
        << QByteArray("\n  #EXTM3U\n#EXTINF:-1,A\n[2]\n") << u"m3u"_s;
    QTest::newRow("EXTINF without header") << QByteArray("#EXTINF:-1,A\nmusic/a.mp3\n") << u"m3u"_s;
    // Web addresses, a rooted path and a path with a drive letter all count as address lines. The
    // semicolon in the first one must not turn the file into a semicolon list.
    QTest::newRow("addresses only")
        << QByteArray("http://a/;stream\n# note\nmms://b\n/srv/c.mp3\nC:\\d.mp3\n") << u"m3u"_s;
    // Split at the semicolon this would be a station with an address as its name. A line that
    // starts as an address is taken as one address instead.
    QTest::newRow("an address with a semicolon alone")
        << QByteArray("http://radio.example/live;type=mp3\n") << u"m3u"_s;
    QTest::newRow("comments only") << QByteArray("# a\n# b\n") << QString();
    QTest::newRow("semicolon list")
        << QByteArray("Radio;http://a\r\nTwo;http://b\r\n") << u"radio-txt"_s;
    QTest::newRow("semicolon list in UTF-16BE")
        << utf16be(u"Radio;http://a\r\n"_s) << u"radio-txt"_s;
    // A single line without a semicolon is enough to rule out the semicolon list.
    QTest::newRow("a line without semicolon") << QByteArray("Radio;http://a\nplain\n") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    // A head cut at the limit: its last line may be cut too, and is not judged.
    QByteArray cut = QByteArray("A;b\n").repeated(kDetectionBytes / 4);
    // Three bytes go and three come, so the length stays that of a full head. In a shorter one the
    // last line would be complete and would be judged.
    cut.chop(3);
    cut += "xyz"; // "Axyz": no semicolon, as "A;b" cut short could read
    QTest::newRow("last line of a full head ignored") << cut << u"radio-txt"_s;
}

void TestConversion::detection()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, kind);
    const SourceFormat* format = detectSourceFormat(head);
    // No match is a null pointer, which becomes an empty string here to agree with the empty kind
    // in the rows.
    QCOMPARE(format ? format->cliName : QString(), kind);
}

// Titles and addresses pair up by position, so both lists of a row must have the same length.
void TestConversion::ownOutputToldAsItsKind_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("addresses");
    // Texts that look like other kinds' markers.
    QTest::newRow("a numbered section")
        << QStringList{u"A"_s, u"B"_s} << QStringList{u"[2]"_s, u"[001]"_s};
    QTest::newRow("semicolons") << QStringList{u"A;B"_s} << QStringList{u"http://a/;type=mp3"_s};
    QTest::newRow("markers as titles")
        << QStringList{u"[playlist]"_s, u"#EXTM3U"_s, u"MPCPLAYLIST"_s, u"<asx>"_s, u"[{"_s}
        << QStringList{u"a"_s, u"b;c"_s, u"[playlist]"_s, u"<playlist>"_s, u"SQLite format 3"_s};
    QTest::newRow("relative paths") << QStringList{u"x"_s} << QStringList{u"music/a.mp3"_s};
}

// Writes the row's stations with each target's writer and feeds the result to the detection, so
// that text inside a station can never outweigh the marks of the format around it.
void TestConversion::ownOutputToldAsItsKind()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, addresses);
    const Stations stations = stationsFromLists(titles, addresses);
    for (const TargetFormat& target : targetFormats()) {
        // Winamp's pairs of lines are any text's, and CSV rows are PyRadio's by their stream
        // addresses: otherwise only the name tells them.
        if (!findSourceFormat(target.cliName)->looks ||
            (target.cliName == u"csv"_s && !addresses.first().startsWith(u"http"_s)))
            continue;
        // No name to go by: the content alone must tell the kind.
        const QString path = m_dir.filePath(u"written-by-"_s + target.cliName);
        // A fresh report per target; the writers need one, but what they put in it does not matter
        // here.
        Report report;
        target.write(stations, path, report);
        const SourceFormat* told = detectSourceFormat(readBytes(path));
        // Must come before the next check, which reads through the pointer.
        QVERIFY2(told, qPrintable(target.cliName));
        // Compares the reader functions and not the kinds, so two kinds that share a reader count
        // as the same answer.
        QVERIFY2(told->read == findSourceFormat(target.cliName)->read,
                 qPrintable(target.cliName + u" told as "_s + told->cliName));
    }
}

// Stations past number 999 are still written, but count as changed or left out in the message:
// 1200 less 999 gives the 201 expected here.
void TestConversion::favouritesBeyondThePlayersSaid()
{
    const QString input = m_dir.filePath(u"long.txt"_s);
    QByteArray list;
    // Counting from 1 makes each title match its position, so the first one past the limit, #1000,
    // is "S1000".
    for (int i = 1; i <= 1200; ++i)
        list += "S" + QByteArray::number(i) + ";http://s" + QByteArray::number(i) + "\r\n";
    writeBytes(input, list);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    QCOMPARE(conversion.convert(0, 0), Conversion::Outcome::Completed);
    QCOMPARE(conversion.writtenStations(), 1200); // written all the same
    QVERIFY(user.warnings.last());
    QVERIFY2(user.informative.last().endsWith(
                 u"\n201 stations changed or left out; the details say how."_s),
             qPrintable(user.informative.last()));
    QCOMPARE(user.details.last(),
             QStringList{u"201 stations after station 999 written to favorites.cfg, which the "
                         u"players do not read (first: #1000 \"S1000\")"_s});
    // The last section proves that the numbering simply goes on with four digits and nothing was
    // cut off.
    QVERIFY(readBytes(m_out + u"/favorites.cfg"_s).contains("[1200]\r\nPath=http://s1200\r\n"));
}

void TestConversion::completionDetailsWhatWasLost()
{
    const QString input = m_dir.filePath(u"lossy.txt"_s);
    // A has nothing after its semicolon, so it is a station with an empty address and not a bad
    // line. B has an address, which keeps the whole list from being refused.
    writeBytes(input, "A;\r\nB;http://b\r\n");
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    QCOMPARE(conversion.convert(0, 0), Conversion::Outcome::Completed);
    // One message with one line of details. The number in it is the station's place in the source,
    // counted from 1.
    QCOMPARE(user.details,
             QList<QStringList>{{u"1 station without an address left out of favorites.cfg "
                                 u"(first: #1 \"A\")"_s}});
    // A conversion that lost nothing has no details.
    writeBytes(input, kRadioTxt);
    QCOMPARE(conversion.convert(0, 2), Conversion::Outcome::Completed);
    QCOMPARE(user.details.last(), QStringList());
}

// With a path as third argument convert writes exactly there, and neither the target directory nor
// the default name radio.m3u8 plays a part.
void TestConversion::anyKindIntoAGivenPath()
{
    const QString input = m_dir.filePath(u"given.txt"_s);
    writeBytes(input, kRadioTxt);
    RecordingUser user;
    Conversion conversion(user, m_out);
    conversion.setTunerixe(input);
    const QString path = m_out + u"/elsewhere.m3u"_s;
    QCOMPARE(conversion.convert(findSourceFormat(u"radio-txt"_s), findTargetFormat(u"m3u"_s), path),
             Conversion::Outcome::Completed);
    QCOMPARE(conversion.writtenPath(), path);
    QCOMPARE(entries(m_out), QStringList{u"elsewhere.m3u"_s});
    QCOMPARE(readBytes(path),
             QByteArray("#EXTM3U\n#EXTINF:-1,One\nhttp://one\n#EXTINF:-1,Two\nhttp://two\n"));
}

namespace {

// Calls the work off at the first step of a phase past its start (no thread: the work runs here).
class CallingOff : public ProgressObserver {
public:
    explicit CallingOff(Phase phase) : m_phase(phase) {}
    // Each report is noted before the flag is considered, so the list also holds the one that
    // triggered the calling off, and a failing test can print the whole course.
    void progress(Phase phase, const QString& name, qsizetype done, qsizetype total,
                  bool last) override
    {
        told.append(u"%1 %2 %3/%4%5"_s.arg(int(phase))
                        .arg(name)
                        .arg(done)
                        .arg(total)
                        .arg(last ? u" last"_s : QString()));
        // The opening report, with 0 done, passes, and so does one marked as the last. The flag is
        // thus set in the middle of the phase, with part of the work already done.
        if (phase == m_phase && done > 0 && !last)
            m_cancelled = true;
    }
    // Once set the flag stays set, so the work sees it at whatever later point it asks.
    bool cancelled() const override { return m_cancelled; }
    QStringList told;

private:
    Phase m_phase;
    bool m_cancelled = false;
};

} // namespace

// Each row names the phase to interrupt and a pair of formats, so that reading and writing are
// called off in code of different formats. The phase travels as an int and is cast back in the
// test.
void TestConversion::calledOffLeavesTheTarget_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("sourceKind");
    QTest::addColumn<QString>("targetKind");
    const int reading = int(ProgressObserver::Phase::Reading);
    const int writing = int(ProgressObserver::Phase::Writing);
    QTest::newRow("reading radio-txt") << reading << u"radio-txt"_s << u"pls"_s;
    // Expat's handlers add the stations: what calls it off must not pass through its C frames.
    QTest::newRow("reading xspf") << reading << u"xspf"_s << u"pls"_s;
    QTest::newRow("writing pls") << writing << u"radio-txt"_s << u"pls"_s;
    QTest::newRow("writing favourites") << writing << u"radio-txt"_s << u"kavelo"_s;
    QTest::newRow("writing new favourites sections") << writing << u"radio-txt"_s << u"mpc-be"_s;
}

// Interrupts a long conversion midway and expects an error of the cancelled sort, no message, the
// old target unchanged and no partly written file left.
void TestConversion::calledOffLeavesTheTarget()
{
    QFETCH(int, phase);
    QFETCH(QString, sourceKind);
    QFETCH(QString, targetKind);
    const SourceFormat* source = findSourceFormat(sourceKind);
    const TargetFormat* target = findTargetFormat(targetKind);
    // 10,000 stations: past the steps at which the work is told.
    Stations stations;
    for (int i = 0; i < 10'000; ++i)
        stations.append(u"S%1"_s.arg(i), u"http://s%1"_s.arg(i));
    // The source lies beside the target this time, so the listing at the end must show both files.
    const QString sourcePath = m_out + u"/source"_s;
    Report ignored;
    // This uses the writer under test only to make the source. It runs before the observer is put
    // in place and so cannot be called off itself.
    if (sourceKind == u"xspf"_s)
        WriteXspfPlaylist(stations, sourcePath, ignored);
    else
        writeBytes(sourcePath, [&] {
            QByteArray bytes;
            for (int i = 0; i < stations.size(); ++i)
                bytes += stations.titel(i).toUtf8() + ';' + stations.url(i).toUtf8() + "\r\n";
            return bytes;
        }());
    const QString targetPath = m_out + u"/"_s + target->fileName;
    // An mpc-be file of one section: the stations after it are new sections, written as the
    // file is.
    const QByteArray previous = "[001]\r\nPath=http://kept\r\nTitle=Kept\r\n";
    writeBytes(targetPath, previous);

    RecordingUser user;
    Conversion conversion(user, m_out, Conversion::KindNames::CommandLine);
    conversion.setTunerixe(sourcePath);
    CallingOff observer{ProgressObserver::Phase(phase)};
    // Takes effect until the end of the function. The observer is declared before it and therefore
    // outlives it.
    const progress::Observing observing(&observer);
    try {
        conversion.convert(source, target);
        // If the conversion finishes after all, the list of reports shows which phases and steps
        // the observer was told about.
        QFAIL(qPrintable(u"not called off: "_s + observer.told.join(u", "_s)));
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(), u"Nothing was written."_s);
        // The presentation sets a wanted stop apart from a real failure, which the text alone
        // would not do.
        QCOMPARE(error.presentation(), ConversionError::Presentation::Cancelled);
    }
    QVERIFY(user.messages.isEmpty());
    QCOMPARE(readBytes(targetPath), previous);
    QStringList left = entries(m_out);
    left.sort();
    // Any temporary file of the interrupted writing would appear here as a third name. The order
    // holds because the three target names used all sort before "source".
    QCOMPARE(left, (QStringList{target->fileName, u"source"_s}));
    // In every row the first report is about reading, phase 0, even if the writing is to be called
    // off later. It gives the file's name without its folder.
    QCOMPARE(observer.told.first(), u"0 source 0/0"_s);
}

// Starts a QCoreApplication without a GUI, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is declared in a source file and has no header whose
// moc code would be compiled separately.
QTEST_GUILESS_MAIN(TestConversion)
#include "tst_conversion.moc"
