// The playlists of today's players (M3U, XSPF, JSON), and every writer read back by every reader.
#include "TestSupport.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "formats/AsxPlaylist.h"
#include "formats/M3uPlaylist.h"
#include "formats/MpcPlaylist.h"
#include "formats/StationsJson.h"
#include "formats/XspfPlaylist.h"
#include "platform/TextCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

using Parser = Stations (*)(QByteArrayView, const QString&, Report&);
using Serializer = bool (*)(const Stations&, const QString&, Report&,
                            const std::function<bool(QByteArrayView)>&);

// Runs a parser on bytes under a fixed path, which is why the expected messages and notices name
// list.x. Without a report from the caller the notices go to a local one and are dropped, so a
// test that cares about them has to pass its own.
Stations parse(Parser parser, const QByteArray& bytes, Report* report = nullptr)
{
    Report ignored;
    return parser(bytes, u"/some/dir/list.x"_s, report ? *report : ignored);
}

// The counterpart of parse for writers, with the fixed file name out.x. A null report is handed on
// as it is.
QByteArray serialize(Serializer serializer, const Stations& stations, Report* report = nullptr)
{
    return serialized(serializer, stations, u"out.x"_s, report);
}

// A forwarding function whose type is exactly Serializer, so that the JSON writer can be passed to
// serialize as a plain function pointer like the others.
bool writeJson(const Stations& stations, const QString& fileName, Report& report,
               const std::function<bool(QByteArrayView)>& sink)
{
    return writeStationsJson(stations, fileName, report, sink);
}

// Turns the outcome of a parse into text that can be compared. An exception of another type is not
// caught and fails the test by itself.
QString errorOf(Parser parser, const QByteArray& bytes)
{
    try {
        parse(parser, bytes);
    } catch (const ConversionError& error) {
        return error.message();
    }
    // Reached when the parser accepts the input. The text equals none of the expected messages, so
    // a missing error shows up as a readable difference.
    return u"<no error>"_s;
}

// Builds stations from the same flat title, address order in which pairsOf gives them back, so
// input and expectation can be written alike.
Stations stationsOf(const QStringList& pairs)
{
    Stations stations;
    // The condition keeps pairs[i + 1] in range: of five strings the loop takes 0 to 3 and ignores
    // the fifth, and an empty list gives no stations.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        stations.append(pairs[i], pairs[i + 1]);
    return stations;
}

// Keeps the order of the notices, so comparing the result checks their number and sequence as well
// as their kinds.
QList<Notice::Kind> kindsOf(const Report& report)
{
    QList<Notice::Kind> kinds;
    for (const Notice& n : report.notices())
        kinds.append(n.kind);
    return kinds;
}

const QChar kLoneSurrogate(char16_t(0xD800));

} // namespace

// Tests readers and writers on their own first, then each target format against the reader of the
// same name. Qt Test runs the private slots in declaration order and feeds a slot from the table
// its _data partner builds. Most expectations are flat lists of title and address, exact bytes, or
// full message texts, so a change of wording or layout shows here. The test functions share no
// state: their reports and stations are locals.
class TestPlaylists : public QObject {
    Q_OBJECT
private slots:
    void m3uFiles_data();
    void m3uFiles();
    void m3uLines_data();
    void m3uLines();
    void m3uWriter();
    void hlsPlaylists();
    void relativeAddresses_data();
    void relativeAddresses();

    void xspfFiles_data();
    void xspfFiles();
    void xspfTexts_data();
    void xspfTexts();
    void xspfErrors_data();
    void xspfErrors();
    void xspfEntityExpansionIsBounded();
    void xspfWriter();

    void jsonDirectoryDump();
    void jsonWithAMark_data();
    void jsonWithAMark();
    void jsonShapes_data();
    void jsonShapes();
    void jsonErrors_data();
    void jsonErrors();
    void jsonTitles_data();
    void jsonTitles();
    void mpcPlaylistFile();
    void mpcPlaylistErrors_data();
    void mpcPlaylistErrors();
    void mpcPlaylistWriter();
    void asxFile();
    void asxAsStationsPublishIt_data();
    void asxAsStationsPublishIt();
    void asxErrors_data();
    void asxErrors();
    void asxWriter();
    void jsonWriterMatchesQt_data();
    void jsonWriterMatchesQt();
    void jsonWriterKeepsWhatQtWouldLose();

    void everyWriterReadsBack_data();
    void everyWriterReadsBack();
};

// The last column says how many addresses are relative to the playlist's folder; m3uFiles derives
// the expected notice from it.
void TestPlaylists::m3uFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stations"); // title, address, title, address, ...
    QTest::addColumn<int>("relative");
    QTest::newRow("attributes, comments, blanks, no header titles")
        << u"extinf-attributes.m3u"_s
        << QStringList{u"Jazz, Blues & More"_s,
                       u"http://jazz.example/stream.mp3"_s,
                       u"Padded Title"_s,
                       u"http://padded.example/live"_s,
                       QString(),
                       u"http://untitled.example/;stream"_s,
                       u"Local File"_s,
                       u"music/local file.mp3"_s,
                       QString(),
                       u"http://no-title.example/"_s}
        << 1;
    // é and € are both in Windows-1252, but Latin-1 has no €, so the second station tells the two
    // apart.
    QTest::newRow("ANSI, CR LF") << u"ansi.m3u"_s
                                 << QStringList{u"Café del Mar"_s, u"http://cafe.example/"_s,
                                                u"Radio €uro"_s, u"http://euro.example/"_s}
                                 << 0;
    QTest::newRow("UTF-8 with its mark") << u"utf8-bom.m3u8"_s
                                         << QStringList{u"Ö1 Klassik"_s, u"http://oe1.example/"_s,
                                                        u"東京 FM"_s, u"http://tokyo.example/"_s}
                                         << 0;
}

void TestPlaylists::m3uFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stations);
    QFETCH(int, relative);
    Report report;
    QCOMPARE(pairsOf(ReadM3uPlaylist(fixture(name), report)), stations);
    // There is one notice for all relative addresses together. Its count, checked below, is what
    // varies with the row.
    QCOMPARE(report.notices().size(), relative > 0 ? 1 : 0);
    if (relative > 0) {
        QCOMPARE(report.notices().first().kind, Notice::Kind::RelativeAddress);
        QCOMPARE(report.notices().first().count, relative);
    }
}

