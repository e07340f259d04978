// What every format shares: addresses relative to the list's folder, and every writer read back by
// every reader.
#include "PlaylistSupport.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

class TestEveryFormat : public QObject {
    Q_OBJECT
private slots:
    void relativeAddresses_data();
    void relativeAddresses();
    void everyWriterReadsBack_data();
    void everyWriterReadsBack();
    void longXmlListsReadInParts_data();
    void longXmlListsReadInParts();
};

void TestEveryFormat::relativeAddresses_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("relative");
    QTest::newRow("http") << QByteArray("http://x/") << false;
    QTest::newRow("other scheme") << QByteArray("mms+x.y-z:stream") << false;
    QTest::newRow("drive letter") << QByteArray("C:\\Music\\a.mp3") << false;
    QTest::newRow("absolute path") << QByteArray("/srv/a.mp3") << false;
    QTest::newRow("UNC path") << QByteArray("\\\\server\\a.mp3") << false;
    QTest::newRow("relative path") << QByteArray("music/a.mp3") << true;
    QTest::newRow("dot path") << QByteArray("./a.mp3") << true;
    QTest::newRow("no scheme before a colon") << QByteArray("a b:c") << true;
    QTest::newRow("non-ASCII first") << QByteArray("\xC3\xA9:x") << true;
}

void TestEveryFormat::relativeAddresses()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, relative);
    QCOMPARE(isRelativeAddress(address), relative);
}

void TestEveryFormat::everyWriterReadsBack_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("stations");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<Notice::Kind>>("said");
    // What every format holds: the ANSI code page's letters, empty titles, the formats' own signs.
    const QStringList common{
        u"Café Müller €"_s, u"http://a.example/1"_s,         QString(), u"http://b.example/2"_s,
        u"a,b;c=d\"e"_s,    u"http://c.example/3?x=1&y=2"_s, u"<&>"_s,  u"http://d.example/<&>;"_s,
        u"#1 [hits]"_s,     u"rtsp://e.example/#x"_s};
    const QStringList unicode{u"東京 FM 😀"_s, u"http://tokyo.example/é"_s, u"Ωmega"_s,
                              u"http://x/"_s};
    // What a kind cannot hold, and says: WPL keeps no titles, Winamp gives an untitled bookmark
    // its address; OPML takes only http and https addresses for stations.
    const auto heldBy = [](const QString& kind, QStringList pairs, QList<Notice::Kind>* said) {
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            if (kind == u"wpl"_s) {
                pairs[i].clear();
                *said = {Notice::Kind::TitleNotKept};
            } else if (kind == u"winamp-bm"_s && pairs[i].isEmpty()) {
                pairs[i] = pairs[i + 1];
                *said = {Notice::Kind::AddressAsTitle};
            } else if (kind == u"opml"_s && !pairs[i + 1].startsWith(u"http"_s)) {
                pairs.remove(i, 2);
                i -= 2;
            }
        }
        return pairs;
    };
    for (const TargetFormat& target : targetFormats()) {
        const QString source = target.cliName;
        for (const auto& [name, pairs] :
             {std::pair{"common", common}, std::pair{"beyond ANSI", unicode}}) {
            // radio.pls is ANSI, as the players read it; every other target holds all of Unicode.
            if (source == u"pls"_s && pairs == unicode)
                continue;
            QList<Notice::Kind> said{Notice::Kind::WrittenAsUtf16};
            const QStringList written = source == u"opml"_s ? heldBy(source, pairs, &said) : pairs;
            QTest::addRow("%s, %s", qPrintable(source), name)
                << source << source << written << heldBy(source, pairs, &said) << said;
        }
    }
}

