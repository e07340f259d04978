/*
 * Checks the favourites format, in which each station is a numbered section holding Path, Title
 * and AudioNum, from both sides: reading a list and writing one into a new or an existing file.
 * Most tests stay in memory, where favoritesIntoProfile changes a ProfileFile and its toBytes() is
 * compared with bytes put together from kComment and station(). The others go through
 * WriteFavoritesList and ReadFavoritesList in a temporary directory. Whatever is lost or changed
 * on the way is collected in a Report, whose notices are checked by kind, count and first station.
 * The encoding is part of the result: the same list may come out as ANSI or as UTF-16LE, depending
 * on its own text and on what the file already holds.
 */
#include "TestSupport.h"

#include "core/ConversionError.h"
#include "formats/FavoritesList.h"
#include "formats/RadioTxt.h"
#include "platform/FileIo.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileText.h"

using namespace Qt::StringLiterals;

namespace {

// Its place in the expected bytes tells how a file came about: a file started empty has this
// section ahead of the stations, while an existing file without it gets it appended at the end.
// One that is already there stays where it is.
const QByteArray kComment =
    "[Comment]\r\n;Quorvel Kavelo Favorites File 0.1\r\n;converted with Tunerix Converter=\r\n";

// Path and title go in as raw bytes, so the caller picks the encoding: "Caf\xE9" makes an ANSI
// section, "Caf\xC3\xA9" a UTF-8 one. station(2, "u2", "Two") gives "[002]", "Path=u2",
// "Title=Two" and "AudioNum=1", each ended by CR LF. The order of the keys matters, as results are
// compared byte for byte.
QByteArray station(int n, const QByteArray& path, const QByteArray& title)
{
    return "[" + favoritesSectionName(n).toLatin1() + "]\r\nPath=" + path + "\r\nTitle=" + title +
           "\r\nAudioNum=1\r\n";
}

// Reads a list from bytes in memory. Tests that check notices pass their own report; for the
// others the notices end in a local one and are dropped.
Stations read(const QByteArray& bytes, Report* report = nullptr)
{
    Report ignored;
    return favoritesFromProfile(ProfileText::fromBytes(bytes), u"favorites.cfg"_s,
                                report ? *report : ignored);
}

} // namespace

// The slots share no mutable state: each builds the files, reports and directories it needs, so
// any one can run alone. A slot ending in _data fills the table for the slot of the same name, and
// the names of its columns must match the QFETCH variables there.
class TestFavorites : public QObject {
    Q_OBJECT
private slots:
    void sectionNames_data();
    void sectionNames();
    void reading_data();
    void reading();
    void readerLimit();
    void readsByTheProfileRules_data();
    void readsByTheProfileRules();
    void newFile();
    void streamedSectionsNumberedAsWritten();
    void unicodeCountedPerStation();
    void asciiWriteKeepsAnsi();
    void updateKeepsOtherContent();
    void updateWritesWhatDiffers_data();
    void updateWritesWhatDiffers();
    void longUpdateAskedInParts();
    void beyondThePlayersAmongOtherLosses();
    void keptBytesThatLookLikeUtf8();
    void brokenUtf8AfterAMark_data();
    void brokenUtf8AfterAMark();
    void stationsWithoutAddressAreLeftOut();
    void lineBreaksFlattened();
    void unicodeTitlesKept();
    void utf8FileWithoutMarkBecomesUtf16();
    void newFileThatCouldPassForUtf8_data();
    void newFileThatCouldPassForUtf8();
    void commentStaysOnce();
    void roundTrip();
    void failureLeavesTargetAsItWas();
};

// Numbers are padded with zeros to three digits and never cut: 42 becomes "042", while 1000 keeps
// its four digits.
void TestFavorites::sectionNames_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << u"001"_s;
    QTest::newRow("42") << 42 << u"042"_s;
    QTest::newRow("999") << 999 << u"999"_s;
    QTest::newRow("1000") << 1000 << u"1000"_s;
}

void TestFavorites::sectionNames()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QCOMPARE(favoritesSectionName(number), name);
}

