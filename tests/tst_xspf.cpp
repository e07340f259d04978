// XSPF: the reader through Expat, its errors and bounds, and the writer.
#include "PlaylistSupport.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "formats/XspfPlaylist.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

// Feeds XSPF text to the reader and the writer and compares stations, notices and error messages
// with exact expected values. Qt Test runs the private slots in their declared order and calls a
// slot once for each row of the _data slot that shares its name. Documents come from fixture files
// or are built in memory, and the stations read are flattened by pairsOf into title, address,
// title, address. The long playlist goes through the reader twice, first intact and then with one
// byte spoiled. No state passes from one slot to another, so each can run alone.
class TestXspf : public QObject {
    Q_OBJECT
private slots:
    void xspfFiles_data();
    void xspfFiles();
    void xspfTexts_data();
    void xspfTexts();
    void xspfErrors_data();
    void xspfErrors();
    void xspfEntityExpansionIsBounded();
    void longPlaylistReadInParts_data();
    void longPlaylistReadInParts();
    void xspfWriter();
};

void TestXspf::xspfFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stations");
    // A track without a location stays in the list as a station with an empty address. Dropping it
    // would shift the numbers of the stations after it.
    QTest::newRow("entities, CDATA, two locations, other namespaces")
        << u"entities.xspf"_s
        << QStringList{u"Rock & Roll <live> é€"_s, u"http://one.example/stream?a=1&b=2"_s,
                       u"Jazz <&> \"Blues\""_s,    u"http://two.example/?x=<1>&y"_s,
                       u"No Location"_s,           QString()};
    // Files whose playlist element declares no namespace must still be read; only a foreign
    // namespace is refused, as a row of xspfErrors_data shows.
    QTest::newRow("no namespace") << u"no-namespace.xspf"_s
                                  << QStringList{u"Old Writer"_s, u"http://old.example/a"_s};
}

void TestXspf::xspfFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stations);
    Report report;
    QCOMPARE(pairsOf(ReadXspfPlaylist(fixture(name), report)), stations);
    // Even the station without an address in entities.xspf must raise no notice on reading. The
    // writer is what reports a missing address.
    QVERIFY(report.isEmpty());
}

// The title's text as the parser decodes it: by the mark or the declaration, entities and child
// elements' text included, trimmed of white space beyond ASCII too.
void TestXspf::xspfTexts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    const QString xml = u"<playlist><trackList><track><location>u</location><title>%1</title>"
                        u"</track></trackList></playlist>"_s;
    // There is no XML declaration here, so the byte order mark alone tells the encoding. The emoji
    // takes two UTF-16 units, which must come out as one character.
    QTest::newRow("UTF-16LE with a mark") << utf16le(xml.arg(u"Ö1 😀"_s)) << u"Ö1 😀"_s;
    // The raw bytes go in after toUtf8(), which would otherwise encode them as UTF-8. Byte 0x80
    // tells the two single-byte encodings apart: it is € in Windows-1252 but a control character
    // in ISO-8859-1.
    QTest::newRow("declared Windows-1252")
        << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
               xml.arg(u"%1"_s).toUtf8().replace("%1", "\x80 Caf\xE9")
        << u"€ Café"_s;
    QTest::newRow("declared ISO-8859-1") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                                                xml.arg(u"%1"_s).toUtf8().replace("%1", "Caf\xE9")
                                         << u"Café"_s;
    // The <b> inside CDATA is text and stays, while the real <b> element gives only its content.
    // The no-break space and the blank in front go, as do the CR LF and U+2028 at the end.
    QTest::newRow("entities, CDATA and a child's text, trimmed")
        << xml.arg(u"\u00A0 &amp;&#x20AC;<![CDATA[<b>]]><b>bold</b>\r\n\u2028"_s).toUtf8()
        << u"&€<b>bold"_s;
    // U+FEFF is not white space, so trimming must leave it, while the no-break space at the other
    // end goes.
    QTest::newRow("U+FEFF opening a title is kept (found by fuzz_roundtrip)")
        << xml.arg(u"\uFEFFTwo\u00A0"_s).toUtf8() << QChar(0xFEFF) + u"Two"_s;
}

