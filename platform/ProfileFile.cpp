#include "platform/ProfileFile.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"

#include <QDir>

#include <cstring>
#include <limits>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 kKeyIndexThreshold = 32; // sections longer than this get a hash index of keys
constexpr qsizetype kChunk = 1 << 20;

// Blanks are space, TAB, VT and FF, nothing else (no U+00A0).
char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// A NUL ends the name or value it stands in, and with it the line.
QByteArrayView cutAtNul(QByteArrayView s)
{
    const void* nul = std::memchr(s.data(), 0, size_t(s.size()));
    return nul ? s.first(static_cast<const char*>(nul) - s.data()) : s;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

quint32 hashName(QByteArrayView s)
{
    quint32 h = 2166136261u;
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(foldAscii(c))) * 16777619u;
    return h;
}

// The name of a "[name]" line, or false when the line is no section header.
bool headerName(QByteArrayView line, QByteArrayView* name)
{
    line = cutAtNul(line);
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] != '[')
        return false;
    const qsizetype close = line.lastIndexOf(']');
    if (close <= i)
        return false;
    *name = trimmedBlanks(line.sliced(i + 1, close - i - 1));
    return true;
}

// Key and value of an entry line. "key=value"; or a line without "=", which is an entry named by
// its whole trimmed text with no value (*valued false): it reads as the default and hides later
// entries of its name. Comment lines and blank lines are no entries.
bool entry(QByteArrayView line, QByteArrayView* key, QByteArrayView* value, bool* valued = nullptr)
{
    line = cutAtNul(line);
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i < line.size() && line[i] == ';')
        return false;
    const qsizetype eq = line.indexOf('=');
    if (valued)
        *valued = eq >= 0;
    if (eq < 0) {
        *key = trimmedBlanks(line);
        if (value)
            *value = {};
        return !key->isEmpty();
    }
    *key = trimmedBlanks(line.first(eq));
    if (value)
        *value = trimmedBlanks(line.sliced(eq + 1));
    return true;
}

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

QStringView cutAtNul(QStringView s)
{
    const qsizetype nul = s.indexOf(QChar(0));
    return nul >= 0 ? s.first(nul) : s;
}

// How the profile functions see a name they are given: up to a NUL, trimmed.
QStringView asGiven(QStringView name)
{
    return trimmedBlanks(cutAtNul(name));
}

void setWtf8(QByteArray& out, QStringView text)
{
    out.resize(0);
    appendWtf8(out, text);
}

// Whether a character that is a UTF-8 lead byte in Windows-1252 is followed by one that is a
// continuation byte there: only then can ANSI text pass for UTF-8.
bool hasUnpairedSurrogate(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

bool mayLookLikeUtf8(QStringView s)
{
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0xC2 && c <= 0xF4) {
            const char16_t d = s[i + 1].unicode();
            if ((d >= 0xA0 && d <= 0xBF) || (d >= 0x80 && d < 0xA0) || d > 0xFF)
                return true;
        }
    }
    return false;
}

QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.append(text.sliced(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    lines.append(text.sliced(start));
    return lines;
}

} // namespace

// Open addressing over ids (section or line numbers) with their names' hashes, so that a lookup
// compares names only where the hashes agree.
class ProfileFile::NameIndex {
public:
    template <typename Equal> qint32 find(quint32 hash, Equal&& equal) const
    {
        if (m_slots.isEmpty())
            return -1;
        const qsizetype mask = m_slots.size() - 1;
        for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.id < 0)
                return -1;
            if (slot.hash == hash && equal(slot.id))
                return slot.id;
        }
    }
    // Replaces the id stored for the same name, or adds it.
    template <typename Equal> void put(quint32 hash, qint32 id, Equal&& equal)
    {
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            grow();
        const qsizetype mask = m_slots.size() - 1;
        for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.id < 0) {
                slot = {hash, id};
                ++m_used;
                return;
            }
            if (slot.hash == hash && equal(slot.id)) {
                slot.id = id;
                return;
            }
        }
    }