void TestFavorites::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");

    QTest::newRow("two stations") << kComment + station(1, "u1", "One") + station(2, "u2", "Two")
                                  << QStringList{u"One"_s, u"Two"_s}
                                  << QStringList{u"u1"_s, u"u2"_s};
    // After 002 the reader asks for 003, finds none and stops, so 004 is not reached although it
    // is complete.
    QTest::newRow("gap ends the list")
        << station(1, "u1", "a") + station(2, "u2", "b") + station(4, "u4", "d")
        << QStringList{u"a"_s, u"b"_s} << QStringList{u"u1"_s, u"u2"_s};
    // An empty address ends the list just as a missing section does; the valid 002 behind it is
    // not read.
    QTest::newRow("empty path ends the list")
        << station(1, "", "a") + station(2, "u2", "b") << QStringList() << QStringList();
    // Only the address decides whether a station exists. A missing title leaves it in the list
    // with an empty one.
    QTest::newRow("no title") << QByteArray("[001]\r\nPath=u1\r\n") << QStringList{QString()}
                              << QStringList{u"u1"_s};
    // Section names are matched as text, not as numbers: "1" is not "001", so the list ends before
    // its first station.
    QTest::newRow("names without zeros")
        << QByteArray("[1]\r\nPath=u1\r\n[2]\r\nPath=u2\r\n") << QStringList() << QStringList();
    QTest::newRow("other format") << QByteArray("[playlist]\r\nFile1=x\r\n") << QStringList()
                                  << QStringList();
    // Lines ended by LF alone, blanks around the equals sign, keys in other letter case and quotes
    // around a value must all be accepted.
    QTest::newRow("real-world spelling") << QByteArray("[001]\npath = \"http://a\"\nTITLE=A\n")
                                         << QStringList{u"A"_s} << QStringList{u"http://a"_s};
    // A "Path" line without "=" is the section's first "Path": no address, so the list ends.
    QTest::newRow("Path without = ends the list")
        << QByteArray("[001]\r\nPath\r\nPath=http://x\r\nTitle=X\r\n") << QStringList()
        << QStringList();
    // Guards against a value being cut to a fixed buffer length: 3000 characters of address and
    // 2500 of title must come back in full.
    QTest::newRow("long values whole")
        << station(1, QByteArray(3000, 'u'), QByteArray(2500, 't'))
        << QStringList{QString(2500, u't')} << QStringList{QString(3000, u'u')};
}

void TestFavorites::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    const Stations stations = read(file);
    QCOMPARE(titelList(stations), titles);
    QCOMPARE(urlList(stations), urls);
}

void TestFavorites::readerLimit()
{
    Stations many;
    // Counting from 1 makes the number in each title and address equal to the number of its
    // section, so "T1000" is the title in [1000].
    for (int i = 1; i <= 1002; ++i)
        many.append(u"T%1"_s.arg(i), u"u%1"_s.arg(i));
    ProfileFile file = ProfileFile::fromBytes({});
    Report ignored;
    favoritesIntoProfile(file, many, u"favorites.cfg"_s, ignored);
    const QByteArray bytes = file.toBytes();
    // The writer does not stop where the reader does. Without this check the limit below could
    // seem to work merely because nothing was written beyond it.
    QVERIFY(bytes.contains("[999]\r\n") && bytes.contains("[1000]\r\n"));

    Report report;
    const Stations stations = read(bytes, &report);
    QCOMPARE(stations.size(), 999);
    // The index starts at 0, so 998 is station 999, the last one read.
    QCOMPARE(stations.url(998), u"u999"_s);
    QCOMPARE(report.notices().size(), 1);
    const Notice& notice = report.notices().first();
    QCOMPARE(notice.kind, Notice::Kind::ReaderLimit);
    // The sections left unread are 1000, 1001 and 1002.
    QCOMPARE(notice.count, 3);
    QCOMPARE(notice.firstNumber, 1000);
    QCOMPARE(notice.firstTitle, u"T1000"_s);

    // A list within the limit must not produce the notice.
    Report none;
    read(station(1, "u", "t"), &none);
    QVERIFY(none.isEmpty());
}