void TestXspf::xspfTexts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    // One pair is expected, so the row also fails if the document yields a second station. The
    // address is the same u in every row.
    QCOMPARE(pairsOf(parse(parseXspf, bytes)), (QStringList{title, u"u"_s}));
}

void TestXspf::xspfErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString file = shown(u"/some/dir/list.x"_s);
    // Lines and columns count from 1. The third line is the seven characters of <track>, so column
    // 8 is the place just past the end of the input.
    QTest::newRow("cut short")
        << QByteArray("<playlist xmlns=\"http://xspf.org/ns/0/\">\n<trackList>\n<track>")
        << file + u" is not well-formed XML: line 3, column 8: no element found"_s;
    // The column is that of the name in the end tag: 10 characters of <playlist>, 11 of
    // <trackList> and the two of </ put it at 24.
    QTest::newRow("mismatched tag")
        << QByteArray("<playlist><trackList></playlist>")
        << file + u" is not well-formed XML: line 1, column 24: mismatched tag"_s;
    QTest::newRow("garbage after the root")
        << QByteArray("<playlist/>\n<x>")
        << file + u" is not well-formed XML: line 2, column 1: junk after document element"_s;
    QTest::newRow("empty") << QByteArray()
                           << file +
                                  u" is not well-formed XML: line 1, column 1: no element found"_s;
    // Shift_JIS has characters of two bytes and is refused, unlike the single-byte Windows-1252
    // that xspfTexts_data reads. Column 31 is the first letter of the encoding's name.
    QTest::newRow("an encoding of longer sequences")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><playlist/>")
        << file + u" is not well-formed XML: line 1, column 31: unknown encoding"_s;
    QTest::newRow("another root") << QByteArray("<rss version=\"2.0\"/>")
                                  << file +
                                         u" is not an XSPF playlist: its root element is <rss>"_s;
    // The local name is right but the prefix is bound to urn:other, so the namespace decides. The
    // message gives the name with its prefix, as the file has it.
    QTest::newRow("a playlist of another namespace")
        << QByteArray("<x:playlist xmlns:x=\"urn:other\"/>")
        << file + u" is not an XSPF playlist: its root element is <x:playlist>"_s;
    // A byte that is no UTF-8 is placed where it stands, not where the parser's decoding started.
    const QByteArray latin1Title = "<playlist xmlns=\"http://xspf.org/ns/0/\">\n<trackList>\n"
                                   "<track>\r\n<location>http://a</location>\r"
                                   "<title>Caf\xE9</title></track>\n</trackList></playlist>\n";
    const QString atTheByte =
        u" is not well-formed XML: line 5, column 11: not well-formed (invalid token)"_s;
    QTest::newRow("Latin-1 byte, no declaration") << latin1Title << file + atTheByte;
    QTest::newRow("Latin-1 byte, declared UTF-8")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + latin1Title << file + atTheByte;
    // The column is no byte offset: three bytes of mark, 17 of tags and four of emoji would put
    // the bad byte at 25, not 20.
    QTest::newRow("after a mark and a character beyond the first plane")
        << QByteArray("\xEF\xBB\xBF<playlist><title>\xF0\x9F\x98\x80\xFF</title></playlist>")
        << file + u" is not well-formed XML: line 1, column 20: not well-formed (invalid token)"_s;
}

void TestXspf::xspfErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QCOMPARE(errorOf(parseXspf, bytes), message);
}