// These rows give their bytes inline, so line ends, marks and encodings are visible here and
// cannot be altered by an editor or a checkout of fixture files.
void TestPlaylists::m3uLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations");
    QTest::newRow("no header, LF")
        << QByteArray("http://a\nhttp://b")
        << QStringList{QString(), u"http://a"_s, QString(), u"http://b"_s};
    // CR alone ends a line. If it did not, the whole input would be one EXTINF line and no station
    // would come out.
    QTest::newRow("CR line ends") << QByteArray("#EXTINF:1,A\rhttp://a\r")
                                  << QStringList{u"A"_s, u"http://a"_s};
    // The first title is replaced, not joined or saved for a later address: A appears nowhere in
    // the result.
    QTest::newRow("the later EXTINF wins")
        << QByteArray("#EXTINF:1,A\n#EXTINF:2,B\nhttp://b\n") << QStringList{u"B"_s, u"http://b"_s};
    QTest::newRow("a title belongs to the next address only")
        << QByteArray("#EXTINF:1,A\nhttp://a\nhttp://b\n")
        << QStringList{u"A"_s, u"http://a"_s, QString(), u"http://b"_s};
    QTest::newRow("EXTINF in any letter case")
        << QByteArray("#extinf:-1,low\nu\n") << QStringList{u"low"_s, u"u"_s};
    // An attribute value in quotes may hold commas, and this one never ends, so no comma is left
    // to open the title. It reads as empty.
    QTest::newRow("an unclosed quote takes the commas")
        << QByteArray("#EXTINF:-1 a=\"x,y,z\nu\n") << QStringList{QString(), u"u"_s};
    // A title waits for an address below it. It is not given to the u above, and it makes no
    // station without an address.
    QTest::newRow("an EXTINF at the end titles nothing")
        << QByteArray("u\n#EXTINF:-1,T\n") << QStringList{QString(), u"u"_s};
    QTest::newRow("tabs trimmed, inner blanks kept")
        << QByteArray("\t#EXTINF:-1,\t A  B \t\n\t http://x/a b \t\n")
        << QStringList{u"A  B"_s, u"http://x/a b"_s};
    QTest::newRow("UTF-8 without a mark")
        << QByteArray("#EXTINF:-1,Z\xC3\xBCrich\nu\n") << QStringList{u"Zürich"_s, u"u"_s};
    QTest::newRow("UTF-16LE") << utf16le(u"#EXTINF:-1,Ü\r\nhttp://u\r\n"_s)
                              << QStringList{u"Ü"_s, u"http://u"_s};
    // A byte order mark counts as such at the start of the file. At the start of the second line
    // it is kept as U+FEFF in the address. The literal is split because b would continue the hex
    // escape.
    QTest::newRow("a mark inside a line belongs to it")
        << QByteArray("a\n\xEF\xBB\xBF"
                      "b\n")
        << QStringList{QString(), u"a"_s, QString(), QChar(0xFEFF) + u"b"_s};
    QTest::newRow("empty") << QByteArray() << QStringList();
    // A header and a title without an address give an empty list and no error.
    QTest::newRow("comments only") << QByteArray("#EXTM3U\n#EXTINF:-1,T\n") << QStringList();
}

void TestPlaylists::m3uLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QCOMPARE(pairsOf(parse(parseM3u, bytes)), stations);
}

void TestPlaylists::m3uWriter()
{
    // Numbered from 1, stations 2 and 4 have an empty or blank address and station 7 has one that
    // trims to #x, a comment to any M3U reader. Those three are left out and the other five are
    // written.
    const Stations stations = stationsOf(
        {u"Ö1, \"live\""_s, u"http://oe1/"_s, u"No address"_s, QString(), u"Two\r\nlines"_s,
         u"http://x/\n"_s, u"Blank address"_s, u" \t"_s, QString(), u"http://empty-title/"_s,
         u"Lone "_s + kLoneSurrogate, u"http://s/"_s, u"Hash"_s, u" #x"_s,
         u"NUL address (found by fuzz_m3u)"_s, QString(QChar(0)) + u"x"_s});
    Report report;
    // A line break inside a title or an address would split the entry, so it becomes a blank, with
    // CR LF counting as one. The NUL in the last address becomes a blank too.
    QCOMPARE(serialize(writeM3u, stations, &report),
             QByteArray("#EXTM3U\n#EXTINF:-1,\xC3\x96"
                        "1, \"live\"\nhttp://oe1/\n"
                        "#EXTINF:-1,Two lines\nhttp://x/ \n"
                        "#EXTINF:-1,\nhttp://empty-title/\n"
                        "#EXTINF:-1,Lone \xEF\xBF\xBD\nhttp://s/\n"
                        "#EXTINF:-1,NUL address (found by fuzz_m3u)\n x\n"));
    // The kinds follow the stations that first bring them up: 2, 3, 6, 7 and 8. The checks by
    // index below rely on this order.
    QCOMPARE(kindsOf(report),
             (QList<Notice::Kind>{Notice::Kind::MissingAddress, Notice::Kind::LineBreaks,
                                  Notice::Kind::NotUtf8, Notice::Kind::CommentAddress,
                                  Notice::Kind::NulAsBlank}));
    QCOMPARE(report.notices()[0].count, 2);
    // Numbers refer to the list handed to the writer, not to the entries in the output.
    QCOMPARE(report.notices()[0].firstNumber, 2);
    QCOMPARE(report.notices()[1].firstNumber, 3);
    // An empty list still gives a file with the header line, not an empty file.
    QCOMPARE(serialize(writeM3u, Stations()), QByteArray("#EXTM3U\n"));
}

