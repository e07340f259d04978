// M3U and M3U8: the readers of every spelling players write, HLS, and the writer.
#include "PlaylistSupport.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "formats/M3uPlaylist.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

// Checks the M3U reader and writer by feeding them fixture files, byte strings and station lists,
// and comparing stations, written bytes and notices with fixed expectations. Qt Test runs the
// private slots in declaration order; a slot with a partner whose name ends in _data runs once per
// row of that partner's table. Read results are flattened to title, address, title, address, so
// one QStringList states a whole playlist. Reports are locals of the test functions, so no state
// passes from one test or row to the next.
class TestM3u : public QObject {
    Q_OBJECT
private slots:
    void m3uFiles_data();
    void m3uFiles();
    void m3uLines_data();
    void m3uLines();
    void m3uWriter();
    void hlsPlaylists();
};

// The relative column is the number of stations whose address has neither scheme nor root. The
// first row has one, music/local file.mp3, and m3uFiles turns that 1 into an expected notice.
void TestM3u::m3uFiles_data()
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
    // The euro sign has no place in ISO 8859-1, so a reader that took the ANSI bytes for Latin-1
    // would fail on the second station.
    QTest::newRow("ANSI, CR LF") << u"ansi.m3u"_s
                                 << QStringList{u"Café del Mar"_s, u"http://cafe.example/"_s,
                                                u"Radio €uro"_s, u"http://euro.example/"_s}
                                 << 0;
    QTest::newRow("UTF-8 with its mark") << u"utf8-bom.m3u8"_s
                                         << QStringList{u"Ö1 Klassik"_s, u"http://oe1.example/"_s,
                                                        u"東京 FM"_s, u"http://tokyo.example/"_s}
                                         << 0;
}

void TestM3u::m3uFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stations);
    QFETCH(int, relative);
    Report report;
    QCOMPARE(pairsOf(ReadM3uPlaylist(fixture(name), report)), stations);
    // Relative addresses share one notice that carries their number as its count, so the expected
    // size is 1 however large the number is.
    QCOMPARE(report.notices().size(), relative > 0 ? 1 : 0);
    // The guard keeps first() from being called on an empty list in the rows that expect no
    // notice.
    if (relative > 0) {
        QCOMPARE(report.notices().first().kind, Notice::Kind::RelativeAddress);
        QCOMPARE(report.notices().first().count, relative);
    }
}

