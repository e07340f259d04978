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
    const LineSource source = lineSource(bytes);
    Stations stations;
    stations.reserve(bytes.size() / 48, bytes.size());
    if (source.isWide()) {
        const QStringView text(source.wide);
        forEachLine(text.utf16(), text.size(),
                    [&](qsizetype b, qsizetype e) { addLine(stations, text.sliced(b, e - b)); });
        return stations;
    }
    const QByteArrayView body = source.bytes;
    forEachLine(body.data(), body.size(), [&](qsizetype b, qsizetype e) {
        const QByteArrayView line = body.sliced(b, e - b);
        addLine(stations, source.encoding == TextEncoding::Ansi ? decodeAnsi(line)
                                                                : fromUtf8KeepingMark(line));
    });
    return stations;
}

Stations ReadRadioTxt(const QString& path, Report&)
{
    return parseRadioTxt(readFile(path));
}
