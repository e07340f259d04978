// A document read in parts on several threads against the same document read whole: the same
// stations, the same report, the same error. The reader has XSPF's shape with short names,
// <r><l><s u="ADDRESS"><t>TITLE</t></s>...</l></r>, cut before each s; the parts are as short as
// the input's first byte says.
#include "FuzzSupport.h"

#include "formats/XmlReader.h"

#include <memory>

namespace {

class ShortReader : public XmlStationReader {
public:
    using XmlStationReader::XmlStationReader;

    bool start(int depth, const XmlName& name, const char** attributes) override
    {
        if (depth == 2) {
            m_inList = name.local == "l";
        } else if (depth == 3 && m_inList && name.local == "s") {
            m_inStation = true;
            m_url.keepAttribute(xmlAttribute(attributes, "u"));
            m_titel.clear();
        } else if (depth == 4 && m_inStation && !m_titel.found() && name.local == "t") {
            m_inTitel = true;
            return true;
        }
        return false;
    }

    void end(int depth, QByteArrayView text) override
    {
        if (depth == 4 && m_inTitel) {
            m_titel.keep(text);
            m_inTitel = false;
        } else if (depth == 3 && m_inStation) {
            add(m_titel, m_url);
            m_inStation = false;
        } else if (depth == 2) {
            m_inList = false;
        }
    }

private:
    bool m_inList = false, m_inStation = false, m_inTitel = false;
    XmlField m_titel, m_url;
};

bool isShortRoot(const XmlName& name)
{
    return name.local == "r";
}

struct Read {
    Stations stations;
    QStringList report;
    QString error;
};

Read read(QByteArrayView bytes, qsizetype partBytes)
{
    const QString path = QStringLiteral("/dir/list.xml");
    Read result;
    Report report;
    const XmlReaderMaker make = [&](Report& partReport) {
        return std::make_unique<ShortReader>(sourceName(path), partReport);
    };
    try {
        result.stations = readXmlStations(bytes, path, QStringLiteral("a list"), isShortRoot,
                                          XmlCut{"s", 3}, make, report, partBytes);
    } catch (const ConversionError& e) {
        result.error = e.message();
    }
    result.report = describe(report);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const Read whole = read(bytes, bytes.size() + 1);
    const Read parts = read(bytes, 8 + data[0] % 120);
    FUZZ_CHECK(parts.error == whole.error);
    FUZZ_CHECK(parts.stations == whole.stations);
    FUZZ_CHECK(parts.report == whole.report);
    return 0;
}
