#include "TestSupport.h"

#include "core/Stations.h"

#include <memory>

using namespace Qt::StringLiterals;

class TestStations : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryText_data();
    void keepsEveryText();
    void windows1252Texts();
    void appendFromKeepsEveryText();
};

void TestStations::keepsEveryText_data()
{
    QTest::addColumn<QByteArray>("titel");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("short") << QByteArray("Caf\xC3\xA9") << QByteArray("http://a");
    // Past the size an entry holds itself.
    QTest::newRow("8 MiB less one") << QByteArray((1 << 23) - 2, 't') << QByteArray("u");
    QTest::newRow("8 MiB") << QByteArray((1 << 23) - 1, 't') << QByteArray((1 << 23) + 5, 'u');
}

// Held by the list, referred to in a source, and the list's copies: the same texts.
void TestStations::keepsEveryText()
{
    QFETCH(QByteArray, titel);
    QFETCH(QByteArray, url);
    const auto source = std::make_shared<const QByteArray>(titel + url);
    Stations stations;
    stations.referTo(source, *source);
    stations.append(QString::fromUtf8(titel), QString::fromUtf8(url));
    stations.append({QByteArrayView(*source).first(titel.size())},
                    {QByteArrayView(*source).sliced(titel.size())});
    stations.append({titel}, {url}); // not in the source: copied
    const Stations copy = stations;
    stations = Stations();
    QCOMPARE(copy.size(), 3);
    QByteArray scratch;
    for (qsizetype i = 0; i < copy.size(); ++i) {
        QCOMPARE(copy.titelWtf8(i, scratch), titel);
        QCOMPARE(copy.urlWtf8(i, scratch), url);
    }
}

// Kept as the source's bytes where they lie in it, copied as WTF-8 where not; as WTF-8 on asking.
void TestStations::windows1252Texts()
{
    const auto source = std::make_shared<const QByteArray>("Caf\xE9\x80\x81 ascii");
    const QByteArrayView bytes(*source);
    Stations stations;
    stations.referTo(source, bytes);
    stations.append({bytes.first(4), true}, {bytes.sliced(4, 2), true});
    stations.append({QByteArray("\xFF"), true}, {bytes.sliced(7), true});
    QCOMPARE(stations.titelText(0).windows1252, true);
    QCOMPARE(stations.titelText(0).bytes, bytes.first(4));
    QByteArray titelScratch, urlScratch;
    const QByteArrayView titel = stations.titelWtf8(0, titelScratch),
                         url = stations.urlWtf8(0, urlScratch);
    QCOMPARE(titel, u"Café"_s.toUtf8()); // both views at once
    QCOMPARE(url, u"€\u0081"_s.toUtf8());
    QCOMPARE(stations.titel(1), u"ÿ"_s);
    QCOMPARE(stations.titelText(1).windows1252, false); // copied, as WTF-8
    QCOMPARE(stations.urlText(1).windows1252, false);   // ASCII is WTF-8 already
    QCOMPARE(stations.url(1), u"ascii"_s);
    QVERIFY(stations == stationsFromLists({u"Café"_s, u"ÿ"_s}, {u"€\u0081"_s, u"ascii"_s}));
}

// Lists that refer to sources of their own, and hold texts of their own (long ones too), made one
// list that outlives them and the sources' other holders; the same from a list made that way.
void TestStations::appendFromKeepsEveryText()
{
    const QByteArray longText((1 << 23) + 3, 'l');
    Stations merged;
    QStringList expected;
    {
        auto one = std::make_shared<const QByteArray>("One http://1 Caf\xE9");
        auto two = std::make_shared<const QByteArray>("Two http://2");
        Stations a, b, c;
        a.referTo(one, *one);
        a.append(Stations::Text{QByteArrayView(*one).sliced(0, 3)},
                 Stations::Text{QByteArrayView(*one).sliced(4, 8)});
        a.append(u"own"_s, QString::fromLatin1(longText));
        a.append(Stations::Text{QByteArrayView(*one).sliced(13), true}, Stations::Text{"u"});
        b.referTo(two, *two);
        b.append(Stations::Text{QByteArrayView(*two).sliced(0, 3)},
                 Stations::Text{QByteArrayView(*two).sliced(4)});
        b.append(u"left out"_s, u"x"_s);
        b.append(u"Ö"_s, u"http://3"_s);
        c.appendFrom(b, [](qsizetype i) { return i != 1; });
        merged.appendFrom(a);
        merged.appendFrom(c);
        merged.appendFrom(a, [](qsizetype i) { return i == 0; });
        expected = {u"One"_s,  u"http://1"_s, u"own"_s, QString::fromLatin1(longText),
                    u"Café"_s, u"u"_s,        u"Two"_s, u"http://2"_s,
                    u"Ö"_s,    u"http://3"_s, u"One"_s, u"http://1"_s};
    }
    QCOMPARE(pairsOf(merged), expected);
    QCOMPARE(merged.titelText(2).windows1252, true); // still a view into its source
    merged.appendFrom(merged, [](qsizetype i) { return i >= 4; });
    QCOMPARE(pairsOf(merged), expected + expected.mid(8));
}

QTEST_GUILESS_MAIN(TestStations)

#include "tst_stations.moc"
