/*
 * Checks the radio.txt reader from a single line up to a file on disk. The field rows go first
 * through the line splitter and then, as one-line lists in each encoding that can hold them,
 * through two list parsers that must agree with it. Further tests cover line ends, lines with
 * fewer than two fields, encodings with and without a mark, and the message and presentation of
 * each error. The tests share no state; those that need a file make a temporary folder of their
 * own.
 */
#include "TestSupport.h"

#include "core/ConversionError.h"
#include "formats/RadioTxt.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

class TestRadioTxt : public QObject {
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void lines_data();
    void lines();
    void lineWithoutTwoFields_data();
    void lineWithoutTwoFields();
    void utf16WithoutMarkIsNoText();
    void file_data();
    void file();
    void openFailure();
    void decodingFailure();
};

// The count is how many fields the splitter found, at most 2. A missing field and an empty one
// both read as an empty string, so only the count tells them apart: "One;" has 2 fields, "plain
// text" has 1.
void TestRadioTxt::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");

    QTest::newRow("title and address") << u"One;http://a"_s << 2 << u"One"_s << u"http://a"_s;
    QTest::newRow("third field ignored") << u"One;http://a;x;y"_s << 2 << u"One"_s << u"http://a"_s;
    QTest::newRow("ends with semicolon") << u"One;"_s << 2 << u"One"_s << QString();
    QTest::newRow("begins with semicolon") << u";http://a"_s << 2 << QString() << u"http://a"_s;
    QTest::newRow("single semicolon") << u";"_s << 2 << QString() << QString();
    QTest::newRow("blanks and tabs stay")
        << u" One \t; http://a "_s << 2 << u" One \t"_s << u" http://a "_s;
    QTest::newRow("quoted with semicolon")
        << u"\"A;B\";http://a"_s << 2 << u"A;B"_s << u"http://a"_s;
    QTest::newRow("doubled quote") << u"\"Say \"\"hi\"\"\";u"_s << 2 << u"Say \"hi\""_s << u"u"_s;
    QTest::newRow("quoted empty") << u"\"\";u"_s << 2 << QString() << u"u"_s;
    QTest::newRow("quoted address") << u"t;\"u;v\""_s << 2 << u"t"_s << u"u;v"_s;
    // The closing quote ends the field by itself, and the next field starts right behind it
    // whether or not a semicolon stands there.
    QTest::newRow("quote then address without semicolon")
        << u"\"T\"http://a"_s << 2 << u"T"_s << u"http://a"_s;
    // The second field starts at the blank and ends at the semicolon, which makes the real address
    // a third field, and that is dropped.
    QTest::newRow("quote, blank, semicolon: the blank is the address")
        << u"\"T\" ;http://a"_s << 2 << u"T"_s << u" "_s;
    // A quote has a meaning only as the first character of a field.
    QTest::newRow("quote inside unquoted field stays")
        << u"a\"b;c\"d"_s << 2 << u"a\"b"_s << u"c\"d"_s;
    // Without a closing quote the semicolon is part of the title, so the line has one field and a
    // list holding it is refused.
    QTest::newRow("unclosed quote takes the line")
        << u"\"T;http://a"_s << 1 << u"T;http://a"_s << QString();
    // The doubled quote still becomes a single one, and the rest, semicolon included, follows it:
    // a"b;c.
    QTest::newRow("unclosed quote keeps pairs") << u"\"a\"\"b;c"_s << 1 << u"a\"b;c"_s << QString();
    QTest::newRow("no semicolon") << u"plain text"_s << 1 << u"plain text"_s << QString();
    QTest::newRow("blanks only") << u"   "_s << 1 << u"   "_s << QString();
    QTest::newRow("empty line") << QString() << 0 << QString() << QString();
    // The length is passed because a string taken up to its terminator would stop at the NUL and
    // lose what the row is about.
    QTest::newRow("nul ends the line")
        << QString::fromUtf16(u"a\0;b", 4) << 1 << u"a"_s << QString();
    QTest::newRow("nul after the address")
        << QString::fromUtf16(u"a;b\0c;d", 7) << 2 << u"a"_s << u"b"_s;
    // Non-spacing marks right after a semicolon belong to no field.
    QTest::newRow("marks after semicolon skipped") << u"a;\u0301\u0308b"_s << 2 << u"a"_s << u"b"_s;
    QTest::newRow("only marks after semicolon") << u"a;\u0301"_s << 2 << u"a"_s << QString();
    QTest::newRow("mark inside a field stays") << u"e\u0301;u"_s << 2 << u"e\u0301"_s << u"u"_s;
    // This mark lies outside the Basic Multilingual Plane and takes two UTF-16 units; both must be
    // skipped together, or half a character would begin the address.
    QTest::newRow("supplementary mark skipped") << u"a;\U0001D167b"_s << 2 << u"a"_s << u"b"_s;
    // U+0903 is a mark too, but a spacing one, so it stays as the first character of the address.
    QTest::newRow("spacing mark not skipped") << u"a;\u0903b"_s << 2 << u"a"_s << u"\u0903b"_s;
}