void TestFavorites::readsByTheProfileRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");
    QByteArray many = "[Comment]\r\n;a comment=\r\n";
    QStringList manyTitles, manyUrls;
    for (int n = 1; n <= 1003; ++n) {
        // The lone "\xE9" is not valid UTF-8, so these bytes are taken for ANSI and the title is
        // expected to read "Café".
        many += "[" + favoritesSectionName(n).toLatin1() + "]\r\nPath=http://" +
                QByteArray::number(n) + "\r\nTitle=Caf\xE9 " + QByteArray::number(n) +
                "\r\nAudioNum=1\r\n";
        // Sections past the limit go into the bytes but not into the expected lists, so this row
        // fails if the reader goes on too far.
        if (n <= kFavoritesReaderLimit) {
            manyTitles.append(u"Caf\u00e9 %1"_s.arg(n));
            manyUrls.append(u"http://%1"_s.arg(n));
        }
    }
    QTest::newRow("as written, past the reader's sections") << many << manyTitles << manyUrls;
    // In 001 the first Path, "a", and the first Title, an empty one, win over the later PATH and
    // TITLE, and the second [001] with "z" is passed over. "[0003]" is another name than "003",
    // whereas text behind the closing bracket does no harm, so the third station is "d".
    QTest::newRow("first section and first entry of a name, empty ones too")
        << QByteArray("[001]\r\nPath=a\r\nTitle=\r\nTITLE=x\r\nPATH=b\r\n[002]\r\npath=c\r\n"
                      "[001]\r\nPath=z\r\n[0003]\r\nPath=q\r\n[003]junk\r\nPath=d\r\n\r\n")
        << QStringList{u""_s, u""_s, u""_s} << QStringList{u"a"_s, u"c"_s, u"d"_s};
    // Stations come in the order of their numbers, not of their places in the file. Looking for
    // 002 only from 001 onwards would find "second", yet the first section of that name in the
    // whole file counts.
    QTest::newRow("the next section is a later duplicate")
        << QByteArray("[002]\r\nPath=first\r\n[001]\r\nPath=a\r\n[002]\r\nPath=second\r\n")
        << QStringList{u""_s, u""_s} << QStringList{u"a"_s, u"first"_s};
    // The mark must not become part of the first line, or [001] would not be found and the list
    // would be empty.
    QTest::newRow("utf-8 with its mark") << QByteArray("\xEF\xBB\xBF[001]\nPath=\xC3\xA9\n")
                                         << QStringList{u""_s} << QStringList{u"\u00e9"_s};
    QTest::newRow("an empty path ends the list")
        << QByteArray("[001]\r\nPath=\r\n[002]\r\nPath=b\r\n") << QStringList{} << QStringList{};
    QTest::newRow("line without = hides the path")
        << QByteArray("[001]\r\nPath\r\nPath=x\r\n") << QStringList{} << QStringList{};
    QTest::newRow("blank in brackets")
        << QByteArray("[ 001]\r\nPath=x\r\n") << QStringList{u""_s} << QStringList{u"x"_s};
    // One pair of quotes, single or double, is taken off the value; the blanks inside it stay,
    // which is how a title can begin or end with one.
    QTest::newRow("quoted value") << QByteArray("[001]\r\nPath='x'\r\nTitle=\" t \"\r\n")
                                  << QStringList{u" t "_s} << QStringList{u"x"_s};
    QTest::newRow("indented comment") << QByteArray(" ;x\r\n[001]\r\n ;Path=y\r\nPath=x\r\n")
                                      << QStringList{u""_s} << QStringList{u"x"_s};
    QTest::newRow("utf-16") << utf16le(u"[001]\r\nPath=x\r\nTitle=\u0416\r\n"_s)
                            << QStringList{u"\u0416"_s} << QStringList{u"x"_s};
}

// From a file on disk, where the list refers to the file's bytes, and from bytes in memory.
void TestFavorites::readsByTheProfileRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.cfg"_s);
    writeBytes(path, bytes);
    Report fromDisk, fromMemory;
    // This local hides the helper of the same name, which is why the way from memory calls
    // favoritesFromProfile directly.
    const Stations read = ReadFavoritesList(path, fromDisk);
    QCOMPARE(titelList(read), titles);
    QCOMPARE(urlList(read), urls);
    QVERIFY(favoritesFromProfile(ProfileText::fromBytes(bytes), u"f.cfg"_s, fromMemory) == read);
    // Both ways are given the name f.cfg, so a notice that names the file has the same wording in
    // both reports.
    QCOMPARE(describe(fromMemory), describe(fromDisk));
}

