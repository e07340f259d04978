#include "formats/RadioTxt.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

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
qsizetype readField(QStringView line, qsizetype pos, QString* field)
{
    const qsizetype n = line.size();
    if (line[pos] != u'"') {
        qsizetype end = line.indexOf(u';', pos);
        if (end < 0)
            end = n;
        if (field)
            *field = line.sliced(pos, end - pos).toString();
        return end;
    }
    QString text;
    qsizetype i = pos + 1;
    for (;;) {
        const qsizetype quote = line.indexOf(u'"', i);
        if (quote < 0) { // no closing quote: the field takes the rest of the line
            text.append(line.sliced(i));
            i = n;
            break;
        }
        text.append(line.sliced(i, quote - i));
        if (quote + 1 < n && line[quote + 1] == u'"') {
            text.append(u'"');
            i = quote + 2;
        } else {
            i = quote + 1;
            break;
        }
    }
    if (field)
        *field = std::move(text);
    return i;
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
        QString* target = fields.count == 0 ? &fields.first : &fields.second;
        pos = readField(line, pos, target);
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

Stations parseRadioTxt(QStringView text)
{
    Stations stations;
    stations.reserve(text.size() / 48, text.size());
    qsizetype pos = 0;
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && p[end] != u'\n' && p[end] != u'\r')
            ++end;
        const RadioTxtFields fields = splitRadioTxtLine(text.sliced(pos, end - pos));
        if (fields.count < 2)
            throw ConversionError(kRadioTxtFormatMessage,
                                  ConversionError::Presentation::MessageBox);
        stations.append(fields.first, fields.second);
        pos = end;
        if (pos < n && p[pos] == u'\r')
            ++pos;
        if (pos < n && p[pos] == u'\n' && (pos == end || p[pos - 1] == u'\r'))
            ++pos;
    }
    return stations;
}

Stations ReadRadioTxt(const QString& path, Report&)
{
    // One statement, so the file's bytes are gone before the stations are made.
    const QString text = decodeText(readFile(path)).text;
    return parseRadioTxt(text);
}