void TestRadioTxt::fields()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QFETCH(QString, title);
    QFETCH(QString, url);
    const RadioTxtFields fields = splitRadioTxtLine(line);
    QCOMPARE(fields.count, count);
    QCOMPARE(fields.first, title);
    QCOMPARE(fields.second, url);
    // A list refuses such a line, which lineWithoutTwoFields covers, so only lines with both
    // fields go on to the parsers.
    if (count < 2)
        return;
    // A list of that line, as UTF-8 and where it can as Windows-1252: cut from the bytes and
    // referring to them, and through the decoded line.
    QList<QByteArray> encodings{line.toUtf8()};
    // Lines with combining marks, for instance, have no Windows-1252 form and are tried as UTF-8
    // only.
    if (ansiCanHold(line))
        encodings.append(encodeAnsi(line));
    for (const QByteArray& bytes : encodings) {
        // The stations may refer to these bytes instead of copying them, so the parser is handed
        // shared ownership along with the bytes themselves.
        const auto owner = std::make_shared<const QByteArray>(bytes);
        // Only the row with the NUL after its address gets here; the other NUL row has one field
        // and has returned already.
        if (line.contains(QChar(0))) {
            // The NUL cut is UTF-16's; a file of bytes with a NUL is no text.
            QVERIFY_THROWS_EXCEPTION(ConversionError, parseRadioTxt(*owner, owner));
            continue;
        }
        // Both ways through the parser must give the same station, so a change to one of them that
        // leaves out the other fails here.
        for (const Stations& stations :
             {parseRadioTxt(*owner, owner), parseRadioTxtGeneral(bytes)}) {
            QCOMPARE(stations.size(), 1);
            QCOMPARE(stations.titel(0), title);
            QCOMPARE(stations.url(0), url);
        }
    }
}

// An empty list of titles beside a text that is not empty marks a row whose parsing must fail;
// lines() tells the two cases apart by that.
void TestRadioTxt::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("empty text has no lines") << QString() << QStringList();
    QTest::newRow("one line, no line end") << u"a;1"_s << QStringList{u"a"_s};
    // A line end closes its line and opens no new one, so nothing empty is left behind it.
    QTest::newRow("final line end is harmless") << u"a;1\r\n"_s << QStringList{u"a"_s};
    QTest::newRow("CR LF, CR and LF")
        << u"a;1\r\nb;2\rc;3\nd;4"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    // The first CR ends the line, and the CR LF pair then ends an empty one.
    QTest::newRow("CR CR LF is two line ends") << u"a;1\r\r\nb;2"_s << QStringList();
    // LF ends the line and the CR after it, being no pair in this order, ends an empty one.
    QTest::newRow("LF CR is two line ends") << u"a;1\n\rb;2"_s << QStringList();
}

void TestRadioTxt::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, titles);
    if (titles.isEmpty() && !text.isEmpty()) {
        // Two line ends make an empty line between them, which has no fields.
        QVERIFY_THROWS_EXCEPTION(ConversionError, parseRadioTxt(text.toUtf8()));
        return;
    }
    QCOMPARE(titelList(parseRadioTxt(text.toUtf8())), titles);
}

void TestRadioTxt::lineWithoutTwoFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("pls first line") << QByteArray("[playlist]\r\nnumberofentries=1\r\n");
    QTest::newRow("empty line in the middle") << QByteArray("a;1\r\n\r\nb;2\r\n");
    // The second line end closes an empty line. That is an error, while the single final line end
    // of a list is not.
    QTest::newRow("two line ends at the end") << QByteArray("a;1\r\n\r\n");
    QTest::newRow("only a line end") << QByteArray("\r\n");
    QTest::newRow("unclosed quote") << QByteArray("a;1\r\n\"b;2\r\n");
}

void TestRadioTxt::utf16WithoutMarkIsNoText()
{
    // Read as ANSI, its second byte is a NUL: no text of that code page, and said so.
    try {
        // In UTF-16LE the letter a is the byte 61 followed by 00, which puts the first NUL at
        // offset 1, counted from zero.
        parseRadioTxt(utf16le(u"a;1"_s, false));
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(), u"not a text file: a NUL byte at offset 1"_s);
        QCOMPARE(error.presentation(), ConversionError::Presentation::ErrorBox);
    }
}

void TestRadioTxt::lineWithoutTwoFields()
{
    QFETCH(QByteArray, bytes);
    try {
        parseRadioTxt(bytes);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(),
                 u"Error, check your radio.txt and the format:\r\nRadioname;URL"_s);
        // A list of the wrong shape is shown as a plain message, unlike bytes that are no text,
        // which utf16WithoutMarkIsNoText and decodingFailure expect in an error box.
        QCOMPARE(error.presentation(), ConversionError::Presentation::MessageBox);
    }
}

