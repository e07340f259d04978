/*
 * Tests how profile (INI-style) files are parsed, looked up, changed and written back, from single
 * lines up to files on disk. Most tests build a ProfileFile from literal bytes with fromBytes(),
 * call read() or write(), and compare toBytes() and encoding() with exact expectations, so line
 * ends and byte order marks count too. The disk tests go through openForUpdate(), write() and
 * commit() in a temporary directory, and check what is left there afterwards. Tables in the _data
 * slots feed the test slot of the same name. The tests share no state and can run in any order.
 */
#include "TestSupport.h"

#include "core/ConversionError.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileSyntax.h"

#include <QFileInfo>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
// Lets TextEncoding be a column type for QTest::addColumn and QFETCH; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(TextEncoding)

class TestProfileFile : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs the private slots as tests and calls a slot named like a test plus "_data"
    // first, to fill its table. Renaming one of a pair without the other leaves the test without
    // rows.
    void lineGrammar_data();
    void lineGrammar();
    void storedForm_data();
    void storedForm();
    void lookup_data();
    void lookup();
    void encodings_data();
    void encodings();
    void largeSectionsFindEveryKey();
    void emptyKeyReadTwiceInALongSection();
    void unreadableFileIsEmpty();
    void integer_data();
    void integer();

    void newFileLayout();
    void overwriteKeepsPlaceAndSpelling();
    void writingFillsInALineWithoutValue();
    void unchangedFileIsNotRewritten();
    void valuesAreTrimmedAndFlattened();
    void literalKeyStandsOnce();
    void removeSections();
    void readsAfterTheTextBecameUnicode();
    void encodingPolicy_data();
    void encodingPolicy();
    void streamedSectionsAsWritten_data();
    void streamedSectionsAsWritten();
    void unpairedSurrogateInUtf8FileNeedsUtf16();
    void writeFailureLeavesFileAsItWas_data();
    void writeFailureLeavesFileAsItWas();
    void unreadableFileIsNotUpdated();
    void tooLargeFileIsNotUpdated();
};

void TestProfileFile::lineGrammar_data()
{
    // What a line is: "[name]", "key=value" (quotes still on), "key" without "=", or nothing;
    // what follows a NUL is not seen.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("seen"); // "[name]", "key=value", "key" (no "="), "" (nothing)
    QTest::newRow("header") << QByteArray("[Name]") << u"[Name]"_s;
    // Blanks go both outside the brackets and just inside them, while the one between a and b
    // belongs to the name.
    QTest::newRow("header, blanks trimmed") << QByteArray(" \t[ a b ] ") << u"[a b]"_s;
    // The name runs to the last bracket, so it is "a]b", and the "c" after it is dropped.
    QTest::newRow("header to the last bracket") << QByteArray("[a]b]c") << u"[a]b]"_s;
    QTest::newRow("empty header") << QByteArray("[]") << u"[]"_s;
    // Without a closing bracket the line is no header and falls through to the entry rule, where
    // it is a key without a value.
    QTest::newRow("no closing bracket") << QByteArray("[abc") << u"[abc"_s;
    QTest::newRow("bracket later is no header") << QByteArray("x[a]") << u"x[a]"_s;
    QTest::newRow("entry") << QByteArray("key=value") << u"key=value"_s;
    // Vertical tab and form feed count as blanks, at the ends of the line and around the "=", but
    // the blank inside "va lue" stays.
    QTest::newRow("entry, blanks trimmed") << QByteArray("\v key \f= va lue\t") << u"key=va lue"_s;
    QTest::newRow("first = splits") << QByteArray("a=b=c") << u"a=b=c"_s;
    QTest::newRow("empty key") << QByteArray("=v") << u"=v"_s;
    QTest::newRow("quotes kept") << QByteArray("k=\"v\"") << u"k=\"v\""_s;
    QTest::newRow("no = is a key") << QByteArray("  lonely  ") << u"lonely"_s;
    QTest::newRow("comment") << QByteArray(";k=v") << QString();
    QTest::newRow("indented comment") << QByteArray("\t ;k=v") << QString();
    QTest::newRow("semicolon later") << QByteArray("k;=v") << u"k;=v"_s;
    QTest::newRow("blank line") << QByteArray(" \t ") << QString();
    // In Latin-1 the byte A0 is the no-break space; it stays part of the key, so trimming must not
    // use a Unicode notion of white space.
    QTest::newRow("no-break space is no blank") << QByteArray("\xA0k=v") << u"\u00A0k=v"_s;
    // The length is passed because a QByteArray built from a plain literal would stop at the first
    // NUL, and the row would test nothing.
    QTest::newRow("NUL ends the line") << QByteArray("k=v\0=w", 7) << u"k=v"_s;
    // The cut comes before the search for the closing bracket: "[a" is left, which is a key and no
    // header.
    QTest::newRow("NUL ends a header") << QByteArray("[a\0]", 4) << u"[a"_s;
}

