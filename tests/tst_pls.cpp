/*
 * Runs the .pls reader and writer against tables of small playlists and compares stations, notices
 * and bytes. A slot whose name ends in _data fills a table, and Qt Test then runs the slot of the
 * same name once for each row. Reader cases take bytes from memory or a file on disk and check
 * titles, addresses and what the Report collected on the way. Writer cases check the exact bytes,
 * or the file and directory left behind. Slots that write files make their own temporary
 * directory, so none depends on what another left.
 */
#include "TestSupport.h"

#include "core/ConversionError.h"
#include "formats/PlsPlaylist.h"
#include "platform/FileIo.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileText.h"

#include <cerrno>

using namespace Qt::StringLiterals;
// Lets ioErrors_data() hold SystemError values in a column. The macro specialises a Qt template,
// so it has to stand at global scope, ahead of the first column of that type.
Q_DECLARE_METATYPE(SystemError)

namespace {

// Parses bytes as if they came from a file named x.pls, the name that notices then quote. Without
// a report the notices go into a local one and are dropped, so a caller that passes none checks
// stations only.
Stations read(const QByteArray& bytes, Report* report = nullptr)
{
    Report ignored;
    return readPls(ProfileText::fromBytes(bytes), u"x.pls"_s, report ? *report : ignored);
}

// Serialises through writePls under the name radio.pls, which the notice texts expected in
// writerTellsWhatItChanged() quote.
QByteArray written(const Stations& stations, Report* report = nullptr)
{
    return serialized(writePls, stations, u"radio.pls"_s, report);
}

// What the reader said beside the relative addresses, which rows with addresses such as "a" have.
QList<Notice> beyondRelative(const Report& report)
{
    QList<Notice> notices;
    for (const Notice& n : report.notices()) {
        // The remaining notices keep their order, so first() in a caller is the first one said
        // about something else.
        if (n.kind != Notice::Kind::RelativeAddress)
            notices.append(n);
    }
    return notices;
}

// Gives the notices as text, so a row can list them as plain strings. An empty list in a row thus
// asserts that nothing beyond relative addresses was said.
QStringList describedBeyondRelative(const Report& report)
{
    QStringList lines;
    for (const Notice& n : beyondRelative(report))
        lines.append(describe(n));
    return lines;
}

// Returns the message of the ConversionError, or "<no error>" if the write went through, so that a
// write that should have failed shows up as a mismatch in the caller's comparison.
QString writeFailure(const Stations& stations, const QString& path)
{
    Report report;
    try {
        WritePlsPlaylist(stations, path, report);
    } catch (const ConversionError& error) {
        return error.message();
    }
    return u"<no error>"_s;
}

} // namespace

// Qt Test finds the tests through the private slots. Those ending in _data are not tests
// themselves: they are called ahead of their namesake, and the column names they add must match
// its QFETCH names and types.
class TestPls : public QObject {
    Q_OBJECT
private slots:
    void countForms_data();
    void countForms();
    void missingAndExtraEntries_data();
    void missingAndExtraEntries();
    void realWorldFiles_data();
    void realWorldFiles();
    void relativeAddressesSaid_data();
    void relativeAddressesSaid();
    void countIsBounded_data();
    void countIsBounded();
    void entriesAboveTheCountAreReported_data();
    void entriesAboveTheCountAreReported();
    void readsByTheProfileRules_data();
    void readsByTheProfileRules();
    void writesExactLines_data();
    void writesExactLines();
    void writerTellsWhatItChanged();
    void roundTrip();
    void replacesWholeFile();
    void longPaths();
    void ioErrors_data();
    void ioErrors();
    void failedWriteKeepsPreviousFile_data();
    void failedWriteKeepsPreviousFile();
};

