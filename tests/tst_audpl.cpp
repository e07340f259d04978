// Audacious's playlists: entries from their uri lines, titles percent-decoded.
#include "PlaylistSupport.h"

#include "formats/AudaciousPlaylist.h"

class TestAudpl : public QObject {
    Q_OBJECT
private slots:
    void playerFile();
    void lines_data();
    void lines();
    void kind();
};

void TestAudpl::playerFile()
{
    // pairsOf gives title and address in turn. The third entry has no title, so a null string
    // holds its place and the pairs stay aligned.
    Report report;
    // The first title names the playlist; the address stays as Audacious wrote it.
    QCOMPARE(
        pairsOf(ReadAudaciousPlaylist(fixture(u"radio.audpl"_s), report)),
        (QStringList{u"Radio One ★"_s, u"http://one.example/live"_s, u"A B"_s,
                     u"file:///home/user/a%20b.mp3"_s, QString(), u"http://untitled.example/"_s}));
    QVERIFY(report.isEmpty());
}

void TestAudpl::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations");
    // The title's value runs from the first = to the end of the line, a=b%3D, and is then decoded
    // to a=b=; the = in the address's query stays too.
    QTest::newRow("blanks around keys and values, split at the first =")
        << QByteArray(" uri = http://a/?x=1 \r\n title =a=b%3D\r\n")
        << QStringList{u"a=b="_s, u"http://a/?x=1"_s};
    // The last two lines have no = or no key before it.
    QTest::newRow("the first title of an entry, other lines passed over")
        << QByteArray("uri=u\ntitle=A\ntitle=B\nno key here\n=x\n") << QStringList{u"A"_s, u"u"_s};
    // %25 is a percent sign; %FF gives a byte that cannot stand in UTF-8.
    QTest::newRow("a % before no hex digits stays; bytes that are no UTF-8 as U+FFFD")
        << QByteArray("uri=u\ntitle=100%25 %zz %FF\n") << QStringList{u"100% %zz \uFFFD"_s, u"u"_s};
}

void TestAudpl::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QCOMPARE(pairsOf(parse(parseAudaciousPlaylist, bytes)), stations);
}

void TestAudpl::kind()
{
    const QByteArray file = readBytes(fixture(u"radio.audpl"_s));
    // The name says nothing here, so the bytes decide.
    QCOMPARE(detectedKind(file, u"0001"_s), u"audpl"_s);
    QCOMPARE(detectedKind("title=x\n", u"1000.audpl"_s), u"audpl"_s);
    // A PLS is key=value too, under its section.
    QCOMPARE(detectedKind("[playlist]\nFile1=http://a/\n", u"x"_s), u"pls"_s);
    // Audpl is read, not written.
    QVERIFY(!findTargetFormat(u"audpl"_s));
}

QTEST_GUILESS_MAIN(TestAudpl)
#include "tst_audpl.moc"
