/*
 * Decodes the head once into m_text and cuts every other view from that text. UTF-8 and ANSI bytes
 * are widened as Latin-1, which keeps ASCII markers intact and cannot fail on a sequence cut off
 * at the end of the head.
 */
#include "platform/SourceHead.h"

#include "platform/TextCodec.h"
#include "platform/TextLines.h"

namespace {

QString structureText(QByteArrayView head)
{
    switch (detectEncoding(head)) {
    case TextEncoding::Utf16Le:
        return decodeUtf16(head.sliced(2), false);
    case TextEncoding::Utf16Be:
        return decodeUtf16(head.sliced(2), true);
    case TextEncoding::Utf8Bom:
        return QString::fromLatin1(head.sliced(3));
    case TextEncoding::Utf8:
    case TextEncoding::Ansi:
        break;
    }
    return QString::fromLatin1(head);
}

} // namespace

// m_text is declared before m_start, so it is filled when m_start takes its view.
SourceHead::SourceHead(QByteArrayView bytes, bool whole)
    : m_bytes(bytes), m_whole(whole), m_text(structureText(bytes)), m_start(m_text)
{
    while (!m_start.isEmpty() &&
           (isBlank(m_start.front()) || m_start.front() == u'\r' || m_start.front() == u'\n'))
        m_start = m_start.sliced(1);
    forEachLine(m_text.utf16(), m_text.size(), [&](qsizetype b, qsizetype e) {
        m_lines.append(trimmedBlanks(QStringView(m_text).sliced(b, e - b)));
    });
    if (!whole && !m_lines.isEmpty())
        m_lines.removeLast();
}
