#include "formats/XmlReader.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "core/Wtf8.h"
#include "formats/Address.h"
#include "platform/FileIo.h"

#include <QDir>
#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <exception>
#include <future>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

QString XmlName::qualified() const
{
    return prefix.isEmpty() ? QString::fromUtf8(local)
                            : QString::fromUtf8(prefix) + u':' + QString::fromUtf8(local);
}

namespace {

// Expat's separator in the names it gives.
constexpr char kSeparator = '\x01';

} // namespace

XmlName xmlName(const char* expat)
{
    // One pass over a short name: up to two separators, then its end.
    const char* parts[3] = {expat, nullptr, nullptr};
    int n = 1;
    const char* p = expat;
    for (; *p; ++p) {
        if (*p == kSeparator && n < 3)
            parts[n++] = p + 1;
    }
    const auto part = [&](int i) {
        const char* end = i + 1 < n ? parts[i + 1] - 1 : p;
        return QByteArrayView(parts[i], end - parts[i]);
    };
    if (n == 1)
        return {{}, part(0), {}};
    return {part(0), part(1), n == 3 ? part(2) : QByteArrayView()};
}

QByteArrayView xmlAttribute(const char** attributes, QByteArrayView name, bool caseless)
{
    for (const char** a = attributes; *a; a += 2) {
        const QByteArrayView attribute(a[0]);
        if (caseless ? attribute.compare(name, Qt::CaseInsensitive) == 0 : attribute == name)
            return QByteArrayView(a[1]);
    }
    return {};
}

namespace {

// A document declared in an encoding Expat does not know itself: one byte a character, as Qt's
// decoder of that name has it. An encoding of longer sequences stays unknown.
int XMLCALL singleByteEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    // Windows players' own, from our table: Qt for Windows decodes it only as the ANSI code page.
    if (qstricmp(name, "windows-1252") == 0 || qstricmp(name, "cp1252") == 0) {
        for (int b = 0; b < 256; ++b)
            info->map[b] = windows1252Char(static_cast<unsigned char>(b));
        return XML_STATUS_OK;
    }
    QStringDecoder decoder(name);
    if (!decoder.isValid())
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        decoder.resetState();
        const char byte = char(b);
        const QString c = decoder.decode(QByteArrayView(&byte, 1));
        if (c.isEmpty())
            return XML_STATUS_ERROR; // the lead byte of a longer sequence
        info->map[b] = c.size() == 1 && !c[0].isSurrogate() && c[0] != QChar::ReplacementCharacter
                           ? c[0].unicode()
                           : -1;
    }
    return XML_STATUS_OK;
}

// Expat with the element depth, the root's check, and the text of the element a handler asked
// for. Without a handler it stops at the root.
class ExpatParser {
public:
    ExpatParser(XmlRoot isRoot, XmlHandler* handler, const char* encoding = nullptr)
        : m_parser(XML_ParserCreateNS(encoding, kSeparator)), m_isRoot(isRoot), m_handler(handler)
    {
        if (!m_parser)
            throw std::bad_alloc();
        XML_SetReturnNSTriplet(m_parser, XML_TRUE);
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &ExpatParser::onStart, &ExpatParser::onEnd);
        XML_SetCharacterDataHandler(m_parser, &ExpatParser::onText);
        XML_SetUnknownEncodingHandler(m_parser, singleByteEncoding, nullptr);
    }
    ~ExpatParser() { XML_ParserFree(m_parser); }
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;

    // The bytes in pieces, so that Expat's buffer stays small; false at the first fault or stop.
    bool parse(QByteArrayView bytes, bool final)
    {
        constexpr qsizetype kPiece = qsizetype(1) << 20;
        qsizetype at = 0;
        do {
            progress::throwIfCancelled();
            const qsizetype n = qMin(kPiece, bytes.size() - at);
            const XML_Status status =
                XML_Parse(m_parser, bytes.data() + at, int(n), final && at + n == bytes.size());
            if (m_failure)
                std::rethrow_exception(std::exchange(m_failure, nullptr));
            if (status != XML_STATUS_OK)
                return false;
            at += n;
        } while (at < bytes.size());
        return true;
    }

    // A part of a document cut before a child of the element at depth - 1: it must end at the
    // start of that depth's element at byte end (the sentinel after the part), with no text
    // gathered and none of the ancestors closed from byte from on.
    void watchPart(int depth, XML_Index from, XML_Index end)
    {
        m_partDepth = depth;
        m_partFrom = from;
        m_partEnd = end;
    }
    bool partEnded() const { return m_partEnded; }

    bool rootSeen() const { return m_rootSeen; }
    bool rootTaken() const { return m_rootTaken; }
    const QString& root() const { return m_root; }
    bool stopped() const { return XML_GetErrorCode(m_parser) == XML_ERROR_ABORTED; }

    QString fault() const
    {
        return u"line %1, column %2: %3"_s.arg(
            QString::number(XML_GetCurrentLineNumber(m_parser)),
            QString::number(XML_GetCurrentColumnNumber(m_parser) + 1), // Expat counts from 0
            QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))));
    }

