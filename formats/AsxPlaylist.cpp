#include "formats/AsxPlaylist.h"

#include "formats/Address.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Windows Media reads names in any letter case.
bool named(const XmlName& name, QByteArrayView lower)
{
    return name.local.compare(lower, Qt::CaseInsensitive) == 0;
}

bool isAsxRoot(const XmlName& name)
{
    return named(name, "asx");
}

// Every entry's first title and first ref's address; an entry without a ref and an entryref are
// left out and said.
class AsxReader : public XmlStationReader {
public:
    using XmlStationReader::XmlStationReader;

    bool start(int depth, const XmlName& name, const char** attributes) override
    {
        if (depth == 2 && named(name, "entry")) {
            ++m_number;
            m_inEntry = true;
            m_titel.clear();
            m_url.clear();
        } else if (depth == 2 && named(name, "entryref")) {
            m_report.count(Notice::Kind::EntryRef, m_fileName, ++m_number, QString());
        } else if (depth == 3 && m_inEntry && !m_titel.found() && named(name, "title")) {
            return (m_inTitle = true);
        } else if (depth == 3 && m_inEntry && !m_url.found() && named(name, "ref")) {
            for (const char** a = attributes; *a; a += 2) {
                if (named(xmlName(a[0]), "href")) {
                    m_url.keep(a[1]);
                    break;
                }
            }
        }
        return false;
    }

    void end(int depth, QByteArrayView text) override
    {
        if (depth == 3 && m_inTitle) {
            m_titel.keep(text);
            m_inTitle = false;
        } else if (depth == 2 && m_inEntry) {
            if (m_url.found()) {
                add(m_titel, m_url);
            } else {
                m_report.count(Notice::Kind::EntryWithoutAddress, m_fileName, m_number, QString());
            }
            m_inEntry = false;
        }
    }

private:
    qsizetype m_number = 0;
    bool m_inEntry = false, m_inTitle = false;
    XmlField m_titel, m_url;
};

} // namespace

Stations parseAsx(QByteArrayView bytes, const QString& path, Report& report)
{
    AsxReader reader(QFileInfo(path).fileName(), report);
    parseXml(bytes, path, u"an ASX playlist"_s, isAsxRoot, reader);
    return std::move(reader.stations);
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
    AsxReader reader(QFileInfo(path).fileName(), report);
    parseXmlFile(path, u"an ASX playlist"_s, isAsxRoot, reader);
    return std::move(reader.stations);
}

void WriteAsxPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(
        path,
        [&](const ByteSink& sink) {
            return writeAsx(stations, QFileInfo(path).fileName(), report, sink);
        },
        &report);
}
