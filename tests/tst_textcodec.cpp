/*
 * Checks the conversion of bytes to text and back, UTF-8 validation and the writing of decimal
 * numbers. Table functions lay out inputs with their expected results, and the matching test
 * functions fetch a row by column name, run the conversion and compare. Expected values are
 * spelled out as bytes, taken from the ANSI case tables, or computed by Qt's own number
 * formatting. Encodings that lose nothing are also decoded again and must give the text they came
 * from.
 */
#include "AnsiCases.h"
#include "TestSupport.h"

#include "core/ConversionError.h"
#include "platform/TextCodec.h"

#include <limits>

using namespace Qt::StringLiterals;
Q_DECLARE_METATYPE(TextEncoding)

class TestTextCodec : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by name: decimal() runs once for each row that
    // decimal_data() adds. Renaming one means renaming the other.
    void decimal_data();
    void decimal();
    void decimalCounter_data();
    void decimalCounter();
    void decode_data();
    void decode();
    void decodingFailure_data();
    void decodingFailure();
    void validUtf8_data();
    void validUtf8();
    void ansiDecodesEveryByte();
    void encodeAnsi_data();
    void encodeAnsi();
    void wtf8KeepsEveryString_data();
    void wtf8KeepsEveryString();
};

void TestTextCodec::decimal_data()
{
    QTest::addColumn<qint64>("n");
    for (const qint64 n :
         {qint64(0), qint64(7), qint64(10), qint64(99), qint64(100), qint64(101), qint64(999),
          qint64(1000), qint64(123456789), std::numeric_limits<qint64>::max()})
        QTest::addRow("%lld", static_cast<long long>(n)) << n;
}

// The digits the writers number their entries with.
void TestTextCodec::decimal()
{
    QFETCH(qint64, n);
    // The largest qint64 has 19 digits, so 24 bytes leave room to spare. The length comes from the
    // returned end pointer, so no terminator is needed.
    char out[24];
    QCOMPARE(QByteArray(out, writeDecimal(out, n) - out), QByteArray::number(n));
}

void TestTextCodec::decimalCounter_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<int>("width");
    QTest::newRow("from nothing") << qint64(0) << 1;
    // Counts 95 to 115, so 99 turns into 100 on the way and a digit is gained.
    QTest::newRow("through a carry") << qint64(95) << 1;
    QTest::newRow("into more digits") << qint64(9990) << 1;
    QTest::newRow("zero-padded to three") << qint64(0) << 3;
    // Counts 990 to 1010: the width is a minimum, so 999 is followed by 1000 with nothing cut off.
    QTest::newRow("padding outgrown") << qint64(990) << 3;
}

// Counted up, the digits are those of each number written anew (at the width, as "%.3d" is).
void TestTextCodec::decimalCounter()
{
    QFETCH(qint64, first);
    QFETCH(int, width);
    DecimalCounter counter(first, width);
    for (qint64 n = first; n <= first + 20; ++n, ++counter)
        QCOMPARE(counter.digits(), QByteArray::number(n).rightJustified(width, '0'));
}

void TestTextCodec::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");

    QTest::newRow("empty") << QByteArray() << QString() << TextEncoding::Ansi;
    QTest::newRow("ascii is ansi") << QByteArray("a;b") << u"a;b"_s << TextEncoding::Ansi;
    QTest::newRow("utf-8 mark skipped")
        << QByteArray("\xEF\xBB\xBF\xC3\xA9") << u"é"_s << TextEncoding::Utf8Bom;
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QString() << TextEncoding::Utf8Bom;
    QTest::newRow("utf-16le") << utf16le(u"Ä;x"_s) << u"Ä;x"_s << TextEncoding::Utf16Le;
    QTest::newRow("utf-16be") << utf16be(u"Ω;y"_s) << u"Ω;y"_s << TextEncoding::Utf16Be;
    // The lone 'c' is half a code unit. It is dropped without an error because whole units come
    // before it; a mark followed by one byte alone is an error, as decodingFailure_data() has it.
    QTest::newRow("utf-16 odd last byte dropped")
        << utf16le(u"ab"_s) + 'c' << u"ab"_s << TextEncoding::Utf16Le;
    QTest::newRow("utf-16 mark only")
        << QByteArray("\xFF\xFE") << QString() << TextEncoding::Utf16Le;
    // Most files written today are UTF-8 without a mark; ANSI would garble every such character.
    QTest::newRow("valid utf-8 without mark is utf-8")
        << QByteArray("Caf\xC3\xA9;http://x") << u"Café;http://x"_s << TextEncoding::Utf8;
    // One bad sequence decides for the whole input: E9 followed by a space is not UTF-8, so the
    // valid pair C3 A9 is read as two ANSI characters too.
    QTest::newRow("invalid utf-8 without mark is ansi")
        << QByteArray("Caf\xE9 \xC3\xA9") << u"Café Ã©"_s << TextEncoding::Ansi;
    QTest::newRow("cp1252 specials")
        << QByteArray("\x80\x8A\x9F\xFF") << u"€ŠŸÿ"_s << TextEncoding::Ansi;
    QTest::newRow("cp1252 undefined bytes stay as C1 controls")
        << QByteArray("\x81\x8D\x8F\x90\x9D")
        << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D") << TextEncoding::Ansi;
    // The explicit length keeps the bytes after the nul, where a plain literal would end.
    QTest::newRow("nul kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3)
                              << TextEncoding::Ansi;
}

