#include "formats/AsxPlaylist.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "core/Wtf8.h"
#include "formats/Address.h"
#include "formats/XmlReader.h"
#include "formats/XmlText.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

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

// An element's tag at bytes[at] (a "<"): its name, whether it closes an element or is empty
// ("<ref/>"), and where its ">" stands; none for what is no tag.
struct Tag {
    QByteArrayView name;
    bool closing = false, empty = false;
    qsizetype end = 0;
};

std::optional<Tag> tagAt(QByteArrayView bytes, qsizetype at)
{
    Tag tag;
    qsizetype i = at + 1;
    if (i < bytes.size() && bytes[i] == '/')
        tag.closing = true, ++i;
    const qsizetype name = i;
    while (i < bytes.size() && isAsciiLetter(bytes[i]))
        ++i;
    if (i == name)
        return std::nullopt;
    tag.name = bytes.sliced(name, i - name);
    // To its ">", past quoted attribute values, which may hold one.
    for (char quote = 0; i < bytes.size(); ++i) {
        if (quote) {
            quote = bytes[i] == quote ? 0 : quote;
        } else if (bytes[i] == '"' || bytes[i] == '\'') {
            quote = bytes[i];
        } else if (bytes[i] == '>') {
            tag.end = i;
            tag.empty = bytes[i - 1] == '/';
            return tag;
        }
    }
    return std::nullopt;
}

bool named(QByteArrayView name, QByteArrayView lower)
{
    return name.compare(lower, Qt::CaseInsensitive) == 0;
}

// What a forgiveness counts: how many, and the line of the first.
struct Forgiven {
    qsizetype count = 0, firstLine = 0;
    void note(QByteArrayView bytes, qsizetype at)
    {
        if (count++ == 0)
            firstLine = 1 + bytes.first(at).count('\n');
    }
    void report(Notice::Kind kind, const QString& fileName, Report& report) const
    {
        if (count == 0)
            return;
        Notice notice;
        notice.kind = kind;
        notice.file = fileName;
        notice.count = count;
        notice.firstNumber = firstLine;
        report.add(notice);
    }
};

// What Windows Media Player reads though XML does not allow it, made XML: an "&" that starts no
// reference becomes "&amp;" (outside comments, CDATA sections and processing instructions, where
// it stands for itself already); a <ref> left open, as HTML writes it, is closed at once, and an
// <entry> left open at the next <entry> or at </asx>; and a file with neither a mark nor a
// declaration whose bytes are no UTF-8 is declared Windows-1252. Null when the bytes need
// nothing; each forgiveness said.
std::optional<QByteArray> forgiven(QByteArrayView bytes, const QString& fileName, Report& report)
{
    QByteArray out;
    qsizetype copied = 0;
    Forgiven ampersands, unclosed;
    const auto insert = [&](qsizetype at, QByteArrayView text) {
        out.append(bytes.sliced(copied, at - copied)).append(text);
        copied = at;
    };
    bool inEntry = false;
    QByteArrayView entryName;  // as the open entry spells it, which XML's closing tag must match
    qsizetype closeRefAt = -1; // the ">" of a <ref> left open, where "/" closes it
    // Markup is found by its "<", references by their "&"; nothing else needs a look.
    static constexpr std::pair<QByteArrayView, QByteArrayView> kLiteral[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (at == closeRefAt)
            insert(at, "/");
        if (c == '<') {
            bool literal = false;
            for (const auto& [open, close] : kLiteral) {
                if (bytes.sliced(at).startsWith(open)) {
                    const qsizetype end = bytes.indexOf(close, at + open.size());
                    at = end < 0 ? bytes.size() : end + close.size() - 1;
                    literal = true;
                    break;
                }
            }
            const std::optional<Tag> tag = literal ? std::nullopt : tagAt(bytes, at);
            if (!tag)
                continue;
            if (named(tag->name, "entry") || (tag->closing && named(tag->name, "asx"))) {
                if (inEntry && !(tag->closing && named(tag->name, "entry"))) {
                    unclosed.note(bytes, at);
                    insert(at, "</" + entryName.toByteArray() + '>');
                }
                inEntry = !tag->closing && !tag->empty;
                entryName = tag->name;
            } else if (named(tag->name, "ref") && !tag->closing && !tag->empty) {
                const qsizetype after = bytes.indexOf('<', tag->end);
                const std::optional<Tag> next = after < 0 ? std::nullopt : tagAt(bytes, after);
                if (!next || !next->closing || !named(next->name, "ref")) {
                    unclosed.note(bytes, at);
                    closeRefAt = tag->end;
                }
            }
            // The tag's attribute values are looked through for "&" too.
            continue;
        }
        if (c != '&' || referenceSize(bytes, at) > 0)
            continue;
        ampersands.note(bytes, at);
        insert(at, "&amp;");
        copied = at + 1;
    }
    const bool mended = ampersands.count > 0 || unclosed.count > 0;
    if (mended)
        out.append(bytes.sliced(copied));
    ampersands.report(Notice::Kind::LiteralAmpersand, fileName, report);
    unclosed.report(Notice::Kind::UnclosedElement, fileName, report);
    const QByteArrayView text = mended ? QByteArrayView(out) : bytes;
    const bool marked = byteOrderMarkSize(detectEncoding(text)) > 0;
    if (!marked && !text.startsWith("<?xml") && !text.isValidUtf8()) {
        Notice notice;
        notice.kind = Notice::Kind::AnsiXml;
        notice.file = fileName;
        report.add(notice);
        return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + text.toByteArray();
    }
    if (!mended)
        return std::nullopt;
    return out;
}