// Titles and urls run in parallel, one item per station, so their length is also the expected
// number of stations. The row with a NUL passes its length, 48, because a QByteArray made from a
// plain C string would end at the NUL; the value itself does end there, and the blank before it
// goes too, which leaves "b".
void TestPls::readsByTheProfileRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("notices");
    Report ignored;
    // The first row feeds the writer's own output to the reader, including a station whose title
    // is empty.
    const QByteArray written = serialized(
        writePls, stationsFromLists({u"Caf\u00e9"_s, u""_s}, {u"http://a"_s, u"http://b"_s}),
        u"radio.pls"_s, &ignored);
    QTest::newRow("as written") << written << QStringList{u"Caf\u00e9"_s, u""_s}
                                << QStringList{u"http://a"_s, u"http://b"_s} << QStringList{};
    // With the UTF-8 mark in front, the bytes C3 A9 are one é. The count applies although it
    // follows the entries, and section and key names match in any case.
    QTest::newRow("utf-8, count last, other keys")
        << QByteArray("\xEF\xBB\xBF[Playlist]\nFile1=http://\xC3\xA9\nLength1=-1\nTITLE1=T\n"
                      "Version=2\nNumberOfEntries=1\n")
        << QStringList{u"T"_s} << QStringList{u"http://\u00e9"_s} << QStringList{};
    // The first entry of a name wins even when its value is empty: title1= hides Title1=x, file1=a
    // hides FILE1=b, and the count stays 2 despite the later 1. Station 2 has an address but no
    // title.
    QTest::newRow("first entry of a name, empty ones too")
        << QByteArray("[playlist]\r\nnumberofentries=2\r\ntitle1=\r\nTitle1=x\r\nfile1=a\r\n"
                      "FILE1=b\r\nfile2=c\r\nnumberofentries=1\r\n")
        << QStringList{u""_s, u""_s} << QStringList{u"a"_s, u"c"_s} << QStringList{};
    // Numbers 1 and 3 give two stations in number order, with no empty one for the gap at 2.
    // file01 is neither number 1 nor a station of its own, and title0 adds nothing.
    QTest::newRow("without a count, beyond it, leading zeros")
        << QByteArray("[playlist]\r\nfile3=c\r\nfile1=a\r\nfile01=z\r\ntitle0=y\r\n")
        << QStringList{u""_s, u""_s} << QStringList{u"a"_s, u"c"_s} << QStringList{};
    // file2 and title2 share a number, so they count as one unread station, and the notice quotes
    // the title found for it.
    QTest::newRow("entries above the count")
        << QByteArray("[playlist]\r\nnumberofentries=1\r\nfile1=a\r\nfile2=b\r\ntitle2=B\r\n")
        << QStringList{u""_s} << QStringList{u"a"_s}
        << QStringList{
               u"1 station numbered above the count of 1 in radio.pls left unread (first: #2 \"B\")"_s};
    // A line without "=" is an entry without a value: it hides the later ones of its name.
    QTest::newRow("entry without =, and a NUL")
        << QByteArray("[playlist]\r\nfile1\r\nfile1=x\r\ntitle1\r\nfile2=b \0c\r\n", 48)
        << QStringList{u""_s, u""_s} << QStringList{u""_s, u"b"_s} << QStringList{};
    QTest::newRow("blank before =") << QByteArray("[playlist]\r\nfile1 =a\r\n")
                                    << QStringList{u""_s} << QStringList{u"a"_s} << QStringList{};
    // A surrounding pair of either quote character is not part of the value.
    QTest::newRow("quoted value") << QByteArray("[playlist]\r\nfile1=\"a\"\r\ntitle1='t'\r\n")
                                  << QStringList{u"t"_s} << QStringList{u"a"_s} << QStringList{};
    QTest::newRow("trailing blank") << QByteArray("[playlist]\r\nfile1=a \r\n")
                                    << QStringList{u""_s} << QStringList{u"a"_s} << QStringList{};
    // A commented entry must not count as number 2, which without a count would add a station.
    QTest::newRow("comment") << QByteArray("[playlist]\r\n;file2=x\r\nfile1=a\r\n")
                             << QStringList{u""_s} << QStringList{u"a"_s} << QStringList{};
    // The header [x] ends the playlist section, so the file1 after it belongs to another one.
    QTest::newRow("another section") << QByteArray("[playlist]\r\n[x]\r\nfile1=a\r\n")
                                     << QStringList{} << QStringList{} << QStringList{};
    // Windows-1252 has no Ж, so this row passes only if the bytes are really decoded as UTF-16.
    QTest::newRow("utf-16") << utf16le(u"[playlist]\r\nfile1=\u0416\r\n"_s) << QStringList{u""_s}
                            << QStringList{u"\u0416"_s} << QStringList{};
    // There is no mark here, and a lone E9 before a line end is not valid UTF-8, so it has to be
    // read as the é of the code page.
    QTest::newRow("windows-1252") << QByteArray("[playlist]\r\nfile1=a\r\ntitle1=Caf\xE9\r\n")
                                  << QStringList{u"Caf\u00e9"_s} << QStringList{u"a"_s}
                                  << QStringList{};
}

// From a file on disk, where the list refers to the file's bytes, and from bytes in memory.
void TestPls::readsByTheProfileRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    QFETCH(QStringList, notices);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"radio.pls"_s);
    writeBytes(path, bytes);
    Report fromDisk, fromMemory;
    // This local hides the helper read(). The memory case below calls readPls directly in any
    // case, since the rows' notices quote radio.pls and the helper would name the file x.pls.
    const Stations read = ReadPlsPlaylist(path, fromDisk);
    QCOMPARE(titelList(read), titles);
    QCOMPARE(urlList(read), urls);
    QCOMPARE(describedBeyondRelative(fromDisk), notices);
    // Compares the whole lists, so both ways of reading must agree in everything the stations'
    // comparison covers.
    QVERIFY(readPls(ProfileText::fromBytes(bytes), u"radio.pls"_s, fromMemory) == read);
    QCOMPARE(describedBeyondRelative(fromMemory), notices);
}

