// CSV station lists: PyRadio's rows and the radio directory's export, RFC 4180 quoting.
#include "PlaylistSupport.h"

#include "formats/StationsCsv.h"

// Qt Test runs each private slot as a test, except that a slot ending in _data fills a table first
// and its partner then runs once for each row. A new test needs its declaration here, and a table
// needs the same name plus _data.
class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void files_data();
    void files();
    void rows_data();
    void rows();
    void writer();
    void kind_data();
    void kind();
};

void TestCsv::files_data()
{
    // The column names and types must match the QFETCH calls in files(). Stations are a flat list,
    // name then address, so entries come in twos.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stations");
    // A comment, a group heading, a blank after a comma, quotes doubled, a row without an address.
    QTest::newRow("PyRadio") << u"stations.csv"_s
                             << QStringList{u"Alternative (BAGeL Radio - SomaFM)"_s,
                                            u"https://ice4.somafm.com/bagel-128-mp3"_s,
                                            u"Name, with comma"_s,
                                            u"http://comma.example/"_s,
                                            u"Spaced"_s,
                                            u"http://spaced.example/"_s,
                                            u"He said \"hi\""_s,
                                            u"http://quote.example/"_s};
    // url_resolved where it is not blank, else url; a line break inside quotes.
    QTest::newRow("the directory's export")
        << u"radio-directory.csv"_s
        << QStringList{u"Resolved"_s,        u"http://a.example/stream"_s,
                       u"Blank, resolved"_s, u"http://b.example/"_s,
                       u"Line\nbreak"_s,     u"http://c.example/"_s};
}

void TestCsv::files()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stations);
    Report report;
    QCOMPARE(pairsOf(ReadStationsCsv(fixture(name), report)), stations);
    // Notices are chosen by file name: the row without an address in stations.csv must give
    // exactly one, and any other fixture added to the table is expected to give none.
    QCOMPARE(kindsOf(report), name == u"stations.csv"_s ? QList{Notice::Kind::EntryWithoutAddress}
                                                        : QList<Notice::Kind>());
}

void TestCsv::rows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations");
    QTest::newRow("text after a closing quote is kept, as Python's reader keeps it")
        << QByteArray("\"a\"b,u\n") << QStringList{u"ab"_s, u"u"_s};
    QTest::newRow("a quote inside an unquoted field is a quote")
        << QByteArray("a\"b,u\n") << QStringList{u"a\"b"_s, u"u"_s};
    // The open quote swallows the comma, the line break and the second row, leaving one field with
    // no address. So b,v does not come back as a station either.
    QTest::newRow("an unclosed quote runs to the end")
        << QByteArray("\"a,u\nb,v\n") << QStringList();
    QTest::newRow("the header's columns in any order and case")
        << QByteArray("URL,Name\r\nhttp://a/,A\r\n") << QStringList{u"A"_s, u"http://a/"_s};
    // Byte E9 would open a multi-byte sequence in UTF-8, but a comma follows, so the bytes are
    // invalid there and must be read as é.
    QTest::newRow("Windows-1252 where it is no UTF-8")
        << QByteArray("Caf\xE9,u\n") << QStringList{u"Café"_s, u"u"_s};
}

void TestCsv::rows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QCOMPARE(pairsOf(parse(parseStationsCsv, bytes)), stations);
}

void TestCsv::writer()
{
    Report report;
    const Stations stations =
        stationsOf({u"Plain"_s, u"http://a/"_s, u"#1 \"Hits\", live"_s, u"http://b/?x=1,2"_s,
                    u" lead"_s, u"http://c/"_s, u"#2"_s, u"http://d/"_s});
    // These bytes are compared here and parsed again in the last check.
    const QByteArray bytes = serialize(writeStationsCsv, stations, &report);
    // No header; quoted where PyRadio would read the field otherwise.
    QCOMPARE(bytes,
             QByteArray("Plain,http://a/\r\n\"#1 \"\"Hits\"\", live\",\"http://b/?x=1,2\"\r\n"
                        "\" lead\",http://c/\r\n\"#2\",http://d/\r\n"));
    QVERIFY(report.isEmpty());
    // A first station named like the directory's columns is quoted, so it is no header (found by
    // fuzz_stores).
    const Stations columns = stationsOf({u"Name"_s, u"url"_s, u"B"_s, u"http://b/"_s});
    QCOMPARE(serialize(writeStationsCsv, columns),
             QByteArray("\"Name\",\"url\"\r\nB,http://b/\r\n"));
    // Reading back proves the point of the quotes: the first row returns as a station and is not
    // consumed as a header.
    QCOMPARE(parse(parseStationsCsv, serialize(writeStationsCsv, columns)), columns);
    // An address "-" is PyRadio's group heading unquoted: quoted, it stays a station.
    const Stations dash = stationsOf({u"A"_s, u"-"_s});
    QCOMPARE(serialize(writeStationsCsv, dash), QByteArray("A,\"-\"\r\n"));
    QCOMPARE(parse(parseStationsCsv, serialize(writeStationsCsv, dash)), dash);
    // In UTF-8, U+FEFF at the head of the file has the same bytes as a byte order mark, so the
    // round trip checks that the name keeps it.
    const Stations mark = stationsOf({QChar(0xFEFF) + u"A"_s, u"http://a/"_s});
    QCOMPARE(parse(parseStationsCsv, serialize(writeStationsCsv, mark)), mark);
    // This compares with a written-out list, not with stations, because the round trip is not
    // exact: " lead" returns as "lead" even though it was quoted. The quoted "#2" still returns as
    // a station, not a comment.
    QCOMPARE(pairsOf(parse(parseStationsCsv, bytes)),
             (QStringList{u"Plain"_s, u"http://a/"_s, u"#1 \"Hits\", live"_s, u"http://b/?x=1,2"_s,
                          u"lead"_s, u"http://c/"_s, u"#2"_s, u"http://d/"_s}));
}

void TestCsv::kind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // The name x has no extension, so the bytes alone must decide.
    QTest::newRow("PyRadio's rows") << QByteArray("# c\nA,https://a/\n") << u"x"_s << u"csv"_s;
    QTest::newRow("a header row") << QByteArray("name,url\n") << u"x"_s << u"csv"_s;
    // The comma sits inside the name, before the semicolon, and must not turn the line into CSV.
    QTest::newRow("the semicolon list stays itself")
        << QByteArray("Rock, Jazz;http://a/\n") << u"x"_s << u"radio-txt"_s;
    QTest::newRow("a plain M3U stays itself") << QByteArray("http://a/,x\n") << u"x"_s << u"m3u"_s;
    // A,B has neither a header nor a web address to go by, so the extension decides, whatever its
    // case.
    QTest::newRow("by its extension") << QByteArray("A,B\n") << u"x.CSV"_s << u"csv"_s;
}

void TestCsv::kind()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QCOMPARE(detectedKind(bytes, name), kind);
}

// The test runs on QCoreApplication, so it needs no display. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
