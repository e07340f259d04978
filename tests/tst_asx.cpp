// ASX: the reader, with the forgiveness of the players that publish it, its errors, and the writer.
#include "PlaylistSupport.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "formats/AsxPlaylist.h"
#include "formats/XspfPlaylist.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

// Runs the ASX reader and writer on fixed inputs and compares whole results: the title and address
// pairs in order, the exact notice texts and the exact error messages. Rows built by a slot ending
// in _data are fed one at a time to the slot of the same name without the ending. The parser is
// called through parse() and errorOf(), which name the input /some/dir/list.x, hence list.x in the
// expected texts. The writer test closes the circle by reading back the bytes it has just checked.
class TestAsx : public QObject {
    Q_OBJECT
private slots:
    void asxFile();
    // Qt Test calls this before asxAsStationsPublishIt() because of the _data ending and does not
    // count it as a test itself, so renaming one means renaming both.
    void asxAsStationsPublishIt_data();
    void asxAsStationsPublishIt();
    void asxErrors_data();
    void asxErrors();
    void asxWriter();
};

// Names in any letter case; every entry's first ref and first title; an entry without a ref and an
// entryref are left out and said.
void TestAsx::asxFile()
{
    Report report;
    QCOMPARE(pairsOf(ReadAsxPlaylist(fixture(u"radio.asx"_s), report)),
             (QStringList{u"Ö1 Klassik"_s, u"http://oe1.example/live?a=1&b=2"_s, QString(),
                          u"mms://two.example/"_s, u"Three"_s, u"music/three.wma"_s}));
    // The two "#3" count different things: the first is the entry that was left out, the second is
    // "Three", third among the stations kept. The order of the notices is compared too.
    QCOMPARE(describe(report),
             (QStringList{u"1 entry of radio.asx without an address left unread (first: #3 \"\")"_s,
                          u"1 entry of radio.asx left unread: references to other playlists "
                          u"(entryref) (first: #4)"_s,
                          u"1 station in radio.asx with an address relative to its folder, kept "
                          u"as written (first: #3 \"Three\")"_s}));
    // Only the bytes are passed, so the kind must come from the content, not from the .asx name.
    QCOMPARE(detectSourceFormat(readBytes(fixture(u"radio.asx"_s)))->cliName, u"asx"_s);
}

void TestAsx::asxAsStationsPublishIt_data()
{
    // QFETCH finds a column by this name and type, so both must match the variables in
    // asxAsStationsPublishIt().
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations"); // title, address, ...
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("a bare ampersand in an address and a title")
        << QByteArray("<asx version=\"3.0\">\n<entry><title>A &amp; B & C</title>\n"
                      "<ref href=\"http://a.example/s?x=1&y=2&#38;z=&#x33;\"/></entry></asx>")
        << QStringList{u"A & B & C"_s, u"http://a.example/s?x=1&y=2&z=3"_s}
        << QStringList{u"2 \"&\" in list.x that start no reference read as a literal \"&\", as "
                       u"Windows Media Player reads them (first: line 2)"_s};
    QTest::newRow("\"&#;\" and \"&#x;\" have no digits: no references")
        << QByteArray("<asx><entry><title>A &#; B &#x; C</title><ref href=\"http://a/\"/>"
                      "</entry></asx>")
        << QStringList{u"A &#; B &#x; C"_s, u"http://a/"_s}
        << QStringList{u"2 \"&\" in list.x that start no reference read as a literal \"&\", as "
                       u"Windows Media Player reads them (first: line 1)"_s};
    QTest::newRow("HTML-style refs and entries left open")
        << QByteArray(
               "<ASX version=\"3.0\">\n<ENTRY><TITLE>One</TITLE>\n<REF HREF=\"http://a/?x=>\">\n"
               "<REF HREF=\"http://b/\">\n<ENTRY><REF HREF=\"http://c/\"></REF>\n"
               "<ENTRY><Ref href=\"http://d/\"></ENTRY></ASX>")
        << QStringList{u"One"_s,       u"http://a/?x=>"_s, QString(),
                       u"http://c/"_s, QString(),          u"http://d/"_s}
        << QStringList{
               u"5 elements in list.x left unclosed, read as closed at the next <ref>, "
               u"<entry> or </entry>, as Windows Media Player reads them (first: line 3)"_s};
    // Key case and blanks around "=" do not matter, and a later "=" stays in the address.
    // Reference and RefX have no number after Ref and are skipped without a notice.
    QTest::newRow("the INI text of a Windows Media server")
        << QByteArray("[Reference]\r\nRef1=http://a/live?MSWMExt=.asf\r\nref2 = mms://b/\r\n"
                      "Reference=x\r\nRefX=y\r\n")
        << QStringList{QString(), u"http://a/live?MSWMExt=.asf"_s, QString(), u"mms://b/"_s}
        << QStringList();
    // A bare "&" is plain text in both places. Repairing it there would turn the title into
    // "R&amp;B" or raise a notice.
    QTest::newRow("CDATA and comments hold their own")
        << QByteArray("<asx><!-- R&B --><entry><title><![CDATA[R&B]]></title>"
                      "<ref href=\"http://r/\"/></entry></asx>")
        << QStringList{u"R&B"_s, u"http://r/"_s} << QStringList();
    // 0xE9 followed by a space cannot be UTF-8. 0x80 tells the code page from Latin-1, where it
    // would be a control character and not the euro sign.
    QTest::newRow("no declaration, no UTF-8: the ANSI code page")
        << QByteArray(
               "<ASX><Entry><Title>Caf\xE9 \x80</Title><Ref HREF=\"http://c/\"/></Entry></ASX>")
        << QStringList{u"Café €"_s, u"http://c/"_s}
        << QStringList{u"list.x has no XML declaration and is no UTF-8: read in the ANSI code "
                       u"page (Windows-1252), as Windows Media Player reads it"_s};
}