void TestFavorites::newFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"favorites.cfg"_s);
    Report report;
    // An empty list is still written: the file comes into being with the comment alone.
    WriteFavoritesList(Stations(), path, report);
    QCOMPARE(readBytes(path), kComment);
    // This second write meets the file left by the first, so it also shows that the stations
    // follow the comment already there.
    WriteFavoritesList(stationsFromLists({u"One"_s, u"Two"_s}, {u"u1"_s, u"u2"_s}), path, report);
    QCOMPARE(readBytes(path), kComment + station(1, "u1", "One") + station(2, "u2", "Two"));
    QVERIFY(report.isEmpty());
    // Nothing else may be in the directory, such as a temporary file left behind by the write.
    QCOMPARE(entries(dir.path()), QStringList{u"favorites.cfg"_s});
}

void TestFavorites::streamedSectionsNumberedAsWritten()
{
    // A station without an address first: the sections streamed into a new file are numbered by
    // what was written, so that no gap ends the players' reading before B.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"favorites.cfg"_s);
    Report report;
    WriteFavoritesList(stationsFromLists({u"X"_s, u"A"_s, u"B"_s}, {QString(), u"ua"_s, u"ub"_s}),
                       path, report);
    QCOMPARE(readBytes(path), kComment + station(1, "ua", "A") + station(2, "ub", "B"));
    Report again;
    QCOMPARE(titelList(ReadFavoritesList(path, again)), (QStringList{u"A"_s, u"B"_s}));
}

void TestFavorites::unicodeCountedPerStation()
{
    // Title and address beyond ANSI are one station made UTF-16 for, not two.
    ProfileFile file = ProfileFile::fromBytes({});
    Report report;
    favoritesIntoProfile(
        file, stationsFromLists({u"Ω"_s, u"A"_s, u"東"_s}, {u"http://x/Ω"_s, u"ua"_s, u"u3"_s}),
        u"favorites.cfg"_s, report);
    QCOMPARE(report.notices().size(), 1);
    QCOMPARE(report.notices().first().kind, Notice::Kind::WrittenAsUtf16);
    // Stations 1 and 3 are counted. Counting texts instead would give 3, since both the title and
    // the address of station 1 lie beyond ANSI.
    QCOMPARE(report.notices().first().count, 2);
}

void TestFavorites::asciiWriteKeepsAnsi()
{
    // ANSI for its lone "\xE9", though "\xC3\xA9" could pass for UTF-8; what replaces it is ASCII
    // alone, which every encoding reads alike: the file stays ANSI, without a mark.
    ProfileFile file = ProfileFile::fromBytes(station(1, "http://old", "Caf\xC3\xA9\xE9"));
    Report report;
    favoritesIntoProfile(file, stationsFromLists({u"A"_s}, {u"http://a"_s}), u"f.cfg"_s, report);
    // The section is rewritten in its place and the comment, which this file did not have, comes
    // after it.
    QCOMPARE(file.toBytes(), station(1, "http://a", "A") + kComment);
    QVERIFY(report.isEmpty());
}

void TestFavorites::updateKeepsOtherContent()
{
    // Three stations into a file that held five: 004 and 005 go, everything else stays.
    const QByteArray before = "; a comment of the user\r\n[Settings]\r\nVolume=7\r\n" +
                              station(1, "old1", "O1") + "Extra=kept\r\n" +
                              station(2, "old2", "O2") + station(3, "old3", "O3") +
                              station(4, "old4", "O4") + station(5, "old5", "O5") +
                              "[0042]\r\nPath=not a station section\r\n";
    ProfileFile file = ProfileFile::fromBytes(before);
    Report report;
    // The old 004 and 005 have to go because the reader runs on through consecutive numbers: left
    // in place, they would be read as a fourth and a fifth station behind the three new ones.
    favoritesIntoProfile(
        file, stationsFromLists({u"N1"_s, u"N2"_s, u"N3"_s}, {u"n1"_s, u"n2"_s, u"n3"_s}),
        u"favorites.cfg"_s, report);
    const QByteArray after = file.toBytes();
    // In section 001 only the writer's own keys change, so "Extra=kept" stays behind them.
    // "[0042]" stays too, as the name for station 42 would be "042".
    QCOMPARE(after, "; a comment of the user\r\n[Settings]\r\nVolume=7\r\n" +
                        station(1, "n1", "N1") + "Extra=kept\r\n" + station(2, "n2", "N2") +
                        station(3, "n3", "N3") + "[0042]\r\nPath=not a station section\r\n" +
                        kComment);
    QCOMPARE(urlList(read(after)), (QStringList{u"n1"_s, u"n2"_s, u"n3"_s}));

    // Writing an empty list into a file with stations must leave none to read, yet spare the
    // sections that are not stations.
    ProfileFile emptied = ProfileFile::fromBytes(after);
    favoritesIntoProfile(emptied, Stations(), u"favorites.cfg"_s, report);
    QCOMPARE(read(emptied.toBytes()).size(), 0);
    QVERIFY(emptied.toBytes().contains("[Settings]\r\nVolume=7\r\n"));
}

