/*
 * Decides in which encoding a profile can be written back without loss. Each new text passes
 * through take, which converts it to the profile's byte form and notes whether the present
 * encoding can hold it. Then output picks the encoding from those notes, scanning the lines only
 * where they leave doubt, and written makes the result the new starting point.
 */
#include "profile/ProfileEncoding.h"

// The initialiser of m_base reads m_encoding, which therefore has to be declared before it.
ProfileEncoding::ProfileEncoding(const ProfileText& text)
    : m_encoding(text.encoding()), m_windows1252(text.isWindows1252()),
      m_base(text.isWindows1252() && m_encoding == TextEncoding::Ansi && !text.isAscii()
                 ? text.text()
                 : QByteArrayView())
{
}

// Asked only when a file is written: an update that changes nothing never goes through the
// file's bytes for it.
bool ProfileEncoding::baseMayLookLikeUtf8() const
{
    // Worked out once and kept until written replaces the base.
    if (!m_baseMayLookLikeUtf8)
        m_baseMayLookLikeUtf8 = mayPassForUtf8(m_base);
    return *m_baseMayLookLikeUtf8;
}

// The result views either the given bytes or scratch, so it holds only until scratch changes.
// Nothing comes back when Windows-1252 lacks a character; the way to WTF-8 has no such failure.
std::optional<QByteArrayView> ProfileEncoding::inForm(Text text, QByteArray& scratch) const
{
    if (text.windows1252 == m_windows1252 || isAscii(text.bytes))
        return text.bytes;
    scratch.resize(0);
    if (!m_windows1252) {
        appendWindows1252AsWtf8(scratch, text.bytes);
        return QByteArrayView(scratch);
    }
    // The input's size is enough, as a character takes at least one byte in WTF-8 and exactly one
    // in Windows-1252: C3 A9 becomes E9.
    scratch.resize(text.bytes.size());
    bool lost = false;
    const char* end = wtf8ToWindows1252(text.bytes, scratch.data(), &lost);
    if (lost)
        return std::nullopt;
    return QByteArrayView(scratch.constData(), end - scratch.constData());
}

bool ProfileEncoding::take(Text text, qsizetype station)
{
    if (isAscii(text.bytes))
        return true;
    const std::optional<QByteArrayView> formed = inForm(text, m_scratch);
    bool unicode = false;
    switch (m_encoding) {
    case TextEncoding::Ansi:
        if (!m_windows1252) { // another code page, the form WTF-8
            bool lossy = false;
            // formed can be dereferenced here, because inForm fails only when the form is
            // Windows-1252.
            const QByteArray ansi = encodeAnsi(fromWtf8(*formed), &lossy);
            unicode = lossy;
            m_mayLookLikeUtf8 = m_mayLookLikeUtf8 || mayPassForUtf8(ansi);
        } else if (!formed) {
            unicode = true;
        } else {
            m_mayLookLikeUtf8 = m_mayLookLikeUtf8 || mayPassForUtf8(*formed);
        }
        // Only the last station is remembered, so its texts must come one after another to count
        // once: 4, 4, 7 add two. A negative station is not counted.
        if (unicode && station >= 0 && station != m_lastUnicodeStation) {
            m_lastUnicodeStation = station;
            if (m_unicodeStations++ == 0)
                m_firstUnicodeStation = station;
        }
        break;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        // UTF-8 has no valid form for half a surrogate pair, though WTF-8 carries it; UTF-16 below
        // can hold it.
        unicode = !text.windows1252 && hasUnpairedSurrogate(text.bytes);
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        break;
    }
    m_needsUnicode = m_needsUnicode || unicode;
    return formed.has_value();
}

TextEncoding ProfileEncoding::output(const Lines& lines) const
{
    if (m_needsUnicode)
        return TextEncoding::Utf16Le;
    if (m_encoding == TextEncoding::Utf8) {
        bool nonAscii = false;
        lines([&](QByteArrayView chunk) {
            // Plain assignment is enough, as the callback returns false at the first chunk that is
            // not ASCII.
            nonAscii = !isAscii(chunk);
            return !nonAscii;
        });
        return nonAscii ? TextEncoding::Utf16Le : TextEncoding::Utf8;
    }
    if (m_encoding != TextEncoding::Ansi)
        return m_encoding;
    // Our own reader takes mark-less bytes that are valid UTF-8 for UTF-8; ANSI text that happens
    // to look so would come back changed.
    if (!m_mayLookLikeUtf8 && !baseMayLookLikeUtf8())
        return TextEncoding::Ansi;
    bool looksUtf8 = true, nonAscii = false;
    QByteArray ansi;
    lines([&](QByteArrayView chunk) {
        QByteArrayView bytes = chunk;
        if (!m_windows1252) {
            ansi = encodeAnsi(fromWtf8(chunk));
            bytes = ansi;
        }
        nonAscii = nonAscii || !isAscii(bytes);
        // Pieces end at line ends, where no UTF-8 sequence can be cut.
        looksUtf8 = bytes.isValidUtf8();
        return looksUtf8;
    });
    // Windows-1252 bytes C3 A9 are also valid UTF-8, so such a file becomes UTF-16; a lone E9
    // before a line end is not, and stays ANSI. Pure ASCII reads the same either way.
    return looksUtf8 && nonAscii ? TextEncoding::Utf16Le : TextEncoding::Ansi;
}

// m_mayLookLikeUtf8 is not reset; left set, it costs output a scan but does not change the answer.
void ProfileEncoding::written(TextEncoding encoding, QByteArrayView text)
{
    m_encoding = encoding;
    m_needsUnicode = false;
    m_base = m_windows1252 && encoding == TextEncoding::Ansi ? text : QByteArrayView();
    m_baseMayLookLikeUtf8.reset();
}