void TestPlaylists::hlsPlaylists()
{
    // A media playlist: the segments of one stream, no list of stations.
    const QByteArray media = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n"
                             "#EXTINF:9.9,\nsegment1.ts\n#EXTINF:9.9,\nsegment2.ts\n";
    const QString refusal =
        u"/some/dir/list.x is an HLS playlist (the segments of one stream), not a list "
        u"of stations; use the address it was fetched from as the station"_s;
    QCOMPARE(errorOf(parseM3u, media), refusal);
    // A single media tag decides, in lower case and without any EXTINF.
    QCOMPARE(errorOf(parseM3u, "#EXTM3U\n#ext-x-media-sequence:7\nchunk.aac\n"), refusal);
    // The text is plain ASCII, so fromLatin1 keeps it unchanged; what differs is the encoding the
    // tags must be found in.
    QCOMPARE(errorOf(parseM3u, utf16le(QString::fromLatin1(media))), refusal);
    // A master playlist: the variants of one stream, read and said.
    Report report;
    const Stations variants =
        parse(parseM3u,
              "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nhttp://a.example/low.m3u8\n"
              "#EXT-X-STREAM-INF:BANDWIDTH=256000\nhttp://a.example/high.m3u8\n",
              &report);
    // Both addresses are read in file order. The STREAM-INF lines give them no titles, and the
    // fact that they are one stream is told in the notice.
    QCOMPARE(urlList(variants),
             (QStringList{u"http://a.example/low.m3u8"_s, u"http://a.example/high.m3u8"_s}));
    QCOMPARE(describe(report),
             QStringList{
                 u"/some/dir/list.x is an HLS master playlist: its 2 stations are variants of one "
                 u"stream, not stations of their own"_s});
    // A station list that merely names such a tag in a title stays one.
    QCOMPARE(parse(parseM3u, "#EXTM3U\n#EXTINF:-1,#EXT-X-TARGETDURATION\nhttp://a/\n").size(), 1);
}

// An address is not relative when it starts with a scheme and a colon, a drive letter, or a slash
// or backslash. The remaining rows come close to one of these without being one.
void TestPlaylists::relativeAddresses_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("relative");
    QTest::newRow("http") << QByteArray("http://x/") << false;
    // Covers the signs that RFC 3986 allows in a scheme after its first letter: plus, full stop
    // and hyphen. No slashes are needed after the colon.
    QTest::newRow("other scheme") << QByteArray("mms+x.y-z:stream") << false;
    // C: has the form of a scheme of one letter, and the result is the same for both readings: not
    // relative.
    QTest::newRow("drive letter") << QByteArray("C:\\Music\\a.mp3") << false;
    QTest::newRow("absolute path") << QByteArray("/srv/a.mp3") << false;
    QTest::newRow("UNC path") << QByteArray("\\\\server\\a.mp3") << false;
    QTest::newRow("relative path") << QByteArray("music/a.mp3") << true;
    QTest::newRow("dot path") << QByteArray("./a.mp3") << true;
    // A blank cannot be part of a scheme, so the colon after a b does not end one.
    QTest::newRow("no scheme before a colon") << QByteArray("a b:c") << true;
    // C3 A9 is é in UTF-8. A scheme starts with an ASCII letter, so the colon that follows does
    // not help.
    QTest::newRow("non-ASCII first") << QByteArray("\xC3\xA9:x") << true;
}

void TestPlaylists::relativeAddresses()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, relative);
    QCOMPARE(isRelativeAddress(address), relative);
}

void TestPlaylists::xspfFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stations");
    // The last track has no location and is kept with an empty address. This differs from the MPC
    // and ASX readers, which leave such entries out and report them.
    QTest::newRow("entities, CDATA, two locations, other namespaces")
        << u"entities.xspf"_s
        << QStringList{u"Rock & Roll <live> é€"_s, u"http://one.example/stream?a=1&b=2"_s,
                       u"Jazz <&> \"Blues\""_s,    u"http://two.example/?x=<1>&y"_s,
                       u"No Location"_s,           QString()};
    // A playlist element in no namespace at all is accepted, while one in a foreign namespace is
    // refused in xspfErrors_data.
    QTest::newRow("no namespace") << u"no-namespace.xspf"_s
                                  << QStringList{u"Old Writer"_s, u"http://old.example/a"_s};
}

void TestPlaylists::xspfFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stations);
    Report report;
    QCOMPARE(pairsOf(ReadXspfPlaylist(fixture(name), report)), stations);
    // Holds for the track without a location too: the reader says nothing about it, and the XSPF
    // writer reports it later if the list is written.
    QVERIFY(report.isEmpty());
}

// The title's text as the parser decodes it: by the mark or the declaration, entities and child
// elements' text included, trimmed of white space beyond ASCII too.
void TestPlaylists::xspfTexts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    // The rows replace %1 with a title. The location is u in all of them, which xspfTexts expects
    // as the address.
    const QString xml = u"<playlist><trackList><track><location>u</location><title>%1</title>"
                        u"</track></trackList></playlist>"_s;
    QTest::newRow("UTF-16LE with a mark") << utf16le(xml.arg(u"Ö1 😀"_s)) << u"Ö1 😀"_s;
    // Replacing %1 by itself leaves the marker in the text, so toUtf8 gives plain ASCII and the
    // raw bytes can be put in afterwards. Passed through arg they would be encoded as UTF-8. Byte
    // 80 is € in Windows-1252.
    QTest::newRow("declared Windows-1252")
        << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
               xml.arg(u"%1"_s).toUtf8().replace("%1", "\x80 Caf\xE9")
        << u"€ Café"_s;
    QTest::newRow("declared ISO-8859-1") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                                                xml.arg(u"%1"_s).toUtf8().replace("%1", "Caf\xE9")
                                         << u"Café"_s;
    // Traced: &amp; gives &, &#x20AC; gives €, the CDATA gives <b> as literal text and the child
    // element gives bold. The U+00A0 and the blank in front and the CR LF and U+2028 behind are
    // trimmed.
    QTest::newRow("entities, CDATA and a child's text, trimmed")
        << xml.arg(u"\u00A0 &amp;&#x20AC;<![CDATA[<b>]]><b>bold</b>\r\n\u2028"_s).toUtf8()
        << u"&€<b>bold"_s;
    // U+FEFF is not white space, so the trim leaves it in front while the U+00A0 at the other end
    // goes.
    QTest::newRow("U+FEFF opening a title is kept (found by fuzz_roundtrip)")
        << xml.arg(u"\uFEFFTwo\u00A0"_s).toUtf8() << QChar(0xFEFF) + u"Two"_s;
}

void TestPlaylists::xspfTexts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    QCOMPARE(pairsOf(parse(parseXspf, bytes)), (QStringList{title, u"u"_s}));
}