void TestFavorites::updateWritesWhatDiffers_data()
{
    // Into each file: "Caf\xE9 " (its blank goes) or "Caf\xE9" at http://a, and B at http://b.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QByteArray>("after"); // empty: the file as it was, and unchanged
    const QStringList titles{u"Caf\u00e9"_s, u"B"_s}, urls{u"http://a"_s, u"http://b"_s};
    const QByteArray both = station(1, "http://a", "Caf\xE9") + station(2, "http://b", "B");
    // The file already holds what is to be written, so it must not count as changed.
    QTest::newRow("held") << both + kComment << titles << urls << QByteArray();
    // The blank at the end of the title is dropped before the comparison with the file; compared
    // as given, the title would seem new and cause a needless write.
    QTest::newRow("held, a blank that goes")
        << both + kComment << QStringList{u"Caf\u00e9 "_s, u"B"_s} << urls << QByteArray();
    // Names of keys are compared without regard to letter case, and entries whose values match are
    // not respelled.
    QTest::newRow("held, keys in other letters")
        << "[001]\r\npath=http://a\r\nTITLE=Caf\xE9\r\naudionum=1\r\n" +
               station(2, "http://b", "B") + kComment
        << titles << urls << QByteArray();
    // Forty lines of 9 bytes put 360 bytes between the keys of 001 and the start of 002; the
    // comparison has to get past them and still find both stations held.
    QTest::newRow("held in a long section")
        << station(1, "http://a", "Caf\xE9") + QByteArray("Other=1\r\n").repeated(40) +
               station(2, "http://b", "B") + kComment
        << titles << urls << QByteArray();
    // The second Path already has the wanted address, but readers take the first. That one is
    // corrected and the second left alone, so the result has the same line twice.
    QTest::newRow("the first of a repeated key differs")
        << "[001]\r\nPath=http://old\r\nPath=http://a\r\nTitle=Caf\xE9\r\nAudioNum=1\r\n" +
               station(2, "http://b", "B") + kComment
        << titles << urls
        << "[001]\r\nPath=http://a\r\nPath=http://a\r\nTitle=Caf\xE9\r\nAudioNum=1\r\n" +
               station(2, "http://b", "B") + kComment;
    // The same rule for sections: the first [001] is the one that is read, so it is rewritten
    // although a later [001] already matches.
    QTest::newRow("the first of a repeated section differs")
        << station(1, "http://old", "Caf\xE9") + both + kComment << titles << urls
        << station(1, "http://a", "Caf\xE9") + both + kComment;
    // Unlike names of keys, values are compared with their letter case, so "CAFÉ" replaces "Café".
    // "\xC9" is the capital É in ANSI.
    QTest::newRow("a title in other letters")
        << both + kComment << QStringList{u"CAF\u00c9"_s, u"B"_s} << urls
        << station(1, "http://a", "CAF\xC9") + station(2, "http://b", "B") + kComment;
    // Numbered past a station without an address, each station's section is the one before the
    // one its place in the list would have.
    QTest::newRow("after a station without an address")
        << station(1, "http://old", "Old") + station(2, "http://a", "Caf\xE9") +
               station(3, "http://b", "B") + kComment
        << QStringList{u"X"_s, u"Caf\u00e9"_s, u"B"_s}
        << QStringList{QString(), u"http://a"_s, u"http://b"_s} << both + kComment;
}

void TestFavorites::updateWritesWhatDiffers()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    QFETCH(QByteArray, after);
    ProfileFile file = ProfileFile::fromBytes(before);
    Report report;
    favoritesIntoProfile(file, stationsFromLists(titles, urls), u"favorites.cfg"_s, report);
    // Checked apart from the bytes, because a rewrite with the same values would give equal bytes
    // and go unnoticed.
    QCOMPARE(file.changed(), !after.isEmpty());
    QCOMPARE(file.toBytes(), after.isEmpty() ? before : after);
}

