#include "formats/AsxPlaylist.h"

#include "formats/Address.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool named(const QXmlStreamReader& xml, QStringView name)
{
    return xml.name().compare(name, Qt::CaseInsensitive) == 0;
}

bool isAsxRoot(const QXmlStreamReader& xml)
{
    return named(xml, u"asx");
}

QStringView href(const QXmlStreamReader& xml, bool* found)
{
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        if (attribute.name().compare(u"href", Qt::CaseInsensitive) == 0) {
            *found = true;
            return attribute.value();
        }
    }
    *found = false;
    return {};
}

// One entry: its first title and its first ref's address; false when it adds no station (no
// ref, or the document broke off).
bool readEntry(QXmlStreamReader& xml, Stations& stations)
{
    QString titel, url;
    bool hasTitel = false, hasUrl = false;
    while (xml.readNextStartElement()) {
        if (!hasTitel && named(xml, u"title")) {
            titel = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            hasTitel = true;
            continue;
        }
        if (!hasUrl && named(xml, u"ref")) {
            url = href(xml, &hasUrl).trimmed().toString();
        }
        xml.skipCurrentElement();
    }
    if (!hasUrl || xml.hasError())
        return false;
    stations.append(titel, url);
    return true;
}

} // namespace

Stations parseAsx(QByteArrayView bytes, const QString& path, Report& report)
{
    const QString fileName = QFileInfo(path).fileName();
    XmlDocument document(bytes);
    QXmlStreamReader& xml = document.reader();
    Stations stations;
    if (document.enterRoot(isAsxRoot, path, u"an ASX playlist"_s)) {
        qsizetype number = 0;
        while (xml.readNextStartElement()) {
            if (named(xml, u"entry")) {
                ++number;
                if (readEntry(xml, stations))
                    noteRelativeAddress(stations, fileName, report);
                else if (!xml.hasError())
                    report.count(Notice::Kind::EntryWithoutAddress, fileName, number, QString());
            } else if (named(xml, u"entryref")) {
                report.count(Notice::Kind::EntryRef, fileName, ++number, QString());
                xml.skipCurrentElement();
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    document.finish(path);
    return stations;
}

bool writeAsx(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    if (!output.append("\xEF\xBB\xBF<asx version=\"3.0\">\r\n"))
        return false;
    qsizetype written = 0;
    QByteArray scratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        bool lineBreak = false, notXml = false;
        QByteArray& out = output.pending();
        out.append("  <entry>\r\n    <title>");
        appendXmlText(out, stations.titelWtf8(i, scratch), &lineBreak, &notXml);
        out.append("</title>\r\n    <ref href=\"");
        appendXmlText(out, stations.urlWtf8(i, scratch), &lineBreak, &notXml, XmlPlace::Attribute);
        out.append("\"/>\r\n  </entry>\r\n");
        ++written;
        if (lineBreak)
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, stations.titel(i));
        if (notXml)
            report.count(Notice::Kind::NotXml, fileName, i + 1, stations.titel(i));
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.append("</asx>\r\n") && output.flush();
}

bool looksLikeAsx(const SourceHead& head)
{
    return rootLooksLike(head, isAsxRoot);
}

Stations ReadAsxPlaylist(const QString& path, Report& report)
{
    return parseAsx(readFile(path), path, report);
}

void WriteAsxPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(path, [&](const ByteSink& sink) {
        return writeAsx(stations, QFileInfo(path).fileName(), report, sink);
    });
}