namespace {

// What the grammar makes of a line, in the table's words.
template <typename View> QString seenIn(View line)
{
    // Bytes are widened as Latin-1, one character for one byte, so the result can be compared with
    // that of the UTF-16 view of the same line.
    auto text = [](View v) {
        if constexpr (std::is_same_v<View, QStringView>)
            return v.toString();
        else
            return QString::fromLatin1(v);
    };
    line = profile::cutAtNul(line);
    if (const auto name = profile::headerName(line))
        return u'[' + text(*name) + u']';
    // An empty result means a comment or a blank line. It comes back as a null string, which is
    // what the table has for "nothing".
    const auto e = profile::entry(line);
    if (!e)
        return {};
    // The valued flag keeps "k" apart from "k=", whose value is there but empty; lookup and
    // writing treat the two differently.
    return e->valued ? text(e->key) + u'=' + text(e->value) : text(e->key);
}

} // namespace

void TestProfileFile::lineGrammar()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, seen);
    QCOMPARE(seenIn(QByteArrayView(line)), seen);
    // Detection sees the lines decoded, and must see the same.
    const QString wide = QString::fromLatin1(line);
    QCOMPARE(seenIn(QStringView(wide)), seen);
}

void TestProfileFile::storedForm_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("as it is") << QByteArray("a b") << QByteArray("a b");
    QTest::newRow("trimmed") << QByteArray(" \ta b\f") << QByteArray("a b");
    // CR LF counts as one break, but LF CR is two: "d\n\re" becomes "d", two blanks, "e".
    QTest::newRow("each line break one blank")
        << QByteArray("a\r\nb\rc\nd\n\re") << QByteArray("a b c d  e");
    // Breaks turn into blanks before the ends are trimmed, so " a " is left for a moment and then
    // "a".
    QTest::newRow("breaks at the ends trimmed") << QByteArray("\r\na\n") << QByteArray("a");
    // Trimming has to follow the cut: "a " is left in front of the NUL, and its blank must go as
    // well.
    QTest::newRow("cut at a NUL") << QByteArray("a \0b", 4) << QByteArray("a");
    QTest::newRow("quotes kept") << QByteArray("\"a\"") << QByteArray("\"a\"");
}

void TestProfileFile::storedForm()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, stored);
    QByteArray scratch;
    QCOMPARE(profile::storedForm(value, scratch).toByteArray(), stored);
}