private:
    struct Slot {
        quint32 hash;
        qint32 id;
    };
    void grow()
    {
        QList<Slot> old = std::move(m_slots);
        m_slots = QList<Slot>(qMax<qsizetype>(16, old.size() * 2), Slot{0, -1});
        const qsizetype mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id < 0)
                continue;
            qsizetype i = slot.hash & mask;
            while (m_slots[i].id >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    QList<Slot> m_slots;
    qsizetype m_used = 0;
};

ProfileFile::ProfileFile() : m_sectionIndex(std::make_unique<NameIndex>()) {}
ProfileFile::ProfileFile(ProfileFile&&) noexcept = default;
ProfileFile& ProfileFile::operator=(ProfileFile&&) noexcept = default;
ProfileFile::~ProfileFile() = default;

QString ProfileFile::writeFailureMessage(const QString& path)
{
    return u"In %1 kann nicht geschrieben werden"_s.arg(QDir::toNativeSeparators(path));
}

QString ProfileFile::storedValue(QStringView value)
{
    const QStringView given = asGiven(value);
    const QString flat = hasLineBreak(given) ? lineBreaksAsBlanks(given) : given.toString();
    QStringView v = trimmedBlanks(QStringView(flat));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toString();
}

ProfileFile ProfileFile::fromBytes(QByteArray bytes, qsizetype maxTextSize)
{
    ProfileFile file;
    file.parse(std::move(bytes), maxTextSize);
    return file;
}

ProfileFile ProfileFile::open(const QString& path)
{
    QByteArray bytes;
    if (tryReadFile(path, &bytes, kMaxFileSize) != ReadStatus::Ok)
        bytes.clear();
    ProfileFile file = fromBytes(std::move(bytes));
    file.m_path = path;
    return file;
}

ProfileFile ProfileFile::openForUpdate(const QString& path, qsizetype maxTextSize)
{
    QByteArray bytes;
    if (tryReadFile(path, &bytes, kMaxFileSize) == ReadStatus::Unreadable)
        throw ConversionError(writeFailureMessage(path));
    ProfileFile file = fromBytes(std::move(bytes), maxTextSize);
    // Writing back what could not be held would lose the file's content.
    if (file.m_tooLarge)
        throw ConversionError(writeFailureMessage(path));
    file.m_path = path;
    return file;
}

void ProfileFile::parse(QByteArray bytes, qsizetype maxTextSize)
{
    m_encoding = detectEncoding(bytes);
    qsizetype start = 0;
    switch (m_encoding) {
    case TextEncoding::Ansi:
        m_text = ansiToWtf8(bytes);
        // Invalid elsewhere, it may hold sequences that pass for UTF-8 once the rest is rewritten.
        for (qsizetype i = 0; i + 1 < bytes.size() && !m_mayLookLikeUtf8; ++i) {
            const auto lead = uchar(bytes[i]), next = uchar(bytes[i + 1]);
            m_mayLookLikeUtf8 = lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF;
        }
        break;
    case TextEncoding::Utf8:
        m_text = bytes;
        break;
    case TextEncoding::Utf8Bom:
        if (isValidUtf8(QByteArrayView(bytes).sliced(3))) {
            m_text = bytes;
            start = 3;
        } else {
            appendWtf8(m_text, fromUtf8KeepingMark(QByteArrayView(bytes).sliced(3)));
        }
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        appendWtf8(m_text, decodeUtf16(QByteArrayView(bytes).sliced(2),
                                       m_encoding == TextEncoding::Utf16Be));
        break;
    }
    bytes = QByteArray();              // shared with m_text, or a copy no longer needed
    if (m_text.size() > maxTextSize) { // UTF-16 grows when it becomes WTF-8
        m_text.clear();
        m_tooLarge = true;
        start = 0;
    }

    m_sections.append(Section{-1});
    m_sectionIndex->put(hashName({}), 0, [](qint32) { return false; });

    const char* text = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype pos = start;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        const auto line = qint32(m_lines.size());
        m_lines.append({quint32(pos), -1});
        QByteArrayView name;
        if (headerName(QByteArrayView(text + pos, end - pos), &name)) {
            const auto section = qint32(m_sections.size());
            m_sections.append(Section{line});
            // The first section of a name counts; later ones are kept but never found.
            const quint32 hash = hashName(name);
            if (indexedSection(name, hash) < 0)
                m_sectionIndex->put(hash, section, [](qint32) { return false; });
        } else {
            Section& s = m_sections.last();
            if (s.last >= 0)
                m_lines[s.last].next = line;
            else
                s.first = line;
            s.last = line;
            ++s.count;
        }
        pos = end;
        if (pos < size && text[pos] == '\r')
            ++pos;
        if (pos < size && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r'))
            ++pos;
    }
}