void TestRadioTxt::file_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("urls");

    const QStringList titles{u"Café Ö"_s, u"Ω Radio"_s};
    const QStringList urls{u"http://a/ä"_s, u"http://b"_s};
    // The same text goes through four encodings and must give the same stations. The Omega keeps
    // it out of Windows-1252, which therefore has a row of its own.
    const QString text = u"Café Ö;http://a/ä\r\nΩ Radio;http://b\r\n"_s;
    QTest::newRow("utf-8 with mark")
        << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << titles << urls;
    QTest::newRow("utf-8 without mark") << text.toUtf8() << titles << urls;
    QTest::newRow("utf-16le") << utf16le(text) << titles << urls;
    QTest::newRow("utf-16be") << utf16be(text) << titles << urls;
    // E9 followed by a blank is no valid UTF-8, so the file is read as Windows-1252, where E9 is é
    // and 80 is the euro sign.
    QTest::newRow("windows-1252") << QByteArray("Caf\xE9 \x80;http://x\r\n")
                                  << QStringList{u"Café €"_s} << QStringList{u"http://x"_s};
    // Nothing follows the mark, so there is no line to complain about: an empty list and no error.
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QStringList() << QStringList();
    QTest::newRow("empty file") << QByteArray() << QStringList() << QStringList();
    // Only the file's first bytes are a mark; one further on belongs to its line, and to the field
    // split (two lists joined with cat).
    QTest::newRow("a mark at a later line's start belongs to it")
        << QByteArray("A;u\r\n\xEF\xBB\xBF"
                      "B;v\r\n")
        << QStringList{u"A"_s, u"\uFEFFB"_s} << QStringList{u"u"_s, u"v"_s};
    // The first mark is the file's and goes. The second is then the first character of the field,
    // so the quote behind it is an ordinary character, and the first semicolon splits the line
    // into the mark with "B and 1", while v is dropped as a third field.
    QTest::newRow("a mark before a quote: the field is not quoted")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\"B;1\";v\r\n") << QStringList{u"\uFEFF\"B"_s}
        << QStringList{u"1\""_s};
    // The literal is in two parts because a hex escape takes in every hex digit after it, and the
    // C would become part of the last byte.
    QTest::newRow("a mark after the mark of a UTF-8 file")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "C;w\r\n")
        << QStringList{u"\uFEFFC"_s} << QStringList{u"w"_s};
    // An empty title and an empty address are both accepted, since the lines still have two
    // fields.
    QTest::newRow("sample") << readBytes(fixture(u"radio-mixed.txt"_s))
                            << QStringList{u"Ö1 Klassik"_s, u"Radio \"Zürich\"; live"_s, QString(),
                                           u"Łódź FM"_s}
                            << QStringList{u"http://oe1.example/live"_s,
                                           u"http://zurich.example/stream"_s,
                                           u"http://empty-title.example"_s, QString()};
}

void TestRadioTxt::file()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, urls);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"radio.txt"_s);
    writeBytes(path, bytes);
    Report report;
    const Stations stations = ReadRadioTxt(path, report);
    // Reading must leave the source as it was.
    QCOMPARE(readBytes(path), bytes);
    // The list may refer to the file's bytes: replaced as our writers replace files, it stays.
    writeBytes(path + u".new"_s, "x;y\r\n");
    // Removing and renaming puts a new file under the path and leaves the old one's content to
    // whoever still holds it; writing into the old file would change the bytes the list may refer
    // to. The lists are compared only after this step.
    QVERIFY(QFile::remove(path) && QFile::rename(path + u".new"_s, path));
    QCOMPARE(titelList(stations), titles);
    QCOMPARE(urlList(stations), urls);
    QVERIFY(report.isEmpty());
}

void TestRadioTxt::openFailure()
{
    QTemporaryDir dir;
    Report report;
    const QString missing = dir.filePath(u"gone.txt"_s);
    try {
        ReadRadioTxt(missing, report);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        // The message has the path first and then the system's reason, both filled in by a single
        // arg call, so a percent sign in the path cannot be taken for the second placeholder.
        QCOMPARE(error.message(), u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(
                                      shown(missing), missingFileReason()));
    }
#ifdef Q_OS_WIN
    QSKIP("a directory has no errno text there; the Windows layer's test reads one");
#endif
    try {
        ReadRadioTxt(dir.path(), report);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        // A folder exists and may be read, yet it is no file; the reason is the system's own text
        // for EISDIR.
        QCOMPARE(error.message(),
                 u"Datei %1 kann nicht geöffnet werden. Is a directory"_s.arg(dir.path()));
    }
}

void TestRadioTxt::decodingFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"radio.txt"_s);
    // The mark settles that the file is UTF-8. FF occurs in no UTF-8 text, so this must be an
    // error and not a second try as Windows-1252, which would accept that byte.
    writeBytes(path, QByteArray("\xEF\xBB\xBF"
                                "a;\xFF\r\n"));
    Report report;
    try {
        ReadRadioTxt(path, report);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(),
                 u"Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden"_s);
        QCOMPARE(error.presentation(), ConversionError::Presentation::ErrorBox);
    }
}

QTEST_GUILESS_MAIN(TestRadioTxt)
#include "tst_radiotxt.moc"
