// RadioTray-NG's bookmarks: the stations of every group, and names kept unique within the group.
#include "PlaylistSupport.h"

#include "formats/RadioTrayNgBookmarks.h"

class TestRadioTrayNg : public QObject {
    Q_OBJECT
private slots:
    void playerFile();
    void errors_data();
    void errors();
    void writerMakesNamesUnique();
    void kind();
};

void TestRadioTrayNg::playerFile()
{
    QList<Notice::Kind> said;
    QCOMPARE(readFixture(ReadRadioTrayNgBookmarks, u"radiotray-ng.json"_s, &said),
             (QStringList{u"Jazz é One"_s, u"http://jazz.example/one"_s, u"Jazz Two"_s,
                          u"http://jazz.example/two"_s, u"News"_s, u"http://news.example/"_s}));
    // Exactly one notice is expected: what the reader passes over in this file is reported, while
    // the stations around it still arrive.
    QCOMPARE(said, QList{Notice::Kind::SkippedElement});
}

// Both shapes of wrong JSON, an array whose elements are no groups and a lone object, must give
// the same message; text that is no JSON at all gives another one.
void TestRadioTrayNg::errors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("a station list")
        << QByteArray("[{\"name\": \"a\", \"url\": \"u\"}, 1]")
        << shown(u"/some/dir/list.x"_s) + u" is not RadioTray-NG's bookmarks: not a "
                                          u"JSON array of groups"_s;
    QTest::newRow("an object") << QByteArray("{\"group\": \"g\"}")
                               << shown(u"/some/dir/list.x"_s) +
                                      u" is not RadioTray-NG's bookmarks: not a JSON "
                                      u"array of groups"_s;
    // The text breaks off after 41 bytes, and offsets count from zero, so offset 41 is the end of
    // the input.
    QTest::newRow("cut") << QByteArray("[{\"group\": \"g\", \"stations\": [{\"name\": \"a\"")
                         << shown(u"/some/dir/list.x"_s) +
                                u" is not valid JSON: unexpected end of the document "
                                u"at offset 41"_s;
}

void TestRadioTrayNg::errors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QCOMPARE(errorOf(parseRadioTrayNgBookmarks, bytes), error);
}

void TestRadioTrayNg::writerMakesNamesUnique()
{
    Report report;
    // Each title is checked against the names already given out, not only against the titles of
    // the list. The second A becomes A (2); the third station, which was called A (2) from the
    // start, finds that name taken and gets the suffix on its own title: A (2) (2).
    const QByteArray bytes =
        serialize(writeRadioTrayNgBookmarks,
                  stationsOf({u"A"_s, u"http://a/1"_s, u"A"_s, u"http://a/2"_s, u"A (2)"_s,
                              u"http://a/3"_s, u"Q \"x\""_s, u"http://q/"_s}),
                  &report);
    QCOMPARE(bytes, QByteArray("[\n  {\n    \"group\": \"Tunerix\",\n    \"stations\": [\n"
                               "      {\"name\": \"A\", \"url\": \"http://a/1\"},\n"
                               "      {\"name\": \"A (2)\", \"url\": \"http://a/2\"},\n"
                               "      {\"name\": \"A (2) (2)\", \"url\": \"http://a/3\"},\n"
                               "      {\"name\": \"Q \\\"x\\\"\", \"url\": \"http://q/\"}\n"
                               "    ]\n  }\n]\n"));
    // Both renamed stations share one notice, whose count of 2 tells how many there were.
    QCOMPARE(kindsOf(report), QList{Notice::Kind::NameMadeUnique});
    QCOMPARE(report.notices().first().count, 2);
    // The list read back is compared with the new names, as the titles passed in are no longer
    // what the file holds.
    QCOMPARE(pairsOf(parse(parseRadioTrayNgBookmarks, bytes)),
             (QStringList{u"A"_s, u"http://a/1"_s, u"A (2)"_s, u"http://a/2"_s, u"A (2) (2)"_s,
                          u"http://a/3"_s, u"Q \"x\""_s, u"http://q/"_s}));
}

void TestRadioTrayNg::kind()
{
    const QByteArray file = readBytes(fixture(u"radiotray-ng.json"_s));
    // Before the JSON station list, which any array of objects would pass for.
    QCOMPARE(detectedKind(file, u"list.json"_s), u"radiotray-ng"_s);
    // A stations key with an empty array is enough to tell the format, even under a name that says
    // nothing.
    QCOMPARE(detectedKind("[{\"stations\": []}]", u"x"_s), u"radiotray-ng"_s);
    // Content outranks the name: objects with a name and a url are a plain station list, although
    // the file is called bookmarks.json.
    QCOMPARE(detectedKind("[{\"name\": \"a\", \"url\": \"u\"}]", u"bookmarks.json"_s), u"json"_s);
    // A lone bracket fits both JSON formats, so here the file name settles it.
    QCOMPARE(detectedKind("[", u"bookmarks.json"_s), u"radiotray-ng"_s);
    // The capital B shows that the target's file name is matched without regard to case; another
    // JSON name falls to the plain list.
    QCOMPARE(targetFormatForFile(u"/x/Bookmarks.json"_s)->cliName, u"radiotray-ng"_s);
    QCOMPARE(targetFormatForFile(u"/x/radio.json"_s)->cliName, u"json"_s);
}

QTEST_GUILESS_MAIN(TestRadioTrayNg)
#include "tst_radiotray_ng.moc"
