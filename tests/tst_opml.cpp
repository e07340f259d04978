// OPML lists: the audio outlines in folders at any depth; what is no station left out and said.
#include "PlaylistSupport.h"

#include "formats/OpmlList.h"

// Checks the OPML reader on a fixture and on single outlines, and the writer by its exact bytes
// and by whether format detection then recognises them. outlines_data supplies fragments of a
// body, which outlines wraps in a complete document before parsing, so a row shows just what it is
// about. The notices are compared as well, since entries left out are reported there and not as
// errors.
class TestOpml : public QObject {
    Q_OBJECT
private slots:
    void lyrionFavorites();
    void outlines_data();
    void outlines();
    void writer();
};

void TestOpml::lyrionFavorites()
{
    Report report;
    QCOMPARE(pairsOf(ReadOpmlList(fixture(u"favorites.opml"_s), report)),
             (QStringList{u"Radio One"_s, u"http://radio.example/live.mp3"_s, u"Deep"_s,
                          u"https://deep.example/a"_s, u"Untyped"_s, u"http://plain.example/x"_s}));
    // The track, the podcast link, the playlist and the feed: four entries, one notice.
    QCOMPARE(kindsOf(report), QList{Notice::Kind::NotStation});
    QCOMPARE(report.notices().first().count, 4);
    QCOMPARE(describe(report.notices().first()),
             u"4 entries of favorites.opml left out: playlists, links, podcast feeds and addresses "
             u"other than http and https are no stations (first: #3 \"A track\")"_s);
}

void TestOpml::outlines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("stations");
    // XML attribute names are case-sensitive, so url and URL can stand on one element without
    // being a duplicate.
    QTest::newRow("text before title, URL before url")
        << QByteArray("<outline type=\"audio\" title=\"T\" text=\"X\" url=\"http://u/\" "
                      "URL=\"http://U/\"/>")
        << QStringList{u"X"_s, u"http://U/"_s};
    QTest::newRow("the type in any letter case, the address trimmed")
        << QByteArray("<outline type=\"Audio\" text=\"A\" URL=\" HTTPS://a/ \"/>")
        << QStringList{u"A"_s, u"HTTPS://a/"_s};
    // The type says audio, so the outline is kept with an empty address. Leaving such a station
    // out is the writer's part, as the third station in writer shows.
    QTest::newRow("an audio outline without an address is a station without one")
        << QByteArray("<outline type=\"audio\" text=\"A\"/>") << QStringList{u"A"_s, QString()};
    // The fragment closes the body that outlines has opened and opens a second one, so the outline
    // stands between the two, directly under opml.
    QTest::newRow("outside the body is nothing")
        << QByteArray("</body><outline URL=\"http://x/\"/><body>") << QStringList();
}

void TestOpml::outlines()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, stations);
    QCOMPARE(
        pairsOf(parse(parseOpml, "<opml version=\"2.0\"><head/><body>" + body + "</body></opml>")),
        stations);
}

void TestOpml::writer()
{
    Report report;
    const Stations stations = stationsOf(
        {u"A & B"_s, u"http://a/?x=1&y=2"_s, u"É"_s, u"https://e/"_s, u"None"_s, QString()});
    const QByteArray bytes = serialize(writeOpml, stations, &report);
    QCOMPARE(bytes,
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n"
                        "  <head>\n    <title>Stations</title>\n  </head>\n  <body>\n"
                        "    <outline type=\"audio\" text=\"A &amp; B\" "
                        "URL=\"http://a/?x=1&amp;y=2\"/>\n"
                        "    <outline type=\"audio\" text=\"\xC3\x89\" URL=\"https://e/\"/>\n"
                        "  </body>\n</opml>\n"));
    // The third station has no address: it is missing from the bytes above and accounts for this
    // notice.
    QCOMPARE(kindsOf(report), QList{Notice::Kind::MissingAddress});
    // Here the name x says nothing, so the content decides. In the next line the bytes could begin
    // any XML document, so the ending .OPML decides, whatever its letter case.
    QCOMPARE(detectedKind(bytes, u"x"_s), u"opml"_s);
    QCOMPARE(detectedKind("<?xml", u"a.OPML"_s), u"opml"_s);
}

QTEST_GUILESS_MAIN(TestOpml)
#include "tst_opml.moc"