// The expected "<default>" tells an absent key from one whose value is empty, since the test
// passes that text as the default to read().
void TestProfileFile::lookup_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // "<default>" when absent

    QTest::newRow("plain") << QByteArray("[s]\r\nk=v\r\n") << u"s"_s << u"k"_s << u"v"_s;
    QTest::newRow("ascii case ignored")
        << QByteArray("[PlayList]\nFile1=x\n") << u"playlist"_s << u"file1"_s << u"x"_s;
    // C3 84 is "Ä" in UTF-8. Asking for "ä" misses it because only ASCII letters are matched
    // without regard to case.
    QTest::newRow("non-ascii case counts")
        << QByteArray("[\xC3\x84]\nk=v\n") << u"ä"_s << u"k"_s << u"<default>"_s;
    // The section and key asked for carry blanks too (" s", "k "), so trimming applies to the
    // caller's names as well as to the file's.
    QTest::newRow("blanks trimmed")
        << QByteArray(" [ s ] \n \t k \v= \f v v \t\n") << u" s"_s << u"k "_s << u"v v"_s;
    QTest::newRow("no-break space not trimmed")
        << QByteArray("[s]\nk=\xC2\xA0v\n") << u"s"_s << u"k"_s << u"\u00A0v"_s;
    QTest::newRow("header to last bracket")
        << QByteArray("[x]y]\nk=v\n") << u"x]y"_s << u"k"_s << u"v"_s;
    QTest::newRow("junk after header")
        << QByteArray("[s3] junk\nk=v\n") << u"s3"_s << u"k"_s << u"v"_s;
    // "[s4" opens no section, so k still belongs to [s] and is found there.
    QTest::newRow("unclosed header is a line")
        << QByteArray("[s]\n[s4\nk=v\n") << u"s"_s << u"k"_s << u"v"_s;
    QTest::newRow("quotes dropped") << QByteArray("[s]\nk=\"x\"\n") << u"s"_s << u"k"_s << u"x"_s;
    // Of ""x"" the outer pair goes and "x" keeps its inner quotes.
    QTest::newRow("one pair only")
        << QByteArray("[s]\nk=\"\"x\"\"\n") << u"s"_s << u"k"_s << u"\"x\""_s;
    QTest::newRow("single quotes") << QByteArray("[s]\nk='x'\n") << u"s"_s << u"k"_s << u"x"_s;
    QTest::newRow("mixed quotes stay")
        << QByteArray("[s]\nk='x\"\n") << u"s"_s << u"k"_s << u"'x\""_s;
    // Quotes are dropped when the first and last characters match; here the value starts with a
    // quote but ends in b.
    QTest::newRow("half quoted stays")
        << QByteArray("[s]\nk=\"a\" b\n") << u"s"_s << u"k"_s << u"\"a\" b"_s;
    QTest::newRow("comment line") << QByteArray("[s]\n;k=v\n") << u"s"_s << u";k"_s
                                  << u"<default>"_s;
    QTest::newRow("hash is no comment") << QByteArray("[s]\n#k=v\n") << u"s"_s << u"#k"_s << u"v"_s;
    QTest::newRow("no comment at line end")
        << QByteArray("[s]\nk=v ; x\n") << u"s"_s << u"k"_s << u"v ; x"_s;
    // A line without "=" is an entry with no value, and the first entry of its name.
    QTest::newRow("line without = gives the default and hides the later entry")
        << QByteArray("[001]\nPath\nPath=http://x\n") << u"001"_s << u"Path"_s << u"<default>"_s;
    QTest::newRow("line without =, letter case ignored")
        << QByteArray("[s]\n  PATH  \npath=x\n") << u"s"_s << u"path"_s << u"<default>"_s;
    QTest::newRow("line without = hides no other name")
        << QByteArray("[s]\nk\nj=v\n") << u"s"_s << u"j"_s << u"v"_s;
    // A "=" with nothing behind it is a value, so the empty text comes back and not the default.
    QTest::newRow("empty value") << QByteArray("[s]\nk=   \n") << u"s"_s << u"k"_s << QString();
    QTest::newRow("missing key") << QByteArray("[s]\nk=v\n") << u"s"_s << u"x"_s << u"<default>"_s;
    QTest::newRow("missing section")
        << QByteArray("[s]\nk=v\n") << u"t"_s << u"k"_s << u"<default>"_s;
    // Sections of the same name are not merged: j stands only in the second [s], so it is not
    // found.
    QTest::newRow("first section counts")
        << QByteArray("[s]\nk=1\n[s]\nk=2\nj=3\n") << u"s"_s << u"j"_s << u"<default>"_s;
    QTest::newRow("first key counts")
        << QByteArray("[s]\nk=1\nK=2\n") << u"s"_s << u"k"_s << u"1"_s;
    // Lines in front of the first header are reached with an empty section name.
    QTest::newRow("entries before the first header")
        << QByteArray("k=0\n[s]\nk=1\n") << QString() << u"k"_s << u"0"_s;
    QTest::newRow("lone CR ends a line")
        << QByteArray("[s]\rk=v\rj=w") << u"s"_s << u"j"_s << u"w"_s;
    QTest::newRow("nul ends the value")
        << QByteArray("[s]\nk=a\0b\nj=c\n", 14) << u"s"_s << u"k"_s << u"a"_s;
    // The NUL hides the rest of its own line only; reading goes on after the next line break.
    QTest::newRow("line after nul reads")
        << QByteArray("[s]\nk=a\0b\nj=c\n", 14) << u"s"_s << u"j"_s << u"c"_s;
    // The cut leaves "k", a line without "=", so the key exists but the default is returned.
    QTest::newRow("nul in the key ends the line")
        << QByteArray("[s]\nk\0x=v\n", 10) << u"s"_s << u"k"_s << u"<default>"_s;
    QTest::newRow("long value whole") << QByteArray("[s]\nk=") + QByteArray(5000, 'x') + "\n"
                                      << u"s"_s << u"k"_s << QString(5000, u'x');
}

void TestProfileFile::lookup()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(ProfileFile::fromBytes(file).read(section, key, u"<default>"_s), value);
}

// The rows hold the same text in different bytes; the expected encoding is the one the file would
// be written in, which need not be the one it was read in.
void TestProfileFile::encodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TextEncoding>("encoding");
    const QString text = u"[s]\r\nk=€Ä\r\n"_s;
    QTest::newRow("utf-16le") << utf16le(text) << TextEncoding::Utf16Le;
    QTest::newRow("utf-16be") << utf16be(text) << TextEncoding::Utf16Be;
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                << TextEncoding::Utf8Bom;
    // Read as UTF-8, and to be written as UTF-16LE, which the Windows functions read right.
    QTest::newRow("utf-8 without mark") << text.toUtf8() << TextEncoding::Utf16Le;
    // 80 and C4 do not form valid UTF-8 here, so the bytes are read as Windows-1252, where they
    // are "€" and "Ä".
    QTest::newRow("windows-1252") << QByteArray("[s]\r\nk=\x80\xC4\r\n") << TextEncoding::Ansi;
}

void TestProfileFile::encodings()
{
    QFETCH(QByteArray, file);
    QFETCH(TextEncoding, encoding);
    const ProfileFile profile = ProfileFile::fromBytes(file);
    QCOMPARE(profile.read(u"s", u"k"), u"€Ä"_s);
    QCOMPARE(profile.encoding(), encoding);
}

