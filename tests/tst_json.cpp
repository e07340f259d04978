// JSON station lists: the shapes players and directories write, the errors, and the writer beside
// Qt's.
#include "PlaylistSupport.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "formats/StationsJson.h"
#include "platform/TextCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

// Expected stations are flat lists that alternate title and address, the order pairsOf() gives:
// two stations make four texts.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    void jsonDirectoryDump();
    void jsonWithAMark_data();
    void jsonWithAMark();
    void jsonShapes_data();
    void jsonShapes();
    void jsonErrors_data();
    void jsonErrors();
    void jsonTitles_data();
    void jsonTitles();
    void jsonWriterMatchesQt_data();
    void jsonWriterMatchesQt();
    void jsonWriterKeepsWhatQtWouldLose();
};

void TestJson::jsonDirectoryDump()
{
    Report report;
    QCOMPARE(
        pairsOf(ReadStationsJson(fixture(u"radio-directory.json"_s), report)),
        (QStringList{u"Example FM"_s, u"http://stream.example.fm/live.mp3"_s, u"Resolved Empty"_s,
                     u"http://fallback.example/stream"_s, u"Ö1 \"Klassik\""_s,
                     u"http://oe1.example/é"_s, u"Our Own"_s, u"http://own.example/"_s}));
    // Skipped elements are gathered into one notice instead of one each: three were left out, the
    // first of them number 4.
    QCOMPARE(report.notices().size(), 1);
    QCOMPARE(report.notices().first().kind, Notice::Kind::SkippedElement);
    QCOMPARE(report.notices().first().count, 3);
    QCOMPARE(report.notices().first().firstNumber, 4);
}

void TestJson::jsonWithAMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Ö takes two bytes in UTF-8, and the emoji is a surrogate pair in UTF-16, so a decoder that
    // handles only ASCII or single units would fail.
    const QString text = u"[{\"title\":\"Ö1 😀\",\"url\":\"http://a\"}]"_s;
    QTest::newRow("UTF-16LE, as PowerShell 5.1 writes it") << utf16le(text);
    QTest::newRow("UTF-16BE") << utf16be(text);
    // The three bytes are the UTF-8 byte order mark, put in front by hand.
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TestJson::jsonWithAMark()
{
    QFETCH(QByteArray, bytes);
    Report report;
    const QStringList expected{u"Ö1 😀"_s, u"http://a"_s};
    QCOMPARE(pairsOf(parseStationsJson(bytes, u"list.json"_s, report)), expected);
    // Detection has to see through the same marks and encodings as the parser, or such a file
    // would be parsed correctly but not recognised.
    QCOMPARE(detectSourceFormat(bytes)->cliName, u"json"_s);
}

void TestJson::jsonShapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stations");
    // Both members are repeated: b replaces a, and the number 2 replaces x and is read as its
    // text.
    QTest::newRow("the last of two members counts")
        << QByteArray("[{\"url\":\"a\",\"title\":\"x\",\"url\":\"b\",\"title\":2}]")
        << QStringList{u"2"_s, u"b"_s};
    QTest::newRow("escaped names and values")
        << QByteArray("[{\"u\\u0072l\":\"http:\\/\\/a\\\\b\\\"\",\"t\\u0069tle\":"
                      "\"\\ud83d\\ude00 \\u00E9\\b\\f\\n\\r\\t\\u0000\"}]")
        << QStringList{u"😀 é\b\f\n\r\t"_s + QChar(0), u"http://a\\b\""_s};
    // Half pairs are kept unit by unit, in the order written. The address has the low half before
    // the high one, so the two must not be joined into one character.
    QTest::newRow("unpaired surrogates")
        << QByteArray("[{\"url\":\"\\udc00\\ud800x\",\"title\":\"\\ud800\"}]")
        << QStringList{QString(QChar(0xD800)), QString(QChar(0xDC00)) + QChar(0xD800) + u"x"_s};
    // The url inside x belongs to a nested object and must not become the station's address. No
    // title is given, so it reads as empty.
    QTest::newRow("a mark, blanks, nesting, every literal")
        << QByteArray("\xEF\xBB\xBF \r\n\t[ {\"x\":[{\"url\":\"no\"},[],{}],\"y\":[true,false,"
                      "null,-0.5e+3,0,1E-2],\"url\" : \"Z\xC3\xBCrich \xF0\x9F\x98\x80\"} ] ")
        << QStringList{QString(), u"Zürich 😀"_s};
    // Station B shows that a filled url_resolved wins over url, and station A that three spaces do
    // not count as filled.
    QTest::newRow("a blank url_resolved is no address: url is")
        << QByteArray("[{\"name\":\"A\",\"url\":\"http://a/\",\"url_resolved\":\"   \"},"
                      "{\"name\":\"B\",\"url\":\"http://b/\",\"url_resolved\":\"http://B/\"}]")
        << QStringList{u"A"_s, u"http://a/"_s, u"B"_s, u"http://B/"_s};
    QTest::newRow("blank once its escapes are read (found by fuzz_json)")
        << QByteArray("[{\"url\":\"http://a/\",\"url_resolved\":\"\\u0020\\t\"}]")
        << QStringList{QString(), u"http://a/"_s};
    // The member uri serves only where url is absent. In the second station uri comes first in the
    // object and url still wins, so the order does not decide.
    QTest::newRow("Volumio's uri, url before it")
        << QByteArray("[{\"service\":\"webradio\",\"name\":\"V\",\"uri\":\"http://v/\"},"
                      "{\"name\":\"W\",\"uri\":\"http://x/\",\"url\":\"http://w/\"}]")
        << QStringList{u"V"_s, u"http://v/"_s, u"W"_s, u"http://w/"_s};
    QTest::newRow("empty") << QByteArray(" [ ] ") << QStringList();
}