void TestM3u::m3uLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations");
    QTest::newRow("no header, LF")
        << QByteArray("http://a\nhttp://b")
        << QStringList{QString(), u"http://a"_s, QString(), u"http://b"_s};
    QTest::newRow("CR line ends") << QByteArray("#EXTINF:1,A\rhttp://a\r")
                                  << QStringList{u"A"_s, u"http://a"_s};
    QTest::newRow("the later EXTINF wins")
        << QByteArray("#EXTINF:1,A\n#EXTINF:2,B\nhttp://b\n") << QStringList{u"B"_s, u"http://b"_s};
    QTest::newRow("a title belongs to the next address only")
        << QByteArray("#EXTINF:1,A\nhttp://a\nhttp://b\n")
        << QStringList{u"A"_s, u"http://a"_s, QString(), u"http://b"_s};
    QTest::newRow("EXTINF in any letter case")
        << QByteArray("#extinf:-1,low\nu\n") << QStringList{u"low"_s, u"u"_s};
    // The quote after a= is never closed, so none of the commas counts as the one before the
    // title. The title is empty, not x,y,z or z.
    QTest::newRow("an unclosed quote takes the commas")
        << QByteArray("#EXTINF:-1 a=\"x,y,z\nu\n") << QStringList{QString(), u"u"_s};
    QTest::newRow("an EXTINF at the end titles nothing")
        << QByteArray("u\n#EXTINF:-1,T\n") << QStringList{QString(), u"u"_s};
    QTest::newRow("tabs trimmed, inner blanks kept")
        << QByteArray("\t#EXTINF:-1,\t A  B \t\n\t http://x/a b \t\n")
        << QStringList{u"A  B"_s, u"http://x/a b"_s};
    // C3 BC is ü in UTF-8. Read in an ANSI code page it would come out as two characters.
    QTest::newRow("UTF-8 without a mark")
        << QByteArray("#EXTINF:-1,Z\xC3\xBCrich\nu\n") << QStringList{u"Zürich"_s, u"u"_s};
    // A line feed is the two bytes 0A 00 here. Splitting the raw bytes at 0A would leave the 00 in
    // front of the next line and shift what follows by one byte.
    QTest::newRow("UTF-16LE") << utf16le(u"#EXTINF:-1,Ü\r\nhttp://u\r\n"_s)
                              << QStringList{u"Ü"_s, u"http://u"_s};
    // The literal is split after \xBF because b is a hex digit and would otherwise be taken into
    // the escape.
    QTest::newRow("a mark inside a line belongs to it")
        << QByteArray("a\n\xEF\xBB\xBF"
                      "b\n")
        << QStringList{QString(), u"a"_s, QString(), QChar(0xFEFF) + u"b"_s};
    // Cantata's favourites: the name behind the address, where no EXTINF gives one.
    QTest::newRow("a name behind the address")
        << QByteArray("http://a/live#Radio%20Caf%C3%A9\nhttp://b/?x=1#frag&B%26B\n")
        << QStringList{u"Radio Café"_s, u"http://a/live"_s, u"B&B"_s, u"http://b/?x=1#frag"_s};
    // The fragment decodes to blank, A, line feed, B, blank. The line feed becomes a blank and the
    // ends are trimmed, which gives A B; the blank before # is dropped from the address.
    QTest::newRow("the name read as a title line is, the address as its line (found by fuzz_m3u)")
        << QByteArray("http://a/ #%20A%0AB%20\n") << QStringList{u"A B"_s, u"http://a/"_s};
    QTest::newRow("a fragment on a titled line stays the address's")
        << QByteArray("#EXTINF:-1,T\nhttp://a/#x\n#EXTINF:-1,\nhttp://b/#y\nhttp://c/#\n")
        << QStringList{u"T"_s,           u"http://a/#x"_s, QString(),
                       u"http://b/#y"_s, QString(),        u"http://c/#"_s};
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("comments only") << QByteArray("#EXTM3U\n#EXTINF:-1,T\n") << QStringList();
}

void TestM3u::m3uLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QCOMPARE(pairsOf(parse(parseM3u, bytes)), stations);
}

void TestM3u::m3uWriter()
{
    // Five of these eight stations are written. The second and fourth have no address beyond
    // blanks, and the seventh would give a line that trims to #x, which a reader takes for a
    // comment.
    const Stations stations = stationsOf(
        {u"Ö1, \"live\""_s, u"http://oe1/"_s, u"No address"_s, QString(), u"Two\r\nlines"_s,
         u"http://x/\n"_s, u"Blank address"_s, u" \t"_s, QString(), u"http://empty-title/"_s,
         u"Lone "_s + kLoneSurrogate, u"http://s/"_s, u"Hash"_s, u" #x"_s,
         u"NUL address (found by fuzz_m3u)"_s, QString(QChar(0)) + u"x"_s});
    Report report;
    QCOMPARE(serialize(writeM3u, stations, &report),
             QByteArray("#EXTM3U\n#EXTINF:-1,\xC3\x96"
                        "1, \"live\"\nhttp://oe1/\n"
                        "#EXTINF:-1,Two lines\nhttp://x/ \n"
                        "#EXTINF:-1,\nhttp://empty-title/\n"
                        "#EXTINF:-1,Lone \xEF\xBF\xBD\nhttp://s/\n"
                        "#EXTINF:-1,NUL address (found by fuzz_m3u)\n x\n"));
    // The order is part of the check: the kinds stand in the order of the stations that first
    // cause them, 2, 3, 6, 7 and 8.
    QCOMPARE(kindsOf(report),
             (QList<Notice::Kind>{Notice::Kind::MissingAddress, Notice::Kind::LineBreaks,
                                  Notice::Kind::NotUtf8, Notice::Kind::CommentAddress,
                                  Notice::Kind::NulAsBlank}));
    // Stations 2 and 4 share this notice. The number of the first is its 1-based place in the
    // input, so stations left out count too: the one with the line breaks is 3, though it is
    // written second.
    QCOMPARE(report.notices()[0].count, 2);
    QCOMPARE(report.notices()[0].firstNumber, 2);
    QCOMPARE(report.notices()[1].firstNumber, 3);
    QCOMPARE(serialize(writeM3u, Stations()), QByteArray("#EXTM3U\n"));
}