// The INI text some Windows Media servers hand out as .asx: "[Reference]", then "Ref1=ADDRESS",
// "Ref2=ADDRESS", ...: every RefN a station without a title, in file order.
bool isReferenceText(QByteArrayView bytes)
{
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype i = mark;
    while (i < bytes.size() && (isBlank(bytes[i]) || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return startsWithAsciiCi(bytes.sliced(i), "[reference]");
}

Stations referenceStations(QByteArrayView bytes, const QString& fileName, Report& report)
{
    const LineSource source = lineSource(bytes);
    Stations stations;
    source.visit([&](const auto* units, qsizetype size, auto text) {
        forEachLine(units, size, [&](qsizetype b, qsizetype e) {
            const auto line = trimmedBlanks(text.sliced(b, e - b));
            qsizetype equals = 0;
            while (equals < line.size() && codeUnit(line[equals]) != u'=')
                ++equals;
            if (equals == line.size())
                return;
            const auto key = trimmedBlanks(line.first(equals));
            if (key.size() < 4 || !startsWithAsciiCi(key, "ref"))
                return;
            for (const auto digit : key.sliced(3)) {
                if (codeUnit(digit) < u'0' || codeUnit(digit) > u'9')
                    return;
            }
            appendFromLines(stations, source, decltype(line)(),
                            trimmedBlanks(line.sliced(equals + 1)));
            noteRelativeAddress(stations, fileName, report);
        });
    });
    return stations;
}

} // namespace

Stations parseAsx(QByteArrayView bytes, const QString& path, Report& report)
{
    if (bytes.size() >= 16 && std::memcmp(bytes.data(), kAsfHeader, 16) == 0)
        throw ConversionError(u"%1 is a Windows Media file, not an ASX playlist"_s.arg(
            QDir::toNativeSeparators(path)));
    const QString fileName = sourceName(path);
    if (isReferenceText(bytes))
        return referenceStations(bytes, fileName, report);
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
    return rootLooksLike(head, isAsxRoot) ||
           (!head.lines().isEmpty() && equalsAsciiCi(head.lines().first(), "[reference]"));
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
