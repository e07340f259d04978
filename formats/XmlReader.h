// The XML reader the XML playlists (XSPF, ASX) share: Expat over a file's bytes, with the
// elements handed to a handler.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/FileIo.h"
#include "platform/SourceHead.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

// An element's name as the parser gives it: its namespace (empty for none), its local name, and
// its prefix (empty for none).
struct XmlName {
    QByteArrayView uri, local, prefix;
    QString qualified() const;
};

// A name as Expat gives it: "URI\1LOCAL\1PREFIX", "URI\1LOCAL" or "LOCAL".
XmlName xmlName(const char* expat);

// The value of an attribute without a namespace, in any letter case when caseless; null when the
// element has none of that name.
QByteArrayView xmlAttribute(const char** attributes, QByteArrayView name, bool caseless = false);

// Whether an element is a kind's root element.
using XmlRoot = bool (*)(const XmlName& name);

// Whether a file's first bytes open with markup whose root element isRoot takes.
bool rootLooksLike(const SourceHead& head, XmlRoot isRoot);

// What a reader does with the elements of a document, the root at depth 1.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // An element starts; attributes as name, value, ..., null. True to have its text: then its
    // children are not reported, and end gets all the text in it, theirs too.
    virtual bool start(int depth, const XmlName& name, const char** attributes) = 0;
    virtual void end(int depth, QByteArrayView text) = 0;
};

// An element's text as the readers keep it: trimmed of white space as QString::trimmed has it, in
// a buffer that serves the next element too.
class XmlField {
public:
    bool found() const { return m_found; }
    void keep(QByteArrayView utf8);
    void clear() { m_found = false; }
    // An attribute's value as keep has it; none found for an attribute not given (null).
    void keepAttribute(QByteArrayView value)
    {
        clear();
        if (!value.isNull())
            keep(value);
    }
    QByteArrayView text() const { return m_found ? QByteArrayView(m_text) : QByteArrayView(); }

private:
    bool m_found = false;
    QByteArray m_text;
};

// A reader of stations from XML: the list, and the report.
class XmlStationReader : public XmlHandler {
public:
    XmlStationReader(QString fileName, Report& report)
        : m_fileName(std::move(fileName)), m_report(report)
    {
    }
    Stations stations;

protected:
    // A station of the fields' texts; an address relative to the playlist's folder is said.
    void add(const XmlField& titel, const XmlField& url);
    const QString m_fileName;
    Report& m_report;
};

// A reader of the stations below a document's <body> (WPL, OPML), with the fields of the entry at
// hand.
class XmlBodyReader : public XmlStationReader {
public:
    using XmlStationReader::XmlStationReader;
    void end(int depth, QByteArrayView) override
    {
        if (depth == 2)
            m_inBody = false;
    }

protected:
    // Notes where the body starts; whether an element is below it. First thing in start().
    bool belowBody(int depth, const XmlName& name)
    {
        if (depth == 2)
            m_inBody = name.local == "body";
        return depth > 2 && m_inBody;
    }
    qsizetype m_number = 0; // the entries met
    XmlField m_titel, m_url;

private:
    bool m_inBody = false;
};

// Expat over a file's bytes, which must be well-formed XML (entity expansion bounded by Expat's
// amplification limit, no external entities read) whose root isRoot takes. Throws
// ConversionError("PATH is not KIND: its root element is <NAME>") for another root, and
// ConversionError("PATH is not well-formed XML: line L, column C: REASON") for the first fault.
void parseXml(QByteArrayView bytes, const QString& path, const QString& kind, XmlRoot isRoot,
              XmlHandler& handler);
// Where a document may be cut, to be read in parts on several threads: before an element named
// element (as written, without a prefix) at depth, between whose siblings a reader's state is
// what their ancestors' starts make it. A document whose parts do not bear their cuts out (a cut
// within a comment, below another element, after an ancestor closed), or whose later parts tell
// more than their stations' relative addresses, is read whole, as without cuts.
struct XmlCut {
    QByteArrayView element;
    int depth = 0; // below 2: never cut
};
// The least bytes of a part.
inline constexpr qsizetype kXmlPartBytes = qsizetype(1) << 20;

using XmlReaderMaker = std::function<std::unique_ptr<XmlStationReader>(Report& report)>;

// A document's stations as the readers make gathers them; errors as parseXml has them.
Stations readXmlStations(QByteArrayView bytes, const QString& path, const QString& kind,
                         XmlRoot isRoot, const XmlCut& cut, const XmlReaderMaker& make,
                         Report& report, qsizetype partBytes = kXmlPartBytes);

// The same with readers of type Reader (an XmlStationReader), from bytes or from a file.
template <typename Reader>
Stations xmlStations(QByteArrayView bytes, const QString& path, const QString& kind, XmlRoot isRoot,
                     const XmlCut& cut, Report& report, qsizetype partBytes = kXmlPartBytes)
{
    return readXmlStations(
        bytes, path, kind, isRoot, cut,
        [&](Report& partReport) { return std::make_unique<Reader>(sourceName(path), partReport); },
        report, partBytes);
}
template <typename Reader>
Stations xmlFileStations(const QString& path, const QString& kind, XmlRoot isRoot,
                         const XmlCut& cut, Report& report)
{
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    return xmlStations<Reader>(source->bytes(), path, kind, isRoot, cut, report);
}