// Lines and columns in the messages count from 1. The message is the reader's sentence followed by
// the position and the parser's reason.
void TestPlaylists::xspfErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString file = shown(u"/some/dir/list.x"_s);
    // The third line holds the seven characters of <track>, so the document ends at column 8.
    QTest::newRow("cut short")
        << QByteArray("<playlist xmlns=\"http://xspf.org/ns/0/\">\n<trackList>\n<track>")
        << file + u" is not well-formed XML: line 3, column 8: no element found"_s;
    // The position is that of the name in the end tag: 10 characters of <playlist>, 11 of
    // <trackList> and the two of </ put it at column 24.
    QTest::newRow("mismatched tag")
        << QByteArray("<playlist><trackList></playlist>")
        << file + u" is not well-formed XML: line 1, column 24: mismatched tag"_s;
    QTest::newRow("garbage after the root")
        << QByteArray("<playlist/>\n<x>")
        << file + u" is not well-formed XML: line 2, column 1: junk after document element"_s;
    QTest::newRow("empty") << QByteArray()
                           << file +
                                  u" is not well-formed XML: line 1, column 1: no element found"_s;
    // The column points at the encoding's name, after 30 characters of declaration. Shift_JIS is a
    // multi-byte encoding, and the parser refuses it before it reaches the root element.
    QTest::newRow("an encoding of longer sequences")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><playlist/>")
        << file + u" is not well-formed XML: line 1, column 31: unknown encoding"_s;
    QTest::newRow("another root") << QByteArray("<rss version=\"2.0\"/>")
                                  << file +
                                         u" is not an XSPF playlist: its root element is <rss>"_s;
    // The namespace decides, not the local name: the element is called playlist but belongs to
    // urn:other. The message shows the name with its prefix, as the file spells it.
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
    // Column 20 is not a byte count: the mark takes 3 bytes, the tags 17 and the emoji 4, which
    // would put the bad byte at 25.
    QTest::newRow("after a mark and a character beyond the first plane")
        << QByteArray("\xEF\xBB\xBF<playlist><title>\xF0\x9F\x98\x80\xFF</title></playlist>")
        << file + u" is not well-formed XML: line 1, column 20: not well-formed (invalid token)"_s;
}

void TestPlaylists::xspfErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // The whole text is compared, so position and wording are both fixed here. A parser that
    // phrases an error differently makes these rows fail.
    QCOMPARE(errorOf(parseXspf, bytes), message);
}

void TestPlaylists::xspfEntityExpansionIsBounded()
{
    // "Billion laughs": ten levels of ten, 10^10 characters if expanded.
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY l0 \"ha\">\n";
    // Level i refers ten times to level i - 1, starting from l0. The document stays at a few
    // hundred bytes while its expansion grows tenfold with each level.
    for (int i = 1; i <= 10; ++i) {
        doc += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doc += "&l" + QByteArray::number(i - 1) + ';';
        doc += "\">\n";
    }
    // The reference to the last level stands in a title because that is text the reader collects,
    // so the expansion would really be carried out.
    doc += "]>\n<playlist><trackList><track><title>&l10;</title></track></trackList></playlist>";
    const QString message = errorOf(parseXspf, doc);
    // Just the beginning is compared: a refusal as malformed XML is required, while the reason and
    // the position are left open. The full message is printed if the check fails.
    QVERIFY2(message.startsWith(shown(u"/some/dir/list.x"_s) + u" is not well-formed XML: "_s),
             qPrintable(message));
}

void TestPlaylists::xspfWriter()
{
    // The four stations cover markup characters in both fields, a line break in a title,
    // characters XML cannot hold, and an address made of nothing but blanks and a line end.
    const Stations stations =
        stationsOf({u"Rock & <Roll> \"1\""_s, u"http://a/?x=1&y=2"_s, u"Two\r\nlines"_s,
                    u"http://b/"_s, u"Bell\u0007 and \uFFFE and "_s + kLoneSurrogate,
                    u"http://c/"_s, u"No address"_s, u" \r\n"_s});
    Report report;
    // XML 1.0 forbids U+0007, U+FFFE and lone surrogates even as character references, so they are
    // dropped without a replacement. The blanks around them stay, hence the two blanks in the
    // third title and the one at its end.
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
    // Positions in the input again: station 3 has the characters XML cannot hold, station 4 the
    // blank address.
    QCOMPARE(report.notices()[1].firstNumber, 3);
    QCOMPARE(report.notices()[2].firstNumber, 4);
}

void TestPlaylists::jsonDirectoryDump()
{
    Report report;
    QCOMPARE(
        pairsOf(ReadStationsJson(fixture(u"radio-directory.json"_s), report)),
        (QStringList{u"Example FM"_s, u"http://stream.example.fm/live.mp3"_s, u"Resolved Empty"_s,
                     u"http://fallback.example/stream"_s, u"Ö1 \"Klassik\""_s,
                     u"http://oe1.example/é"_s, u"Our Own"_s, u"http://own.example/"_s}));
    // The three elements that make no station share one notice, and the first of them is element 4
    // of the array. Four stations are read in spite of them.
    QCOMPARE(report.notices().size(), 1);
    QCOMPARE(report.notices().first().kind, Notice::Kind::SkippedElement);
    QCOMPARE(report.notices().first().count, 3);
    QCOMPARE(report.notices().first().firstNumber, 4);
}

void TestPlaylists::jsonWithAMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The emoji lies beyond the first plane, so the UTF-16 rows contain a surrogate pair that has
    // to be converted as one character.
    const QString text = u"[{\"title\":\"Ö1 😀\",\"url\":\"http://a\"}]"_s;
    QTest::newRow("UTF-16LE, as PowerShell 5.1 writes it") << utf16le(text);
    QTest::newRow("UTF-16BE") << utf16be(text);
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TestPlaylists::jsonWithAMark()
{
    QFETCH(QByteArray, bytes);
    Report report;
    const QStringList expected{u"Ö1 😀"_s, u"http://a"_s};
    QCOMPARE(pairsOf(parseStationsJson(bytes, u"list.json"_s, report)), expected);
    // Detection gets nothing but the bytes, so it has to recognise JSON behind a mark and in
    // UTF-16 by itself, before any reader has decoded them.
    QCOMPARE(detectSourceFormat(bytes)->cliName, u"json"_s);
}