void TestProfileFile::largeSectionsFindEveryKey()
{
    // Past a few dozen keys a section is looked up through an index; it must agree with the scan.
    // Read in file order, the entry after the last one found is tried first: File5 there is a
    // later duplicate.
    QByteArray text = "[playlist]\r\nfile5=first five\r\n";
    for (int i = 1; i <= 500; ++i)
        text += "File" + QByteArray::number(i) + "=u" + QByteArray::number(i) + "\r\n";
    // The first entry of a name wins, so this line must not replace File7=u7 in the index.
    text += "file7=later duplicate\r\n";
    ProfileFile file = ProfileFile::fromBytes(text);
    // After File4 the next line is File5=u5, yet the answer has to be "first five" from the top of
    // the section. Trying the next line first is right only if no earlier line has that name.
    for (int i = 1; i <= 500; ++i)
        QCOMPARE(file.read(u"playlist", u"file%1"_s.arg(i)),
                 i == 5 ? u"first five"_s : u"u%1"_s.arg(i));
    QCOMPARE(file.read(u"playlist", u"file501", u"-"_s), u"-"_s);
    // These writes come after the reads above, so a new key and a changed value must both show up
    // in later lookups, whatever letter case the name is given in.
    file.write(u"playlist", u"FILE501", u"new");
    file.write(u"playlist", u"file3", u"changed");
    QCOMPARE(file.read(u"playlist", u"file501"), u"new"_s);
    QCOMPARE(file.read(u"playlist", u"file3"), u"changed"_s);
    QCOMPARE(file.read(u"playlist", u"file7"), u"u7"_s);
}

// In a section long enough for a key index, the line after the one found is tried first: a blank
// line there has no key, not the empty one.
void TestProfileFile::emptyKeyReadTwiceInALongSection()
{
    // The text starts with an entry before any header, so section and key are both the empty name.
    // The 40 extra line feeds make the section long, and a blank line stands right behind "=v".
    ProfileFile file = ProfileFile::fromBytes("=v\n\n" + QByteArray(40, '\n') + "[s]\n");
    QCOMPARE(file.read(u""_s, u""_s, u"none"_s), u"v"_s);
    // The first read leaves the blank line as the next one to try; taking it for a match would
    // lose the "v".
    QCOMPARE(file.read(u""_s, u""_s, u"none"_s), u"v"_s);
}

// Plain open() gives an empty profile for a missing file and for a directory, so reads return
// their default and nothing is thrown. openForUpdate() is stricter, as the tests further down
// show.
void TestProfileFile::unreadableFileIsEmpty()
{
    QTemporaryDir dir;
    QCOMPARE(ProfileFile::open(dir.filePath(u"missing.ini"_s)).read(u"s", u"k", u"d"_s), u"d"_s);
    QCOMPARE(ProfileFile::open(dir.path()).read(u"s", u"k", u"d"_s), u"d"_s);
}

void TestProfileFile::integer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << u"3"_s << 3;
    QTest::newRow("0x") << u"0x3"_s << 3;
    QTest::newRow("0X") << u"0X3"_s << 3;
    QTest::newRow("$") << u"$3"_s << 3;
    QTest::newRow("x") << u"x3"_s << 3;
    QTest::newRow("X") << u"X3"_s << 3;
    QTest::newRow("plus") << u"+3"_s << 3;
    QTest::newRow("leading zeros") << u"0003"_s << 3;
    // Blanks are skipped in front of a number but not behind it ("3 " below), and a leading tab is
    // not skipped either.
    QTest::newRow("leading blanks") << u"   3"_s << 3;
    QTest::newRow("blanks then 0x") << u"  0x3"_s << 3;
    QTest::newRow("sign then 0x") << u"-0x3"_s << -3;
    // a is 10 and F is 15, so 10 * 16 + 15 = 175; letter case does not matter.
    QTest::newRow("hex letters") << u"$aF"_s << 175;
    // Hex digits fill 32 bits that are then taken as signed, so eight F give -1 and do not
    // overflow.
    QTest::newRow("eight F is -1") << u"$FFFFFFFF"_s << -1;
    // The sign is applied after the hex digits are read: minus -1 is 1.
    QTest::newRow("minus eight F is 1") << u"-$FFFFFFFF"_s << 1;
    // Twelve digits, of which two count once the leading zeros are gone: 1 * 16 + 2 = 18.
    QTest::newRow("hex leading zeros do not count") << u"$000000000012"_s << 18;
    QTest::newRow("nine hex digits") << u"$100000000"_s << 0;
    QTest::newRow("largest") << u"2147483647"_s << 2147483647;
    // In C++ the minus is applied to 2147483648, which does not fit an int, hence the long long
    // literal and the cast.
    QTest::newRow("smallest") << u"-2147483648"_s << int(-2147483648LL);
    QTest::newRow("above the range") << u"2147483648"_s << 0;
    QTest::newRow("below the range") << u"-2147483649"_s << 0;
    QTest::newRow("negative") << u"-5"_s << -5;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("letters") << u"abc"_s << 0;
    QTest::newRow("sign alone") << u"-"_s << 0;
    QTest::newRow("bare 0x") << u"0x"_s << 0;
    QTest::newRow("bare $") << u"$"_s << 0;
    QTest::newRow("trailing blank") << u"3 "_s << 0;
    QTest::newRow("trailing tab") << u"3\t"_s << 0;
    QTest::newRow("trailing line feed")
        << u"00\n"_s << 0; // the input of fuzz_profile_int's finding
    QTest::newRow("blank after sign") << u"- 3"_s << 0;
    QTest::newRow("leading tab") << u"\t3"_s << 0;
    QTest::newRow("two signs") << u"+-3"_s << 0;
    QTest::newRow("0x then sign") << u"0x-3"_s << 0;
    QTest::newRow("hex digit in decimal") << u"3a"_s << 0;
    // U+0663 is an Arabic-Indic three, which Unicode counts as a digit; only ASCII digits are
    // accepted.
    QTest::newRow("non-ascii digit") << u"\u0663"_s << 0;
}