// The file always has four entries, which tells the outcomes apart: 3 means the count was obeyed,
// 0 that it was there but unusable, and 4 that it was treated as missing.
void TestPls::countForms_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<int>("stations");
    // Decimal may have a plus sign, leading zeros or leading blanks; hexadecimal starts with 0x, $
    // or x, with the x in either case.
    for (const char* form : {"3", "0x3", "0X3", "$3", "x3", "X3", "+3", "003", "   3"})
        QTest::addRow("%s", form) << QByteArray(form) << 3;
    // 2147483648 is one more than a signed 32-bit integer holds. "3x" is rejected as a whole, not
    // read as 3 up to the x, and "0x" has no digits. None of these falls back to the numbered
    // entries as a missing count does.
    for (const char* form : {"abc", "-3", "2147483648", "0x", "$FFFFFFFF", "0", "3x"})
        QTest::addRow("invalid or not positive: '%s'", form) << QByteArray(form) << 0;
    // Without a count the file's numbered entries are its stations.
    QTest::newRow("missing: the entries") << QByteArray("<none>") << 4;
    QTest::newRow("empty: the entries") << QByteArray("") << 4;
    // The quotes come off before the value is judged, which leaves it empty and so the same as no
    // count.
    QTest::newRow("quoted empty: the entries") << QByteArray("\"\"") << 4;
}

void TestPls::countForms()
{
    QFETCH(QByteArray, count);
    QFETCH(int, stations);
    QByteArray file = "[playlist]\r\nfile1=a\r\nfile2=b\r\nfile3=c\r\nfile4=d\r\n";
    if (count != "<none>")
        file += "numberofentries=" + count + "\r\n";
    QCOMPARE(read(file).size(), stations);
}

// A null QString compares equal to an empty one, so QString() in these lists stands for a missing
// value as well as an empty one.
void TestPls::missingAndExtraEntries_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");
    // Number 2 has a title but no file entry. It stays as a station with an empty address, so t3
    // remains paired with u3 and does not slide up.
    QTest::newRow("missing entries read empty")
        << QByteArray("[playlist]\nnumberofentries=3\nfile1=u1\nfile3=u3\ntitle1=t1\ntitle2=t2\n"
                      "title3=t3\n")
        << QStringList{u"t1"_s, u"t2"_s, u"t3"_s} << QStringList{u"u1"_s, QString(), u"u3"_s};
    QTest::newRow("entries above the count ignored")
        << QByteArray("[playlist]\nnumberofentries=2\nfile1=u1\nfile2=u2\nfile3=u3\nfile5=u5\n")
        << QStringList{QString(), QString()} << QStringList{u"u1"_s, u"u2"_s};
    // Only file entries with a proper number make stations, here 1, 3 and 10. They are ordered as
    // numbers, since as text 10 would come before 3. length2 alone adds nothing, and file0, file01
    // and filex are no numbered entries.
    QTest::newRow("no count: the numbered entries, in number order")
        << QByteArray("[playlist]\nfile10=u10\ntitle3=t3\nFILE1=u1\nfile0=x\nfile01=x\nfilex=x\n"
                      "file3=u3\nlength2=-1\n")
        << QStringList{QString(), u"t3"_s, QString()} << QStringList{u"u1"_s, u"u3"_s, u"u10"_s};
    {
        // More entries than a sort does by insertion, in reverse, a second file1 after them: the
        // sort into number order must keep file order within a number, so the first one wins.
        QByteArray reversed = "[playlist]\n";
        QStringList titles, urls;
        // With the later file1 the list has 18 entries. libstdc++ sorts up to 16 elements by
        // insertion alone, which keeps equal ones in order, so a shorter list could pass even with
        // an unstable sort.
        for (int n = 17; n >= 1; --n)
            reversed += "file" + QByteArray::number(n) + "=u" + QByteArray::number(n) + '\n';
        for (int n = 1; n <= 17; ++n) {
            titles.append(QString());
            urls.append(u"u"_s + QString::number(n));
        }
        QTest::newRow("17 entries in reverse, a later file1") << reversed + "file1=later\n"
                                                              << titles << urls;
    }
    QTest::newRow("no count, no entries")
        << QByteArray("[playlist]\nversion=2\n") << QStringList() << QStringList();
    QTest::newRow("no playlist section")
        << QByteArray("[other]\nnumberofentries=2\nfile1=u\n") << QStringList() << QStringList();
    // Text without any section yields an empty list and no exception.
    QTest::newRow("semicolon list")
        << QByteArray("Radio;http://x\r\n") << QStringList() << QStringList();
    // Values of 3000 and 4000 characters must arrive at full length, not cut at some buffer size.
    QTest::newRow("long values whole")
        << "[playlist]\nnumberofentries=1\nfile1=" + QByteArray(4000, 'u') +
               "\ntitle1=" + QByteArray(3000, 't') + "\n"
        << QStringList{QString(3000, u't')} << QStringList{QString(4000, u'u')};
}