void TestPlaylists::jsonShapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations");
    // A later member replaces an earlier one of the same name: url goes from a to b and title from
    // x to the number 2, which reads as the text 2.
    QTest::newRow("the last of two members counts")
        << QByteArray("[{\"url\":\"a\",\"title\":\"x\",\"url\":\"b\",\"title\":2}]")
        << QStringList{u"2"_s, u"b"_s};
    QTest::newRow("escaped names and values")
        << QByteArray("[{\"u\\u0072l\":\"http:\\/\\/a\\\\b\\\"\",\"t\\u0069tle\":"
                      "\"\\ud83d\\ude00 \\u00E9\\b\\f\\n\\r\\t\\u0000\"}]")
        << QStringList{u"😀 é\b\f\n\r\t"_s + QChar(0), u"http://a\\b\""_s};
    QTest::newRow("unpaired surrogates")
        << QByteArray("[{\"url\":\"\\udc00\\ud800x\",\"title\":\"\\ud800\"}]")
        << QStringList{QString(QChar(0xD800)), QString(QChar(0xDC00)) + QChar(0xD800) + u"x"_s};
    // The url inside the array under x is nested deeper than the station object, so it does not
    // count. The station has its own url and no title, which gives an empty one.
    QTest::newRow("a mark, blanks, nesting, every literal")
        << QByteArray("\xEF\xBB\xBF \r\n\t[ {\"x\":[{\"url\":\"no\"},[],{}],\"y\":[true,false,"
                      "null,-0.5e+3,0,1E-2],\"url\" : \"Z\xC3\xBCrich \xF0\x9F\x98\x80\"} ] ")
        << QStringList{QString(), u"Zürich 😀"_s};
    // An empty array is a valid list of no stations. An empty document is an error, as
    // jsonErrors_data shows.
    QTest::newRow("empty") << QByteArray(" [ ] ") << QStringList();
}

void TestPlaylists::jsonShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QCOMPARE(pairsOf(parse(parseStationsJson, bytes)), stations);
}

// Offsets count from 0. Depending on the error they point to the end of the text, the start of the
// faulty token or the faulty character itself.
void TestPlaylists::jsonErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString file = shown(u"/some/dir/list.x"_s);
    // The 13 characters read so far occupy offsets 0 to 12, so 13 is the end of the document.
    QTest::newRow("cut short")
        << QByteArray("[{\"title\":\"a\"")
        << file + u" is not valid JSON: unexpected end of the document at offset 13"_s;
    // Offset 10 is the opening quote of the string that never ends, not the place where the text
    // stops.
    QTest::newRow("string cut short")
        << QByteArray("[{\"title\":\"a")
        << file + u" is not valid JSON: unterminated string at offset 10"_s;
    // The closing bracket at offset 3 stands where a value has to follow the comma.
    QTest::newRow("trailing comma")
        << QByteArray("[1,]") << file + u" is not valid JSON: illegal value at offset 3"_s;
    QTest::newRow("empty") << QByteArray()
                           << file + u" is not valid JSON: unexpected end of the document at "
                                     u"offset 0"_s;
    // The blank at offset 7 is skipped, and the quote behind it is found where the colon should
    // be.
    QTest::newRow("missing colon") << QByteArray("[{\"url\" \"u\"}]")
                                   << file + u" is not valid JSON: ':' expected at offset 8"_s;
    QTest::newRow("a second array") << QByteArray("[] []")
                                    << file + u" is not valid JSON: garbage at the end of the "
                                              u"document at offset 3"_s;
    // A number needs a digit after its decimal point. The offset is where the number starts, 20,
    // not where it breaks off.
    QTest::newRow("a number cut short") << QByteArray("[{\"url\":\"u\",\"title\":1.}]")
                                        << file + u" is not valid JSON: illegal number at "
                                                  u"offset 20"_s;
    // JSON allows no digit after a leading zero, so 0 is a complete number and the 1 at offset 2
    // stands where a comma or bracket is due.
    QTest::newRow("a leading zero") << QByteArray("[01]")
                                    << file + u" is not valid JSON: ',' or ']' expected at "
                                              u"offset 2"_s;
    // The string opens at offset 10, and C, a and f follow at 11 to 13, so 14 is the bad byte
    // itself.
    QTest::newRow("no UTF-8 in a string")
        << QByteArray("[{\"title\":\"Caf\xE9\",\"url\":\"u\"}]")
        << file + u" is not valid JSON: invalid UTF-8 in a string at offset 14"_s;
    // The brackets at offsets 0 to 511 open 512 levels and the one at 512 is refused. The limit
    // keeps hostile or broken nesting from using up the stack of a recursive parser.
    QTest::newRow("nested too deep") << QByteArray(600, '[')
                                     << file + u" is not valid JSON: too deeply nested at "
                                               u"offset 512"_s;
    // This is valid JSON of the wrong shape, so the message has no offset and does not speak of
    // syntax.
    QTest::newRow("an object") << QByteArray("{\"title\":\"a\",\"url\":\"u\"}")
                               << file + u" is not a JSON array of stations"_s;
    // What RFC 8259 refuses in strings and lenient readers take.
    QTest::newRow("unknown escape") << QByteArray("[{\"title\":\"\\x41\",\"url\":\"u\"}]")
                                    << file + u" is not valid JSON: invalid escape sequence at "
                                              u"offset 11"_s;
    QTest::newRow("short \\u") << QByteArray("[{\"url\":\"\\u12\"}]")
                               << file + u" is not valid JSON: invalid escape sequence at "
                                         u"offset 9"_s;
    // Inside a string a tab has to be written as \t. Between values, as in jsonShapes_data, a raw
    // tab is plain white space.
    QTest::newRow("raw tab") << QByteArray("[{\"title\":\"a\tb\",\"url\":\"u\"}]")
                             << file + u" is not valid JSON: control character in a string at "
                                       u"offset 12"_s;
    // Long strings are scanned a word at a time: the check holds there too.
    QTest::newRow("raw control character in a long string")
        << "[{\"title\":\"" + QByteArray(30, 'a') + "\x01" + QByteArray(30, 'b') +
               "\",\"url\":\"u\"}]"
        << file + u" is not valid JSON: control character in a string at offset 41"_s;
    // The offset counts characters of the text: the line feed is the eleventh character. Counted
    // in UTF-16 bytes it would be at least 20.
    QTest::newRow("raw line break, UTF-16")
        << utf16le(u"[{\"url\":\"u\nv\"}]"_s)
        << file + u" is not valid JSON: control character in a string at offset 10"_s;
}

void TestPlaylists::jsonErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QCOMPARE(errorOf(parseStationsJson, bytes), message);
}

