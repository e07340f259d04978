// The profile model written out: which encoding the file gets, and its bytes in it.
#include "profile/ProfileModel.h"

#include <QDir>

#include <cstring>

using namespace Qt::StringLiterals;

// Turns the model into the bytes of a profile file. serialize() puts out the byte order mark and
// re-encodes the chunks that serializeLines() gathers: the sections' lines first, then what the
// producers from appendNewSections() stream through a NewSections on the same output.
// outputEncoding() hands that line pass to the encoding policy, so a producer can run more than
// once and must give the same entries each time. The encoding is chosen first, the file serialised
// in it, and written() called once it is on disk.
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
        // The low byte goes first for little endian, second for big: U+20AC becomes AC 20 or 20
        // AC.
        out[2 * i + (bigEndian ? 1 : 0)] = char(c & 0xFF);
        out[2 * i + (bigEndian ? 0 : 1)] = char(c >> 8);
    }
}

} // namespace

TextEncoding ProfileModel::outputEncoding() const
{
    return m_encoding.output([&](const ByteSink& sink) { return serializeLines(sink); });
}

bool ProfileModel::serializeLines(const ByteSink& sink, bool withNew) const
{
    ChunkedOutput out(sink);
    auto put = [&](QByteArrayView line) { return out.append(line) && out.append("\r\n"); };
    for (qint32 i = 0; i < qint32(m_sections.size()); ++i) {
        const Section& s = m_sections[i];
        if (s.removed)
            continue;
        // Lines before the first header form a section without one, so they go out bare.
        if (s.header != kNoHeader && !put(textAt(s.header)))
            return false;
        bool ok = true;
        // The full line is written, not the part cut at a NUL, so the bytes after a NUL survive.
        // The assignment carries a refusal out, as forEachLineOf returns nothing.
        forEachLineOf(i, [&](QByteArrayView line, QByteArrayView) { return ok = put(line); });
        if (!ok)
            return false;
    }
    if (withNew) {
        for (const Producer& produce : m_new) {
            NewSections sections(*this, out);
            produce(sections);
            if (!sections.m_ok)
                return false;
        }
    }
    return out.flush();
}

void ProfileModel::appendNewSections(Producer produce)
{
    // The producer stays after written(), so what it refers to must live as long as the model may
    // be serialised.
    m_new.push_back(std::move(produce));
    m_changed = true;
}

// Every text was noted, so the form holds it.
QByteArrayView ProfileModel::NewSections::formed(Text text, QByteArray& scratch) const
{
    const std::optional<QByteArrayView> inForm = m_model.inForm(text, scratch);
    Q_ASSERT(inForm);
    return inForm.value_or(QByteArrayView());
}

void ProfileModel::NewSections::write(QByteArrayView section, QByteArrayView key, Text value)
{
    const KeyValue entry{key, value};
    writeSection(section, {&entry, 1});
}

void ProfileModel::NewSections::writeSection(QByteArrayView section,
                                             std::span<const KeyValue> entries)
{
    // Each entry's key and value as written: plain ones, most of them, are in every form as
    // they stand.
    if (m_scratch.size() < 3 * entries.size()) {
        // Growing happens before the loop because the views in m_formed may point into these
        // buffers.
        m_scratch.resize(3 * entries.size());
        m_formed.resize(2 * entries.size());
    }
    qsizetype size = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [key, value, plain] = entries[i];
        QByteArray* scratch = &m_scratch[3 * i];
        QByteArrayView& formedKey = m_formed[2 * i];
        QByteArrayView& formedValue = m_formed[2 * i + 1];
        formedKey =
            plain || profile::isPlain(key) ? key : formed({profile::asGiven(key)}, scratch[0]);
        // storedForm may return a view into scratch[1], so the conversion needs a buffer of its
        // own.
        formedValue =
            plain || profile::isPlain(value.bytes)
                ? value.bytes
                : formed({profile::storedForm(value.bytes, scratch[1]), value.windows1252},
                         scratch[2]);
        // The 3 is for "=", CR and LF: key "Name" with value "Jazz" takes 11 bytes.
        size += formedKey.size() + formedValue.size() + 3;
    }
    if (!profile::isPlain(section))
        section = profile::asGiven(section);
    // The comparison is by exact bytes after trimming: " A " after "A" continues the section, "a"
    // starts a new header.
    const bool newSection = section != m_section;
    QByteArrayView header;
    if (newSection) {
        m_section.resize(0);
        m_section.append(section);
        header = profile::isPlain(section) ? section : formed({m_section}, m_sectionScratch);
        size += header.size() + 4;
    }
    QByteArray& out = m_out.pending();
    const qsizetype at = out.size();
    // size must match exactly what is put below, since p is written through unchecked.
    out.resize(at + size);
    char* p = out.data() + at;
    if (newSection) {
        *p++ = '[';
        p = putBytes(p, header);
        p = putBytes(p, "]\r\n");
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        p = putBytes(p, m_formed[2 * i]);
        *p++ = '=';
        p = putBytes(p, m_formed[2 * i + 1]);
        *p++ = '\r';
        *p++ = '\n';
    }
    // Checked only after whole entries, so chunks end at line ends; a failure sticks.
    m_ok = m_ok && m_out.flushWhenFull();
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
    if (encoding == TextEncoding::Ansi && isWindows1252())
        return serializeLines(sink);
    // Each chunk ends at a line end, so no character is split and each converts by itself.
    QByteArray converted;
    return serializeLines([&](QByteArrayView chunk) {
        QByteArrayView wtf8 = chunk;
        if (isWindows1252()) {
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
            // A surrogate and U+FFFD both take three bytes (ED A0 80 becomes EF BF BD), so the
            // copy is changed in place.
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
    m_encoding.written(encoding, m_base);
    m_changed = false;
}
