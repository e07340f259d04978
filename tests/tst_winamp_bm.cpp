// Winamp's bookmarks: pairs of lines, their encodings, and the reader's line limits.
#include "PlaylistSupport.h"

#include "formats/WinampBookmarks.h"

class TestWinampBm : public QObject {
    Q_OBJECT
private slots:
    void pairs_data();
    void pairs();
    void writer();
    void longLinesAreSaid();
    void kindByNameAlone();
};

void TestWinampBm::pairs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations");
    QTest::addColumn<int>("skipped");
    QTest::newRow("as Winamp writes it")
        << u"Winamp.bm8"_s << QByteArray("http://a/\r\nCaf\xC3\xA9\r\nhttp://b/;x\r\nB, b\r\n")
        << QStringList{u"Café"_s, u"http://a/"_s, u"B, b"_s, u"http://b/;x"_s} << 0;
    QTest::newRow("a last title without a line end")
        << u"Winamp.bm8"_s << QByteArray("http://a/\nA") << QStringList{u"A"_s, u"http://a/"_s}
        << 0;
    QTest::newRow("a pair with an empty line is skipped, the pairs stay")
        << u"Winamp.bm8"_s << QByteArray("http://a/\n\nhttp://b/\nB\n\n\nhttp://c/\n")
        << QStringList{u"B"_s, u"http://b/"_s} << 2;
    QTest::newRow("a .bm8 that is no UTF-8 is an old .bm: Windows-1252")
        << u"Winamp.bm8"_s << QByteArray("http://a/\nCaf\xE9 \x80\n")
        << QStringList{u"Café €"_s, u"http://a/"_s} << 0;
    QTest::newRow("a .bm is ANSI even where it looks like UTF-8")
        << u"Winamp.bm"_s << QByteArray("http://a/\nCaf\xC3\xA9\n")
        << QStringList{u"CafÃ©"_s, u"http://a/"_s} << 0;
}

void TestWinampBm::pairs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QFETCH(int, skipped);
    Report report;
    QCOMPARE(pairsOf(parseWinampBookmarks(bytes, u"/x/"_s + name, report)), stations);
    QCOMPARE(report.notices().isEmpty() ? 0 : report.notices().first().count, skipped);
}

void TestWinampBm::writer()
{
    Report report;
    const Stations stations = stationsOf(
        {u"Café\nLine"_s, u"http://a/"_s, QString(), u"http://b/"_s, u"Gone"_s, QString()});
    const QByteArray bytes = serialize(writeWinampBookmarks, stations, &report);
    // UTF-8 without a mark, CR LF and a final one; an untitled station takes its address.
    QCOMPARE(bytes, QByteArray("http://a/\r\nCaf\xC3\xA9 Line\r\nhttp://b/\r\nhttp://b/\r\n"));
    QCOMPARE(kindsOf(report), (QList{Notice::Kind::LineBreaks, Notice::Kind::AddressAsTitle,
                                     Notice::Kind::MissingAddress}));
    // An address that opens with U+FEFF, first in the file, stays whole (found by fuzz_stores).
    const Stations mark = stationsOf({u"A"_s, QChar(0xFEFF) + u"http://a/"_s});
    QCOMPARE(
        parseWinampBookmarks(serialize(writeWinampBookmarks, mark), u"/x/Winamp.bm8"_s, report),
        mark);
}

void TestWinampBm::longLinesAreSaid()
{
    const QString address259 = u"http://a/"_s + QString(250, u'x');
    QCOMPARE(address259.size(), 259);
    Report report;
    serialize(writeWinampBookmarks,
              stationsOf({u"fits"_s, address259, u"long address"_s, address259 + u'x',
                          QString(400, u'é'), u"http://t/"_s}),
              &report);
    QCOMPARE(kindsOf(report), QList{Notice::Kind::BeyondReaderLine});
    QCOMPARE(report.notices().first().count, 2);
    QCOMPARE(describe(report.notices().first()),
             u"2 stations written to out.x with a line longer than Winamp reads (259 bytes of an "
             u"address, 399 of a title), which shifts every later bookmark there (first: #2 "
             u"\"long address\")"_s);
}

void TestWinampBm::kindByNameAlone()
{
    // Pairs of lines are any text's: the content says M3U, the name says whose they are.
    const QByteArray bytes("http://a/\r\nA\r\n");
    QCOMPARE(detectedKind(bytes, u"Winamp.bm8"_s), u"winamp-bm"_s);
    QCOMPARE(detectedKind(bytes, u"winamp.BM"_s), u"winamp-bm"_s);
    // Only for a kind no other reads: MPC-BE's name is kavelo's file, and a PLS so named stays one.
    QCOMPARE(detectedKind("[playlist]\nFile1=http://a/\n", u"favorites.mpc_lst"_s), u"pls"_s);
    QCOMPARE(findTargetFormat(u"winamp-bm"_s)->fileName, u"Winamp.bm8"_s);
}

QTEST_GUILESS_MAIN(TestWinampBm)
#include "tst_winamp_bm.moc"
