/*
 * Turns XSPF markup into a station list and a station list back into XSPF. Both reading entries,
 * from bytes and from a file, hand the same reader class, root test and cut to the shared XML
 * code, which calls the reader's start and end as elements open and close. The reader tracks its
 * place with a few flags, collects one track's fields at a time and adds a station when the track
 * closes. Writing goes through a chunked buffer to a sink, which for a file is supplied by the
 * atomic file write.
 */
#include "formats/XspfPlaylist.h"

#include "core/Progress.h"
#include "formats/Address.h"
#include "formats/XmlReader.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

const QString kXspfNamespace = u"http://xspf.org/ns/0/"_s;

namespace {

bool isXspf(const XmlName& name, QByteArrayView local)
{
    // Converted once, as this test runs for many elements. The prefix is not looked at, and case
    // counts: "tracklist" is no "trackList".
    static const QByteArray uri = kXspfNamespace.toUtf8();
    return name.local == local && (name.uri.isEmpty() || name.uri == uri);
}

bool isXspfRoot(const XmlName& name)
{
    return isXspf(name, "playlist");
}

// A station of every track in a trackList of the root: its first location and title.
class XspfReader : public XmlStationReader {
public:
    using XmlStationReader::XmlStationReader;

    bool start(int depth, const XmlName& name, const char**) override
    {
        if (depth == 2) {
            // Decided anew at each child of the root, so a track below some other child is passed
            // over.
            m_inList = isXspf(name, "trackList");
        } else if (depth == 3 && m_inList && isXspf(name, "track")) {
            m_inTrack = true;
            // The fields still hold the previous track's texts; uncleared, found() would stay true
            // and this track's own location and title would be ignored.
            m_titel.clear();
            m_url.clear();
        } else if (depth == 4 && m_inTrack) {
            if (!m_url.found() && isXspf(name, "location"))
                m_field = &m_url;
            else if (!m_titel.found() && isXspf(name, "title"))
                m_field = &m_titel;
            // Null for elements of no interest and for a second location or title, which then
            // yields false: no text is asked for, and end() finds nothing to keep.
            return m_field;
        }
        return false;
    }

    void end(int depth, QByteArrayView text) override
    {
        if (depth == 4 && m_field) {
            m_field->keep(text);
            m_field = nullptr;
        } else if (depth == 3 && m_inTrack) {
            // Added only at the track's close, so title and location may come in either order and
            // a track lacking one still gives a station.
            add(m_titel, m_url);
            m_inTrack = false;
        } else if (depth == 2) {
            m_inList = false;
        }
    }

private:
    bool m_inList = false, m_inTrack = false;
    XmlField m_titel, m_url;
    XmlField* m_field = nullptr; // the one whose text comes
};

const QString kKind = u"an XSPF playlist"_s;
// Tracks follow one another in playlist/trackList.
constexpr XmlCut kCut{"track", 3};

} // namespace

Stations parseXspf(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseXspfInParts(bytes, path, report, kXmlPartBytes);
}

Stations parseXspfInParts(QByteArrayView bytes, const QString& path, Report& report,
                          qsizetype partBytes)
{
    return xmlStations<XspfReader>(bytes, path, kKind, isXspfRoot, kCut, report, partBytes);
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
        progress::advance(i);
        // An empty location would point at the playlist itself.
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        bool lineBreak = false, notXml = false;
        QByteArray& out = output.pending();
        // The head leaves the trackList tag open, and the first track written closes it. Hence the
        // test on written, not i: if station 0 is left out, station 1 still finds written at 0 and
        // adds the ">".
        out.append(written == 0 ? ">\n    <track>\n      <location>"
                                : "\n    <track>\n      <location>");
        appendXmlText(out, stations.urlWtf8(i, scratch), &lineBreak, &notXml);
        out.append("</location>\n      <title>");
        appendXmlText(out, stations.titelWtf8(i, scratch), &lineBreak, &notXml);
        out.append("</title>\n    </track>");
        ++written;
        // Both values share the flags, so a station with breaks in title and address counts once.
        // The number i + 1 is its place in the list, stations left out included.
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
    return xmlFileStations<XspfReader>(path, kKind, isXspfRoot, kCut, report);
}

void WriteXspfPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(
        path,
        [&](const ByteSink& sink) {
            return writeXspf(stations, QFileInfo(path).fileName(), report, sink);
        },
        &report);
}

bool looksLikeXspf(const SourceHead& head)
{
    return rootLooksLike(head, isXspfRoot);
}