void TestJson::jsonShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stations);
    QCOMPARE(pairsOf(parse(parseStationsJson, bytes)), stations);
}

void TestJson::jsonErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Has to be the path that errorOf() gives the parser, since the messages name the file.
    const QString file = shown(u"/some/dir/list.x"_s);
    // The offset is the document's length, 13: the place where more was expected.
    QTest::newRow("cut short")
        << QByteArray("[{\"title\":\"a\"")
        << file + u" is not valid JSON: unexpected end of the document at offset 13"_s;
    // Offset 10 is the opening quote of the string, not the end of the input where its lack is
    // noticed.
    QTest::newRow("string cut short")
        << QByteArray("[{\"title\":\"a")
        << file + u" is not valid JSON: unterminated string at offset 10"_s;
    QTest::newRow("trailing comma")
        << QByteArray("[1,]") << file + u" is not valid JSON: illegal value at offset 3"_s;
    QTest::newRow("empty") << QByteArray()
                           << file + u" is not valid JSON: unexpected end of the document at "
                                     u"offset 0"_s;
    QTest::newRow("missing colon") << QByteArray("[{\"url\" \"u\"}]")
                                   << file + u" is not valid JSON: ':' expected at offset 8"_s;
    QTest::newRow("a second array") << QByteArray("[] []")
                                    << file + u" is not valid JSON: garbage at the end of the "
                                              u"document at offset 3"_s;
    // A bad number is reported where it starts: the 1 is at offset 20, the dot at 21.
    QTest::newRow("a number cut short") << QByteArray("[{\"url\":\"u\",\"title\":1.}]")
                                        << file + u" is not valid JSON: illegal number at "
                                                  u"offset 20"_s;
    // The 0 is already a complete number, so the error is the 1 at offset 2, which stands where a
    // comma or bracket belongs.
    QTest::newRow("a leading zero") << QByteArray("[01]")
                                    << file + u" is not valid JSON: ',' or ']' expected at "
                                              u"offset 2"_s;
    // Points at the bad byte itself: the string opens at 10, C, a and f follow, and E9 is at 14.
    QTest::newRow("no UTF-8 in a string")
        << QByteArray("[{\"title\":\"Caf\xE9\",\"url\":\"u\"}]")
        << file + u" is not valid JSON: invalid UTF-8 in a string at offset 14"_s;
    // The brackets at offsets 0 to 511 are accepted, and the one that would open level 513 is
    // refused. A fixed limit turns deep input into an error message.
    QTest::newRow("nested too deep") << QByteArray(600, '[')
                                     << file + u" is not valid JSON: too deeply nested at "
                                               u"offset 512"_s;
    // This is valid JSON of the wrong shape, so the message speaks of the array and gives no
    // offset.
    QTest::newRow("an object") << QByteArray("{\"title\":\"a\",\"url\":\"u\"}")
                               << file + u" is not a JSON array of stations"_s;
    // What RFC 8259 refuses in strings and lenient readers take.
    QTest::newRow("unknown escape") << QByteArray("[{\"title\":\"\\x41\",\"url\":\"u\"}]")
                                    << file + u" is not valid JSON: invalid escape sequence at "
                                              u"offset 11"_s;
    // Escape errors give the offset of the backslash, here 9, not of the missing digits.
    QTest::newRow("short \\u") << QByteArray("[{\"url\":\"\\u12\"}]")
                               << file + u" is not valid JSON: invalid escape sequence at "
                                         u"offset 9"_s;
    QTest::newRow("raw tab") << QByteArray("[{\"title\":\"a\tb\",\"url\":\"u\"}]")
                             << file + u" is not valid JSON: control character in a string at "
                                       u"offset 12"_s;
    // Long strings are scanned a word at a time: the check holds there too.
    QTest::newRow("raw control character in a long string")
        << "[{\"title\":\"" + QByteArray(30, 'a') + "\x01" + QByteArray(30, 'b') +
               "\",\"url\":\"u\"}]"
        << file + u" is not valid JSON: control character in a string at offset 41"_s;
    // The offset counts characters of the decoded text: the line break is character 10, although
    // each character before it takes two bytes in UTF-16.
    QTest::newRow("raw line break, UTF-16")
        << utf16le(u"[{\"url\":\"u\nv\"}]"_s)
        << file + u" is not valid JSON: control character in a string at offset 10"_s;
}