private:
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<ExpatParser*>(data);
        ++self->m_depth;
        if (self->m_depth == self->m_partDepth &&
            XML_GetCurrentByteIndex(self->m_parser) == self->m_partEnd) {
            self->m_partEnded = self->m_textDepth == 0 && !self->m_partLeft;
            self->m_handler = nullptr;
            XML_StopParser(self->m_parser, XML_FALSE);
            return;
        }
        if (self->m_textDepth > 0 || (self->m_depth > 1 && !self->m_handler))
            return;
        const XmlName element = xmlName(name);
        if (self->m_depth == 1) {
            self->m_rootSeen = true;
            self->m_rootTaken = self->m_isRoot(element);
            self->m_root = element.qualified();
            if (!self->m_rootTaken || !self->m_handler) {
                // Expat may still call back for what it has read.
                self->m_handler = nullptr;
                XML_StopParser(self->m_parser, XML_FALSE);
                return;
            }
        }
        self->guarded([&] {
            if (self->m_handler->start(self->m_depth, element, attributes)) {
                self->m_textDepth = self->m_depth;
                self->m_text.resize(0);
            }
        });
    }

    static void XMLCALL onEnd(void* data, const XML_Char*)
    {
        auto* self = static_cast<ExpatParser*>(data);
        const int depth = self->m_depth--;
        if (depth < self->m_partDepth &&
            XML_GetCurrentByteIndex(self->m_parser) >= self->m_partFrom)
            self->m_partLeft = true;
        if ((self->m_textDepth > 0 && depth > self->m_textDepth) || !self->m_handler)
            return;
        const bool text = self->m_textDepth == depth;
        self->m_textDepth = 0;
        self->guarded([&] {
            self->m_handler->end(depth, text ? QByteArrayView(self->m_text) : QByteArrayView());
        });
    }

    // An exception must not pass through Expat's C frames: it is kept, the parser stopped, and
    // thrown again once Expat has returned (the user calling the work off, while stations are
    // added).
    template <typename Call> void guarded(Call&& call)
    {
        try {
            call();
        } catch (...) {
            m_failure = std::current_exception();
            m_handler = nullptr;
            XML_StopParser(m_parser, XML_FALSE);
        }
    }

    static void XMLCALL onText(void* data, const XML_Char* s, int n)
    {
        auto* self = static_cast<ExpatParser*>(data);
        if (self->m_textDepth > 0)
            self->m_text.append(s, n);
    }

    XML_Parser m_parser;
    XmlRoot m_isRoot;
    XmlHandler* m_handler;
    int m_depth = 0;
    int m_textDepth = 0; // the element whose text is gathered, 0 for none
    QByteArray m_text;
    bool m_rootSeen = false, m_rootTaken = false;
    QString m_root;
    int m_partDepth = 0; // 0: a whole document
    XML_Index m_partFrom = 0, m_partEnd = -1;
    bool m_partLeft = false, m_partEnded = false;
    std::exception_ptr m_failure;
};

} // namespace

namespace {

// Throws what a parser that stopped has to say.
[[noreturn]] void refuse(const ExpatParser& parser, const QString& path, const QString& kind)
{
    if (parser.stopped())
        throw ConversionError(u"%1 is not %2: its root element is <%3>"_s.arg(
            QDir::toNativeSeparators(path), kind, parser.root()));
    throw ConversionError(
        u"%1 is not well-formed XML: %2"_s.arg(QDir::toNativeSeparators(path), parser.fault()));
}

} // namespace

void parseXml(QByteArrayView bytes, const QString& path, const QString& kind, XmlRoot isRoot,
              XmlHandler& handler)
{
    ExpatParser parser(isRoot, &handler);
    if (!parser.parse(bytes, true))
        refuse(parser, path, kind);
}