void TestFavorites::longUpdateAskedInParts()
{
    // Long enough for the file to be asked on several threads: the stations changed at the edges
    // of their parts are written, as into a new file.
    constexpr int kStations = 3 * 65536 + 5;
    QStringList titles, urls;
    for (int i = 0; i < kStations; ++i) {
        titles.append(u"S%1"_s.arg(i));
        urls.append(u"http://s%1"_s.arg(i));
    }
    Report report;
    ProfileFile old = ProfileFile::fromBytes({});
    favoritesIntoProfile(old, stationsFromLists(titles, urls), u"favorites.cfg"_s, report);
    // With 196613 stations, these are the first and the last, the three around index 65536, and
    // index 98306 in the middle.
    for (const int i : {0, 65535, 65536, 65537, kStations / 2, kStations - 1})
        titles[i] = u"changed %1"_s.arg(i);
    const Stations stations = stationsFromLists(titles, urls);
    // Starts from bytes parsed anew, as an existing file would be, rather than from the object
    // that has just built them.
    ProfileFile updated = ProfileFile::fromBytes(old.toBytes());
    favoritesIntoProfile(updated, stations, u"favorites.cfg"_s, report);
    ProfileFile fresh = ProfileFile::fromBytes({});
    favoritesIntoProfile(fresh, stations, u"favorites.cfg"_s, report);
    // Whole files can be compared because the old one was started empty too, and so has its
    // comment ahead of the stations like the fresh one.
    QCOMPARE(updated.toBytes(), fresh.toBytes());
}

void TestFavorites::beyondThePlayersAmongOtherLosses()
{
    // Past the players' 999th: station 1001 with a line break, 1002 without an address. Each
    // loss is told in the order it was first met, and each station changed counts once.
    QStringList titles, urls;
    for (int i = 1; i <= 1003; ++i) {
        titles.append(i == 1001 ? u"two\nlines"_s : u"S%1"_s.arg(i));
        urls.append(i == 1002 ? QString() : u"http://s%1"_s.arg(i));
    }
    ProfileFile file = ProfileFile::fromBytes({});
    Report report;
    favoritesIntoProfile(file, stationsFromLists(titles, urls), u"favorites.cfg"_s, report);
    // The three stations past the limit are 1000, 1001 and 1003. Station 1002 is not written, so
    // it counts only as left out, and 1003 moves up into section 1002.
    QCOMPARE(describe(report),
             (QStringList{u"3 stations after station 999 written to favorites.cfg, which the "
                          u"players do not read (first: #1000 \"S1000\")"_s,
                          u"line breaks written as blanks in favorites.cfg for 1 station (first: "
                          u"#1001 \"two\\nlines\")"_s,
                          u"1 station without an address left out of favorites.cfg (first: #1002 "
                          u"\"S1002\")"_s}));
    // Stations 1000 to 1003. The notices add up to 3 + 1 + 1 = 5, but 1001 is in two of them.
    QCOMPARE(report.changedStations(), 4);
    // All 1003 but the one without an address; those past the players' limit are written as well.
    QCOMPARE(report.written(), 1002);
}

void TestFavorites::keptBytesThatLookLikeUtf8()
{
    // ANSI for its lone "\xE9"; once that station is replaced, what stays ("Ã©" in Windows-1252)
    // is valid UTF-8 and would read back as "é": the file must leave ANSI for UTF-16.
    ProfileFile file = ProfileFile::fromBytes("[Other]\r\nName=\xC3\xA9\r\n" +
                                              station(1, "http://old", "Caf\xE9"));
    QCOMPARE(file.read(u"Other", u"Name"), u"\u00c3\u00a9"_s);
    Report report;
    favoritesIntoProfile(file, stationsFromLists({u"A"_s}, {u"http://a"_s}), u"f.cfg"_s, report);
    const QByteArray after = file.toBytes();
    // Parsed again from the bytes, since the danger lies in how the next reader decodes them, not
    // in what this object holds.
    QCOMPARE(ProfileFile::fromBytes(after).read(u"Other", u"Name"), u"\u00c3\u00a9"_s);
    QCOMPARE(urlList(read(after)), QStringList{u"http://a"_s});
}

// The literal in the first row is split after "\x80" because a hex escape takes in every hex digit
// that follows, and "b" is one.
void TestFavorites::brokenUtf8AfterAMark_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    // Each bad byte that starts no sequence is one U+FFFD, not a lost line or a lost title.
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80"
                                                            "b")
                                              << u"a\ufffdb"_s;
    // "\xC3" announces a second byte, but "x" cannot be one: only the "\xC3" is replaced and "x"
    // stays. The "\xE9" is cut off by the end of the value.
    QTest::newRow("two bad sequences") << QByteArray("\xC3x\xE9") << u"\ufffdx\ufffd"_s;
}

