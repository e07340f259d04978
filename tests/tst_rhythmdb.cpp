// Rhythmbox's library: its stations alone, in file order.
#include "PlaylistSupport.h"

#include "formats/RhythmDb.h"

class TestRhythmDb : public QObject {
    Q_OBJECT
private slots:
    void libraryGivesItsStations();
    void entries_data();
    void entries();
    void errorsAndKind();
};

void TestRhythmDb::libraryGivesItsStations()
{
    QList<Notice::Kind> said;
    // Songs, ignored files and podcasts are passed over without a word: they are no stations.
    QCOMPARE(readFixture(ReadRhythmDb, u"rhythmdb.xml"_s, &said),
             (QStringList{u"Radio Café – Jazz"_s, u"http://jazz.example/stream?a=1&b=2"_s,
                          u"Second"_s, u"http://second.example/live"_s}));
    QVERIFY(said.isEmpty());
}

void TestRhythmDb::entries_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("stations");
    QTest::newRow("a station without a location has no address")
        << QByteArray("<entry type=\"iradio\"><title>T</title></entry>")
        << QStringList{u"T"_s, QString()};
    QTest::newRow("a nested entry or an unknown type is no station")
        << QByteArray("<x><entry type=\"iradio\"><title>T</title><location>u</location></entry>"
                      "</x><entry type=\"IRADIO\"><location>v</location></entry>")
        << QStringList();
    QTest::newRow("children in any order, the first of each")
        << QByteArray("<entry type=\"iradio\"><location>u</location><genre>g</genre>"
                      "<title>T</title><title>U</title></entry>")
        << QStringList{u"T"_s, u"u"_s};
}

void TestRhythmDb::entries()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, stations);
    QCOMPARE(pairsOf(parse(parseRhythmDb, "<rhythmdb version=\"1.8\">" + body + "</rhythmdb>")),
             stations);
}

void TestRhythmDb::errorsAndKind()
{
    QCOMPARE(errorOf(parseRhythmDb, "<rhythmdb><entry></rhythmdb>"),
             shown(u"/some/dir/list.x"_s) +
                 u" is not well-formed XML: line 1, column 20: mismatched tag"_s);
    QCOMPARE(errorOf(parseRhythmDb, "<playlist/>"),
             shown(u"/some/dir/list.x"_s) +
                 u" is not a Rhythmbox library: its root element is <playlist>"_s);
    // Its root tells it whatever its name; and the library's own name where the content is cut.
    QCOMPARE(detectedKind(readBytes(fixture(u"rhythmdb.xml"_s)), u"library"_s), u"rhythmdb"_s);
    QCOMPARE(findSourceFormat(u"rhythmdb"_s)->kind, 10);
    QVERIFY(!findTargetFormat(u"rhythmdb"_s)); // the user's whole library is never written
}

QTEST_GUILESS_MAIN(TestRhythmDb)
#include "tst_rhythmdb.moc"