void TestJson::jsonErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QCOMPARE(errorOf(parseStationsJson, bytes), message);
}

// The column counted says whether the title is to be reported as TitleNotText; in those rows the
// text read is empty.
void TestJson::jsonTitles_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("counted");
    QTest::newRow("string") << QByteArray("\"a\\tb\\u00e9\"") << u"a\tbé"_s << false;
    QTest::newRow("integer") << QByteArray("42") << u"42"_s << false;
    QTest::newRow("number as written") << QByteArray("1.50") << u"1.50"_s << false;
    QTest::newRow("exponent as written") << QByteArray("-2E3") << u"-2E3"_s << false;
    // Going through a double would make this infinity. Keeping the characters of the file avoids
    // that, and also keeps the last zero of 1.50.
    QTest::newRow("beyond a double (found by fuzz_json)")
        << QByteArray("1e999") << u"1e999"_s << false;
    QTest::newRow("true") << QByteArray("true") << QString() << true;
    QTest::newRow("null") << QByteArray("null") << QString() << true;
    QTest::newRow("object") << QByteArray("{}") << QString() << true;
    QTest::newRow("array") << QByteArray("[1]") << QString() << true;
}

// A title that is a number reads as the file writes it; any other value that is no string reads
// as empty, and is said.
void TestJson::jsonTitles()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, read);
    QFETCH(bool, counted);
    const QByteArray bytes = "[{\"url\":\"http://a\", \"title\" : " + title + "}]";
    Report report;
    QCOMPARE(pairsOf(parseStationsJson(bytes, u"list.json"_s, report)),
             (QStringList{read, u"http://a"_s}));
    // The whole list of kinds is compared, so an additional notice fails the test too.
    QCOMPARE(kindsOf(report),
             counted ? QList<Notice::Kind>{Notice::Kind::TitleNotText} : QList<Notice::Kind>{});
    if (counted)
        QCOMPARE(describe(report).first(),
                 u"1 station in list.json whose title is neither text nor a number, read with an "
                 u"empty title (first: #1)"_s);
    // "name" stands in where "title" is no text.
    const QByteArray named = "[{\"url\":\"u\",\"title\":" + title + ",\"name\":\"N\"}]";
    // A fresh report, since the first may already hold a notice. When name takes the place of an
    // unusable title nothing is lost, so no notice is expected; a title that is text or a number
    // still wins over name.
    Report quiet;
    QCOMPARE(pairsOf(parseStationsJson(named, u"list.json"_s, quiet)).first(),
             counted ? u"N"_s : read);
    QVERIFY(quiet.isEmpty());
}

void TestJson::jsonWriterMatchesQt_data()
{
    QTest::addColumn<QString>("text");
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    QTest::newRow("every control character") << controls;
    QTest::newRow("quote, backslash, slash, DEL") << u"\"\\/\u007F"_s;
    // U+0085 and U+2028 break lines in some contexts but are allowed raw in JSON strings.
    QTest::newRow("non-ASCII") << u"Zürich 東京 😀 \u0085\u2028"_s;
    QTest::newRow("empty") << QString();
}

void TestJson::jsonWriterMatchesQt()
{
    QFETCH(QString, text);
    const QString url = u"u"_s + text; // a station without an address would be left out
    const Stations stations = stationsOf({text, url});
    // QJsonObject writes its members sorted by name, so title comes before url, which is the
    // writer's order too. A member added to the writer would have to fit that order for the bytes
    // to match.
    const QJsonObject object{{u"title"_s, text}, {u"url"_s, url}};
    // Qt supplies only the object; the array around it, with the station on a line of its own, is
    // spelled out here.
    QCOMPARE(serialize(writeJson, stations),
             "[\n" + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n]\n");
    // Matching Qt's bytes does not show that this project's reader accepts them, so the text is
    // also read back.
    QCOMPARE(pairsOf(parse(parseStationsJson, serialize(writeJson, stations))),
             (QStringList{text, url}));
}

void TestJson::jsonWriterKeepsWhatQtWouldLose()
{
    // Qt writes both raw; its reader then drops the mark and cannot take the surrogate as UTF-8.
    const Stations stations =
        stationsOf({QChar(0xFEFF) + u"Mark (found by fuzz_roundtrip)"_s, kLoneSurrogate + u"x"_s});
    const QByteArray bytes = serialize(writeJson, stations);
    // Both characters must appear as ASCII escapes: a lone surrogate has no valid UTF-8 form, and
    // the mark at the start of the title has to survive as text.
    QCOMPARE(bytes, QByteArray("[\n{\"title\":\"\\ufeffMark (found by fuzz_roundtrip)\","
                               "\"url\":\"\\ud800x\"}\n]\n"));
    // Compares the Stations themselves and not only the pairs of title and address, so the round
    // trip has to restore them as a whole.
    QCOMPARE(parse(parseStationsJson, bytes), stations);
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
