// PotPlayer's playlist: entries by number, as the MPC playlist's, and PotPlayer's shape.
#include "PlaylistSupport.h"

#include "formats/DplPlaylist.h"

class TestDpl : public QObject {
    Q_OBJECT
private slots:
    // Compares the fixture's titles and addresses as one flat list, title first, so a shifted or
    // swapped pair shows.
    void playerFile();
    void entries_data();
    void entries();
    void writer();
};

void TestDpl::playerFile()
{
    Report report;
    QCOMPARE(
        pairsOf(ReadDplPlaylist(fixture(u"radio.dpl"_s), report)),
        (QStringList{u"One"_s, u"http://one.example/"_s, u"Two ★"_s, u"http://two.example/a*b"_s}));
    QCOMPARE(kindsOf(report), QList{Notice::Kind::EntryWithoutAddress});
}

void TestDpl::entries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations");
    // Entry 2 stands first in the file, yet station 1 is expected first; 2*Title joins 2*FILE by
    // number, and station 1, without a title line, gets an empty title.
    QTest::newRow("numbers out of order, keys in any case")
        << QByteArray("daumplaylist\n2*FILE*http://b/\n1*file*http://a/\n2*Title*B\n")
        << QStringList{QString(), u"http://a/"_s, u"B"_s, u"http://b/"_s};
    QTest::newRow("an MPC line is no entry")
        << QByteArray("DAUMPLAYLIST\n1,filename,http://a/\n1*file*http://b/\n")
        << QStringList{QString(), u"http://b/"_s};
}

void TestDpl::entries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QCOMPARE(pairsOf(parse(parseDplPlaylist, bytes)), stations);
}

void TestDpl::writer()
{
    Report report;
    const Stations stations = stationsOf({u"Ö1"_s, u"http://oe1/"_s, u"Two\r\nLines"_s, u"u*2"_s});
    const QByteArray bytes = serialize(writeDplPlaylist, stations, &report);
    // The literal is split after \x96 because a following 1 would be read as part of the hex
    // escape. The address u*2 keeps its asterisk unescaped, and \r\n in the title becomes one
    // space.
    QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF"
                               "DAUMPLAYLIST\r\ntopindex=0\r\nsaveplaypos=0\r\n"
                               "1*file*http://oe1/\r\n1*title*\xC3\x96"
                               "1\r\n"
                               "2*file*u*2\r\n2*title*Two Lines\r\n"));
    QCOMPARE(kindsOf(report), QList{Notice::Kind::LineBreaks});
    QCOMPARE(errorOf(parseDplPlaylist, "MPCPLAYLIST\n"),
             shown(u"/some/dir/list.x"_s) +
                 u" is not a PotPlayer playlist: its first line is not DAUMPLAYLIST"_s);
    // The name ends in .txt, so the kind must come from the content.
    QCOMPARE(detectedKind(bytes, u"x.txt"_s), u"dpl"_s);
}

QTEST_GUILESS_MAIN(TestDpl)
#include "tst_dpl.moc"