void TestFavorites::brokenUtf8AfterAMark()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    // The mark settles that the file is UTF-8. Without it, such bad bytes would make the file
    // count as ANSI and no U+FFFD would appear.
    const Stations stations =
        read(QByteArray("\xEF\xBB\xBF[001]\r\nPath=http://a\r\nTitle=") + value + "\r\n");
    QCOMPARE(titelList(stations), QStringList{expected});
    // The list holds the text decoded, not the file's bytes: every writer relies on that.
    QByteArray scratch;
    QVERIFY(stations.titelWtf8(0, scratch).isValidUtf8());
}

void TestFavorites::stationsWithoutAddressAreLeftOut()
{
    ProfileFile file = ProfileFile::fromBytes({});
    Report report;
    favoritesIntoProfile(file,
                         stationsFromLists({u"A"_s, u"No address"_s, u"Blank"_s, u"D"_s},
                                           {u"ua"_s, QString(), u" \r\n"_s, u"ud"_s}),
                         u"favorites.cfg"_s, report);
    // An address of nothing but a blank and a line break counts as none, so stations 2 and 3 are
    // left out and D moves up to section 002, leaving no gap.
    QCOMPARE(file.toBytes(), kComment + station(1, "ua", "A") + station(2, "ud", "D"));
    QCOMPARE(report.notices().size(), 1);
    const Notice& notice = report.notices().first();
    QCOMPARE(notice.kind, Notice::Kind::MissingAddress);
    QCOMPARE(notice.count, 2);
    // The number is the station's place in the list given, not that of a section, since a station
    // left out has no section.
    QCOMPARE(notice.firstNumber, 2);
    QCOMPARE(notice.firstTitle, u"No address"_s);
    QCOMPARE(
        describe(notice),
        u"2 stations without an address left out of favorites.cfg (first: #2 \"No address\")"_s);
}

void TestFavorites::lineBreaksFlattened()
{
    ProfileFile file = ProfileFile::fromBytes({});
    Report report;
    favoritesIntoProfile(
        file,
        stationsFromLists({u"Two\r\nlines"_s, u"ok"_s}, {u"http://a\n[001]\nPath=x"_s, u"u"_s}),
        u"favorites.cfg"_s, report);
    // Written as it is, the address would break into lines of its own and add a false "[001]"
    // section. The CR LF in the title becomes one blank, not two.
    QCOMPARE(file.toBytes(),
             kComment + station(1, "http://a [001] Path=x", "Two lines") + station(2, "u", "ok"));
    QCOMPARE(report.notices().size(), 1);
    QCOMPARE(report.notices().first().kind, Notice::Kind::LineBreaks);
    // Title and address of station 1 were both flattened, which still counts as one station.
    QCOMPARE(report.notices().first().count, 1);
}

void TestFavorites::unicodeTitlesKept()
{
    const Stations stations = stationsFromLists({u"Радио Ω"_s, u"Café"_s}, {u"u1"_s, u"u2"_s});
    ProfileFile file = ProfileFile::fromBytes({});
    Report report;
    favoritesIntoProfile(file, stations, u"favorites.cfg"_s, report);
    const QByteArray bytes = file.toBytes();
    // One title beyond ANSI turns the whole file into UTF-16LE, "Café" included, as a file has a
    // single encoding.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QCOMPARE(read(bytes), stations);
    QCOMPARE(report.notices().size(), 1);
    QCOMPARE(report.notices().first().kind, Notice::Kind::WrittenAsUtf16);
    QCOMPARE(report.notices().first().firstNumber, 1);

    // The counterpart: "é" is in the ANSI code page, so "Café" alone causes neither UTF-16 nor a
    // notice.
    ProfileFile ansi = ProfileFile::fromBytes({});
    Report none;
    favoritesIntoProfile(ansi, stationsFromLists({u"Café"_s}, {u"u"_s}), u"favorites.cfg"_s, none);
    QCOMPARE(ansi.toBytes(), kComment + station(1, "u", "Caf\xE9"));
    QVERIFY(none.isEmpty());
}