// Reads without a report, so these rows check stations only; entriesAboveTheCountAreReported()
// covers what is said about the entries left out.
void TestPls::missingAndExtraEntries()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    const Stations stations = read(file);
    QCOMPARE(titelList(stations), titles);
    QCOMPARE(urlList(stations), urls);
}

void TestPls::realWorldFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("capitals, lengths, version, count last, UTF-8, LF")
        << u"winamp-style.pls"_s << QStringList{u"Radio One (128k)"_s, u"Café del Mar"_s}
        << QStringList{u"http://ice1.example.com:8000/live"_s,
                       u"http://ice2.example.com/stream.aac"_s};
    QTest::newRow("blanks, comments, quotes, other sections")
        << u"spaced-comments.pls"_s << QStringList{u"Quoted Title"_s, u"Second"_s, QString()}
        << QStringList{u"http://a.example/one"_s, u"http://b.example/two"_s,
                       u"http://c.example/three"_s};
    QTest::newRow("no count, as a radio station's own file")
        << u"no-count.pls"_s
        << QStringList{u"Example Radio (high quality)"_s, u"Example Radio (low quality)"_s,
                       u"Example Radio (backup)"_s}
        << QStringList{u"http://stream.example.org:8000/radio-high.mp3"_s,
                       u"http://stream.example.org:8000/radio-low.mp3"_s,
                       u"http://backup.example.org/radio.aac"_s};
    QTest::newRow("CR line ends") << u"cr-line-ends.pls"_s << QStringList{u"CR only"_s, u"Mac"_s}
                                  << QStringList{u"http://cr.example/1"_s,
                                                 u"http://cr.example/2"_s};
}

void TestPls::realWorldFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    Report report;
    const Stations stations = ReadPlsPlaylist(fixture(name), report);
    QCOMPARE(titelList(stations), titles);
    QCOMPARE(urlList(stations), urls);
    // Not filtered as elsewhere: the expected addresses are all absolute, so even a notice about
    // relative ones would be wrong.
    QVERIFY(report.isEmpty());
}

// Told once also where the entries, read in order at first, turn out not to be.
void TestPls::relativeAddressesSaid_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("count last") << QByteArray(
        "[playlist]\r\nfile1=music/a.mp3\r\nfile2=http://b\r\nfile3=C:\\c.mp3\r\n"
        "file4=../d.mp3\r\ntitle4=D\r\nnumberofentries=4\r\n");
    // The same four stations with file4 ahead of file3, so the entries no longer stand in number
    // order. The text expected is the same as for the row above.
    QTest::newRow("count first, an entry out of order")
        << QByteArray("[playlist]\r\nnumberofentries=4\r\nfile1=music/a.mp3\r\nfile2=http://b\r\n"
                      "file4=../d.mp3\r\ntitle4=D\r\nfile3=C:\\c.mp3\r\n");
}

void TestPls::relativeAddressesSaid()
{
    QFETCH(QByteArray, file);
    Report report;
    const Stations stations = read(file, &report);
    QCOMPARE(stations.size(), 4);
    // Compares the complete list of notices, so a second notice, or a count that took an entry
    // twice, would show.
    QCOMPARE(describe(report),
             QStringList{u"2 stations in x.pls with an address relative to its folder, kept as "
                         u"written (first: #1 \"\")"_s});
}

// The station count in these rows is the smaller of the count and 100000, plus one for each file
// entry numbered above 100000 but not above the count. The notice is due when that total is less
// than the count asked for.
void TestPls::countIsBounded_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QList<int>>("entries"); // the numbers that have a file entry
    QTest::addColumn<int>("stations");
    QTest::addColumn<bool>("notice");
    QTest::newRow("the limit is honoured")
        << QByteArray("100000") << QList<int>{1, 3} << 100000 << false;
    QTest::newRow("just above: the limit")
        << QByteArray("100001") << QList<int>{1, 3} << 100000 << true;
    // Every number the count asks for read after all: no cap to speak of.
    QTest::newRow("just above, with the entry beyond the limit")
        << QByteArray("100001") << QList<int>{1, 100001} << 100001 << false;
    QTest::newRow("largest count")
        << QByteArray("2147483647") << QList<int>{1, 3} << 100000 << true;
    // The entries are out of order on purpose: 100001 must come at index 100000 and 120000 right
    // after it, which gives 100002 stations.
    QTest::newRow("entries above the limit, in number order")
        << QByteArray("150000") << QList<int>{1, 120000, 100001} << 100002 << true;
    QTest::newRow("an entry far out adds one station, not millions")
        << QByteArray("2147483647") << QList<int>{1, 2147483647} << 100001 << true;
    // 100004 lies between the limit and the count and is kept; 100006 is above the count and is
    // not. With no file1, the first station's address is empty.
    QTest::newRow("entries above the count are ignored")
        << QByteArray("100005") << QList<int>{100004, 100006} << 100001 << true;
}

