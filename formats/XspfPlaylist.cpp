#include "formats/XspfPlaylist.h"

#include "formats/Address.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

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

bool isXspfRoot(const QXmlStreamReader& xml)
{
    return isXspf(xml, u"playlist");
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

} // namespace

Stations parseXspf(QByteArrayView bytes, const QString& path, Report& report)
{
    const QString fileName = QFileInfo(path).fileName();
    XmlDocument document(bytes);
    QXmlStreamReader& xml = document.reader();
    Stations stations;
    if (document.enterRoot(isXspfRoot, path, u"an XSPF playlist"_s)) {
        while (xml.readNextStartElement()) {
            if (isXspf(xml, u"trackList"))
                readTrackList(xml, stations, fileName, report);
            else
                xml.skipCurrentElement();
        }
    }
    document.finish(path);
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
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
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
    return rootLooksLike(head, isXspfRoot);
}