void TestFavorites::utf8FileWithoutMarkBecomesUtf16()
{
    // Our reader takes it for UTF-8; the Windows functions would read it in the ANSI code page and
    // garble every non-ASCII title, old and new. As UTF-16LE with its mark both read it right.
    ProfileFile file = ProfileFile::fromBytes(kComment + station(1, "u1", "Z\xC3\xBCrich"));
    Report report;
    favoritesIntoProfile(file, stationsFromLists({u"Zürich"_s, u"café"_s}, {u"u1"_s, u"u2"_s}),
                         u"favorites.cfg"_s, report);
    const QByteArray bytes = file.toBytes();
    // fromLatin1 maps each byte to the character of the same number, so "\xFC" and "\xE9" stand
    // for "ü" and "é" in the expected text.
    QCOMPARE(bytes, utf16le(QString::fromLatin1(kComment + station(1, "u1", "Z\xFCrich") +
                                                station(2, "u2", "caf\xE9"))));
    QCOMPARE(titelList(read(bytes)), (QStringList{u"Zürich"_s, u"café"_s}));
}

// In the first row the line with "\xFF" makes the list invalid as UTF-8, so that it is read as
// Windows-1252. Having no address, that line does not turn up among the expected titles.
void TestFavorites::newFileThatCouldPassForUtf8_data()
{
    QTest::addColumn<QByteArray>("radioTxt");
    QTest::addColumn<QStringList>("titles");
    // Kept in the list as the source's Windows-1252 bytes, and as WTF-8 from a UTF-8 source: in
    // Windows-1252 "\xC3\xA9" is valid UTF-8, so an ANSI file would read back as "é".
    QTest::newRow("windows-1252 list")
        << QByteArray("\xC3\xA9;http://a\r\n\xFF;\r\n") << QStringList{u"\u00c3\u00a9"_s};
    // "\xC3\x83" is "Ã" and "\xC2\xA9" is "©", so the title is the same as in the row above,
    // reached from other bytes.
    QTest::newRow("utf-8 list") << QByteArray("\xC3\x83\xC2\xA9;http://a\r\n")
                                << QStringList{u"\u00c3\u00a9"_s};
}

void TestFavorites::newFileThatCouldPassForUtf8()
{
    QFETCH(QByteArray, radioTxt);
    QFETCH(QStringList, titles);
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"radio.txt"_s), radioTxt);
    Report report;
    // The list comes from the radio.txt reader rather than from stationsFromLists, so that it
    // holds its texts in the form that reader keeps them.
    const Stations stations = ReadRadioTxt(dir.filePath(u"radio.txt"_s), report);
    const QString path = dir.filePath(u"favorites.cfg"_s);
    WriteFavoritesList(stations, path, report);
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QCOMPARE(titelList(read(bytes)), titles);
}

void TestFavorites::commentStaysOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"favorites.mpc_lst"_s);
    const Stations stations = stationsFromLists({u"A"_s}, {u"u"_s});
    Report report;
    // The first pass creates the file; the other two update it and must find the comment instead
    // of adding another.
    for (int i = 0; i < 3; ++i)
        WriteFavoritesList(stations, path, report);
    QCOMPARE(readBytes(path), kComment + station(1, "u", "A"));
}

void TestFavorites::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"favorites.cfg"_s);
    // The signs of the format itself appear inside values: only the first "=" of a line separates
    // key and value, and a semicolon or bracket after it is plain text. The second station checks
    // that an empty title comes back equal.
    const Stations stations =
        stationsFromLists({u"Ö1"_s, QString(), u"semi;colon = equals"_s, u"[not a section]"_s},
                          {u"http://a/?x=1&y=2"_s, u"http://b"_s, u"http://c;d"_s, u"http://e"_s});
    Report report;
    WriteFavoritesList(stations, path, report);
    QCOMPARE(ReadFavoritesList(path, report), stations);
}

void TestFavorites::failureLeavesTargetAsItWas()
{
    QTemporaryDir dir;
    // The folder "sub" is never made, so the write has to fail.
    const QString path = dir.filePath(u"sub/favorites.cfg"_s);
    Report report;
    try {
        WriteFavoritesList(stationsFromLists({u"A"_s}, {u"u"_s}), path, report);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(), u"In %1 kann nicht geschrieben werden"_s.arg(shown(path)));
    }
    // Neither the missing folder nor a temporary file may have been created by the failed write.
    QVERIFY(entries(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestFavorites)
#include "tst_favorites.moc"
