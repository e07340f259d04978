/*
 * Reads and writes station lists kept as RadioTray bookmarks. BookmarksReader turns bookmark
 * elements into stations from their attributes, whether the input is bytes or a path. Writing puts
 * the whole list into a single group, so a file with nested groups comes back flat, since only
 * title and address are passed on.
 */
#include "formats/RadioTrayBookmarks.h"

#include "formats/FormatFiles.h"
#include "formats/XmlReader.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"

using namespace Qt::StringLiterals;

namespace {

bool isBookmarksRoot(const XmlName& name)
{
    return name.uri.isEmpty() && name.local == "bookmarks";
}

class BookmarksReader : public XmlStationReader {
public:
    using XmlStationReader::XmlStationReader;

    bool start(int depth, const XmlName& name, const char** attributes) override
    {
        // A least depth, not an exact one, lets bookmarks in nested groups through. Group elements
        // fail the name test, so their names are never looked at.
        if (depth < 2 || name.local != "bookmark")
            return false;
        m_titel.keepAttribute(xmlAttribute(attributes, "name"));
        // Judged as the name is kept, trimmed: as what our writer writes would be read back.
        if (m_titel.text().startsWith("[separator"))
            return false;
        // The address is not tested here, so a bookmark without a url is still handed to add.
        m_url.keepAttribute(xmlAttribute(attributes, "url"));
        add(m_titel, m_url);
        return false;
    }

    // Name and address both come from attributes, so a station is complete at the start tag and
    // nothing is left for the end tag.
    void end(int, QByteArrayView) override {}

private:
    // Reused from one bookmark to the next, so both must be filled anew before add; a skipped
    // separator leaves its name here until then.
    XmlField m_titel, m_url;
};

const QString kKind = u"RadioTray's bookmarks"_s;
// Bookmarks follow one another in the root group (in nested groups too, but the cut is found
// at the root group's).
constexpr XmlCut kCut{"bookmark", 3};

void appendBookmark(QByteArray& out, QByteArrayView titel, QByteArrayView url, bool* lineBreak,
                    bool* notXml)
{
    out.append("    <bookmark name=\"");
    appendXmlText(out, titel, lineBreak, notXml, XmlPlace::Attribute);
    out.append("\" url=\"");
    appendXmlText(out, url, lineBreak, notXml, XmlPlace::Attribute);
    out.append("\"/>\n");
}

} // namespace

Stations parseRadioTrayBookmarks(QByteArrayView bytes, const QString& path, Report& report)
{
    return xmlStations<BookmarksReader>(bytes, path, kKind, isBookmarksRoot, kCut, report);
}

bool writeRadioTrayBookmarks(const Stations& stations, const QString& fileName, Report& report,
                             const std::function<bool(QByteArrayView)>& sink)
{
    return writeXmlStations(stations, fileName, report, sink,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bookmarks>\n"
                            "  <group name=\"root\">\n",
                            appendBookmark, "  </group>\n</bookmarks>\n");
}

Stations ReadRadioTrayBookmarks(const QString& path, Report& report)
{
    return xmlFileStations<BookmarksReader>(path, kKind, isBookmarksRoot, kCut, report);
}

void WriteRadioTrayBookmarks(const Stations& stations, const QString& path, Report& report)
{
    writeFileReplacing(stations, path, report, writeRadioTrayBookmarks);
}

// Shares the root test with the parser, so a file recognised here is not then refused for its
// root's name.
bool looksLikeRadioTrayBookmarks(const SourceHead& head)
{
    return rootLooksLike(head, isBookmarksRoot);
}
