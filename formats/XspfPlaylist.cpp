#include "formats/XspfPlaylist.h"

#include "core/ConversionError.h"
#include "formats/Address.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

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

bool writeXspf(const Stations& stations, const QString& fileName, Report& report,
               const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    if (!output.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                       "  <trackList"))
        return false;
    qsizetype written = 0;
    QByteArray scratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        // An empty location would point at the playlist itself.
        if (hasNoAddress(stations.urlText(i).bytes)) {
            report.count(Notice::Kind::MissingAddress, fileName, i + 1, stations.titel(i));
            continue;
        }
        bool lineBreak = false, notXml = false;
        QByteArray& out = output.pending();
        out.append(written == 0 ? ">\n    <track>\n      <location>"
                                : "\n    <track>\n      <location>");
        appendXmlText(out, stations.urlWtf8(i, scratch), &lineBreak, &notXml);
        out.append("</location>\n      <title>");
        appendXmlText(out, stations.titelWtf8(i, scratch), &lineBreak, &notXml);
        out.append("</title>\n    </track>");
        ++written;
        if (lineBreak)
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, stations.titel(i));
        if (notXml)
            report.count(Notice::Kind::NotXml, fileName, i + 1, stations.titel(i));
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    // An empty list closes its element at once, as XML writers do.
    return output.append(written > 0 ? "\n  </trackList>\n</playlist>\n" : "/>\n</playlist>\n") &&
           output.flush();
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