// read is the title expected from the value, and counted says whether that value brings a notice
// for not being text or a number.
void TestPlaylists::jsonTitles_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("counted");
    QTest::newRow("string") << QByteArray("\"a\\tb\\u00e9\"") << u"a\tbé"_s << false;
    QTest::newRow("integer") << QByteArray("42") << u"42"_s << false;
    // The digits are taken from the file. Passed through a double, 1.50 would come back as 1.5.
    QTest::newRow("number as written") << QByteArray("1.50") << u"1.50"_s << false;
    QTest::newRow("exponent as written") << QByteArray("-2E3") << u"-2E3"_s << false;
    // 1e999 is valid JSON but overflows a double to infinity. Since the text is kept as written,
    // the value is never needed.
    QTest::newRow("beyond a double (found by fuzz_json)")
        << QByteArray("1e999") << u"1e999"_s << false;
    QTest::newRow("true") << QByteArray("true") << QString() << true;
    QTest::newRow("null") << QByteArray("null") << QString() << true;
    QTest::newRow("object") << QByteArray("{}") << QString() << true;
    QTest::newRow("array") << QByteArray("[1]") << QString() << true;
}

// A title that is a number reads as the file writes it; any other value that is no string reads
// as empty, and is said.
void TestPlaylists::jsonTitles()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, read);
    QFETCH(bool, counted);
    // The value is inserted unquoted, so a row supplies its own quotes when it means a string. The
    // blanks around the colon have to be skipped.
    const QByteArray bytes = "[{\"url\":\"http://a\", \"title\" : " + title + "}]";
    Report report;
    QCOMPARE(pairsOf(parseStationsJson(bytes, u"list.json"_s, report)),
             (QStringList{read, u"http://a"_s}));
    QCOMPARE(kindsOf(report),
             counted ? QList<Notice::Kind>{Notice::Kind::TitleNotText} : QList<Notice::Kind>{});
    // Without a notice the described list is empty, so first() may be called in the counted rows
    // alone.
    if (counted)
        QCOMPARE(describe(report).first(),
                 u"1 station in list.json whose title is neither text nor a number, read with an "
                 u"empty title (first: #1)"_s);
    // "name" stands in where "title" is no text.
    const QByteArray named = "[{\"url\":\"u\",\"title\":" + title + ",\"name\":\"N\"}]";
    Report quiet;
    // A name takes over just where the title is neither text nor a number: true gives N, while 42
    // stays 42.
    QCOMPARE(pairsOf(parseStationsJson(named, u"list.json"_s, quiet)).first(),
             counted ? u"N"_s : read);
    // With the name standing in, no title is lost, so the rows that brought a notice above bring
    // none here.
    QVERIFY(quiet.isEmpty());
}

// Qt's own JSON writer supplies the expected bytes, so the rows need to give no more than the text
// to be escaped.
void TestPlaylists::jsonWriterMatchesQt_data()
{
    QTest::addColumn<QString>("text");
    QString controls;
    // The 32 characters from U+0000 to U+001F are the control characters JSON requires to be
    // escaped. The list includes NUL, so the text must not be treated as ending there.
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    QTest::newRow("every control character") << controls;
    QTest::newRow("quote, backslash, slash, DEL") << u"\"\\/\u007F"_s;
    // U+0085 and U+2028 are line breaks in Unicode but need no escape in JSON.
    QTest::newRow("non-ASCII") << u"Zürich 東京 😀 \u0085\u2028"_s;
    QTest::newRow("empty") << QString();
}

void TestPlaylists::jsonWriterMatchesQt()
{
    QFETCH(QString, text);
    const QString url = u"u"_s + text; // a station without an address would be left out
    const Stations stations = stationsOf({text, url});
    // QJsonObject orders its members by name, so title comes before url here, and the writer has
    // to use the same order to match byte for byte.
    const QJsonObject object{{u"title"_s, text}, {u"url"_s, url}};
    // Qt formats the single object. The brackets and line breaks around it are the writer's own
    // layout and are added by hand.
    QCOMPARE(serialize(writeJson, stations),
             "[\n" + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n]\n");
    // Matching bytes prove the form; this proves that the reader undoes every escape, in the title
    // and in the address.
    QCOMPARE(pairsOf(parse(parseStationsJson, serialize(writeJson, stations))),
             (QStringList{text, url}));
}

void TestPlaylists::jsonWriterKeepsWhatQtWouldLose()
{
    // Qt writes both raw; its reader then drops the mark and cannot take the surrogate as UTF-8.
    const Stations stations =
        stationsOf({QChar(0xFEFF) + u"Mark (found by fuzz_roundtrip)"_s, kLoneSurrogate + u"x"_s});
    const QByteArray bytes = serialize(writeJson, stations);
    // Both characters are written as escapes in ASCII, so neither the mark nor the surrogate
    // appears raw in the bytes.
    QCOMPARE(bytes, QByteArray("[\n{\"title\":\"\\ufeffMark (found by fuzz_roundtrip)\","
                               "\"url\":\"\\ud800x\"}\n]\n"));
    QCOMPARE(parse(parseStationsJson, bytes), stations);
}

// Builds the rows from targetFormats, so a format added there is tested without a change here. It
// then needs a source format with the same cliName, since that name is used for both columns.
void TestPlaylists::everyWriterReadsBack_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("stations");
    // What every format holds: the ANSI code page's letters, empty titles, the formats' own signs.
    const QStringList common{
        u"Café Müller €"_s, u"http://a.example/1"_s,         QString(), u"http://b.example/2"_s,
        u"a,b;c=d\"e"_s,    u"http://c.example/3?x=1&y=2"_s, u"<&>"_s,  u"http://d.example/<&>;"_s,
        u"#1 [hits]"_s,     u"rtsp://e.example/#x"_s};
    // None of these titles fits in Windows-1252, so a target that writes ANSI would have to lose
    // them.
    const QStringList unicode{u"東京 FM 😀"_s, u"http://tokyo.example/é"_s, u"Ωmega"_s,
                              u"http://x/"_s};
    for (const TargetFormat& target : targetFormats()) {
        const QString source = target.cliName;
        // addRow formats its name in the manner of printf and takes char pointers, hence
        // qPrintable.
        QTest::addRow("%s, common", qPrintable(source)) << source << source << common;
        // radio.pls is ANSI, as the players read it; every other target holds all of Unicode.
        if (source != u"pls"_s)
            QTest::addRow("%s, beyond ANSI", qPrintable(source)) << source << source << unicode;
    }
}