QByteArrayView ProfileFile::lineText(qint32 line) const
{
    const char* begin = m_text.constData() + m_lines[line].begin;
    const char* end = m_text.constData() + m_text.size();
    const char* p = begin;
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return QByteArrayView(begin, p - begin);
}

QByteArrayView ProfileFile::sectionName(qint32 section) const
{
    const qint32 header = m_sections[section].header;
    QByteArrayView name;
    if (header >= 0)
        headerName(lineText(header), &name);
    return name;
}

QByteArrayView ProfileFile::lineKey(qint32 line) const
{
    QByteArrayView key;
    entry(lineText(line), &key, nullptr);
    return key;
}

qint32 ProfileFile::indexedSection(QByteArrayView name, quint32 hash) const
{
    return m_sectionIndex->find(hash, [&](qint32 id) { return sameName(sectionName(id), name); });
}

qint32 ProfileFile::findSection(QByteArrayView name) const
{
    if (m_lastSection >= 0 && m_lastName == name)
        return m_lastSection;
    const qint32 id = indexedSection(name, hashName(name));
    if (id < 0 || m_sections[id].removed)
        return -1;
    m_lastName.resize(0);
    m_lastName.append(name);
    m_lastSection = id;
    return id;
}

void ProfileFile::buildKeyIndex(qint32 section) const
{
    const Section& s = m_sections[section];
    s.keyIndex = qint32(m_keyIndexes.size());
    NameIndex& index = m_keyIndexes.emplace_back();
    for (qint32 line = s.first; line >= 0; line = m_lines[line].next) {
        QByteArrayView key;
        if (!entry(lineText(line), &key, nullptr))
            continue;
        const quint32 hash = hashName(key);
        auto same = [&](qint32 id) { return sameName(lineKey(id), key); };
        if (index.find(hash, same) < 0)
            index.put(hash, line, same);
    }
}

qint32 ProfileFile::findKey(qint32 section, QByteArrayView key) const
{
    const Section& s = m_sections[section];
    if (s.keyIndex < 0 && s.count > kKeyIndexThreshold)
        buildKeyIndex(section);
    if (s.keyIndex >= 0) {
        return m_keyIndexes[size_t(s.keyIndex)].find(
            hashName(key), [&](qint32 id) { return sameName(lineKey(id), key); });
    }
    for (qint32 line = s.first; line >= 0; line = m_lines[line].next) {
        QByteArrayView k;
        if (entry(lineText(line), &k, nullptr) && sameName(k, key))
            return line;
    }
    return -1;
}

QString ProfileFile::read(QStringView section, QStringView key, const QString& defaultValue) const
{
    setWtf8(m_name, asGiven(section));
    const qint32 s = findSection(m_name);
    if (s < 0)
        return defaultValue;
    setWtf8(m_key, asGiven(key));
    const qint32 line = findKey(s, m_key);
    if (line < 0)
        return defaultValue;
    QByteArrayView k, value;
    bool valued = false;
    entry(lineText(line), &k, &value, &valued);
    return valued ? fromWtf8(unquoted(value)) : defaultValue;
}

int ProfileFile::readInt(QStringView section, QStringView key, int defaultValue) const
{
    return parseProfileInt(read(section, key), defaultValue);
}

