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

QTEST_GUILESS_MAIN(TestStations)
#include "tst_stations.moc"