void TestProfileFile::integer()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // The 0 passed here is also what comes back for text that is no number or is out of range.
    QCOMPARE(parseProfileInt(text, 0), value);
}

void TestProfileFile::newFileLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"favorites.cfg"_s);
    // The file does not exist yet; opening it for update starts an empty profile instead of
    // failing.
    ProfileFile file = ProfileFile::openForUpdate(path);
    // The key contains a line break and is written literally, so it takes two lines in the file.
    // Its empty value leaves a bare "=" at the end of the second one.
    file.write(u"Comment",
               u";Quorvel Kavelo Favorites File 0.1\r\n;converted with Tunerix Converter",
               QString());
    file.write(u"001", u"Path", u"http://one.example/stream");
    file.write(u"001", u"Title", u"Station One");
    file.write(u"001", u"AudioNum", u"1");
    file.commit();
    QCOMPARE(
        readBytes(path),
        QByteArray("[Comment]\r\n;Quorvel Kavelo Favorites File 0.1\r\n;converted with Tunerix "
                   "Converter=\r\n[001]\r\nPath=http://one.example/stream\r\nTitle=Station "
                   "One\r\nAudioNum=1\r\n"));
    // The directory must hold nothing but the target, so commit() may leave no temporary file
    // behind.
    QCOMPARE(entries(dir.path()), QStringList{u"favorites.cfg"_s});
}

void TestProfileFile::overwriteKeepsPlaceAndSpelling()
{
    ProfileFile file = ProfileFile::fromBytes("; head\n[Sec]\n  KEY = old\nother line\n[t]\nx=1");
    // The line is rebuilt as KEY=new: the spelling in the file wins over the caller's, while the
    // indent and the blanks around "=" go.
    file.write(u"sec", u"key", u"new");
    // A new key goes behind the last line of its section, here after "other line" and before [t].
    file.write(u"SEC", u"added", u"2");
    // An unknown section is put at the end of the file. "x=1" has no line break of its own and
    // must get one, or [u] would be glued to it.
    file.write(u"u", u"k", u"3");
    // toBytes() ends the lines with CR LF, so the bare line feeds of the input are gone, also on
    // lines that were not written to.
    QCOMPARE(file.toBytes(), QByteArray("; head\r\n[Sec]\r\nKEY=new\r\nother line\r\nadded=2\r\n"
                                        "[t]\r\nx=1\r\n[u]\r\nk=3\r\n"));
}

void TestProfileFile::writingFillsInALineWithoutValue()
{
    ProfileFile file = ProfileFile::fromBytes("[001]\r\nPath\r\nPath=http://x\r\nTitle\r\n");
    file.write(u"001", u"path", u"http://y");
    // "Title" and "Title=" are not the same: a read gives the default for the first and an empty
    // text for the second, so this counts as a change.
    file.write(u"001", u"Title", QString()); // an empty value fills it in too
    QCOMPARE(file.toBytes(), QByteArray("[001]\r\nPath=http://y\r\nPath=http://x\r\nTitle=\r\n"));
    QVERIFY(file.changed());
}

void TestProfileFile::unchangedFileIsNotRewritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.ini"_s);
    const QByteArray original("[s]\nk = v\n\n;note\r\n");
    writeBytes(path, original);
    ProfileFile file = ProfileFile::openForUpdate(path);
    file.write(u"s", u"k", u"v");
    // The comparison uses the stored form: " v " trims to "v", which the file already has.
    file.write(u"s", u"k", u" v ");
    QVERIFY(!file.changed());
    // With nothing changed, commit() leaves the bytes alone. Writing them anew would turn the bare
    // line feeds into CR LF, which the comparison below would show.
    file.commit();
    QCOMPARE(readBytes(path), original);
}

void TestProfileFile::valuesAreTrimmedAndFlattened()
{
    ProfileFile file = ProfileFile::fromBytes({});
    // Section and key are trimmed like the value. The three breaks give one blank each, and the
    // outer blanks go.
    file.write(u" s ", u" k ", u"  a\r\nb\rc\nd  ");
    file.write(u"s", u"q", u"\"quoted\"");
    QCOMPARE(file.toBytes(), QByteArray("[s]\r\nk=a b c d\r\nq=\"quoted\"\r\n"));
    // storedValue() gives what a later read would return, so the quotes are dropped here although
    // the file keeps them, as in the q line above.
    QCOMPARE(ProfileFile::storedValue(u" \"x\"\r\n"), u"x"_s);
    QCOMPARE(ProfileFile::storedValue(u"\r\n"), QString());
}