void ProfileFile::forEachKey(QStringView section,
                             const std::function<void(const QString&)>& visit) const
{
    setWtf8(m_name, asGiven(section));
    const qint32 s = findSection(m_name);
    if (s < 0)
        return;
    for (qint32 line = m_sections[s].first; line >= 0; line = m_lines[line].next) {
        QByteArrayView key;
        if (entry(lineText(line), &key, nullptr))
            visit(fromWtf8(key));
    }
}

// Adds the text a + b + c and an LF to m_text; returns where it begins.
quint32 ProfileFile::store(QByteArrayView a, QByteArrayView b, QByteArrayView c)
{
    // The file's last line may have no line end; it must not run into what follows.
    if (!m_text.isEmpty() && m_text.back() != '\n' && m_text.back() != '\r')
        m_text.append('\n');
    const qint64 begin = m_text.size();
    const qint64 end = begin + a.size() + b.size() + c.size() + 1;
    if (end > kMaxTextSize || m_lines.size() >= std::numeric_limits<qint32>::max() - 1)
        throw ConversionError(writeFailureMessage(m_path));
    m_text.resize(end);
    char* p = m_text.data() + begin;
    for (const QByteArrayView part : {a, b, c}) {
        if (!part.isEmpty())
            std::memcpy(p, part.data(), size_t(part.size()));
        p += part.size();
    }
    *p = '\n';
    return quint32(begin);
}

qint32 ProfileFile::addSection(QByteArrayView name)
{
    const quint32 begin = store("[", name, "]");
    const auto line = qint32(m_lines.size());
    const auto section = qint32(m_sections.size());
    m_lines.append({begin, -1});
    m_sections.append(Section{line});
    m_sectionIndex->put(hashName(name), section,
                        [&](qint32 id) { return sameName(sectionName(id), name); });
    m_lastName.resize(0);
    m_lastName.append(name);
    m_lastSection = section;
    return section;
}

qint32 ProfileFile::addLine(qint32 section, quint32 begin)
{
    const auto line = qint32(m_lines.size());
    m_lines.append({begin, -1});
    Section& s = m_sections[section];
    if (s.last >= 0)
        m_lines[s.last].next = line;
    else
        s.first = line;
    s.last = line;
    ++s.count;
    QByteArrayView key;
    if (s.keyIndex >= 0 && entry(lineText(line), &key, nullptr)) {
        NameIndex& index = m_keyIndexes[size_t(s.keyIndex)];
        const quint32 hash = hashName(key);
        auto same = [&](qint32 id) { return sameName(lineKey(id), key); };
        if (index.find(hash, same) < 0)
            index.put(hash, line, same);
    }
    return line;
}

// Notes what a text needs of the file's encoding: an ANSI file needs UTF-16 for characters the
// code page cannot hold, a UTF-8 file for unpaired surrogates.
void ProfileFile::noteText(QStringView text)
{
    if (m_needsUnicode)
        return;
    switch (m_encoding) {
    case TextEncoding::Ansi:
        if (!ansiCanHold(text))
            m_needsUnicode = true;
        else if (!m_mayLookLikeUtf8 && mayLookLikeUtf8(text))
            m_mayLookLikeUtf8 = true;
        break;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        m_needsUnicode = hasUnpairedSurrogate(text);
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        break;
    }
}

void ProfileFile::write(QStringView section, QStringView key, QStringView value)
{
    QStringView v = asGiven(value);
    QString flat;
    if (hasLineBreak(v)) {
        flat = lineBreaksAsBlanks(v);
        v = trimmedBlanks(QStringView(flat));
    }
    const QStringView k = asGiven(key);
    const QStringView sectionName = asGiven(section);
    noteText(sectionName);
    noteText(k);
    noteText(v);

    setWtf8(m_name, sectionName);
    qint32 s = findSection(m_name);
    if (s < 0) {
        s = addSection(m_name);
        m_changed = true;
    }
    setWtf8(m_value, v);

    if (hasLineBreak(k) || k.startsWith(u';')) {
        writeLiteral(s, k, m_value);
        return;
    }

    setWtf8(m_key, k);
    const qint32 line = findKey(s, m_key);
    if (line >= 0) {
        QByteArrayView oldKey, oldValue;
        bool valued = false;
        entry(lineText(line), &oldKey, &oldValue, &valued);
        if (valued && oldValue == m_value)
            return;
        // The key keeps its spelling in the file; copied first, as storing may move m_text.
        m_key.resize(0);
        m_key.append(oldKey);
        m_lines[line].begin = store(m_key, "=", m_value);
    } else {
        addLine(s, store(m_key, "=", m_value));
    }
    m_changed = true;
}

