#include "formats/XmlText.h"

#include "core/ConversionError.h"
#include "core/Wtf8.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Whether a byte starts something the writer must look at: markup, a line end, a control
// character, or a lead byte of the sequences XML cannot hold (ED: surrogates, EF: U+FFFE/FFFF).
constexpr bool notPlain(unsigned char c)
{
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == 0xED || c == 0xEF;
}

// Where the first byte that is no UTF-8 stands, for a document in UTF-8 (no UTF-16 mark, no other
// encoding declared), as line and column counted from 1; false when every byte is UTF-8. The parser
// decodes ahead of what it parses, so the place it gives for such a byte is where its decoding
// started.
bool notUtf8At(QByteArrayView bytes, QStringView declared, qint64* line, qint64* column)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        !(declared.isEmpty() || declared.compare(u"UTF-8", Qt::CaseInsensitive) == 0))
        return false;
    const qsizetype bad = validUtf8Prefix(bytes);
    if (bad == bytes.size())
        return false;
    // XML takes CR LF, CR and LF alike as one line end.
    qsizetype lineStart = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    *line = 1;
    for (qsizetype i = lineStart; i < bad; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bad || bytes[i + 1] != '\n'))) {
            ++*line;
            lineStart = i + 1;
        }
    }
    *column = QString::fromUtf8(bytes.sliced(lineStart, bad - lineStart)).size() + 1;
    return true;
}

} // namespace

void appendXmlText(QByteArray& out, QByteArrayView wtf8, bool* lineBreak, bool* notXml,
                   XmlPlace place)
{
    const auto* p = reinterpret_cast<const unsigned char*>(wtf8.data());
    const auto* const end = p + wtf8.size();
    while (p < end) {
        const auto* run = p;
        while (p < end && !notPlain(*p))
            ++p;
        out.append(reinterpret_cast<const char*>(run), p - run);
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c >= 0x80) {
            const auto* start = p;
            const char32_t cp = takeWtf8(p);
            if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
                *notXml = true;
            else
                out.append(reinterpret_cast<const char*>(start), p - start);
            continue;
        }
        ++p;
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\r':
            if (p < end && *p == '\n')
                ++p;
            [[fallthrough]];
        case '\n':
            out.append(' ');
            *lineBreak = true;
            break;
        case '\t':
            out.append(place == XmlPlace::Attribute ? "&#9;" : "\t");
            break;
        default:
            *notXml = true;
        }
    }
}

XmlDocument::XmlDocument(QByteArrayView bytes)
    : m_bytes(bytes), m_data(QByteArray::fromRawData(bytes.data(), bytes.size())), m_device(&m_data)
{
    m_device.open(QIODevice::ReadOnly);
    m_xml.setDevice(&m_device);
}

void XmlDocument::finish(const QString& path)
{
    while (!m_xml.atEnd())
        m_xml.readNext();
    if (!m_xml.hasError())
        return;
    qint64 line = m_xml.lineNumber();
    qint64 column = m_xml.columnNumber() + 1; // Qt counts columns from 0
    // Qt tells an encoding error by its text alone.
    if (m_xml.errorString() ==
        QCoreApplication::translate("QXmlStream", "Encountered incorrectly encoded content."))
        notUtf8At(m_bytes, m_xml.documentEncoding(), &line, &column);
    throw ConversionError(u"%1 is not well-formed XML: line %2, column %3: %4"_s.arg(
        QDir::toNativeSeparators(path), QString::number(line), QString::number(column),
        m_xml.errorString()));
}

bool rootLooksLike(const SourceHead& head, XmlRoot isRoot)
{
    if (!head.opensWithMarkup())
        return false;
    QXmlStreamReader xml(QByteArray::fromRawData(head.bytes().data(), head.bytes().size()));
    return xml.readNextStartElement() && isRoot(xml);
}

bool XmlDocument::enterRoot(XmlRoot isRoot, const QString& path, const QString& kind)
{
    if (!m_xml.readNextStartElement())
        return false;
    if (!isRoot(m_xml))
        throw ConversionError(u"%1 is not %2: its root element is <%3>"_s.arg(
            QDir::toNativeSeparators(path), kind, m_xml.qualifiedName()));
    return true;
}
