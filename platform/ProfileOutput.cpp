// The profile model written out: which encoding the file gets, and its bytes in it.
#include "platform/ProfileModel.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString profileWriteFailure(const QString& path)
{
    return u"In %1 kann nicht geschrieben werden"_s.arg(QDir::toNativeSeparators(path));
}

namespace {

void putUtf16(QByteArray& out, QStringView text, bool bigEndian)
{
    out.resize(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[2 * i + (bigEndian ? 1 : 0)] = char(c & 0xFF);
        out[2 * i + (bigEndian ? 0 : 1)] = char(c >> 8);
    }
}

} // namespace

TextEncoding ProfileModel::outputEncoding() const
{
    // A text the file's encoding cannot hold makes the whole file UTF-16LE rather than lose it.
    if (m_needsUnicode)
        return TextEncoding::Utf16Le;
    if (m_encoding == TextEncoding::Utf8) {
        // The Windows functions read a file without a mark in the ANSI code page, so written back
        // as UTF-8 every non-ASCII character would reach them garbled; as UTF-16LE with its mark
        // they read all of it, and so do we.
        bool nonAscii = false;
        serializeLines([&](QByteArrayView chunk) {
            nonAscii = !isAscii(chunk);
            return !nonAscii;
        });
        return nonAscii ? TextEncoding::Utf16Le : TextEncoding::Utf8;
    }
    if (m_encoding != TextEncoding::Ansi)
        return m_encoding;
    // Our own reader takes mark-less bytes that are valid UTF-8 for UTF-8; ANSI text that happens
    // to look so would come back changed, so it is written as UTF-16LE instead.
    if (!m_baseMayLookLikeUtf8)
        m_baseMayLookLikeUtf8 = m_windows1252 ? mayPassForUtf8(m_base) : false;
    if (!m_mayLookLikeUtf8 && !*m_baseMayLookLikeUtf8)
        return TextEncoding::Ansi;
    bool looksUtf8 = true, nonAscii = false;
    serialize(TextEncoding::Ansi, [&](QByteArrayView chunk) {
        nonAscii = nonAscii || !isAscii(chunk);
        // Chunks end at line ends, where no UTF-8 sequence can be cut.
        looksUtf8 = isValidUtf8(chunk);
        return looksUtf8;
    });
    return looksUtf8 && nonAscii ? TextEncoding::Utf16Le : TextEncoding::Ansi;
}

// Every line that is not removed, in the model's form, CR LF after each; pieces end at line ends.
bool ProfileModel::serializeLines(const ByteSink& sink) const
{
    ChunkedOutput out(sink);
    auto put = [&](qint32 line) { return out.append(lineText(line)) && out.append("\r\n"); };
    for (const Section& s : m_sections) {
        if (s.removed)
            continue;
        if (s.header >= 0 && !put(s.header))
            return false;
        for (qint32 line = s.first; line >= 0; line = m_lines[line].next) {
            if (!put(line))
                return false;
        }
    }
    return out.flush();
}

bool ProfileModel::serialize(TextEncoding encoding, const ByteSink& sink) const
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        if (!sink("\xEF\xBB\xBF"))
            return false;
        break;
    case TextEncoding::Utf16Le:
        if (!sink(QByteArrayView("\xFF\xFE", 2)))
            return false;
        break;
    case TextEncoding::Utf16Be:
        if (!sink(QByteArrayView("\xFE\xFF", 2)))
            return false;
        break;
    case TextEncoding::Ansi:
    case TextEncoding::Utf8:
        break;
    }
    if (encoding == TextEncoding::Ansi && m_windows1252)
        return serializeLines(sink);
    QByteArray converted;
    return serializeLines([&](QByteArrayView chunk) {
        QByteArrayView wtf8 = chunk;
        if (m_windows1252) {
            converted.resize(0);
            appendWindows1252AsWtf8(converted, chunk);
            wtf8 = converted;
        }
        switch (encoding) {
        case TextEncoding::Ansi:
            return sink(encodeAnsi(fromWtf8(wtf8)));
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom: {
            // UTF-8 has no unpaired surrogates: they become U+FFFD.
            if (!hasUnpairedSurrogate(wtf8))
                return sink(wtf8);
            QByteArray utf8 = wtf8.toByteArray();
            replaceUnpairedSurrogates(utf8.data(), utf8.size());
            return sink(utf8);
        }
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be: {
            QByteArray bytes;
            putUtf16(bytes, fromWtf8(wtf8), encoding == TextEncoding::Utf16Be);
            return sink(bytes);
        }
        }
        return false;
    });
}

void ProfileModel::written(TextEncoding encoding)
{
    m_encoding = encoding;
    m_needsUnicode = false;
    m_baseMayLookLikeUtf8.reset(); // what was written is in the file now, m_mayLookLikeUtf8 too
    m_changed = false;
}