void TestPlaylists::everyWriterReadsBack()
{
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(QStringList, stations);
    // Goes through a real file, unlike the tests that use parse and serialize. The directory is
    // deleted with its content when the function ends.
    QTemporaryDir dir;
    // The name has no ending, so nothing about the format can be taken from it; writer and reader
    // are chosen by cliName.
    const QString path = dir.filePath(u"target"_s);
    Report written, read;
    // The two reports are kept apart because they are held to different rules: the writer may
    // mention a change of encoding, while the reader has to be silent.
    findTargetFormat(target)->write(stationsOf(stations), path, written);
    QCOMPARE(pairsOf(findSourceFormat(source)->read(path, read)), stations);
    // Nothing lost or changed; a favourites file may become UTF-16LE to hold what ANSI cannot.
    for (const Notice& n : written.notices())
        QCOMPARE(n.kind, Notice::Kind::WrittenAsUtf16);
    // All addresses in both lists have a scheme. A relative one would bring a notice from the
    // reader and fail this check.
    QVERIFY(read.isEmpty());
}

// The macro needs no more than the class declaration, so the functions defined below it are run as
// well. Their slots are known through the moc output included at the end.
QTEST_GUILESS_MAIN(TestPlaylists)
// Entries in number order wherever their lines stand; the value is all after the second comma; an
// entry without a filename is left out and said.
void TestPlaylists::mpcPlaylistFile()
{
    Report report;
    QCOMPARE(pairsOf(ReadMpcPlaylist(fixture(u"radio.mpcpl"_s), report)),
             (QStringList{u"Ö1 Klassik"_s, u"http://oe1.example/live"_s, u"Three"_s,
                          u"http://three.example/a,b"_s, u"Ten"_s, u"music/ten.mp3"_s}));
    // #3 in the second notice is the place of Ten among the stations read, after Ö1 Klassik and
    // Three.
    QCOMPARE(describe(report),
             (QStringList{u"1 entry of radio.mpcpl without an address left unread (first: #2 \"No "
                          u"file here\")"_s,
                          u"1 station in radio.mpcpl with an address relative to its folder, kept "
                          u"as written (first: #3 \"Ten\")"_s}));
    // No mark, LF line ends, ANSI, keys and the first line in any case, the last line of a key.
    Report quiet;
    // Entry 2 comes first in the text and second in the result. Entry 1 has two labels, of which
    // Café 2 is the later, and entry 2 has none and gets an empty title. Byte E9 is é in the ANSI
    // code page.
    QCOMPARE(pairsOf(parseMpcPlaylist("mpcplaylist\n2,FileName,http://b\n1,filename,http://a\n"
                                      "1,label,Caf\xE9\n1,label,Caf\xE9 2\n",
                                      u"x.mpcpl"_s, quiet)),
             (QStringList{u"Café 2"_s, u"http://a"_s, QString(), u"http://b"_s}));
    // Missing labels, repeated keys and lines out of order are accepted without a notice.
    QVERIFY(quiet.isEmpty());
    // Lines out of order after entries already complete: only what the sorted entries say.
    Report late;
    // Entry 1 has a label from the start but gets its filename in the last line, after entries 2
    // and 3. It must not be taken for one without an address.
    QCOMPARE(pairsOf(parseMpcPlaylist("MPCPLAYLIST\n1,label,A\n2,filename,b\n3,filename,c\n"
                                      "1,filename,http://a\n",
                                      u"x.mpcpl"_s, late)),
             (QStringList{u"A"_s, u"http://a"_s, QString(), u"b"_s, QString(), u"c"_s}));
    // b and c are relative and give the count 2. The first is station 2 of the sorted list, and
    // its title is empty because it has no label.
    QCOMPARE(describe(late), (QStringList{u"2 stations in x.mpcpl with an address relative to "
                                          u"its folder, kept as written (first: #2 \"\")"_s}));
}

void TestPlaylists::mpcPlaylistErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another first line") << QByteArray("#EXTM3U\n1,filename,http://a\n");
    // The blank line counts as the first line. Leading blank lines are not skipped in search of
    // the header.
    QTest::newRow("the header later") << QByteArray("\nMPCPLAYLIST\n1,filename,http://a\n");
}

void TestPlaylists::mpcPlaylistErrors()
{
    QFETCH(QByteArray, bytes);
    // The three rows share one message, so an empty file is described in the same way as a file of
    // another format.
    QCOMPARE(errorOf(parseMpcPlaylist, bytes),
             shown(u"/some/dir/list.x"_s) +
                 u" is not an MPC playlist: its first line is not MPCPLAYLIST"_s);
}

void TestPlaylists::mpcPlaylistWriter()
{
    // Commas in a title and an address test the format's separator. The third address is a single
    // blank, which counts as no address.
    const Stations stations =
        stationsOf({u"Ö1, Klassik"_s, u"http://a/x,y"_s, u"Two\r\nlines"_s, u"http://b/"_s,
                    u"No address"_s, u" "_s, QString(), u"http://c/"_s});
    Report report;
    const QByteArray bytes = serialize(writeMpcPlaylist, stations, &report);
    // Entries are numbered by what is written: the third station is left out and the fourth
    // becomes entry 3, so no gap appears. An empty title still gets a label line. The literal is
    // split after \x96 because the digit 1 would continue the hex escape.
    QCOMPARE(bytes, QByteArray("\xEF\xBB\xBFMPCPLAYLIST\r\n"
                               "1,type,0\r\n1,filename,http://a/x,y\r\n1,label,\xC3\x96"
                               "1, Klassik\r\n"
                               "2,type,0\r\n2,filename,http://b/\r\n2,label,Two lines\r\n"
                               "3,type,0\r\n3,filename,http://c/\r\n3,label,\r\n"));
    QCOMPARE(kindsOf(report),
             (QList<Notice::Kind>{Notice::Kind::LineBreaks, Notice::Kind::MissingAddress}));
    // And back, as written.
    Report again;
    QCOMPARE(pairsOf(parseMpcPlaylist(bytes, u"radio.mpcpl"_s, again)),
             (QStringList{u"Ö1, Klassik"_s, u"http://a/x,y"_s, u"Two lines"_s, u"http://b/"_s,
                          QString(), u"http://c/"_s}));
    QVERIFY(again.isEmpty());
}

