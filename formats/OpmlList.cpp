/*
 * Reads and writes station lists kept as OPML outlines. Parsing bytes and reading a path both run
 * OpmlReader with the same root test and cut, and writing to a path goes through writeOpml, so
 * neither route has rules of its own. The reader decides from an outline's attributes alone
 * whether it is a station, a folder or something to be counted in the report.
 */
#include "formats/OpmlList.h"

#include "formats/Address.h"
#include "formats/FormatFiles.h"
#include "formats/XmlReader.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"

using namespace Qt::StringLiterals;

namespace {

// The comparison is exact: an <OPML> root, or an opml root in a namespace, does not match.
bool isOpmlRoot(const XmlName& name)
{
    return name.uri.isEmpty() && name.local == "opml";
}

class OpmlReader : public XmlBodyReader {
public:
    using XmlBodyReader::XmlBodyReader;

    bool start(int depth, const XmlName& name, const char** attributes) override
    {
        if (!belowBody(depth, name) || name.local != "outline")
            return false;
        QByteArrayView url = xmlAttribute(attributes, "URL");
        if (url.isNull())
            url = xmlAttribute(attributes, "url");
        m_url.keepAttribute(url);
        const QByteArrayView type = xmlAttribute(attributes, "type");
        const bool audio = type.compare("audio", Qt::CaseInsensitive) == 0;
        // Only an outline that is not audio is a folder for want of an address. One of type
        // "audio" goes on and becomes a station with an empty address.
        if (!audio && m_url.text().isEmpty())
            return false; // a folder
        QByteArrayView title = xmlAttribute(attributes, "text");
        if (title.isNull())
            title = xmlAttribute(attributes, "title");
        m_titel.keepAttribute(title);
        // Counted after the folder test, so folders take no number but rejected outlines do: after
        // a folder and a link, a station is two further on, not three.
        ++m_number;
        const bool stream = isHttpAddress(m_url.text());
        // An absent type and an empty one count alike. With an http address, no type makes a
        // station while type "link" is reported; "spotify:" is reported even as audio.
        if ((audio && (stream || m_url.text().isEmpty())) || (type.isEmpty() && stream))
            add(m_titel, m_url);
        else
            m_report.count(Notice::Kind::NotStation, m_fileName, m_number,
                           QString::fromUtf8(m_titel.text()),
                           u"playlists, links, podcast feeds and addresses other than http and "
                           u"https are no stations"_s);
        return false;
    }
};

const QString kKind = u"an OPML list"_s;
// Outlines follow one another in the body (nested ones are the folders').
constexpr XmlCut kCut{"outline", 3};

// Both fields share the two flags, so the caller learns of a line break or a character unfit for
// XML, not which field had it.
void appendOutline(QByteArray& out, QByteArrayView titel, QByteArrayView url, bool* lineBreak,
                   bool* notXml)
{
    out.append("    <outline type=\"audio\" text=\"");
    appendXmlText(out, titel, lineBreak, notXml, XmlPlace::Attribute);
    out.append("\" URL=\"");
    appendXmlText(out, url, lineBreak, notXml, XmlPlace::Attribute);
    out.append("\"/>\n");
}

} // namespace

Stations parseOpml(QByteArrayView bytes, const QString& path, Report& report)
{
    return xmlStations<OpmlReader>(bytes, path, kKind, isOpmlRoot, kCut, report);
}

bool writeOpml(const Stations& stations, const QString& fileName, Report& report,
               const std::function<bool(QByteArrayView)>& sink)
{
    return writeXmlStations(stations, fileName, report, sink,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n"
                            "  <head>\n    <title>Stations</title>\n  </head>\n  <body>\n",
                            appendOutline, "  </body>\n</opml>\n");
}

Stations ReadOpmlList(const QString& path, Report& report)
{
    return xmlFileStations<OpmlReader>(path, kKind, isOpmlRoot, kCut, report);
}

void WriteOpmlList(const Stations& stations, const QString& path, Report& report)
{
    writeFileReplacing(stations, path, report, writeOpml);
}

bool looksLikeOpml(const SourceHead& head)
{
    return rootLooksLike(head, isOpmlRoot);
}