void TestAsx::asxAsStationsPublishIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QFETCH(QStringList, notices);
    Report report;
    QCOMPARE(pairsOf(parse(parseAsx, bytes, &report)), stations);
    QCOMPARE(describe(report), notices);
    // The INI form is told by its content, before the profiles' sections.
    QCOMPARE(detectedKind("[Reference]\r\nRef1=http://a/\r\n", u"x"_s), u"asx"_s);
    // XSPF is no such format: the same "&" there is an error.
    QVERIFY(errorOf(parseXspf, "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track>"
                               "<location>http://a/?x=1&y=2</location></track></trackList>"
                               "</playlist>")
                .contains(u"not well-formed"_s));
}

void TestAsx::asxErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Messages show paths with the system's own separators, so the expected text has to go through
    // shown() as well.
    const QString file = shown(u"/some/dir/list.x"_s);
    // What Windows Media Player forgives stops at what XML declares.
    QTest::newRow("no UTF-8 though declared so")
        << QByteArray("<?xml version=\"1.0\"?><asx><entry><title>Caf\xE9</title></entry></asx>")
        << file + u" is not well-formed XML: line 1, column 44: not well-formed (invalid token)"_s;
    // Columns count from 1: the three tags take 19 characters, so the "&" stands at 20. A
    // reference with a proper name is not read as a literal "&", even when XML does not know the
    // name.
    QTest::newRow("an undefined entity")
        << QByteArray("<asx><entry><title>&nbsp;</title></entry></asx>")
        << file + u" is not well-formed XML: line 1, column 20: "
                  u"undefined entity"_s;
    // The length is given because the bytes contain zeros; without it the array would end after
    // the first ten.
    QTest::newRow("a Windows Media file named .asx")
        << QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"
                      "\x00\x10\x00\x00",
                      20)
        << file + u" is a Windows Media file, not an ASX playlist"_s;
    QTest::newRow("another root") << QByteArray("<playlist/>")
                                  << file + u" is not an ASX playlist: its root element is "
                                            u"<playlist>"_s;
}

void TestAsx::asxErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // errorOf() gives "<no error>" when nothing is thrown, so input that is wrongly accepted fails
    // here too.
    QCOMPARE(errorOf(parseAsx, bytes), message);
}

void TestAsx::asxWriter()
{
    // Each station brings its own trouble: markup characters and a tab, a line break, an empty
    // address, and a control character that XML 1.0 forbids.
    const Stations stations =
        stationsOf({u"Rock & <Roll> \"1\""_s, u"http://a/?x=1&y=\"2\"\t"_s, u"Two\r\nlines"_s,
                    u"http://b/"_s, u"No address"_s, u""_s, u"Bell\u0007"_s, u"http://c/"_s});
    Report report;
    const QByteArray bytes = serialize(writeAsx, stations, &report);
    // The tab must be written as "&#9;", since an XML parser turns a raw tab in an attribute into
    // a space. CR LF in a title becomes one space, the station without an address is left out, and
    // the bell is dropped.
    QCOMPARE(bytes,
             QByteArray("\xEF\xBB\xBF<asx version=\"3.0\">\r\n"
                        "  <entry>\r\n    <title>Rock &amp; &lt;Roll&gt; &quot;1&quot;</title>\r\n"
                        "    <ref href=\"http://a/?x=1&amp;y=&quot;2&quot;&#9;\"/>\r\n"
                        "  </entry>\r\n"
                        "  <entry>\r\n    <title>Two lines</title>\r\n"
                        "    <ref href=\"http://b/\"/>\r\n  </entry>\r\n"
                        "  <entry>\r\n    <title>Bell</title>\r\n"
                        "    <ref href=\"http://c/\"/>\r\n  </entry>\r\n"
                        "</asx>\r\n"));
    // One notice for each loss, in station order; escaping loses nothing and so raises none.
    QCOMPARE(kindsOf(report),
             (QList<Notice::Kind>{Notice::Kind::LineBreaks, Notice::Kind::MissingAddress,
                                  Notice::Kind::NotXml}));
    // And back: the tab in the address survives the reader's normalisation, then its trim.
    Report again;
    QCOMPARE(pairsOf(parseAsx(bytes, u"radio.asx"_s, again)),
             (QStringList{u"Rock & <Roll> \"1\""_s, u"http://a/?x=1&y=\"2\""_s, u"Two lines"_s,
                          u"http://b/"_s, u"Bell"_s, u"http://c/"_s}));
    // The writer's own output must need none of the reader's forgiveness.
    QVERIFY(again.isEmpty());
}

// Makes a main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAsx)
#include "tst_asx.moc"
