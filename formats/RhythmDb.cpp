/*
 * Turns the iradio entries of a Rhythmbox library into stations as Expat walks the XML. start()
 * picks the field an element's text belongs to, end() stores that text, and the closing entry adds
 * the station, so the two share the reader's state. Bytes and files go through the same reader,
 * while detection looks at the root element alone.
 */
#include "formats/RhythmDb.h"

#include "formats/XmlReader.h"
#include "platform/FileIo.h"

using namespace Qt::StringLiterals;

namespace {

bool isRhythmDbRoot(const XmlName& name)
{
    return name.uri.isEmpty() && name.local == "rhythmdb";
}

class RhythmDbReader : public XmlStationReader {
public:
    using XmlStationReader::XmlStationReader;

    bool start(int depth, const XmlName& name, const char** attributes) override
    {
        if (depth == 2) {
            m_inStation = name.local == "entry" && xmlAttribute(attributes, "type") == "iradio";
            m_titel.clear();
            m_url.clear();
        } else if (depth == 3 && m_inStation) {
            // An empty first title counts as found too, so a later filled one does not replace it.
            if (!m_titel.found() && name.local == "title")
                m_field = &m_titel;
            else if (!m_url.found() && name.local == "location")
                m_field = &m_url;
            // A null m_field turns into false here, and the text of other children is not
            // gathered.
            return m_field;
        }
        return false;
    }

    void end(int depth, QByteArrayView text) override
    {
        if (depth == 3 && m_field) {
            m_field->keep(text);
            m_field = nullptr;
        } else if (depth == 2 && m_inStation) {
            // Added even when a field was never found, which then stands empty.
            add(m_titel, m_url);
            m_inStation = false;
        }
    }

private:
    bool m_inStation = false;
    XmlField m_titel, m_url;
    XmlField* m_field = nullptr;
};

const QString kKind = u"a Rhythmbox library"_s;
// Entries follow one another below the root.
constexpr XmlCut kCut{"entry", 2};

} // namespace

Stations parseRhythmDb(QByteArrayView bytes, const QString& path, Report& report)
{
    return xmlStations<RhythmDbReader>(bytes, path, kKind, isRhythmDbRoot, kCut, report);
}

Stations ReadRhythmDb(const QString& path, Report& report)
{
    return xmlFileStations<RhythmDbReader>(path, kKind, isRhythmDbRoot, kCut, report);
}

bool looksLikeRhythmDb(const SourceHead& head)
{
    return rootLooksLike(head, isRhythmDbRoot);
}