void TestXspf::xspfEntityExpansionIsBounded()
{
    // "Billion laughs": ten levels of ten, 10^10 characters if expanded.
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY l0 \"ha\">\n";
    // Each entity refers ten times to the one before it, so the document grows by one short line
    // per level while its expansion grows tenfold.
    for (int i = 1; i <= 10; ++i) {
        doc += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doc += "&l" + QByteArray::number(i - 1) + ';';
        doc += "\">\n";
    }
    doc += "]>\n<playlist><trackList><track><title>&l10;</title></track></trackList></playlist>";
    const QString message = errorOf(parseXspf, doc);
    // Only the start of the message is compared, so the test does not depend on the parser's
    // reason or on the position it stops at.
    QVERIFY2(message.startsWith(shown(u"/some/dir/list.x"_s) + u" is not well-formed XML: "_s),
             qPrintable(message));
}

// A playlist long enough to be read in parts on several threads (4 MB), the first 60 % of its
// tracks made by track(i), with middle between the two halves: read as it would be whole,
// wherever the text that looks like a cut falls (in the last part, after the rest, it falls right).
const QByteArray kPlainTrack =
    "<track><location>http://s.example/%1</location><title>T %1</title></track>\n";

void TestXspf::longPlaylistReadInParts_data()
{
    QTest::addColumn<QByteArray>("prologue");
    QTest::addColumn<QByteArray>("track"); // %1: the track's number
    QTest::addColumn<QByteArray>("middle");
    QTest::addColumn<QString>("titel");    // the title read, %1 the number
    QTest::addColumn<int>("relativeFrom"); // the first station with a relative address, or -1

    QTest::newRow("plain") << QByteArray() << kPlainTrack << QByteArray() << u"T %1"_s << -1;
    // The middle track follows 20000 others, so its number, counted from 1, is 20001. It has no
    // title, and an empty one is expected.
    QTest::newRow("relative addresses in the later parts")
        << QByteArray() << kPlainTrack
        << QByteArray("<track><location>s/1.mp3</location></track>\n") << u"T %1"_s << 20001;
    QTest::newRow("a cut in a comment")
        << QByteArray() << "<!-- <track> -->" + kPlainTrack << QByteArray() << u"T %1"_s << -1;
    QTest::newRow("a cut in CDATA")
        << QByteArray()
        << QByteArray("<track><location>http://s.example/%1</location><title><![CDATA[<track> "
                      "%1]]></title></track>\n")
        << QByteArray() << u"<track> %1"_s << -1;
    QTest::newRow("tracks below a track")
        << QByteArray()
        << QByteArray("<track><location>http://s.example/%1</location><title>T %1</title>"
                      "<extension application=\"a\"><track><location>no</location></track>"
                      "</extension></track>\n")
        << QByteArray() << u"T %1"_s << -1;
    // Tracks of a list in another namespace, as the second half's are, are no stations.
    QTest::newRow("the track list ends")
        << QByteArray() << kPlainTrack << QByteArray("</trackList><trackList xmlns=\"urn:x\">")
        << u"T %1"_s << -1;
    QTest::newRow("an entity of the document type")
        << QByteArray("<!DOCTYPE playlist [<!ENTITY t \"Station\">]>\n")
        << QByteArray("<track><location>http://s.example/%1</location><title>&t; %1</title>"
                      "</track>\n")
        << QByteArray() << u"Station %1"_s << -1;
    QTest::newRow("declared ISO-8859-1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n")
        << QByteArray("<track><location>http://s.example/%1</location><title>Caf\xE9 %1</title>"
                      "</track>\n")
        << QByteArray() << u"Café %1"_s << -1;
}