// A key with a line break in it is read back as two separate lines. Writing it again has to
// recognise them as the same entry, or the comment would be repeated with every update.
void TestProfileFile::literalKeyStandsOnce()
{
    const QString key = u";first line\r\n;second line"_s;
    ProfileFile file = ProfileFile::fromBytes({});
    file.write(u"Comment", key, QString());
    const QByteArray once = file.toBytes();
    QCOMPARE(once, QByteArray("[Comment]\r\n;first line\r\n;second line=\r\n"));
    ProfileFile again = ProfileFile::fromBytes(once);
    // Two consecutive lines of the file match the key, and the value is still empty, so there is
    // nothing to change.
    again.write(u"Comment", key, QString());
    QVERIFY(!again.changed());
    // The value goes behind the "=" of the last of the key's lines.
    again.write(u"Comment", key, u"v");
    QCOMPARE(again.toBytes(), QByteArray("[Comment]\r\n;first line\r\n;second line=v\r\n"));
}

void TestProfileFile::removeSections()
{
    ProfileFile file = ProfileFile::fromBytes("top=1\n[a]\nk=1\n[b]\nk=2\n[A]\nk=3\n[c]\nk=4\n");
    // The lambda is asked by section name, so [a] and the later [A] both go with their entries.
    // The lines before the first header stay.
    file.removeSections(
        [](const QString& name) { return name.compare(u"a"_s, Qt::CaseInsensitive) == 0; });
    QCOMPARE(file.toBytes(), QByteArray("top=1\r\n[b]\r\nk=2\r\n[c]\r\nk=4\r\n"));
    QCOMPARE(file.read(u"a", u"k", u"gone"_s), u"gone"_s);
    // Once removed, the section is made anew by a write, and reads have to find the new one and
    // not a remembered place of the old.
    file.write(u"a", u"k", u"5");
    QCOMPARE(file.read(u"a", u"k"), u"5"_s);
}

// A section read before an ANSI file's text had to become Unicode is read from the new text.
void TestProfileFile::readsAfterTheTextBecameUnicode()
{
    // E9 with CR behind it is not valid UTF-8, so the file is read as ANSI.
    ProfileFile file = ProfileFile::fromBytes("[s]\r\nt=Caf\xE9\r\n");
    QCOMPARE(file.read(u"s", u"t"), u"Café"_s);
    // Cyrillic does not fit Windows-1252, so this write is what turns the held text into Unicode,
    // after [s] has already been read once.
    file.write(u"u", u"k", u"Радио");
    QCOMPARE(file.read(u"s", u"t"), u"Café"_s);
}

void TestProfileFile::encodingPolicy_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("written");
    // A file keeps its encoding.
    QTest::newRow("utf-16le") << utf16le(u"[s]\r\n"_s) << u"Ж"_s << TextEncoding::Utf16Le
                              << utf16le(u"[s]\r\nk=Ж\r\n"_s);
    QTest::newRow("utf-16be") << utf16be(u"[s]\r\n"_s) << u"Ж"_s << TextEncoding::Utf16Be
                              << utf16be(u"[s]\r\nk=Ж\r\n"_s);
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF[s]\r\n") << u"Ж"_s
                                << TextEncoding::Utf8Bom
                                << QByteArray("\xEF\xBB\xBF[s]\r\nk=\xD0\x96\r\n");
    // Both characters exist in Windows-1252, "é" as E9 and "€" as 80, so one byte each is enough.
    QTest::newRow("new file, ansi holds it") << QByteArray() << u"Café €"_s << TextEncoding::Ansi
                                             << QByteArray("[s]\r\nk=Caf\xE9 \x80\r\n");
    QTest::newRow("ascii file stays ansi")
        << QByteArray("[s]\r\n") << u"x"_s << TextEncoding::Ansi << QByteArray("[s]\r\nk=x\r\n");
    // Read as UTF-8 by us, but in the ANSI code page by the Windows functions: UTF-16LE holds it
    // for both.
    QTest::newRow("utf-8 without mark becomes utf-16le")
        << QByteArray("[s]\r\nt=\xC3\xA9\r\n") << u"Ж"_s << TextEncoding::Utf16Le
        << utf16le(u"[s]\r\nt=é\r\nk=Ж\r\n"_s);
    // More than the encoding holds makes the file UTF-16LE.
    QTest::newRow("cyrillic needs utf-16")
        << QByteArray() << u"Радио"_s << TextEncoding::Utf16Le << utf16le(u"[s]\r\nk=Радио\r\n"_s);
    QTest::newRow("lone surrogate kept")
        << QByteArray() << QString(QChar(0xD800)) << TextEncoding::Utf16Le
        << utf16le(u"[s]\r\nk="_s + QChar(0xD800) + u"\r\n"_s);
    // A surrogate without its partner has no UTF-8 form, so even a file with a UTF-8 mark has to
    // change its encoding.
    QTest::newRow("lone surrogate in a utf-8 file")
        << QByteArray("\xEF\xBB\xBF[s]\r\n") << QString(QChar(0xDC00)) << TextEncoding::Utf16Le
        << utf16le(u"[s]\r\nk="_s + QChar(0xDC00) + u"\r\n"_s);
    // "Ã©" in ANSI is C3 A9, which our reader would take for UTF-8 "é".
    QTest::newRow("ansi that looks like utf-8")
        << QByteArray() << u"Ã©"_s << TextEncoding::Utf16Le << utf16le(u"[s]\r\nk=Ã©\r\n"_s);
    // FF makes the file ANSI at first, so t reads as "Ã©". Writing k removes the FF, and the
    // remaining C3 A9 would be read as UTF-8 "é" next time. The choice therefore depends on the
    // whole text after the write and not on the new value alone.
    QTest::newRow("ansi file that looks like utf-8 once written")
        << QByteArray("[s]\r\nt=\xC3\xA9\r\nk=\xFF\r\n") << u"x"_s << TextEncoding::Utf16Le
        << utf16le(u"[s]\r\nt=Ã©\r\nk=x\r\n"_s);
    // The FF stands in a line that is kept, so the result still cannot be taken for UTF-8 and ANSI
    // remains right.
    QTest::newRow("ansi file that still is no utf-8")
        << QByteArray("[s]\r\nt=\xC3\xA9\xFF\r\n") << u"x"_s << TextEncoding::Ansi
        << QByteArray("[s]\r\nt=\xC3\xA9\xFF\r\nk=x\r\n");
}