void TestM3u::hlsPlaylists()
{
    // A media playlist: the segments of one stream, no list of stations.
    const QByteArray media = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n"
                             "#EXTINF:9.9,\nsegment1.ts\n#EXTINF:9.9,\nsegment2.ts\n";
    // The path is the one the parse helper gives to the parser.
    const QString refusal =
        u"/some/dir/list.x is an HLS playlist (the segments of one stream), not a list "
        u"of stations; use the address it was fetched from as the station"_s;
    QCOMPARE(errorOf(parseM3u, media), refusal);
    // One media tag is enough for the refusal, here without a target duration or an EXTINF.
    QCOMPARE(errorOf(parseM3u, "#EXTM3U\n#ext-x-media-sequence:7\nchunk.aac\n"), refusal);
    QCOMPARE(errorOf(parseM3u, utf16le(QString::fromLatin1(media))), refusal);
    // Tags in any letter case, as players read them.
    QCOMPARE(errorOf(parseM3u, "#EXTM3U\n#Ext-X-TargetDuration:10\nseg.ts\n"), refusal);
    // Lower case applies to the header and the EXTINF lines too, so the refusal must not depend on
    // the spelling of any of them.
    QCOMPARE(errorOf(parseM3u, utf16le(QString::fromLatin1(media).toLower())), refusal);
    // What the check asks of one: its kind, and its first segment or variant.
    const HlsPlaylist lower =
        hlsPlaylist("#extm3u\n#ext-x-targetduration:10\n#extinf:9,\na.ts\nb.ts\n");
    QCOMPARE(lower.kind, HlsPlaylist::Kind::Media);
    // Address lines are counted, not tags: b.ts has no #extinf of its own and still makes the
    // count 2.
    QCOMPARE(lower.lines, 2);
    QCOMPARE(lower.first, u"a.ts"_s);
    QCOMPARE(hlsPlaylist("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n").kind,
             HlsPlaylist::Kind::Master);
    // The #EXTM3U header alone does not make a playlist HLS.
    QCOMPARE(hlsPlaylist("#EXTM3U\nhttp://a/\n").kind, HlsPlaylist::Kind::None);
    // A master playlist: the variants of one stream, read and said.
    Report report;
    // Unlike a media playlist, this one is not refused: its variants are whole addresses that can
    // be played, so they come back as stations, with a notice.
    const Stations variants =
        parse(parseM3u,
              "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nhttp://a.example/low.m3u8\n"
              "#EXT-X-STREAM-INF:BANDWIDTH=256000\nhttp://a.example/high.m3u8\n",
              &report);
    QCOMPARE(urlList(variants),
             (QStringList{u"http://a.example/low.m3u8"_s, u"http://a.example/high.m3u8"_s}));
    QCOMPARE(describe(report),
             QStringList{
                 u"/some/dir/list.x is an HLS master playlist: its 2 stations are variants of one "
                 u"stream, not stations of their own"_s});
    // A station list that merely names such a tag in a title stays one.
    QCOMPARE(parse(parseM3u, "#EXTM3U\n#EXTINF:-1,#EXT-X-TARGETDURATION\nhttp://a/\n").size(), 1);
}

// The guiless main sets up a QCoreApplication, so the tests need no display. The moc output is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestM3u)
#include "tst_m3u.moc"
