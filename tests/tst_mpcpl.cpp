// The MPC players' playlist (.mpcpl): the reader, its errors, and the writer.
#include "PlaylistSupport.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "formats/MpcPlaylist.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

class TestMpcPlaylist : public QObject {
    Q_OBJECT
private slots:
    void mpcPlaylistFile();
    void mpcPlaylistErrors_data();
    void mpcPlaylistErrors();
    void mpcPlaylistWriter();
};

// Entries in number order wherever their lines stand; the value is all after the second comma; an
// entry without a filename is left out and said.
void TestMpcPlaylist::mpcPlaylistFile()
{
    Report report;
    QCOMPARE(pairsOf(ReadMpcPlaylist(fixture(u"radio.mpcpl"_s), report)),
             (QStringList{u"Ö1 Klassik"_s, u"http://oe1.example/live"_s, u"Three"_s,
                          u"http://three.example/a,b"_s, u"Ten"_s, u"music/ten.mp3"_s}));
    QCOMPARE(describe(report),
             (QStringList{u"1 entry of radio.mpcpl without an address left unread (first: #2 \"No "
                          u"file here\")"_s,
                          u"1 station in radio.mpcpl with an address relative to its folder, kept "
                          u"as written (first: #3 \"Ten\")"_s}));
    // No mark, LF line ends, ANSI, keys and the first line in any case, the last line of a key.
    Report quiet;
    QCOMPARE(pairsOf(parseMpcPlaylist("mpcplaylist\n2,FileName,http://b\n1,filename,http://a\n"
                                      "1,label,Caf\xE9\n1,label,Caf\xE9 2\n",
                                      u"x.mpcpl"_s, quiet)),
             (QStringList{u"Café 2"_s, u"http://a"_s, QString(), u"http://b"_s}));
    QVERIFY(quiet.isEmpty());
    // Lines out of order after entries already complete: only what the sorted entries say.
    Report late;
    QCOMPARE(pairsOf(parseMpcPlaylist("MPCPLAYLIST\n1,label,A\n2,filename,b\n3,filename,c\n"
                                      "1,filename,http://a\n",
                                      u"x.mpcpl"_s, late)),
             (QStringList{u"A"_s, u"http://a"_s, QString(), u"b"_s, QString(), u"c"_s}));
    QCOMPARE(describe(late), (QStringList{u"2 stations in x.mpcpl with an address relative to "
                                          u"its folder, kept as written (first: #2 \"\")"_s}));
}

void TestMpcPlaylist::mpcPlaylistErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another first line") << QByteArray("#EXTM3U\n1,filename,http://a\n");
    QTest::newRow("the header later") << QByteArray("\nMPCPLAYLIST\n1,filename,http://a\n");
}

void TestMpcPlaylist::mpcPlaylistErrors()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(errorOf(parseMpcPlaylist, bytes),
             shown(u"/some/dir/list.x"_s) +
                 u" is not an MPC playlist: its first line is not MPCPLAYLIST"_s);
}

void TestMpcPlaylist::mpcPlaylistWriter()
{
    const Stations stations =
        stationsOf({u"Ö1, Klassik"_s, u"http://a/x,y"_s, u"Two\r\nlines"_s, u"http://b/"_s,
                    u"No address"_s, u" "_s, QString(), u"http://c/"_s});
    Report report;
    const QByteArray bytes = serialize(writeMpcPlaylist, stations, &report);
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

QTEST_GUILESS_MAIN(TestMpcPlaylist)
#include "tst_mpcpl.moc"
