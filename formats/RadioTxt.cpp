#include "formats/RadioTxt.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

using namespace Qt::StringLiterals;

const QString kRadioTxtFormatMessage =
    u"Error, check your radio.txt and the format:\r\nRadioname;URL"_s;

namespace {

bool isNonSpacingMark(QStringView text, qsizetype i, qsizetype* width)
{
    char32_t c = text[i].unicode();
    *width = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
        *width = 2;
    }
    return QChar::category(c) == QChar::Mark_NonSpacing;
}

// One field from pos; returns the position after it.
qsizetype readField(QStringView line, qsizetype pos, QStringView* field, QString* folded)
{
    const qsizetype n = line.size();
    if (line[pos] != u'"') {
        qsizetype end = line.indexOf(u';', pos);
        if (end < 0)
            end = n;
        *field = line.sliced(pos, end - pos);
        return end;
    }
    const qsizetype start = pos + 1;
    qsizetype i = start;
    bool pairs = false;
    for (;;) {
        const qsizetype quote = line.indexOf(u'"', i);
        if (quote < 0) { // no closing quote: the field takes the rest of the line
            i = n;
            break;
        }
        if (quote + 1 < n && line[quote + 1] == u'"') {
            pairs = true;
            i = quote + 2;
        } else {
            i = quote;
            break;
        }
    }
    *field = line.sliced(start, i - start);
    if (pairs) {
        *folded = field->toString();
        folded->replace(u"\"\""_s, u"\""_s);
        *field = *folded;
    }
    return i < n ? i + 1 : n;
}

} // namespace

RadioTxtFields splitRadioTxtLine(QStringView line)
{
    const qsizetype nul = line.indexOf(QChar(0));
    if (nul >= 0)
        line = line.first(nul);
    RadioTxtFields fields;
    qsizetype pos = 0;
    while (pos < line.size() && fields.count < 2) {
        QStringView* target = fields.count == 0 ? &fields.first : &fields.second;
        pos = readField(line, pos, target, &fields.folded[fields.count]);
        ++fields.count;
        if (pos < line.size() && line[pos] == u';') {
            ++pos;
            qsizetype width;
            while (pos < line.size() && isNonSpacingMark(line, pos, &width))
                pos += width;
            if (pos == line.size() && fields.count < 2)
                ++fields.count; // a semicolon at the end leaves one more, empty field
        }
    }
    return fields;
}

namespace {

void addLine(Stations& stations, QStringView line)
{
    const RadioTxtFields fields = splitRadioTxtLine(line);
    if (fields.count < 2)
        throw ConversionError(kRadioTxtFormatMessage, ConversionError::Presentation::MessageBox);
    stations.append(fields.first, fields.second);
}

} // namespace

Stations parseRadioTxt(QByteArrayView bytes)
{
    const TextEncoding encoding = detectEncoding(bytes);
    const QByteArrayView body = bytes.sliced(byteOrderMarkSize(encoding));
    Stations stations;
    stations.reserve(body.size() / 48, body.size());
    switch (encoding) {
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        const QString text = decodeText(bytes).text;
        forEachLine(text.utf16(), text.size(), [&](qsizetype b, qsizetype e) {
            addLine(stations, QStringView(text).sliced(b, e - b));
        });
        break;
    }
    case TextEncoding::Utf8Bom:
        if (!isValidUtf8(body))
            throw ConversionError(kDecodingFailureMessage);
        [[fallthrough]];
    case TextEncoding::Utf8:
    case TextEncoding::Ansi:
        // CR and LF are single bytes in UTF-8 and in the ANSI code pages, and no longer sequence
        // holds them: lines cut from the bytes are the lines of the decoded text.
        forEachLine(body.data(), body.size(), [&](qsizetype b, qsizetype e) {
            const QByteArrayView line = body.sliced(b, e - b);
            addLine(stations,
                    encoding == TextEncoding::Ansi ? decodeAnsi(line) : fromUtf8KeepingMark(line));
        });
        break;
    }
    return stations;
}

Stations ReadRadioTxt(const QString& path, Report&)
{
    return parseRadioTxt(readFile(path));
}
