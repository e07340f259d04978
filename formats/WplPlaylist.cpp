/*
 * Reads and writes WPL playlists. Reading takes its values from attributes as elements open, so no
 * element text is gathered. Writing goes over the stations twice: first to count the items for the
 * head and report the titles that will be lost, then through writeXmlStations with appendMedia for
 * the items.
 */
#include "formats/WplPlaylist.h"

#include "formats/Address.h"
#include "formats/FormatFiles.h"
#include "formats/XmlReader.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"

using namespace Qt::StringLiterals;

namespace {

bool isWplRoot(const XmlName& name)
{
    return name.uri.isEmpty() && name.local == "smil";
}

class WplReader : public XmlBodyReader {
public:
    using XmlBodyReader::XmlBodyReader;

    bool start(int depth, const XmlName& name, const char** attributes) override
    {
        if (!belowBody(depth, name))
            return false;
        if (name.local == "media") {
            ++m_number;
            m_titel.keepAttribute(xmlAttribute(attributes, "trackTitle"));
            m_url.keepAttribute(xmlAttribute(attributes, "src"));
            add(m_titel, m_url);
        } else if (name.local == "smartPlaylist") {
            // Media and smart playlists share one numbering, so this takes the number after the
            // item before it. Found in a later part of a file read in parts, this notice makes
            // readXmlStations read the whole again, which keeps the number right.
            m_report.count(Notice::Kind::NotStation, m_fileName, ++m_number, QString(),
                           u"a smart playlist is a query of the player's library, no stations"_s);
        }
        return false;
    }
};

const QString kKind = u"a WPL playlist"_s;
// Media follow one another in smil/body/seq.
constexpr XmlCut kCut{"media", 4};

// The unnamed parameter is the title, which is not written.
void appendMedia(QByteArray& out, QByteArrayView, QByteArrayView url, bool* lineBreak, bool* notXml)
{
    out.append("            <media src=\"");
    appendXmlText(out, url, lineBreak, notXml, XmlPlace::Attribute);
    out.append("\"/>\r\n");
}

} // namespace

Stations parseWpl(QByteArrayView bytes, const QString& path, Report& report)
{
    return xmlStations<WplReader>(bytes, path, kKind, isWplRoot, kCut, report);
}

bool writeWpl(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink)
{
    // The head counts the items before they are written, and says once what WPL cannot keep.
    qsizetype items = 0, titled = 0;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        // Must leave out the same stations as the writing pass, or ItemCount would not match the
        // media elements.
        if (hasNoAddress(stations.urlText(i).bytes))
            continue;
        ++items;
        // The number is the place in the list, stations without an address included: if the second
        // of three has none, the third is reported as 3 while ItemCount is 2. Only the first
        // notice carries its title.
        if (!stations.titelText(i).bytes.isEmpty())
            report.count(Notice::Kind::TitleNotKept, fileName, i + 1,
                         titled++ == 0 ? stations.titel(i) : QString());
    }
    QByteArray head =
        "<?wpl version=\"1.0\"?>\r\n<smil>\r\n    <head>\r\n"
        "        <meta name=\"Generator\" content=\"Tunerix Converter -- " TUNERIX_VERSION
        "\"/>\r\n        <meta name=\"ItemCount\" content=\"";
    head.append(QByteArray::number(items))
        .append("\"/>\r\n        <title>Stations</title>\r\n    </head>\r\n    <body>\r\n        "
                "<seq>\r\n");
    // Closes what head left open, innermost first; the view stays valid because a string literal
    // lives as long as the program.
    const QByteArrayView tail = "        </seq>\r\n    </body>\r\n</smil>\r\n";
    return writeXmlStations(stations, fileName, report, sink, head, appendMedia, tail);
}

Stations ReadWplPlaylist(const QString& path, Report& report)
{
    return xmlFileStations<WplReader>(path, kKind, isWplRoot, kCut, report);
}

void WriteWplPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileReplacing(stations, path, report, writeWpl);
}

bool looksLikeWpl(const SourceHead& head)
{
    return rootLooksLike(head, isWplRoot);
}
