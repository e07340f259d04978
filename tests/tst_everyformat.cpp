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
    // What every format holds: the ANSI code page's letters, empty titles, the formats' own signs.
    const QStringList common{
        u"Café Müller €"_s, u"http://a.example/1"_s,         QString(), u"http://b.example/2"_s,
        u"a,b;c=d\"e"_s,    u"http://c.example/3?x=1&y=2"_s, u"<&>"_s,  u"http://d.example/<&>;"_s,
        u"#1 [hits]"_s,     u"rtsp://e.example/#x"_s};
    const QStringList unicode{u"東京 FM 😀"_s, u"http://tokyo.example/é"_s, u"Ωmega"_s,
                              u"http://x/"_s};
    for (const TargetFormat& target : targetFormats()) {
        const QString source = target.cliName;
        QTest::addRow("%s, common", qPrintable(source)) << source << source << common;
        // radio.pls is ANSI, as the players read it; every other target holds all of Unicode.
        if (source != u"pls"_s)
            QTest::addRow("%s, beyond ANSI", qPrintable(source)) << source << source << unicode;
    }
}

void TestEveryFormat::everyWriterReadsBack()
{
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(QStringList, stations);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"target"_s);
    Report written, read;
    findTargetFormat(target)->write(stationsOf(stations), path, written);
    QCOMPARE(pairsOf(findSourceFormat(source)->read(path, read)), stations);
    // Nothing lost or changed; a favourites file may become UTF-16LE to hold what ANSI cannot.
    for (const Notice& n : written.notices())
        QCOMPARE(n.kind, Notice::Kind::WrittenAsUtf16);
    QVERIFY(read.isEmpty());
}

QTEST_GUILESS_MAIN(TestEveryFormat)
#include "tst_everyformat.moc"