void TestTextCodec::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    const DecodedText decoded = decodeText(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.encoding, encoding);
}

void TestTextCodec::decodingFailure_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split because a hex escape takes in all hex digits that follow: unsplit,
    // "\xBFab" would be read as one escape. The same holds for the rows below.
    QTest::newRow("utf-8 mark then invalid") << QByteArray("\xEF\xBB\xBF"
                                                           "ab\xFF");
    QTest::newRow("utf-8 mark then cut sequence") << QByteArray("\xEF\xBB\xBF"
                                                                "ab\xC3");
    QTest::newRow("utf-16le mark then one byte") << QByteArray("\xFF\xFE"
                                                               "a");
    QTest::newRow("utf-16be mark then one byte") << QByteArray("\xFE\xFF"
                                                               "a");
}

void TestTextCodec::decodingFailure()
{
    QFETCH(QByteArray, bytes);
    try {
        decodeText(bytes);
        // Without this, input that decodes without an exception would pass unnoticed.
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(), kDecodingFailureMessage);
    }
}

void TestTextCodec::validUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ascii") << QByteArray("plain text, long enough for words") << true;
    QTest::newRow("two, three, four bytes")
        << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5") << true;
    // C0 AF would spell "/" in two bytes, and E0 80 AF in the next row spells it in three; UTF-8
    // allows only the shortest form.
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false;
    // These bytes would decode to U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("lone continuation") << QByteArray("abcdefgh\x80") << false;
    QTest::newRow("cut at end") << QByteArray("abcdefgh\xE2\x82") << false;
    QTest::newRow("32 ascii bytes up to the end")
        << QByteArray("\xC3\xA9" + QByteArray(32, 'a')) << true;
}

void TestTextCodec::validUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(bytes.isValidUtf8(), valid);
    // The prefix covers the whole input exactly when nothing in it is invalid, so both checks must
    // agree.
    QCOMPARE(validUtf8Prefix(bytes) == bytes.size(), valid);
    // A view's end is its end, whatever follows it in memory.
    const QByteArray followed = bytes + "\xFF\xFF\xFF\xFF";
    // FF occurs in no valid UTF-8, so a check that read beyond the view would turn the valid rows
    // invalid.
    QCOMPARE(QByteArrayView(followed).first(bytes.size()).isValidUtf8(), valid);
}

void TestTextCodec::ansiDecodesEveryByte()
{
    for (int b = 0; b < 256; ++b) {
        // Only 80 to 9F need the table, indexed from 0 for byte 80; the other bytes equal their
        // code points, as E9 is U+00E9.
        const char16_t expected =
            b >= 0x80 && b < 0xA0 ? ansi_cases::kHighBytes[b - 0x80] : char16_t(b);
        QCOMPARE(decodeAnsi(QByteArray(1, char(b))), QString(QChar(expected)));
    }
}

void TestTextCodec::encodeAnsi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lossy");
    for (const ansi_cases::Encoding& c : ansi_cases::kEncodings) {
        QTest::newRow(c.name) << QString::fromUtf16(c.text.data(), c.text.size())
                              << QByteArray(c.bytes.data(), c.bytes.size()) << c.lost;
    }
}

void TestTextCodec::encodeAnsi()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lossy);
    // Starts as the opposite of what is expected, so the test fails if encodeAnsi leaves the flag
    // unset.
    bool lost = !lossy;
    // The leading :: is needed because the test slot of the same name hides the global function
    // here.
    QCOMPARE(::encodeAnsi(text, &lost), bytes);
    QCOMPARE(lost, lossy);
    QCOMPARE(ansiCanHold(text), !lossy);
    if (!lossy)
        QCOMPARE(decodeAnsi(bytes), text);
}

void TestTextCodec::wtf8KeepsEveryString_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << u"http://x.example/a?b=c"_s;
    QTest::newRow("mixed") << u"Ä Ω € 日本 🎵"_s;
    // D83C and DFB5 are the two halves of the note in the row above. Alone, neither has a UTF-8
    // form, yet a QString can hold them and must come back unchanged.
    QTest::newRow("lone high surrogate") << u"a"_s + QChar(0xD83C) + u"b"_s;
    QTest::newRow("lone low surrogate at end") << u"a"_s + QChar(0xDFB5);
    QTest::newRow("nul") << QString::fromUtf16(u"a\0b", 3);
}

void TestTextCodec::wtf8KeepsEveryString()
{
    QFETCH(QString, text);
    QByteArray bytes;
    appendWtf8(bytes, text);
    QCOMPARE(fromWtf8(bytes), text);
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
