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

// splitRadioTxtLine on a line's bytes, where they give the same fields: in UTF-8 and
// Windows-1252 every byte below 0x80 is its character and none is part of another, and the
// non-spacing marks skipped after a semicolon are never ASCII. False for a line the bytes cannot
// answer (a doubled quote changes its field; a non-ASCII byte after a semicolon may be a mark).
bool splitBytes(QByteArrayView line, QByteArrayView* first, QByteArrayView* second, int* count)
{
    if (const qsizetype nul = indexOfByte(line, '\0'); nul >= 0)
        line = line.first(nul);
    const qsizetype n = line.size();
    qsizetype pos = 0;
    *count = 0;
    while (pos < n && *count < 2) {
        QByteArrayView field;
        if (line[pos] != '"') {
            qsizetype end = indexOfByte(line, ';', pos);
            if (end < 0)
                end = n;
            field = line.sliced(pos, end - pos);
            pos = end;
        } else {
            const qsizetype start = pos + 1;
            qsizetype quote = indexOfByte(line, '"', start);
            if (quote >= 0 && quote + 1 < n && line[quote + 1] == '"')
                return false;
            if (quote < 0)
                quote = n;
            field = line.sliced(start, quote - start);
            pos = quote < n ? quote + 1 : n;
        }
        (*count == 0 ? *first : *second) = field;
        ++*count;
        if (pos < n && line[pos] == ';') {
            ++pos;
            if (pos < n && static_cast<unsigned char>(line[pos]) >= 0x80)
                return false;
            if (pos == n && *count < 2)
                ++*count;
        }
    }
    return true;
}

Stations parse(QByteArrayView bytes, std::shared_ptr<const void> owner, bool general)
{
    const LineSource source = lineSource(bytes);
    Stations stations;
    // Referring to the bytes, the list holds only the fields it had to change.
    stations.reserve(bytes.size() / 48, owner ? 0 : bytes.size());
    if (owner)
        stations.referTo(std::move(owner), bytes);
    // The format message says which line, for whoever has to mend the file.
    qsizetype number = 0;
    try {
        if (source.isWide()) {
            const QStringView text(source.wide);
            forEachLine(text.utf16(), text.size(), [&](qsizetype b, qsizetype e) {
                ++number;
                addLine(stations, text.sliced(b, e - b));
            });
            return stations;
        }
        const QByteArrayView body = source.bytes;
        const bool ansi = source.encoding == TextEncoding::Ansi;
        // A UTF-8 file is valid UTF-8 as a whole, so a field cut at ASCII bytes is valid UTF-8
        // too.
        const bool bytesSplit = !general && (!ansi || ansiIsWindows1252());
        forEachLine(body.data(), body.size(), [&](qsizetype b, qsizetype e) {
            ++number;
            const QByteArrayView line = body.sliced(b, e - b);
            QByteArrayView first, second;
            int count = 0;
            if (bytesSplit && splitBytes(line, &first, &second, &count)) {
                if (count < 2)
                    throw ConversionError(kRadioTxtFormatMessage,
                                          ConversionError::Presentation::MessageBox);
                stations.append({first, ansi}, {second, ansi});
                return;
            }
            addLine(stations, ansi ? decodeAnsi(line) : fromUtf8KeepingMark(line));
        });
    } catch (ConversionError& error) {
        if (error.presentation() == ConversionError::Presentation::MessageBox)
            error.setLine(number);
        throw;
    }
    return stations;
}

} // namespace

Stations parseRadioTxt(QByteArrayView bytes, std::shared_ptr<const void> owner)
{
    return parse(bytes, std::move(owner), false);
}

Stations parseRadioTxtGeneral(QByteArrayView bytes)
{
    return parse(bytes, {}, true);
}

Stations ReadRadioTxt(const QString& path, Report&)
{
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    return parseRadioTxt(source->bytes(), source);
}

bool looksLikeRadioTxt(const SourceHead& head)
{
    bool any = false;
    for (const QStringView line : head.lines()) {
        if (line.isEmpty())
            continue;
        if (!line.contains(u';'))
            return false;
        any = true;
    }
    return any;
}