// A key with line breaks (the favourites file's comment entry) stands as lines of its own, the
// last of them "line=value". When the section holds those lines already, only the value is
// brought up to date, so the entry stays once in the file however often it is written.
void ProfileFile::writeLiteral(qint32 section, QStringView key, QByteArrayView value)
{
    QList<QByteArray> lines;
    for (const QStringView line : splitLines(key)) {
        lines.append(QByteArray());
        setWtf8(lines.last(), trimmedBlanks(line));
    }
    const qsizetype k = lines.size();
    for (qint32 line = m_sections[section].first; line >= 0; line = m_lines[line].next) {
        qint32 at = line;
        qsizetype matched = 0;
        for (; matched < k - 1 && at >= 0; ++matched, at = m_lines[at].next) {
            if (!sameName(trimmedBlanks(cutAtNul(lineText(at))), lines[matched]))
                break;
        }
        if (matched < k - 1 || at < 0)
            continue;
        const QByteArrayView last = cutAtNul(lineText(at));
        const qsizetype eq = last.indexOf('=');
        if (eq < 0 || !sameName(trimmedBlanks(last.first(eq)), lines[k - 1]))
            continue;
        if (trimmedBlanks(last.sliced(eq + 1)) != value) {
            const QByteArray spelled = trimmedBlanks(last.first(eq)).toByteArray();
            m_lines[at].begin = store(spelled, "=", value);
            m_changed = true;
        }
        return;
    }
    for (qsizetype i = 0; i < k - 1; ++i)
        addLine(section, store(lines[i]));
    addLine(section, store(lines[k - 1], "=", value));
    m_changed = true;
}

void ProfileFile::removeSections(const std::function<bool(const QString&)>& accept)
{
    for (qsizetype i = 1; i < m_sections.size(); ++i) {
        Section& s = m_sections[i];
        if (!s.removed && accept(fromWtf8(sectionName(qint32(i))))) {
            s.removed = true;
            m_changed = true;
        }
    }
    m_lastSection = -1;
}

TextEncoding ProfileFile::encoding() const
{
    return outputEncoding();
}

TextEncoding ProfileFile::outputEncoding() const
{
    // A text the file's encoding cannot hold makes the whole file UTF-16LE rather than lose it.
    if (m_needsUnicode)
        return TextEncoding::Utf16Le;
    if (m_encoding == TextEncoding::Utf8)
        return utf8WithoutMarkOutput();
    if (m_encoding != TextEncoding::Ansi)
        return m_encoding;
    // Our own reader takes marked-less bytes that are valid UTF-8 for UTF-8; ANSI text that
    // happens to look so would come back changed, so it is written as UTF-16LE instead.
    if (!m_mayLookLikeUtf8)
        return TextEncoding::Ansi;
    bool looksUtf8 = true, nonAscii = false;
    serialize(TextEncoding::Ansi, [&](QByteArrayView chunk) {
        if (!looksUtf8)
            return;
        nonAscii = nonAscii || !isAscii(chunk);
        // Chunks end at line ends, where no UTF-8 sequence can be cut.
        looksUtf8 = isValidUtf8(chunk);
    });
    return looksUtf8 && nonAscii ? TextEncoding::Utf16Le : TextEncoding::Ansi;
}

