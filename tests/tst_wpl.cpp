// Windows Media Player's playlist: the media's addresses as written, and the player's own shape.
#include "PlaylistSupport.h"

#include "formats/WplPlaylist.h"

// Checks reading, writing and recognising WPL playlists. Qt Test runs each private slot by itself;
// a slot whose name has a _data twin runs once for each row the twin adds, fetching the columns by
// name. Stations are compared as one flat list that alternates title and address, with QString()
// for a missing title, and the notices are compared in order beside them. No state passes from one
// slot to the next.
class TestWpl : public QObject {
    Q_OBJECT
private slots:
    void playerFile();
    void bodies_data();
    void bodies();
    void writerWritesThePlayersShape();
    void kindByContentAndName_data();
    void kindByContentAndName();
};

void TestWpl::playerFile()
{
    // Filled by the read inside the first QCOMPARE, so it may be examined only after that line.
    QList<Notice::Kind> said;
    // Paths as the player wrote them, backslashes and all; the relative one is said.
    QCOMPARE(readFixture(ReadWplPlaylist, u"radio.wpl"_s, &said),
             (QStringList{QString(), u"http://stream.example/live?a=1&b=2"_s, QString(),
                          u"..\\Music\\song.mp3"_s, u"Share"_s, u"\\\\server\\share\\x.wma"_s,
                          QString(), u"C:\\Music\\y.mp3"_s}));
    // Exactly one notice: "..\Music\song.mp3" is remarked on, while the server path and the drive
    // path pass without one.
    QCOMPARE(said, QList{Notice::Kind::RelativeAddress});
}

void TestWpl::bodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("stations");
    QTest::addColumn<QList<Notice::Kind>>("said");
    // A query is no error: the read succeeds with an empty list, and the one notice tells why.
    QTest::newRow("a smart playlist is a query, no stations")
        << QByteArray("<seq><smartPlaylist version=\"2.0.0.0\"><querySet><query/></querySet>"
                      "</smartPlaylist></seq>")
        << QStringList() << QList{Notice::Kind::NotStation};
    QTest::newRow("media in the head is no station")
        << QByteArray("<seq><media src=\"http://a/\"/></seq>")
        << QStringList{QString(), u"http://a/"_s} << QList<Notice::Kind>();
}

void TestWpl::bodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, stations);
    QFETCH(QList<Notice::Kind>, said);
    Report report;
    QCOMPARE(pairsOf(parse(parseWpl,
                           "<?wpl version=\"1.0\"?><smil><head><media src=\"http://head/\"/>"
                           "</head><body>" +
                               body + "</body></smil>",
                           &report)),
             stations);
    QCOMPARE(kindsOf(report), said);
}

// Four stations go in: one complete, one without a title, one without an address and one more
// complete.
void TestWpl::writerWritesThePlayersShape()
{
    Report report;
    // ItemCount must be 3, the entries written and not the four given. The comparison is byte for
    // byte, so CRLF line ends and indentation count too.
    const QByteArray bytes =
        serialize(writeWpl,
                  stationsOf({u"Jazz"_s, u"http://a.example/?x=1&y=\"2\""_s, QString(),
                              u"C:\\y.mp3"_s, u"Gone"_s, QString(), u"News"_s, u"http://n/"_s}),
                  &report);
    QCOMPARE(bytes,
             QByteArray(
                 "<?wpl version=\"1.0\"?>\r\n<smil>\r\n    <head>\r\n"
                 "        <meta name=\"Generator\" content=\"Tunerix Converter -- " TUNERIX_VERSION
                 "\"/>\r\n"
                 "        <meta name=\"ItemCount\" content=\"3\"/>\r\n"
                 "        <title>Stations</title>\r\n    </head>\r\n    <body>\r\n"
                 "        <seq>\r\n"
                 "            <media src=\"http://a.example/?x=1&amp;y=&quot;2&quot;\"/>\r\n"
                 "            <media src=\"C:\\y.mp3\"/>\r\n"
                 "            <media src=\"http://n/\"/>\r\n"
                 "        </seq>\r\n    </body>\r\n</smil>\r\n"));
    // Said once, with the count of titles the player cannot keep; the address-less one left out.
    QCOMPARE(kindsOf(report), (QList{Notice::Kind::TitleNotKept, Notice::Kind::MissingAddress}));
    // "Jazz" and "News" make 2. "Gone" also has a title, but it is not written at all and so is
    // not counted here.
    QCOMPARE(report.notices().first().count, 2);
    QCOMPARE(
        describe(report.notices().first()),
        u"out.x keeps no station titles: 2 stations written without theirs (first: #1 \"Jazz\")"_s);
    // Reading the output back proves the escapes: &amp; and &quot; become & and " again. The
    // head's title, "Stations", must not turn up as a station's title.
    QCOMPARE(pairsOf(parse(parseWpl, bytes)),
             (QStringList{QString(), u"http://a.example/?x=1&y=\"2\""_s, QString(), u"C:\\y.mp3"_s,
                          QString(), u"http://n/"_s}));
}

void TestWpl::kindByContentAndName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    const QByteArray wpl = readBytes(fixture(u"radio.wpl"_s));
    QTest::newRow("by content") << wpl << u"list"_s << u"wpl"_s;
    // The root alone carries no content here, so the zpl instruction before it has to settle the
    // kind; it counts as wpl.
    QTest::newRow("Zune's, by content")
        << QByteArray("<?zpl version=\"2.0\"?><smil/>") << u"list"_s << u"wpl"_s;
    // The upper-case ending must match as well: a.ZPL leads to wpl.
    QTest::newRow("a cut file by its name") << wpl.left(30) << u"a.ZPL"_s << u"wpl"_s;
    QTest::newRow("SMIL in its namespace is no WPL")
        << QByteArray("<smil xmlns=\"http://www.w3.org/ns/SMIL\"/>") << u"a.smil"_s << u"<none>"_s;
}

void TestWpl::kindByContentAndName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QCOMPARE(detectedKind(bytes, name), kind);
}

QTEST_GUILESS_MAIN(TestWpl)
#include "tst_wpl.moc"