void TestProfileFile::encodingPolicy()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, written);
    ProfileFile profile = ProfileFile::fromBytes(file);
    profile.write(u"s", u"k", value);
    QCOMPARE(profile.encoding(), encoding);
    QCOMPARE(profile.toBytes(), written);
    // Whatever encoding was chosen, reading the bytes again must give the value back unchanged.
    QCOMPARE(ProfileFile::fromBytes(written).read(u"s", u"k"), value);
}

void TestProfileFile::streamedSectionsAsWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("texts"); // section, key, value, ...
    const QStringList plain{u"001"_s, u"Path"_s, u"http://a"_s, u"001"_s, u"Title"_s, u"A"_s};
    // Three entries in two sections: names and values with outer blanks, a line break, a NUL that
    // cuts "x\0y" to "x", text beyond ANSI, and quotes that are kept.
    const QStringList odd{u" Zürich "_s, u" Schlüssel "_s, u" a\r\nb "_s, u" Zürich "_s, u"k2"_s,
                          u"x\u0000y"_s, u"Радио"_s,       u"k"_s,        u"\"q\""_s};
    QTest::newRow("new file, plain") << QByteArray() << plain;
    QTest::newRow("new file, trimmed, flattened, unicode") << QByteArray() << odd;
    QTest::newRow("ansi file") << QByteArray("[s]\r\nk=Caf\xE9\r\n") << odd;
    // These names and values exist in Windows-1252, so the file can stay ANSI, unlike with the
    // "odd" texts.
    QTest::newRow("ansi file, ansi names")
        << QByteArray("[s]\r\nk=Caf\xE9\r\n")
        << QStringList{u"Zürich"_s, u"Schlüssel"_s, u"€"_s, u"Zürich"_s, u" ÿ "_s, u"v"_s};
    QTest::newRow("utf-16 file") << utf16le(u"[s]\r\nk=v\r\n"_s) << odd;
    QTest::newRow("utf-8 file without mark") << QByteArray("[s]\r\nk=\xC3\xA9\r\n") << plain;
}

// Sections streamed after the file's lines are the bytes writing them would have given.
void TestProfileFile::streamedSectionsAsWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, texts);
    // The model takes its text as WTF-8, which is UTF-8 that can also hold unpaired surrogates.
    QList<QByteArray> wtf8;
    for (const QString& t : texts) {
        wtf8.append(QByteArray());
        appendWtf8(wtf8.back(), t);
    }
    ProfileFile written = ProfileFile::fromBytes(file);
    ProfileFile streamed = ProfileFile::fromBytes(file);
    // The list is read in threes of section, key and value; the bound i + 2 skips an incomplete
    // group at the end.
    for (qsizetype i = 0; i + 2 < wtf8.size(); i += 3) {
        written.model().write(wtf8[i], wtf8[i + 1], {wtf8[i + 2]});
        // The texts are announced with note() before appendNewSections() streams them. Names carry
        // -1, and a value carries the number of its group, 0 for the first.
        streamed.model().note({wtf8[i]}, -1);
        streamed.model().note({wtf8[i + 1]}, -1);
        streamed.model().note({wtf8[i + 2]}, i / 3);
    }
    streamed.model().appendNewSections([wtf8](ProfileModel::NewSections& out) {
        for (qsizetype i = 0; i + 2 < wtf8.size(); i += 3)
            out.write(wtf8[i], wtf8[i + 1], {wtf8[i + 2]});
    });
    // Compared first because a wrong encoding would make the bytes differ everywhere and hide the
    // cause.
    QCOMPARE(streamed.encoding(), written.encoding());
    QCOMPARE(streamed.toBytes(), written.toBytes());
}

