#include "formats/XmlReader.h"

#include "core/ConversionError.h"
#include "core/Wtf8.h"
#include "formats/Address.h"
#include "platform/FileIo.h"

#include <QDir>
#include <QStringDecoder>

#include <expat.h>

#include <exception>
#include <new>
#include <utility>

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
    ExpatParser(XmlRoot isRoot, XmlHandler* handler)
        : m_parser(XML_ParserCreateNS(nullptr, kSeparator)), m_isRoot(isRoot), m_handler(handler)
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

void parseXmlFile(const QString& path, const QString& kind, XmlRoot isRoot, XmlHandler& handler)
{
    ExpatParser parser(isRoot, &handler);
    bool ok = true;
    readFileInPieces(path, qsizetype(1) << 20,
                     [&](QByteArrayView piece) { ok = ok && parser.parse(piece, false); });
    if (!ok || !parser.parse({}, true))
        refuse(parser, path, kind);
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