namespace {

// The start tags of the elements open where a document's first element of a cut's name and depth
// starts, as they stand in its bytes, and where that element starts. None for a document in UTF-16,
// or declared in another encoding than UTF-8, or with a document type (its entities would be
// unknown to the later parts), or without such an element in its first MiB.
struct XmlOpening {
    QByteArray ancestors;
    XML_Index first = -1;
};

class OpeningScan {
public:
    OpeningScan(QByteArrayView bytes, const XmlCut& cut) : m_bytes(bytes), m_cut(cut)
    {
        if (bytes.size() < 2 || bytes[0] == 0 || bytes[1] == 0 ||
            static_cast<unsigned char>(bytes[0]) >= 0xfe)
            return;
        m_parser = XML_ParserCreate(nullptr);
        if (!m_parser)
            throw std::bad_alloc();
        XML_SetUserData(m_parser, this);
        XML_SetXmlDeclHandler(m_parser, &OpeningScan::onDeclaration);
        XML_SetStartDoctypeDeclHandler(m_parser, &OpeningScan::onDoctype);
        XML_SetElementHandler(m_parser, &OpeningScan::onStart, &OpeningScan::onEnd);
        XML_Parse(m_parser, bytes.data(), int(qMin(bytes.size(), qsizetype(1) << 20)), XML_FALSE);
    }
    ~OpeningScan()
    {
        if (m_parser)
            XML_ParserFree(m_parser);
    }
    OpeningScan(const OpeningScan&) = delete;
    OpeningScan& operator=(const OpeningScan&) = delete;
    const XmlOpening& opening() const { return m_opening; }

private:
    // Expat may still call back for what it has read.
    void stop()
    {
        m_stopped = true;
        XML_StopParser(m_parser, XML_FALSE);
    }
    static void XMLCALL onDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int)
    {
        auto* self = static_cast<OpeningScan*>(data);
        if (encoding && qstricmp(encoding, "UTF-8") != 0)
            self->stop();
    }
    static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int)
    {
        static_cast<OpeningScan*>(data)->stop();
    }
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**)
    {
        auto* self = static_cast<OpeningScan*>(data);
        if (self->m_stopped)
            return;
        const XML_Index at = XML_GetCurrentByteIndex(self->m_parser);
        if (int(self->m_open.size()) + 1 != self->m_cut.depth || name != self->m_cut.element) {
            self->m_open.push_back({at, XML_GetCurrentByteCount(self->m_parser)});
            return;
        }
        for (const auto& [start, size] : self->m_open)
            self->m_opening.ancestors.append(self->m_bytes.sliced(qsizetype(start), size));
        self->m_opening.first = at;
        self->stop();
    }
    static void XMLCALL onEnd(void* data, const XML_Char*)
    {
        auto* self = static_cast<OpeningScan*>(data);
        if (!self->m_stopped)
            self->m_open.pop_back();
    }

    QByteArrayView m_bytes;
    const XmlCut& m_cut;
    XML_Parser m_parser = nullptr;
    bool m_stopped = false;
    std::vector<std::pair<XML_Index, int>> m_open; // the start tags of the open elements
    XmlOpening m_opening;
};

// Where the first start tag of the cut's element at or after from begins; the end for none.
qsizetype nextCut(QByteArrayView bytes, qsizetype from, const XmlCut& cut)
{
    const std::string_view text(bytes.data(), size_t(bytes.size()));
    const std::string_view name(cut.element.data(), size_t(cut.element.size()));
    for (size_t at = size_t(from); (at = text.find('<', at)) != text.npos; ++at) {
        const size_t after = at + 1 + name.size();
        if (after < text.size() && text.compare(at + 1, name.size(), name) == 0 &&
            std::string_view(" \t\r\n/>").find(text[after]) != text.npos)
            return qsizetype(at);
    }
    return bytes.size();
}

// A part's stations and what its reader told, and whether the part bore its cut out.
struct XmlPart {
    Stations stations;
    Report report;
    bool held = false;
};

// The notices a reader of a part after the first tells that the whole's report can take, their
// numbers shifted by the stations before: those of a station added (XmlStationReader::add).
bool numberedByStation(const Report& report)
{
    for (const Notice& n : report.notices()) {
        if (n.kind != Notice::Kind::RelativeAddress)
            return false;
    }
    return true;
}

} // namespace