void TestPls::countIsBounded()
{
    QFETCH(QByteArray, count);
    QFETCH(QList<int>, entries);
    QFETCH(int, stations);
    QFETCH(bool, notice);
    QByteArray file = "[playlist]\r\nnumberofentries=" + count + "\r\n";
    for (const int n : entries)
        file += "File" + QByteArray::number(n) + "=u" + QByteArray::number(n) + "\r\n";
    Report report;
    const Stations result = read(file, &report);
    QCOMPARE(result.size(), stations);
    // The bool serves as a repeat count: "u1" once if the row has an entry 1, otherwise the empty
    // string.
    QCOMPARE(result.url(0), u"u1"_s.repeated(entries.contains(1)));
    // None of the rows has an entry 2, so the second station is always one that only the count
    // called for.
    QCOMPARE(result.url(1), QString());
    QList<int> beyond;
    for (const int n : entries) {
        if (n > 100000 && n <= count.toLongLong())
            beyond.append(n);
    }
    // Stations beyond the limit follow in number order, whatever order the row lists its entries
    // in.
    std::sort(beyond.begin(), beyond.end());
    for (qsizetype i = 0; i < beyond.size(); ++i)
        QCOMPARE(result.url(100000 + i), u"u%1"_s.arg(beyond[i]));
    QList<Notice> capped;
    // The same report can also hold notices about relative addresses such as "u1" or about entries
    // above the count, so only the CountCapped ones are picked out.
    for (const Notice& n : report.notices()) {
        if (n.kind == Notice::Kind::CountCapped)
            capped.append(n);
    }
    QCOMPARE(capped.size(), notice ? 1 : 0);
    if (notice) {
        // The notice carries both figures: value is the count the file asked for and count the
        // stations actually read, for example 2147483647 and 100000.
        QCOMPARE(capped.first().value, count.toLongLong());
        QCOMPARE(capped.first().count, stations);
    }
}

// unread counts distinct numbers, not lines, and first is the lowest of them, not the one that
// comes first in the file. Rows with 0 unread expect no notice, so their first and title are never
// compared.
void TestPls::entriesAboveTheCountAreReported_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("title");
    // Above the count of 2 stand the numbers 5 and 3, each with a file and a title entry, so two
    // are unread. The first is 3 with title C although 5 comes earlier, and file04 is not taken as
    // a number.
    QTest::newRow("three numbers above, two entries for one")
        << QByteArray("[playlist]\nnumberofentries=2\nfile1=a\nfile2=b\nfile5=e\ntitle5=E\n"
                      "file3=c\ntitle3=C\nfile04=x\n")
        << 2 << 3 << u"C"_s;
    // "many" leaves no stations, so number 1 with only a file and number 2 with only a title are
    // both unread. The title is empty because number 1 has none.
    QTest::newRow("an invalid count leaves every entry unread")
        << QByteArray("[playlist]\nnumberofentries=many\nfile1=a\ntitle2=B\n") << 2 << 1
        << QString();
    // A title entry alone is enough for its number to be reported.
    QTest::newRow("a negative count too")
        << QByteArray("[playlist]\nnumberofentries=-1\ntitle7=G\n") << 1 << 7 << u"G"_s;
    QTest::newRow("none above") << QByteArray("[playlist]\nnumberofentries=3\nfile1=a\n") << 0 << 0
                                << QString();
    QTest::newRow("no count: nothing is above")
        << QByteArray("[playlist]\nfile1=a\nfile9=i\n") << 0 << 0 << QString();
}

void TestPls::entriesAboveTheCountAreReported()
{
    QFETCH(QByteArray, file);
    QFETCH(int, unread);
    QFETCH(int, first);
    QFETCH(QString, title);
    Report report;
    read(file, &report);
    // Addresses such as "a" could bring a notice about relative addresses, which would upset the
    // count of notices below.
    const QList<Notice> notices = beyondRelative(report);
    QCOMPARE(notices.size(), unread > 0 ? 1 : 0);
    if (unread > 0) {
        const Notice& n = notices.first();
        QCOMPARE(n.kind, Notice::Kind::BeyondCount);
        QCOMPARE(n.count, unread);
        QCOMPARE(n.firstNumber, first);
        QCOMPARE(n.firstTitle, title);
    }
}

