#include "formats/AsxPlaylist.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "core/Wtf8.h"
#include "formats/Address.h"
#include "formats/XmlReader.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <optional>
#include <utility>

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

// The ASF header object's GUID, with which every Windows Media audio or video file begins.
constexpr unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The size of the entity or character reference that starts at bytes[at] ("&amp;", "&#38;",
// "&#x26;"), 0 when the "&" there starts none.
qsizetype referenceSize(QByteArrayView bytes, qsizetype at)
{
    qsizetype i = at + 1;
    // Past the characters that belong; whether there was one.
    const auto run = [&](auto belongs) {
        const qsizetype first = i;
        while (i < bytes.size() && belongs(bytes[i]))
            ++i;
        return i > first;
    };
    bool ok;
    if (i < bytes.size() && bytes[i] == '#') {
        ++i;
        if (i < bytes.size() && bytes[i] == 'x') {
            ++i;
            ok = run([](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            });
        } else {
            ok = run([](char c) { return c >= '0' && c <= '9'; });
        }
    } else {
        // A name: beyond ASCII any byte may belong to one.
        const auto nameStart = [](char c) {
            return isAsciiLetter(c) || c == '_' || c == ':' ||
                   static_cast<unsigned char>(c) >= 0x80;
        };
        ok = i < bytes.size() && nameStart(bytes[i]);
        if (ok)
            run([&](char c) {
                return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
            });
    }
    return ok && i < bytes.size() && bytes[i] == ';' ? i + 1 - at : 0;
}

// What Windows Media Player reads though XML does not allow it, made XML: an "&" that starts no
// reference becomes "&amp;" (outside comments, CDATA sections and processing instructions, where
// it stands for itself already), and a file with neither a mark nor a declaration whose bytes
// are no UTF-8 is declared Windows-1252. Null when the bytes need nothing; each forgiveness said.
std::optional<QByteArray> forgiven(QByteArrayView bytes, const QString& fileName, Report& report)
{
    QByteArray out;
    qsizetype copied = 0, ampersands = 0, firstLine = 0;
    // Markup is found by its "<", references by their "&"; nothing else needs a look.
    static constexpr std::pair<QByteArrayView, QByteArrayView> kLiteral[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '<') {
            for (const auto& [open, close] : kLiteral) {
                if (bytes.sliced(at).startsWith(open)) {
                    const qsizetype end = bytes.indexOf(close, at + open.size());
                    at = end < 0 ? bytes.size() : end + close.size() - 1;
                    break;
                }
            }
            continue;
        }
        if (c != '&' || referenceSize(bytes, at) > 0)
            continue;
        if (ampersands++ == 0)
            firstLine = 1 + bytes.first(at).count('\n');
        out.append(bytes.sliced(copied, at - copied)).append("&amp;");
        copied = at + 1;
    }
    if (ampersands > 0) {
        out.append(bytes.sliced(copied));
        Notice notice;
        notice.kind = Notice::Kind::LiteralAmpersand;
        notice.file = fileName;
        notice.count = ampersands;
        notice.firstNumber = firstLine;
        report.add(notice);
    }
    const QByteArrayView text = ampersands > 0 ? QByteArrayView(out) : bytes;
    const bool marked = byteOrderMarkSize(detectEncoding(text)) > 0;
    if (!marked && !text.startsWith("<?xml") && !text.isValidUtf8()) {
        Notice notice;
        notice.kind = Notice::Kind::AnsiXml;
        notice.file = fileName;
        report.add(notice);
        return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + text.toByteArray();
    }
    if (ampersands == 0)
        return std::nullopt;
    return out;
}

} // namespace

Stations parseAsx(QByteArrayView bytes, const QString& path, Report& report)
{
    if (bytes.size() >= 16 && std::memcmp(bytes.data(), kAsfHeader, 16) == 0)
        throw ConversionError(u"%1 is a Windows Media file, not an ASX playlist"_s.arg(
            QDir::toNativeSeparators(path)));
    const QString fileName = sourceName(path);
    AsxReader reader(fileName, report);
    const std::optional<QByteArray> mended = forgiven(bytes, fileName, report);
    parseXml(mended ? QByteArrayView(*mended) : bytes, path, u"an ASX playlist"_s, isAsxRoot,
             reader);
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
        progress::advance(i);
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
    // Whole, since what is forgiven may stand anywhere; the list keeps its own texts.
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    return parseAsx(source->bytes(), path, report);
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
