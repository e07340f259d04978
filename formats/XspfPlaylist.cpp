#include "formats/XspfPlaylist.h"

#include "core/ConversionError.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

const QString kXspfNamespace = u"http://xspf.org/ns/0/"_s;

namespace {

bool isXspf(const QXmlStreamReader& xml, QStringView name)
{
    return xml.name() == name &&
           (xml.namespaceUri().isEmpty() || xml.namespaceUri() == kXspfNamespace);
}

// The text of the element just started, child elements' text included, trimmed.
QString elementText(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

void readTrack(QXmlStreamReader& xml, Stations& stations)
{
    QString titel, url;
    bool hasTitel = false, hasUrl = false;
    while (xml.readNextStartElement()) {
        if (!hasUrl && isXspf(xml, u"location")) {
            url = elementText(xml);
            hasUrl = true;
        } else if (!hasTitel && isXspf(xml, u"title")) {
            titel = elementText(xml);
            hasTitel = true;
        } else {
            xml.skipCurrentElement();
        }
    }
    stations.append(titel, url);
}

void readTrackList(QXmlStreamReader& xml, Stations& stations, const QString& fileName,
                   Report& report)
{
    while (xml.readNextStartElement()) {
        if (!isXspf(xml, u"track")) {
            xml.skipCurrentElement();
            continue;
        }
        readTrack(xml, stations);
        if (!xml.hasError())
            noteRelativeAddress(stations, fileName, report);
    }
}

// Where the first byte that is no UTF-8 stands, for a document in UTF-8 (no UTF-16 mark, no other
// encoding declared), as line and column counted from 1; false when every byte is UTF-8. The parser
// decodes ahead of what it parses, so the place it gives for such a byte is where its decoding
// started.
bool notUtf8At(QByteArrayView bytes, QStringView declared, qint64* line, qint64* column)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        !(declared.isEmpty() || declared.compare(u"UTF-8", Qt::CaseInsensitive) == 0))
        return false;
    const qsizetype bad = validUtf8Prefix(bytes);
    if (bad == bytes.size())
        return false;
    // XML takes CR LF, CR and LF alike as one line end.
    qsizetype lineStart = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    *line = 1;
    for (qsizetype i = lineStart; i < bad; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bad || bytes[i + 1] != '\n'))) {
            ++*line;
            lineStart = i + 1;
        }
    }
    *column = QString::fromUtf8(bytes.sliced(lineStart, bad - lineStart)).size() + 1;
    return true;
}

} // namespace

Stations parseXspf(QByteArrayView bytes, const QString& path, Report& report)
{
    const QString fileName = QFileInfo(path).fileName();
    // Through a device the parser decodes a few kilobytes at a time, not the whole file at once.
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    Stations stations;
    if (xml.readNextStartElement()) {
        if (!isXspf(xml, u"playlist"))
            throw ConversionError(u"%1 is not an XSPF playlist: its root element is <%2>"_s.arg(
                QDir::toNativeSeparators(path), xml.qualifiedName()));
        while (xml.readNextStartElement()) {
            if (isXspf(xml, u"trackList"))
                readTrackList(xml, stations, fileName, report);
            else
                xml.skipCurrentElement();
        }
    }
    // What follows the root must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError()) {
        qint64 line = xml.lineNumber();
        qint64 column = xml.columnNumber() + 1; // Qt counts columns from 0
        // Qt tells an encoding error by its text alone.
        if (xml.errorString() ==
            QCoreApplication::translate("QXmlStream", "Encountered incorrectly encoded content."))
            notUtf8At(bytes, xml.documentEncoding(), &line, &column);
        throw ConversionError(u"%1 is not well-formed XML: line %2, column %3: %4"_s.arg(
            QDir::toNativeSeparators(path), QString::number(line), QString::number(column),
            xml.errorString()));
    }
    return stations;
}

namespace {

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The value as XML can hold it: line breaks as blanks, characters outside XML 1.0 left out.
QString xmlText(const QString& text, bool* lineBreak, bool* notXml)
{
    QString out = text;
    if (hasLineBreak(out)) {
        *lineBreak = true;
        out = lineBreaksAsBlanks(out);
    }
    const char16_t* p = QStringView(out).utf16();
    const qsizetype n = out.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            ++i;
            continue;
        }
        if (!isXmlChar(c) || QChar::isSurrogate(c))
            break;
    }
    if (i == n)
        return out;
    *notXml = true;
    QString kept;
    kept.reserve(n);
    for (qsizetype j = 0; j < n; ++j) {
        const char16_t c = p[j];
        if (QChar::isHighSurrogate(c) && j + 1 < n && QChar::isLowSurrogate(p[j + 1])) {
            kept.append(QChar(c)).append(QChar(p[++j]));
        } else if (isXmlChar(c) && !QChar::isSurrogate(c)) {
            kept.append(QChar(c));
        }
    }
    return kept;
}

} // namespace

bool writeXspf(const Stations& stations, const QString& fileName, Report& report,
               const std::function<bool(QByteArrayView)>& sink)
{
    // Written into a text that goes to the sink as UTF-8 every megabyte or so: far fewer, larger
    // conversions than the writer makes on a device. Into a text the writer names no encoding,
    // so the declaration comes from us (the writer breaks the line after it).
    QString text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;
    QXmlStreamWriter xml(&text);
    bool ok = true;
    auto flush = [&] {
        ok = ok && (text.isEmpty() || sink(text.toUtf8()));
        text.resize(0);
    };
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartElement(u"playlist"_s);
    xml.writeAttribute(u"version"_s, u"1"_s);
    xml.writeDefaultNamespace(kXspfNamespace);
    xml.writeStartElement(u"trackList"_s);
    qsizetype written = 0;
    for (qsizetype i = 0; i < stations.size() && ok; ++i) {
        bool lineBreak = false, notXml = false;
        const QString titel = stations.titel(i);
        // An empty location would point at the playlist itself.
        if (hasNoAddress(stations.urlText(i).bytes)) {
            report.count(Notice::Kind::MissingAddress, fileName, i + 1, titel);
            continue;
        }
        const QString url = xmlText(stations.url(i), &lineBreak, &notXml);
        xml.writeStartElement(u"track"_s);
        xml.writeTextElement(u"location"_s, url);
        xml.writeTextElement(u"title"_s, xmlText(titel, &lineBreak, &notXml));
        xml.writeEndElement();
        ++written;
        if (lineBreak)
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, titel);
        if (notXml)
            report.count(Notice::Kind::NotXml, fileName, i + 1, titel);
        if (text.size() >= (1 << 19))
            flush();
    }
    xml.writeEndDocument();
    flush();
    report.wrote(written);
    return ok && !xml.hasError();
}

Stations ReadXspfPlaylist(const QString& path, Report& report)
{
    return parseXspf(readFile(path), path, report);
}

void WriteXspfPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(path, [&](const ByteSink& sink) {
        return writeXspf(stations, QFileInfo(path).fileName(), report, sink);
    });
}

bool looksLikeXspf(const SourceHead& head)
{
    if (!head.opensWithMarkup())
        return false;
    QXmlStreamReader xml(QByteArray::fromRawData(head.bytes().data(), head.bytes().size()));
    if (!xml.readNextStartElement())
        return false;
    return xml.name() == u"playlist"_s &&
           (xml.namespaceUri().isEmpty() || xml.namespaceUri() == kXspfNamespace);
}
