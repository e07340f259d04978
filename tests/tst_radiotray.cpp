// RadioTray's bookmarks: every group at any depth, in document order; separators passed over.
#include "PlaylistSupport.h"

#include "formats/RadioTrayBookmarks.h"

class TestRadioTray : public QObject {
    Q_OBJECT
private slots:
    void playerFile();
    void writerWritesOneRootGroup();
    void errorsAndKind();
};

void TestRadioTray::playerFile()
{
    QList<Notice::Kind> said;
    // The pairs come as one flat list of name, then address, so a lost station or a swapped pair
    // shifts what follows and fails the comparison.
    QCOMPARE(readFixture(ReadRadioTrayBookmarks, u"bookmarks.xml"_s, &said),
             (QStringList{u"Top"_s, u"http://top.example/"_s, u"Jazz & Blues"_s,
                          u"http://jazz.example/"_s, u"Smooth"_s, u"http://smooth.example/"_s,
                          u"After"_s, u"http://after.example/"_s}));
    QVERIFY(said.isEmpty());
}

void TestRadioTray::writerWritesOneRootGroup()
{
    Report report;
    // The first title holds the characters XML must escape in an attribute. The tab of the second
    // must be written as a character reference, since an XML reader turns a raw tab in an
    // attribute into a blank.
    const Stations stations =
        stationsOf({u"A \"&\" <b>"_s, u"http://a/?x=1&y=2"_s, u"Tab\there"_s, u"http://t/"_s});
    const QByteArray bytes = serialize(writeRadioTrayBookmarks, stations, &report);
    QCOMPARE(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bookmarks>\n"
                               "  <group name=\"root\">\n"
                               "    <bookmark name=\"A &quot;&amp;&quot; &lt;b&gt;\" "
                               "url=\"http://a/?x=1&amp;y=2\"/>\n"
                               "    <bookmark name=\"Tab&#9;here\" url=\"http://t/\"/>\n"
                               "  </group>\n</bookmarks>\n"));
    QVERIFY(report.isEmpty());
    // The round trip shows that each escape comes back as the character it stood for.
    QCOMPARE(parse(parseRadioTrayBookmarks, bytes), stations);
    // An empty list still gets its root group, so the file stays a complete document.
    QCOMPARE(serialize(writeRadioTrayBookmarks, Stations()),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bookmarks>\n"
                        "  <group name=\"root\">\n  </group>\n</bookmarks>\n"));
}

void TestRadioTray::errorsAndKind()
{
    // The input is 30 characters long, 11 for the first tag and 19 for the second; column 31 is
    // thus the place just after its end, counted from one.
    QCOMPARE(errorOf(parseRadioTrayBookmarks, "<bookmarks><group name=\"root\">"),
             shown(u"/some/dir/list.x"_s) +
                 u" is not well-formed XML: line 1, column 31: no element found"_s);
    // An entity that is no reference stays unexpanded: Expat refuses it.
    QVERIFY(errorOf(parseRadioTrayBookmarks,
                    "<!DOCTYPE b [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><bookmarks>"
                    "<bookmark name=\"&e;\" url=\"u\"/></bookmarks>")
                .contains(u"not well-formed XML"_s));
    // The name x gives no hint, so the content alone has to decide.
    QCOMPARE(detectedKind(readBytes(fixture(u"bookmarks.xml"_s)), u"x"_s), u"radiotray"_s);
    // Here the root element is cut in the middle of its name, and the usual file name goes with
    // it.
    QCOMPARE(detectedKind("<bookm", u"bookmarks.xml"_s), u"radiotray"_s);
    QCOMPARE(findTargetFormat(u"radiotray"_s)->fileName, u"bookmarks.xml"_s);
}

QTEST_GUILESS_MAIN(TestRadioTray)
#include "tst_radiotray.moc"