void TestPls::writesExactLines_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QByteArray>("bytes");
    // An empty list still gets its section header and a count of 0.
    QTest::newRow("empty list") << QStringList() << QStringList()
                                << QByteArray("[playlist]\r\nnumberofentries=0\r\n");
    // Fixes the layout: the count first, then file before title for each number, with CRLF at each
    // line end.
    QTest::newRow("two stations")
        << QStringList{u"One"_s, u"Two"_s} << QStringList{u"http://1"_s, u"http://2"_s}
        << QByteArray("[playlist]\r\nnumberofentries=2\r\nfile1=http://1\r\ntitle1=One\r\n"
                      "file2=http://2\r\ntitle2=Two\r\n");
    // Blanks, quotes, "=" and ";" in a title go out untouched and without added quoting, and an
    // empty address still gets its file line.
    QTest::newRow("values exactly as they stand")
        << QStringList{u" \"Jazz\" = ; "_s} << QStringList{QString()}
        << QByteArray("[playlist]\r\nnumberofentries=1\r\nfile1=\r\ntitle1= \"Jazz\" = ; \r\n");
    // Each of the five letters of Радио becomes one "?", while é and € have the Windows-1252 bytes
    // E9 and 80 and are kept.
    QTest::newRow("ansi, with ? for what it cannot hold")
        << QStringList{u"Café Радио €"_s} << QStringList{u"http://x/é"_s}
        << QByteArray("[playlist]\r\nnumberofentries=1\r\nfile1=http://x/\xE9\r\n"
                      "title1=Caf\xE9 ????? \x80\r\n");
    // A "?" in an address would start a query: what the code page lacks is percent-encoded there.
    QTest::newRow("an address beyond the code page, percent-encoded")
        << QStringList{u"Tokyo 日本"_s} << QStringList{u"http://radio.example/日本/café?q=€"_s}
        << QByteArray("[playlist]\r\nnumberofentries=1\r\n"
                      "file1=http://radio.example/%E6%97%A5%E6%9C%AC/caf\xE9?q=\x80\r\n"
                      "title1=Tokyo ??\r\n");
    // A lone surrogate is no character, so it is written as U+FFFD, in UTF-8 the bytes EF BF BD.
    // The emoji is a pair of surrogates in UTF-16 but must be encoded as one character of four
    // bytes, not as two halves.
    QTest::newRow("a lone surrogate and an emoji in an address")
        << QStringList{u"x"_s} << QStringList{u"http://a/"_s + QChar(0xD800) + u"/\U0001F600"_s}
        << QByteArray("[playlist]\r\nnumberofentries=1\r\n"
                      "file1=http://a/%EF%BF%BD/%F0%9F%98%80\r\ntitle1=x\r\n");
    // CRLF becomes one blank, as does a lone CR or LF. If the break in the address were kept,
    // "[playlist]" would start a line of its own and read as a section header.
    QTest::newRow("line breaks become blanks")
        << QStringList{u"a\r\nb\rc\nd"_s} << QStringList{u"u\n[playlist]"_s}
        << QByteArray("[playlist]\r\nnumberofentries=1\r\nfile1=u [playlist]\r\n"
                      "title1=a b c d\r\n");
    QTest::newRow("a lone CR within the first eight bytes")
        << QStringList{u"abc\rdefgh"_s} << QStringList{u"http://a"_s}
        << QByteArray("[playlist]\r\nnumberofentries=1\r\nfile1=http://a\r\ntitle1=abc defgh\r\n");
}

void TestPls::writesExactLines()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    QFETCH(QByteArray, bytes);
    const Stations stations = stationsFromLists(titles, urls);
    QCOMPARE(written(stations), bytes);
    // The second writer must match writePls byte for byte on these rows, so a change to the output
    // of one has to be made in the other as well.
    QCOMPARE(serialized(writePlsGeneral, stations, u"radio.pls"_s), bytes);
}