void TestProfileFile::unpairedSurrogateInUtf8FileNeedsUtf16()
{
    // Found by fuzz_profile_file: UTF-8 cannot hold an unpaired surrogate, which came back as
    // U+FFFD, so a section so named was not found again.
    const QString name = u"s"_s + QChar(0xDF8B);
    // One file is UTF-8 without a mark, the other has the mark; both have to end up as UTF-16.
    for (const QByteArray& file :
         {QByteArray("[t]\r\nk=\xC3\xA9\r\n"), QByteArray("\xEF\xBB\xBF[t]\r\n")}) {
        ProfileFile profile = ProfileFile::fromBytes(file);
        profile.write(name, u"k", name);
        const QByteArray bytes = profile.toBytes();
        // FF FE is the byte order mark of UTF-16LE.
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        QCOMPARE(ProfileFile::fromBytes(bytes).read(name, u"k"), name);
        // The text that was there before must survive the change of encoding: "é" in the first
        // file. The second has no k, so both sides are empty.
        QCOMPARE(ProfileFile::fromBytes(bytes).read(u"t", u"k"), profile.read(u"t", u"k"));
    }
}

void TestProfileFile::writeFailureLeavesFileAsItWas_data()
{
    QTest::addColumn<QString>("target"); // relative to a temporary directory
    // Three ways for a write to fail without touching permissions, so they work for root too.
    QTest::newRow("missing directory") << u"missing/f.ini"_s;
    QTest::newRow("path through a file") << u"plain/f.ini"_s;
    QTest::newRow("target is a directory") << u"adir"_s;
}

void TestProfileFile::writeFailureLeavesFileAsItWas()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"plain"_s), "keep");
    QVERIFY(QDir(dir.path()).mkdir(u"adir"_s));
    // Taken after the setup, so the comparison at the end shows anything the failed write left
    // behind, such as a temporary file or a newly made "missing" directory.
    const QStringList before = entries(dir.path());
    const QString path = dir.filePath(target);
    try {
        // Opening, writing and committing are all inside the try, so the test does not depend on
        // which of them reports the error.
        ProfileFile f = ProfileFile::openForUpdate(path);
        f.write(u"s", u"k", u"v");
        f.commit();
        QFAIL("no error");
    } catch (const ConversionError& error) {
        // The message names the full target path, in the form shown() gives it.
        QCOMPARE(error.message(), u"In %1 kann nicht geschrieben werden"_s.arg(shown(path)));
    }
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(readBytes(dir.filePath(u"plain"_s)), QByteArray("keep"));
}

void TestProfileFile::unreadableFileIsNotUpdated()
{
#ifdef Q_OS_WIN
    QSKIP("a file without read permission is a POSIX notion; Windows has ACLs");
#else
    // Root is not held back by file permissions, so opening would succeed and the expected
    // exception would not come.
    if (geteuid() == 0)
        QSKIP("root reads every file");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.ini"_s);
    writeBytes(path, "[s]\nk=v\n");
    // The file may be written but not read. Treating it as empty would let commit() replace
    // content nobody had seen.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    QVERIFY_THROWS_EXCEPTION(ConversionError, ProfileFile::openForUpdate(path));
}

void TestProfileFile::tooLargeFileIsNotUpdated()
{
    // UTF-16 grows when it is held as UTF-8: past the limit it reads as empty, and updating it
    // would write back an empty file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.ini"_s);
    // 19 characters, ten of which take two bytes in UTF-8: 9 + 20 = 29 bytes, above the limit of
    // 20 used below.
    const QByteArray bytes = utf16le(u"[s]\r\nk=ЖЖЖЖЖЖЖЖЖЖ\r\n"_s);
    writeBytes(path, bytes);
    QVERIFY(ProfileFile::fromBytes(bytes, 20).tooLarge());
    QCOMPARE(ProfileFile::fromBytes(bytes, 20).read(u"s", u"k", u"d"_s), u"d"_s);
    // Where fromBytes() only sets tooLarge(), openForUpdate() throws, so no caller gets an empty
    // profile to commit over the file.
    QVERIFY_THROWS_EXCEPTION(ConversionError, ProfileFile::openForUpdate(path, 20));
    // Without the second argument the usual limit applies and the same file opens normally.
    QCOMPARE(ProfileFile::openForUpdate(path).read(u"s", u"k"), u"ЖЖЖЖЖЖЖЖЖЖ"_s);
    QCOMPARE(readBytes(path), bytes);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include has to follow
// the class because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