void TestXspf::longPlaylistReadInParts()
{
    QFETCH(QByteArray, prologue);
    QFETCH(QByteArray, track);
    QFETCH(QByteArray, middle);
    QFETCH(QString, titel);
    QFETCH(int, relativeFrom);
    constexpr int kTracks = 40000;
    QByteArray bytes = prologue + "<playlist xmlns=\"http://xspf.org/ns/0/\"><title>L</title>\n"
                                  "<trackList>\n";
    QStringList expected;
    for (int i = 0; i < kTracks; ++i) {
        // The middle goes in before track 20000. The special tracks run on to 23999, so they stand
        // on both sides of it, and plain ones follow from 24000.
        if (i == kTracks / 2) {
            bytes += middle;
            // A positive relativeFrom also says that the middle holds a station, so a new row with
            // a station there needs its pair added here.
            if (relativeFrom > 0)
                expected << QString() << u"s/1.mp3"_s;
        }
        const QByteArray n = QByteArray::number(i);
        // A copy is needed because replace() changes the array in place and the template serves
        // the next track too.
        QByteArray t = i < kTracks * 6 / 10 ? track : kPlainTrack;
        bytes += t.replace("%1", n);
        // Where the middle closes the track list, the expected stations end at the first 20000.
        if (i < kTracks / 2 || !middle.startsWith("</trackList>"))
            expected << (i < kTracks * 6 / 10 ? titel : u"T %1"_s).arg(i)
                     << u"http://s.example/%1"_s.arg(i);
    }
    bytes += "</trackList></playlist>\n";
    Report report;
    QCOMPARE(pairsOf(parse(parseXspf, bytes, &report)), expected);
    if (relativeFrom < 0) {
        QVERIFY(report.isEmpty());
    } else {
        QCOMPARE(kindsOf(report), QList<Notice::Kind>{Notice::Kind::RelativeAddress});
        // The number must count through the whole playlist, not from the start of the part in
        // which the track was read.
        QCOMPARE(report.notices()[0].firstNumber, relativeFrom);
        QCOMPARE(report.notices()[0].count, 1);
    }

    // A fault far into the file: told at its line, as a whole read tells it.
    const qsizetype fault = bytes.size() - 200;
    bytes[fault] = '&';
    const QString message = errorOf(parseXspf, bytes);
    // The comma after the number keeps a longer number that begins with the same digits from
    // passing.
    QVERIFY2(message.contains(u"line %1,"_s.arg(bytes.first(fault).count('\n') + 1)),
             qPrintable(message));
}

void TestXspf::xspfWriter()
{
    // Each station tries one rule: escaping, a CR LF that becomes a single space, characters XML
    // cannot hold, which are dropped with the blanks around them kept, and an address of nothing
    // but white space, which counts as missing.
    const Stations stations =
        stationsOf({u"Rock & <Roll> \"1\""_s, u"http://a/?x=1&y=2"_s, u"Two\r\nlines"_s,
                    u"http://b/"_s, u"Bell\u0007 and \uFFFE and "_s + kLoneSurrogate,
                    u"http://c/"_s, u"No address"_s, u" \r\n"_s});
    Report report;
    QCOMPARE(serialize(writeXspf, stations, &report),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                        "  <trackList>\n"
                        "    <track>\n"
                        "      <location>http://a/?x=1&amp;y=2</location>\n"
                        "      <title>Rock &amp; &lt;Roll&gt; &quot;1&quot;</title>\n"
                        "    </track>\n"
                        "    <track>\n"
                        "      <location>http://b/</location>\n"
                        "      <title>Two lines</title>\n"
                        "    </track>\n"
                        "    <track>\n"
                        "      <location>http://c/</location>\n"
                        "      <title>Bell and  and </title>\n"
                        "    </track>\n"
                        "  </trackList>\n"
                        "</playlist>\n"));
    // An empty location would point at the playlist itself: left out, and said.
    QCOMPARE(kindsOf(report), (QList<Notice::Kind>{Notice::Kind::LineBreaks, Notice::Kind::NotXml,
                                                   Notice::Kind::MissingAddress}));
    // Notices number stations by their place in the list given, from 1, so the station left out of
    // the output is still number 4.
    QCOMPARE(report.notices()[1].firstNumber, 3);
    QCOMPARE(report.notices()[2].firstNumber, 4);
}

// Makes a main() with a QCoreApplication, so the test runs without a display. The .moc include has
// to follow because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestXspf)
#include "tst_xspf.moc"