void TestPls::writerTellsWhatItChanged()
{
    Report report;
    written(stationsFromLists({u"ok"_s, u"Ж1"_s, u"two\nlines"_s, u"Ж2"_s},
                              {u"u"_s, u"u"_s, u"u"_s, u"u"_s}),
            &report);
    // Two titles the code page cannot hold make one notice, not two: it counts 2 stations and
    // names the first, #2. The title with a line break adds the second notice.
    QCOMPARE(report.notices().size(), 2);
    const Notice& unencodable = report.notices()[0];
    QCOMPARE(unencodable.kind, Notice::Kind::Unencodable);
    QCOMPARE(unencodable.count, 2);
    QCOMPARE(unencodable.firstNumber, 2);
    QCOMPARE(unencodable.firstTitle, u"Ж1"_s);
    QCOMPARE(report.notices()[1].kind, Notice::Kind::LineBreaks);
    QCOMPARE(report.notices()[1].firstNumber, 3);

    // Addresses percent-encoded are counted apart from titles written with "?".
    Report encoded;
    // Both addresses contain Б but only the second title does, so the first notice counts 2 from
    // #1 and the second counts 1 at #2.
    written(stationsFromLists({u"A"_s, u"Б"_s}, {u"http://a/Б"_s, u"http://b/Б"_s}), &encoded);
    QCOMPARE(describe(encoded),
             (QStringList{u"2 addresses written to radio.pls with percent-encoded characters that "
                          u"the ANSI code page cannot hold (first: #1 \"A\")"_s,
                          u"characters that the ANSI code page cannot hold written as \"?\" in "
                          u"radio.pls for 1 station (first: #2 \"Б\")"_s}));

    // A station without an address keeps its numbered slot, which readers count, and is said.
    Report empty;
    // An address of one blank counts as none, yet the blank is written as it stands, and the next
    // station remains number 2.
    QCOMPARE(written(stationsFromLists({u"A"_s, u"B"_s}, {u" "_s, u"u"_s}), &empty),
             QByteArray("[playlist]\r\nnumberofentries=2\r\nfile1= \r\ntitle1=A\r\nfile2=u\r\n"
                        "title2=B\r\n"));
    QCOMPARE(empty.notices().size(), 1);
    QCOMPARE(describe(empty.notices()[0]),
             u"1 station without an address written to radio.pls as an empty file entry, which "
             u"keeps the numbering its readers count on (first: #1 \"A\")"_s);
}

void TestPls::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"radio.pls"_s);
    // The values contain what could be mistaken for syntax: "=" in an address and a title, ";"
    // within a title and a title that looks like a section header. Missing titles and addresses
    // must come back at the same positions.
    const Stations stations =
        stationsFromLists({u"Ö1"_s, QString(), u"a=b;c"_s, u"[x]"_s},
                          {u"http://a?x=1"_s, u"http://b"_s, QString(), u"http://d"_s});
    Report report;
    WritePlsPlaylist(stations, path, report);
    QCOMPARE(ReadPlsPlaylist(path, report), stations);
    // The playlist is the only thing left in the directory, so the write may not leave a temporary
    // file behind.
    QCOMPARE(entries(dir.path()), QStringList{u"radio.pls"_s});
}

void TestPls::replacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"radio.pls"_s);
    // The old file is far longer than the new one, so writing over it without cutting it off would
    // leave a tail that the comparison catches.
    writeBytes(path, "[playlist]\r\nnumberofentries=3\r\n" + QByteArray(10000, ';') + "\r\n");
    Report report;
    WritePlsPlaylist(stationsFromLists({u"t"_s}, {u"u"_s}), path, report);
    QCOMPARE(readBytes(path),
             QByteArray("[playlist]\r\nnumberofentries=1\r\nfile1=u\r\ntitle1=t\r\n"));
}

void TestPls::longPaths()
{
    QTemporaryDir dir;
    // Pads the directory path to 261 characters, so the file's path is past 260 before its name is
    // even added. Part of the length comes from the temporary directory, which keeps the new
    // folder's own name shorter than the whole.
    QString path = dir.path() + u'/' + QString(260 - dir.path().size(), u'd');
    QVERIFY(QDir().mkpath(path));
    path += u"/radio.pls"_s;
    Report report;
    const Stations stations = stationsFromLists({u"t"_s}, {u"u"_s});
#ifdef Q_OS_WIN
    // The players' MAX_PATH: refused before anything is touched.
    try {
        WritePlsPlaylist(stations, path, report);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(), u"Ungültiger Dateiname"_s);
    }
    // The refused write must not have created the target either.
    QVERIFY(!QFile::exists(path));
#else
    // Elsewhere the same length is no obstacle, and the file is written like any other.
    WritePlsPlaylist(stations, path, report);
    QCOMPARE(readBytes(path),
             QByteArray("[playlist]\r\nnumberofentries=1\r\nfile1=u\r\ntitle1=t\r\n"));
#endif
}