Stations readXmlStations(QByteArrayView bytes, const QString& path, const QString& kind,
                         XmlRoot isRoot, const XmlCut& cut, const XmlReaderMaker& make,
                         Report& report, qsizetype partBytes)
{
    const auto whole = [&] {
        const std::unique_ptr<XmlStationReader> reader = make(report);
        parseXml(bytes, path, kind, isRoot, *reader);
        return std::move(reader->stations);
    };
    const qsizetype threads =
        std::min<qsizetype>({8, qsizetype(std::max(1u, std::thread::hardware_concurrency())),
                             bytes.size() / std::max<qsizetype>(partBytes, 1)});
    if (cut.depth < 2 || threads < 2)
        return whole();
    const OpeningScan scan(bytes, cut);
    const XmlOpening& opening = scan.opening();
    if (opening.first < 0)
        return whole();
    std::vector<qsizetype> cuts{0};
    for (qsizetype i = 1; i < threads; ++i) {
        const qsizetype at =
            nextCut(bytes, qMax(bytes.size() / threads * i, qsizetype(opening.first) + 1), cut);
        if (at < bytes.size() && at > cuts.back())
            cuts.push_back(at);
    }
    if (cuts.size() < 2)
        return whole();
    cuts.push_back(bytes.size());

    static constexpr QByteArrayView kSentinel("<_/>");
    const auto readPart = [&](size_t i) {
        XmlPart part;
        try {
            const std::unique_ptr<XmlStationReader> reader = make(part.report);
            // The later parts begin with their ancestors' start tags, as the first has them.
            const QByteArrayView prefix =
                i == 0 ? QByteArrayView() : QByteArrayView(opening.ancestors);
            ExpatParser parser(isRoot, reader.get(), i == 0 ? nullptr : "UTF-8");
            const QByteArrayView own = bytes.sliced(cuts[i], cuts[i + 1] - cuts[i]);
            const bool last = i + 2 == cuts.size();
            if (!last)
                parser.watchPart(cut.depth, i == 0 ? opening.first : 0, prefix.size() + own.size());
            if (parser.parse(prefix, false) && parser.parse(own, last))
                part.held = last || (!parser.parse(kSentinel, false) && parser.partEnded());
            part.stations = std::move(reader->stations);
        } catch (...) {
            part.held = false; // read whole, which tells what it is
        }
        return part;
    };
    progress::Helping helping;
    std::vector<std::future<XmlPart>> later;
    for (size_t i = 1; i + 1 < cuts.size(); ++i) {
        try {
            later.push_back(std::async(std::launch::async, [&, i] {
                const progress::Observing observing(&helping);
                return readPart(i);
            }));
        } catch (const std::system_error&) { // no more threads
            later.clear();                   // waits for those started
            return whole();
        }
    }
    XmlPart first = readPart(0);
    std::vector<XmlPart> parts;
    for (auto& part : later)
        parts.push_back(part.get());
    progress::throwIfCancelled();
    bool held = first.held;
    for (const XmlPart& part : parts)
        held = held && part.held && numberedByStation(part.report);
    if (!held)
        return whole();
    Stations stations = std::move(first.stations);
    report.merge(first.report, 0);
    for (XmlPart& part : parts) {
        report.merge(part.report, stations.size());
        stations.appendFrom(part.stations);
        part.stations = Stations();
    }
    return stations;
}

bool rootLooksLike(const SourceHead& head, XmlRoot isRoot)
{
    if (!head.opensWithMarkup())
        return false;
    ExpatParser parser(isRoot, nullptr);
    parser.parse(head.bytes(), head.whole());
    return parser.rootSeen() && parser.rootTaken();
}

void XmlStationReader::add(const XmlField& titel, const XmlField& url)
{
    stations.append(Stations::Text{titel.text()}, Stations::Text{url.text()});
    noteRelativeAddress(stations, m_fileName, m_report);
}

void XmlField::keep(QByteArrayView utf8)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!utf8.isEmpty() && space(utf8.front()))
        utf8 = utf8.sliced(1);
    while (!utf8.isEmpty() && space(utf8.back()))
        utf8.chop(1);
    m_found = true;
    m_text.resize(0);
    // Beyond ASCII, white space is Unicode's (a no-break space, U+2028 and the like).
    if (!utf8.isEmpty() && (static_cast<unsigned char>(utf8.front()) >= 0x80 ||
                            static_cast<unsigned char>(utf8.back()) >= 0x80))
        m_text = fromUtf8KeepingMark(utf8).trimmed().toUtf8();
    else
        m_text.append(utf8);
}