// The Windows profile functions read a file without a mark in the ANSI code page, so written back
// as UTF-8 every non-ASCII character would reach them garbled; as UTF-16LE with its mark they
// read all of it, and so do we.
TextEncoding ProfileFile::utf8WithoutMarkOutput() const
{
    bool nonAscii = false;
    serialize(TextEncoding::Utf8,
              [&](QByteArrayView chunk) { nonAscii = nonAscii || !isAscii(chunk); });
    return nonAscii ? TextEncoding::Utf16Le : TextEncoding::Utf8;
}

void ProfileFile::serialize(TextEncoding encoding,
                            const std::function<void(QByteArrayView)>& sink) const
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        sink("\xEF\xBB\xBF");
        break;
    case TextEncoding::Utf16Le:
        sink(QByteArrayView("\xFF\xFE", 2));
        break;
    case TextEncoding::Utf16Be:
        sink(QByteArrayView("\xFE\xFF", 2));
        break;
    case TextEncoding::Ansi:
    case TextEncoding::Utf8:
        break;
    }
    QByteArray chunk;
    chunk.reserve(qMin<qsizetype>(kChunk, m_text.size() + 2 * m_lines.size()) + 64);
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        switch (encoding) {
        case TextEncoding::Ansi:
            sink(encodeAnsi(fromWtf8(chunk)));
            break;
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            // UTF-8 has no unpaired surrogates: they become U+FFFD (same length).
            for (qsizetype i = 0; i + 2 < chunk.size(); ++i) {
                if (uchar(chunk[i]) == 0xED && uchar(chunk[i + 1]) >= 0xA0) {
                    chunk[i] = char(0xEF);
                    chunk[i + 1] = char(0xBF);
                    chunk[i + 2] = char(0xBD);
                }
            }
            sink(chunk);
            break;
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be: {
            const QString text = fromWtf8(chunk);
            QByteArray bytes(text.size() * 2, Qt::Uninitialized);
            const bool big = encoding == TextEncoding::Utf16Be;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t c = text[i].unicode();
                bytes[2 * i + (big ? 1 : 0)] = char(c & 0xFF);
                bytes[2 * i + (big ? 0 : 1)] = char(c >> 8);
            }
            sink(bytes);
            break;
        }
        }
        chunk.resize(0);
    };
    auto put = [&](qint32 line) {
        chunk.append(lineText(line)).append("\r\n");
        if (chunk.size() >= kChunk)
            flush();
    };
    for (const Section& s : m_sections) {
        if (s.removed)
            continue;
        if (s.header >= 0)
            put(s.header);
        for (qint32 line = s.first; line >= 0; line = m_lines[line].next)
            put(line);
    }
    flush();
}

QByteArray ProfileFile::toBytes() const
{
    QByteArray bytes;
    serialize(outputEncoding(), [&](QByteArrayView chunk) { bytes.append(chunk); });
    return bytes;
}

void ProfileFile::release()
{
    if (!m_changed)
        return;
    const TextEncoding encoding = outputEncoding();
    AtomicFile file(m_path);
    bool ok = file.open();
    if (ok) {
        serialize(encoding, [&](QByteArrayView chunk) { ok = ok && file.write(chunk); });
        ok = ok && file.commit();
    }
    if (!ok)
        throw ConversionError::fromSystem(writeFailureMessage(m_path), file.error());
    m_encoding = encoding;
    m_needsUnicode = false;
    m_mayLookLikeUtf8 = false;
    m_changed = false;
}

int parseProfileInt(QStringView text, int defaultValue)
{
    QString s = text.toString();
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'))
        s.replace(0, 2, u"$"_s);
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == s.size())
        return defaultValue;
    quint64 value = 0;
    int significant = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return defaultValue;
        if (value == 0 && digit == 0)
            continue; // leading zeros do not count
        if (++significant > (base == 16 ? 8 : 10))
            return defaultValue;
        value = value * quint64(base) + quint64(digit);
    }
    if (base == 16) {
        const auto pattern = qint32(quint32(value));
        return negative ? qint32(0u - quint32(pattern)) : pattern;
    }
    if (negative)
        return value <= 2147483648ULL ? int(-qint64(value)) : defaultValue;
    return value <= 2147483647ULL ? int(value) : defaultValue;
}