// Pairs error codes with the message shown for them. POSIX and Windows number their errors
// differently, so a SystemError is made through posix() or windows() and the same number can need
// another text.
void TestPls::ioErrors_data()
{
    QTest::addColumn<SystemError>("error");
    QTest::addColumn<QString>("message");
    // A missing directory and a path through a file: the path is not found, not the file.
    QTest::newRow("ENOENT") << SystemError::posix(ENOENT) << u"Ungültiger Dateiname"_s;
    QTest::newRow("ENOTDIR") << SystemError::posix(ENOTDIR) << u"Ungültiger Dateiname"_s;
    QTest::newRow("ENAMETOOLONG") << SystemError::posix(ENAMETOOLONG) << u"Ungültiger Dateiname"_s;
    QTest::newRow("EMFILE") << SystemError::posix(EMFILE) << u"Zu viele geöffnete Dateien"_s;
    QTest::newRow("ENFILE") << SystemError::posix(ENFILE) << u"Zu viele geöffnete Dateien"_s;
    QTest::newRow("EACCES") << SystemError::posix(EACCES) << u"Dateizugriff verweigert"_s;
    QTest::newRow("EPERM") << SystemError::posix(EPERM) << u"Dateizugriff verweigert"_s;
    QTest::newRow("EROFS") << SystemError::posix(EROFS) << u"Dateizugriff verweigert"_s;
    QTest::newRow("EISDIR") << SystemError::posix(EISDIR) << u"Dateizugriff verweigert"_s;
    QTest::newRow("ENOSPC") << SystemError::posix(ENOSPC) << u"Zu wenig Speicherplatz"_s;
#ifdef EDQUOT
    // EDQUOT is not defined on every platform, hence the check around this row.
    QTest::newRow("EDQUOT") << SystemError::posix(EDQUOT) << u"Zu wenig Speicherplatz"_s;
#endif
    QTest::newRow("EFBIG, past the size limit, is a full disk")
        << SystemError::posix(EFBIG) << u"Zu wenig Speicherplatz"_s;
    QTest::newRow("EIO stands as itself") << SystemError::posix(EIO) << u"E/A-Fehler 5"_s;
    // Windows error 4 means too many open files. An errno of 4 must not be looked up as that, and
    // comes out with its plain number instead.
    QTest::newRow("EINTR is not code 4") << SystemError::posix(EINTR) << u"E/A-Fehler 4"_s;
    QTest::newRow("a Windows code by itself")
        << SystemError::windows(5) << u"Dateizugriff verweigert"_s;
    QTest::newRow("ERROR_DISK_FULL") << SystemError::windows(112) << u"Zu wenig Speicherplatz"_s;
    QTest::newRow("ERROR_HANDLE_DISK_FULL")
        << SystemError::windows(39) << u"Zu wenig Speicherplatz"_s;
}

// Touches no file: the codes go straight to ioFailureMessage(), so errors that are hard to
// provoke, such as a full disk, are covered too.
void TestPls::ioErrors()
{
    QFETCH(SystemError, error);
    QFETCH(QString, message);
    QCOMPARE(ioFailureMessage(error), message);
    // errno 5 is an I/O error, Windows code 5 a refusal: the system's texts differ too.
    QVERIFY(systemReason(SystemError::posix(EIO)) != systemReason(SystemError::windows(5)));
}

// The targets are relative to the directory that failedWriteKeepsPreviousFile() sets up with a
// file radio.pls and an empty folder adir, and each of them has to fail there.
void TestPls::failedWriteKeepsPreviousFile_data()
{
    QTest::addColumn<QString>("target"); // in a temporary directory holding radio.pls
    QTest::addColumn<QString>("message");
    QTest::newRow("missing directory") << u"missing/radio.pls"_s << u"Ungültiger Dateiname"_s;
    // Uses the existing file radio.pls as if it were a folder, so the failure must leave that file
    // alone.
    QTest::newRow("path through a file") << u"radio.pls/radio.pls"_s << u"Ungültiger Dateiname"_s;
    QTest::newRow("target is a directory") << u"adir"_s << u"Dateizugriff verweigert"_s;
    // A single name of 260 characters is past the 255 that common file systems allow, and with the
    // directory in front the path is also past the Windows limit.
    QTest::newRow("path too long") << QString(260, u'x') << u"Ungültiger Dateiname"_s;
}

void TestPls::failedWriteKeepsPreviousFile()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QByteArray previous = "[playlist]\r\nnumberofentries=0\r\n";
    writeBytes(dir.filePath(u"radio.pls"_s), previous);
    QVERIFY(QDir(dir.path()).mkdir(u"adir"_s));
    // Taken after the setup and before the write, so that any file the failed write leaves behind
    // shows as a difference.
    const QStringList before = entries(dir.path());
    QCOMPARE(writeFailure(stationsFromLists({u"t"_s}, {u"u"_s}), dir.filePath(target)), message);
    QCOMPARE(entries(dir.path()), before);
    // For the row that targets adir itself, nothing may have been put inside the folder either.
    QVERIFY(entries(dir.filePath(u"adir"_s)).isEmpty());
    QCOMPARE(readBytes(dir.filePath(u"radio.pls"_s)), previous);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include after it
// brings in the code moc generates for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPls)
#include "tst_pls.moc"
