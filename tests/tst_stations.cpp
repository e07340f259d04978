#include "TestSupport.h"

#include "core/Stations.h"

#include <memory>

using namespace Qt::StringLiterals;

class TestStations : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryText_data();
    void keepsEveryText();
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
    stations.appendWtf8(QByteArrayView(*source).first(titel.size()),
                        QByteArrayView(*source).sliced(titel.size()));
    stations.appendWtf8(titel, url); // not in the source: copied
    const Stations copy = stations;
    stations = Stations();
    QCOMPARE(copy.size(), 3);
    for (qsizetype i = 0; i < copy.size(); ++i) {
        QCOMPARE(copy.titelWtf8(i), titel);
        QCOMPARE(copy.urlWtf8(i), url);
    }
}

QTEST_GUILESS_MAIN(TestStations)
#include "tst_stations.moc"