void TestEveryFormat::everyWriterReadsBack()
{
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(QStringList, stations);
    QFETCH(QStringList, expected);
    QFETCH(QList<Notice::Kind>, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"target"_s);
    Report written, read;
    findTargetFormat(target)->write(stationsOf(stations), path, written);
    QCOMPARE(pairsOf(findSourceFormat(source)->read(path, read)), expected);
    // Nothing lost or changed but what the kind cannot hold; a favourites file may become UTF-16LE
    // to hold what ANSI cannot.
    for (const Notice& n : written.notices())
        QVERIFY2(said.contains(n.kind), qPrintable(describe(n)));
    QVERIFY(read.isEmpty());
}

// The XML stores long enough to be read in parts on several threads: as they would be read whole,
// with an entry that is no station, in a later part, numbered among all of them.
void TestEveryFormat::longXmlListsReadInParts_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("item");  // %1: the station's number
    QTest::addColumn<QByteArray>("other"); // after three quarters of the items
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("said"); // whether other is told as no station

    QTest::newRow("rhythmdb") << u"rhythmdb"_s << QByteArray("<rhythmdb version=\"2.0\">\n")
                              << QByteArray("<entry type=\"iradio\"><title>T %1</title>"
                                            "<location>http://s/%1</location></entry>\n")
                              << QByteArray("<entry type=\"song\"><title>S</title>"
                                            "<location>file:///s.mp3</location></entry>\n")
                              << QByteArray("</rhythmdb>\n") << false;
    QTest::newRow("wpl") << u"wpl"_s
                         << QByteArray("<?wpl version=\"1.0\"?>\n<smil><head><title>L</title>"
                                       "</head><body><seq>\n")
                         << QByteArray("<media src=\"http://s/%1\" trackTitle=\"T %1\"/>\n")
                         << QByteArray("<smartPlaylist version=\"1\"/>\n")
                         << QByteArray("</seq></body></smil>\n") << true;
    QTest::newRow("radiotray")
        << u"radiotray"_s << QByteArray("<bookmarks><group name=\"root\">\n")
        << QByteArray("<bookmark name=\"T %1\" url=\"http://s/%1\"/>\n")
        << QByteArray("<group name=\"G\"><bookmark name=\"[separator-1]\" url=\"\"/></group>\n")
        << QByteArray("</group></bookmarks>\n") << false;
    QTest::newRow("opml") << u"opml"_s
                          << QByteArray("<opml version=\"2.0\"><head><title>L</title></head>"
                                        "<body>\n<outline text=\"Folder\">"
                                        "<outline type=\"audio\" text=\"T\" URL=\"http://t/\"/>"
                                        "</outline>\n")
                          << QByteArray(
                                 "<outline type=\"audio\" text=\"T %1\" URL=\"http://s/%1\"/>\n")
                          << QByteArray("<outline type=\"rss\" text=\"Feed\" URL=\"http://f/\"/>\n")
                          << QByteArray("</body></opml>\n") << true;
}

void TestEveryFormat::longXmlListsReadInParts()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, other);
    QFETCH(QByteArray, tail);
    QFETCH(bool, said);
    constexpr int kItems = 60000;
    QByteArray bytes = head;
    QStringList expected;
    if (source == u"opml")
        expected << u"T"_s << u"http://t/"_s; // in the folder
    for (int i = 0; i < kItems; ++i) {
        if (i == kItems * 3 / 4)
            bytes += other;
        QByteArray line = item;
        bytes += line.replace("%1", QByteArray::number(i));
        expected << u"T %1"_s.arg(i) << u"http://s/%1"_s.arg(i);
    }
    bytes += tail;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list"_s);
    writeBytes(path, bytes);
    Report report;
    QCOMPARE(pairsOf(findSourceFormat(source)->read(path, report)), expected);
    if (!said) {
        QVERIFY(report.isEmpty());
        return;
    }
    QCOMPARE(kindsOf(report), QList<Notice::Kind>{Notice::Kind::NotStation});
    QCOMPARE(report.notices()[0].firstNumber, expected.size() / 2 - kItems / 4 + 1);
}

QTEST_GUILESS_MAIN(TestEveryFormat)
#include "tst_everyformat.moc"