// Names in any letter case; every entry's first ref and first title; an entry without a ref and an
// entryref are left out and said.
void TestPlaylists::asxFile()
{
    Report report;
    // The second station has no title and is kept: a missing title reads as empty, while an entry
    // needs an address to become a station.
    QCOMPARE(pairsOf(ReadAsxPlaylist(fixture(u"radio.asx"_s), report)),
             (QStringList{u"Ö1 Klassik"_s, u"http://oe1.example/live?a=1&b=2"_s, QString(),
                          u"mms://two.example/"_s, u"Three"_s, u"music/three.wma"_s}));
    // The numbers count different things. The first #3 is an entry without an address, which is no
    // station at all; the #3 of the last notice is the third station read.
    QCOMPARE(describe(report),
             (QStringList{u"1 entry of radio.asx without an address left unread (first: #3 \"\")"_s,
                          u"1 entry of radio.asx left unread: references to other playlists "
                          u"(entryref) (first: #4)"_s,
                          u"1 station in radio.asx with an address relative to its folder, kept "
                          u"as written (first: #3 \"Three\")"_s}));
    // Detection works from the content alone here, without the file's name.
    QCOMPARE(detectSourceFormat(readBytes(fixture(u"radio.asx"_s)))->cliName, u"asx"_s);
}

void TestPlaylists::asxAsStationsPublishIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations"); // title, address, ...
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("a bare ampersand in an address and a title")
        << QByteArray("<asx version=\"3.0\">\n<entry><title>A &amp; B & C</title>\n"
                      "<ref href=\"http://a.example/s?x=1&y=2&#38;z=&#x33;\"/></entry></asx>")
        << QStringList{u"A & B & C"_s, u"http://a.example/s?x=1&y=2&z=3"_s}
        << QStringList{u"2 \"&\" in list.x that start no reference read as a literal \"&\", as "
                       u"Windows Media Player reads them (first: line 2)"_s};
    // An ampersand needs no escape in a comment or in CDATA, so neither is changed or counted, and
    // the list of notices is empty.
    QTest::newRow("CDATA and comments hold their own")
        << QByteArray("<asx><!-- R&B --><entry><title><![CDATA[R&B]]></title>"
                      "<ref href=\"http://r/\"/></entry></asx>")
        << QStringList{u"R&B"_s, u"http://r/"_s} << QStringList();
    // The file has neither mark nor declaration, and E9 followed by a blank is no UTF-8, so the
    // fallback applies: E9 reads as é and 80 as €.
    QTest::newRow("no declaration, no UTF-8: the ANSI code page")
        << QByteArray(
               "<ASX><Entry><Title>Caf\xE9 \x80</Title><Ref HREF=\"http://c/\"/></Entry></ASX>")
        << QStringList{u"Café €"_s, u"http://c/"_s}
        << QStringList{u"list.x has no XML declaration and is no UTF-8: read in the ANSI code "
                       u"page (Windows-1252), as Windows Media Player reads it"_s};
}

void TestPlaylists::asxAsStationsPublishIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QFETCH(QStringList, notices);
    Report report;
    QCOMPARE(pairsOf(parse(parseAsx, bytes, &report)), stations);
    // Compares the full list, so a notice that a row does not name would fail too.
    QCOMPARE(describe(report), notices);
    // XSPF is no such format: the same "&" there is an error.
    QVERIFY(errorOf(parseXspf, "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track>"
                               "<location>http://a/?x=1&y=2</location></track></trackList>"
                               "</playlist>")
                .contains(u"not well-formed"_s));
}

// A declaration without an encoding means UTF-8, so the first row gets no fallback to the ANSI
// code page. Its bad byte is at column 44: 21 characters of declaration, 19 of tags and the three
// of Caf stand before it.
void TestPlaylists::asxErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString file = shown(u"/some/dir/list.x"_s);
    // What Windows Media Player forgives stops at what XML declares.
    QTest::newRow("no UTF-8 though declared so")
        << QByteArray("<?xml version=\"1.0\"?><asx><entry><title>Caf\xE9</title></entry></asx>")
        << file + u" is not well-formed XML: line 1, column 44: not well-formed (invalid token)"_s;
    // &nbsp; comes from HTML and is not among XML's five predefined entities. It has the form of a
    // reference, so it is not read as a literal ampersand. The tags before it take 19 characters.
    QTest::newRow("an undefined entity")
        << QByteArray("<asx><entry><title>&nbsp;</title></entry></asx>")
        << file + u" is not well-formed XML: line 1, column 20: "
                  u"undefined entity"_s;
    // The length is given because the data contains NUL bytes; without it the QByteArray would end
    // at the first of them.
    QTest::newRow("a Windows Media file named .asx")
        << QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"
                      "\x00\x10\x00\x00",
                      20)
        << file + u" is a Windows Media file, not an ASX playlist"_s;
    QTest::newRow("another root") << QByteArray("<playlist/>")
                                  << file + u" is not an ASX playlist: its root element is "
                                            u"<playlist>"_s;
}

void TestPlaylists::asxErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QCOMPARE(errorOf(parseAsx, bytes), message);
}

void TestPlaylists::asxWriter()
{
    // The tab and the quotes in the first address matter because the address is written as an
    // attribute value, not as element text.
    const Stations stations =
        stationsOf({u"Rock & <Roll> \"1\""_s, u"http://a/?x=1&y=\"2\"\t"_s, u"Two\r\nlines"_s,
                    u"http://b/"_s, u"No address"_s, u""_s, u"Bell\u0007"_s, u"http://c/"_s});
    Report report;
    const QByteArray bytes = serialize(writeAsx, stations, &report);
    // The tab is written as &#9; because an XML parser turns a raw one in an attribute value into
    // a blank. The quotes become &quot; so that they do not end the attribute. U+0007 cannot be
    // written in XML at all and is dropped.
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
    // Stations 2, 3 and 4 bring up one kind each, in that order. The escapes in station 1 lose
    // nothing and are not reported.
    QCOMPARE(kindsOf(report),
             (QList<Notice::Kind>{Notice::Kind::LineBreaks, Notice::Kind::MissingAddress,
                                  Notice::Kind::NotXml}));
    // And back: the tab in the address survives the reader's normalisation, then its trim.
    Report again;
    QCOMPARE(pairsOf(parseAsx(bytes, u"radio.asx"_s, again)),
             (QStringList{u"Rock & <Roll> \"1\""_s, u"http://a/?x=1&y=\"2\""_s, u"Two lines"_s,
                          u"http://b/"_s, u"Bell"_s, u"http://c/"_s}));
    // The output starts with a UTF-8 mark and has its ampersands escaped, so neither the fallback
    // to ANSI nor the repair of bare ampersands comes into play.
    QVERIFY(again.isEmpty());
}

#include "tst_playlists.moc"
