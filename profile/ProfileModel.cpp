/*
 * Holds the text of an INI file in memory and answers lookups and edits without moving existing
 * text. Parsing splits the text into sections and, where needed, chains of lines; both are ids and
 * offsets, not copies. New or changed lines go into a second buffer, and a line record is then
 * pointed at its new text. Writes first bring names and values into the kept form, converting the
 * whole model to WTF-8 when the form cannot hold one, and only then look up ids, since a
 * conversion renumbers them. Several lookups guess that the next request follows the last one in
 * file order.
 */
#include "profile/ProfileModel.h"

#include "core/ConversionError.h"
#include "platform/TextLines.h"

#include <algorithm>
#include <cstring>
#include <limits>

using profile::asGiven;
using profile::cutAtNul;
using profile::hashName;
using profile::sameName;
using profile::storedForm;
using profile::unquoted;

namespace {

constexpr qint32 kKeyIndexThreshold = 32; // sections longer than this get a hash index of keys

// Room for one more element or n more bytes, doubling as it grows, in large pages once large.
template <typename Buffer> void makeRoom(Buffer& buffer, qsizetype n = 1)
{
    // Grows to at least twice the capacity or by 4096 elements, whichever is more. An empty buffer
    // asked for one element reserves 4096, and a full one of 4096 goes to 8192. Pointers and views
    // into the buffer are void after growth.
    if (buffer.capacity() - buffer.size() >= n)
        return;
    buffer.reserve(qMax(2 * buffer.capacity(), buffer.size() + qMax<qsizetype>(n, 4096)));
    adviseLargePages(buffer.constData(),
                     buffer.capacity() * qsizetype(sizeof(*buffer.constData())));
}

} // namespace

ProfileModel::ProfileModel() = default;
ProfileModel::ProfileModel(ProfileModel&&) noexcept = default;
ProfileModel& ProfileModel::operator=(ProfileModel&&) noexcept = default;
ProfileModel::~ProfileModel() = default;

void ProfileModel::parse(ProfileText text)
{
    // The text moves in first because m_base is a view into it, and index() then works on m_base.
    // The NUL flag is cleared here and not in index(), which also runs after a conversion, where
    // the flag has to keep its value.
    m_text = std::move(text);
    m_base = m_text.text();
    m_encoding = ProfileEncoding(m_text);
    m_added.clear();
    m_new.clear();
    m_hasNul = false;
    index();
}

// Finds the sections of the text; only long ones have their lines indexed now.
void ProfileModel::index()
{
    m_lines.clear();
    m_sections.clear();
    m_sectionNames = Names();
    m_keyIndexes.clear();
    m_shadowedLines.clear();
    // These caches hold ids and entries of the text indexed before, so they must be dropped
    // whenever the text is indexed anew.
    m_lastSection = m_lastKeyLine = m_lastKeySection = m_entriesOf = -1;
    // Room that is never touched costs no memory, only address space.
    m_sections.reserve(m_base.size() / 64 + 16);
    adviseLargePages(m_sections.constData(), m_sections.capacity() * qsizetype(sizeof(Section)));
    // Section 0 takes the lines before the first header. It exists even in an empty file, so
    // back() below has an element to count on.
    m_sections.append(Section{kNoHeader});

    const char* text = m_base.data();
    forEachLine(
        text, m_base.size(),
        [&](qsizetype b, qsizetype e) {
            QByteArrayView content(text + b, e - b);
            if (m_hasNul)
                content = cutAtNul(content);
            // A header opens a section and is not counted among its lines. The count takes in
            // blank and comment lines too, so it measures the lines to walk, not the entries.
            if (const auto name = profile::headerName(content))
                m_sections.append(headed(quint32(b), name->data() - (text + b), name->size()));
            else
                ++m_sections.back().count;
        },
        &m_hasNul);
    // Sections below this id have their text in m_base; those added later have theirs in m_added.
    // sectionText() needs the border to find where the last parsed section ends.
    m_parsedSections = qint32(m_sections.size());
    for (qint32 i = 0; i < m_parsedSections; ++i) {
        if (m_sections[i].count > kKeyIndexThreshold)
            indexLines(i);
    }

    // The first section of a name counts; later ones are kept but never found.
    m_sectionNames.parsed.reserve(m_sections.size());
    for (qint32 i = 0; i < qint32(m_sections.size()); ++i)
        m_sectionNames.parsed.add(hashName(sectionName(i)), i);
    m_sectionNames.parsed.sort(
        [&](qint32 a, qint32 b) { return sameName(sectionName(a), sectionName(b)); },
        [&](qint32 id) { m_sections[id].shadowed = true; });
}

// The lines of a parsed section, without its header. The header must be an offset into m_base,
// which does not hold for sections made by addSection(); those count as indexed from the start, so
// indexLines() never asks for their text.
QByteArrayView ProfileModel::sectionText(qint32 section) const
{
    const quint32 header = m_sections[section].header;
    qsizetype begin = 0;
    if (header != kNoHeader) {
        // After the header line and its line end.
        const char* p = m_base.data();
        // Steps over CR LF, a lone CR or a lone LF. For "[A]" followed by CR LF at offset 0 the
        // line end is 3, and the two steps bring begin to 5.
        begin = findLineEnd(p + header, p + m_base.size()) - p;
        if (begin < m_base.size() && p[begin] == '\r')
            ++begin;
        if (begin < m_base.size() && p[begin] == '\n')
            ++begin;
    }
    // The next header ends the section only if it was parsed too. An added section's header lies
    // at or past the end of m_base and would take the view out of the text.
    const qsizetype end =
        section + 1 < m_parsedSections ? m_sections[section + 1].header : m_base.size();
    return m_base.sliced(begin, qMax(begin, end) - begin);
}

// Gives each line of the section a record and chains the records in file order. It does so once
// per section, and has to run before any line is added or changed, since the chain is what edits
// work on.
void ProfileModel::indexLines(qint32 section)
{
    Section& s = m_sections[section];
    if (s.indexed)
        return;
    s.indexed = true;
    makeRoom(m_lines, s.count);
    // Counted from zero again because link() adds one for each line; the old count served only to
    // reserve room.
    s.count = 0;
    const QByteArrayView text = sectionText(section);
    // Line records hold offsets from the start of m_base, not from the start of the section.
    const qsizetype offset = text.data() - m_base.data();
    forEachLine(text.data(), text.size(), [&](qsizetype b, qsizetype) {
        const auto line = qint32(m_lines.size());
        makeRoom(m_lines);
        m_lines.append({quint32(offset + b), -1});
        link(section, line);
    });
}

std::optional<ProfileModel::KeyEntry> ProfileModel::keyEntry(qint32 section,
                                                             QByteArrayView key) const
{
    // An indexed section is searched through its line records, which follow edits. An unindexed
    // one has not been edited, so the entries cached below stay right until the text is indexed
    // anew.
    if (m_sections[section].indexed) {
        const qint32 line = findKey(section, key);
        return line >= 0 ? profile::entry(lineContent(line)) : std::nullopt;
    }
    // Lookups come key after key in one section (an update's writes): its entries are taken in
    // one pass, for all of them.
    if (m_entriesOf != section) {
        // All entries are kept in file order, duplicates included, so the search below returns the
        // first of a key.
        m_entriesOf = section;
        m_entries.clear();
        forEachLineOf(section, [&](QByteArrayView, QByteArrayView content) {
            if (const auto e = profile::entry(content))
                m_entries.push_back(*e);
            return true;
        });
    }
    for (const KeyEntry& e : m_entries) {
        if (sameName(e.key, key))
            return e;
    }
    return std::nullopt;
}

// The line becomes the section's last.
void ProfileModel::link(qint32 section, qint32 line)
{
    Section& s = m_sections[section];
    if (s.last >= 0)
        m_lines[s.last].next = line;
    else
        s.first = line;
    s.last = line;
    ++s.count;
}

QByteArrayView ProfileModel::textAt(quint32 begin, qsizetype offset, qsizetype size) const
{
    // Offsets run through both buffers as if they were one: below the size of m_base they point
    // into it, from there on into m_added. With a base of 1000 bytes, 1200 means byte 200 of
    // m_added. The view lasts only until m_added grows.
    const char* p = begin < quint32(m_base.size()) ? m_base.data() + begin
                                                   : m_added.constData() + (begin - m_base.size());
    return QByteArrayView(p + offset, size);
}

QByteArrayView ProfileModel::textAt(quint32 begin) const
{
    const char* p;
    const char* end;
    if (begin < quint32(m_base.size())) {
        p = m_base.data() + begin;
        end = m_base.data() + m_base.size();
    } else {
        p = m_added.constData() + (begin - m_base.size());
        end = m_added.constData() + m_added.size();
    }
    // In m_added the search stops at the LF that store() puts after each line.
    return QByteArrayView(p, findLineEnd(p, end) - p);
}

// A line as the profile rules see it: up to a NUL.
QByteArrayView ProfileModel::lineContent(qint32 line) const
{
    return m_hasNul ? cutAtNul(lineText(line)) : lineText(line);
}

ProfileModel::Section ProfileModel::headed(quint32 header, qsizetype nameOffset, qsizetype nameSize)
{
    Section s{header};
    // The name's place is kept in 16 bits each, so "[Main]" gets offset 1 and size 4. A name too
    // far in or too long stays marked unknown, and sectionName() then parses the header line
    // again.
    if (nameOffset < kNameUnknown && nameSize < kNameUnknown) {
        s.nameOffset = quint16(nameOffset);
        s.nameSize = quint16(nameSize);
    }
    return s;
}

QByteArrayView ProfileModel::sectionName(qint32 section) const
{
    const Section& s = m_sections[section];
    const quint32 header = s.header;
    if (header == kNoHeader)
        return {};
    if (s.nameSize != kNameUnknown)
        return textAt(header, s.nameOffset, s.nameSize);
    const QByteArrayView line = textAt(header);
    return profile::headerName(m_hasNul ? cutAtNul(line) : line).value_or(QByteArrayView());
}

QByteArrayView ProfileModel::lineKey(qint32 line) const
{
    const auto e = profile::entry(lineContent(line));
    return e ? e->key : QByteArrayView();
}

qint32 ProfileModel::findSection(QByteArrayView name) const
{
    // The shortcut compares bytes exactly; another spelling of the same name takes the full
    // lookup. It does not test for removal, so whoever marks sections as removed has to reset
    // m_lastSection.
    if (m_lastSection >= 0 && m_lastName == name)
        return m_lastSection;
    const qint32 id = lookupSection(name, m_lastSection);
    if (id < 0)
        return -1;
    m_lastName.resize(0);
    m_lastName.append(name);
    m_lastSection = id;
    return id;
}

// Tries the section right after near first, which spares the hash when sections are asked for in
// file order. A shadowed neighbour is refused because an earlier section of that name counts. The
// last hit comes in as a parameter, so holds() can follow a position of its own without disturbing
// findSection()'s.
qint32 ProfileModel::lookupSection(QByteArrayView name, qint32 near) const
{
    qint32 id = near + 1;
    if (near < 0 || id >= qint32(m_sections.size()) || m_sections[id].shadowed ||
        m_sections[id].removed || !sameName(sectionName(id), name)) {
        const quint32 hash = hashName(name);
        auto same = [&](qint32 id) { return sameName(sectionName(id), name); };
        id = m_sectionNames.parsed.find(hash, same);
        // A parsed section that was removed may have been written anew.
        if (id < 0 || m_sections[id].removed)
            id = m_sectionNames.added.find(hash, same);
    }
    return id < 0 || m_sections[id].removed ? -1 : id;
}

// Indexes the keys of a section whose lines are already chained. Lines without an entry are left
// out, and later duplicates are marked in m_shadowedLines, which is numbered by line across all
// sections. Lines stored afterwards may lie beyond its end, so findKey() checks the size before
// reading it.
void ProfileModel::buildKeyIndex(qint32 section) const
{
    const Section& s = m_sections[section];
    s.keyIndex = qint32(m_keyIndexes.size());
    profile::SortedNames& index = m_keyIndexes.emplace_back().parsed;
    index.reserve(s.count);
    m_shadowedLines.resize(m_lines.size());
    for (qint32 line = s.first; line >= 0; line = m_lines[line].next) {
        if (const auto e = profile::entry(lineContent(line)))
            index.add(hashName(e->key), line);
    }
    index.sort([&](qint32 a, qint32 b) { return sameName(lineKey(a), lineKey(b)); },
               [&](qint32 line) { m_shadowedLines[size_t(line)] = true; });
}

qint32 ProfileModel::findKey(qint32 section, QByteArrayView key) const
{
    const Section& s = m_sections[section];
    // Counts all lines of the section: 32 are still walked one by one, 33 get an index. Once
    // built, the index stays in use and appendLine() keeps it up to date.
    if (s.keyIndex < 0 && s.count > kKeyIndexThreshold)
        buildKeyIndex(section);
    qint32 found = -1;
    if (s.keyIndex >= 0) {
        // The line after the last one found, when it is in this section, an entry (a blank or
        // comment line has no key, not the empty one) and first of its key.
        const qint32 next = m_lastKeyLine >= 0 ? m_lines[m_lastKeyLine].next : -1;
        const auto e = next >= 0 && size_t(next) < m_shadowedLines.size() &&
                               !m_shadowedLines[size_t(next)] && m_lastKeySection == section
                           ? profile::entry(lineContent(next))
                           : std::nullopt;
        if (e && sameName(e->key, key))
            found = next;
        else {
            const Names& names = m_keyIndexes[size_t(s.keyIndex)];
            const quint32 hash = hashName(key);
            auto same = [&](qint32 id) { return sameName(lineKey(id), key); };
            // The parsed names come first because lines appended after the index was built stand
            // later in the section, and the first line of a key counts.
            found = names.parsed.find(hash, same);
            if (found < 0)
                found = names.added.find(hash, same);
        }
    } else {
        for (qint32 line = s.first; line >= 0 && found < 0; line = m_lines[line].next) {
            const auto e = profile::entry(lineContent(line));
            if (e && sameName(e->key, key))
                found = line;
        }
    }
    if (found >= 0) {
        m_lastKeyLine = found;
        m_lastKeySection = section;
    }
    return found;
}

std::optional<ProfileModel::Text> ProfileModel::value(QByteArrayView section,
                                                      QByteArrayView key) const
{
    const std::optional<QByteArrayView> name = inForm({asGiven(section)}, m_name);
    const qint32 s = name ? findSection(*name) : -1;
    if (s < 0)
        return std::nullopt;
    // A key the form cannot hold is in no line of the file, so it counts as absent without a
    // search.
    const std::optional<QByteArrayView> k = inForm({asGiven(key)}, m_key);
    const std::optional<KeyEntry> e = k ? keyEntry(s, *k) : std::nullopt;
    if (!e || !e->valued)
        return std::nullopt;
    // Quotes are dropped only here, on reading; the stored text keeps them. The result may be a
    // view into the model's text, so use or copy it before the next write.
    return Text{unquoted(e->value), isWindows1252()};
}

void ProfileModel::forEachKey(QByteArrayView section, const std::function<void(Text)>& visit) const
{
    const std::optional<QByteArrayView> name = inForm({asGiven(section)}, m_name);
    const qint32 s = name ? findSection(*name) : -1;
    if (s < 0)
        return;
    forEachLineOf(s, [&](QByteArrayView, QByteArrayView content) {
        if (const auto e = profile::entry(content))
            visit({e->key, isWindows1252()});
        return true;
    });
}

void ProfileModel::forEachSectionName(const std::function<void(Text)>& visit) const
{
    // Goes through the sections unfiltered, so visit also gets the empty name of the lines before
    // the first header and the names of later duplicates.
    for (qint32 i = 0; i < qint32(m_sections.size()); ++i)
        visit({sectionName(i), isWindows1252()});
}

// Adds the line a + b + c and an LF to the written lines; returns where it begins. The parts come
// cut at a NUL already (names and values as given, keys as the file spells them), but for
// writeLines' own lines, which note a NUL themselves.
quint32 ProfileModel::store(QByteArrayView a, QByteArrayView b, QByteArrayView c)
{
    // The offset counts on from the end of m_base. With 1000 bytes there and 200 added, "[A]"
    // begins at 1200 and ends at 1204 with its LF. The limits are checked before anything is
    // touched, so a throw leaves text and line records as they were.
    const qint64 begin = m_base.size() + m_added.size();
    const qint64 end = begin + a.size() + b.size() + c.size() + 1;
    if (end > kMaxTextSize || m_lines.size() >= std::numeric_limits<qint32>::max() - 1)
        throw ConversionError(profileWriteFailure(m_path));
    const qsizetype at = m_added.size();
    // None of the parts may point into m_added, since growing can move it before they are copied.
    // Callers copy a spelling taken from the file for this reason.
    makeRoom(m_added, a.size() + b.size() + c.size() + 1);
    m_added.resize(at + a.size() + b.size() + c.size() + 1);
    char* p = m_added.data() + at;
    for (const QByteArrayView part : {a, b, c})
        p = putBytes(p, part);
    *p = '\n';
    return quint32(begin);
}

qint32 ProfileModel::addSection(QByteArrayView name)
{
    // Copied first: name may be one of the scratch buffers storing reuses.
    const QByteArray spelled = name.toByteArray();
    const quint32 begin = store("[", spelled, "]");
    const auto section = qint32(m_sections.size());
    makeRoom(m_sections);
    m_sections.append(headed(begin, 1, spelled.size()));
    // There is no parsed text to scan; the lines come one at a time through appendLine().
    m_sections.back().indexed = true;
    // A section is added only after a lookup failed, so one already listed under this name has
    // been removed. The name must lead to the new one from now on.
    m_sectionNames.added.replace(hashName(spelled), section,
                                 [&](qint32 id) { return sameName(sectionName(id), spelled); });
    m_lastName = spelled;
    m_lastSection = section;
    m_changed = true;
    return section;
}

void ProfileModel::appendLine(qint32 section, quint32 begin)
{
    // The section's existing lines have to be in the chain first, or the new line would come
    // before them.
    indexLines(section);
    const auto line = qint32(m_lines.size());
    makeRoom(m_lines);
    m_lines.append({begin, -1});
    link(section, line);
    const Section& s = m_sections[section];
    // Without a key index nothing more is needed: if one is built later, it reads the chain, this
    // line included.
    const auto e = s.keyIndex >= 0 ? profile::entry(lineContent(line)) : std::nullopt;
    if (e) {
        m_keyIndexes[size_t(s.keyIndex)].added.add(
            hashName(e->key), line, [&](qint32 id) { return sameName(lineKey(id), e->key); });
    }
    m_changed = true;
}

void ProfileModel::note(Text text, qsizetype station)
{
    if (!m_encoding.take(text, station))
        becomeWtf8();
}

// The model's text, Windows-1252 so far, as WTF-8 from now on: serialised as it stands and
// indexed anew (removed sections are gone then, which no lookup finds anyway).
void ProfileModel::becomeWtf8()
{
    // Built beside the old text, which serialising still reads. The reserve is only a start, as
    // the text can grow: "é" is the one byte E9 in Windows-1252 and the two bytes C3 A9 in WTF-8.
    auto text = std::make_shared<QByteArray>();
    text->reserve(m_base.size() + m_added.size());
    serializeLines(
        [&](QByteArrayView chunk) {
            appendWindows1252AsWtf8(*text, chunk);
            return true;
        },
        false);
    m_encoding.becomeWtf8();
    m_added.clear();
    m_base = *text;
    // The bytes are held through a pointer, so handing it over does not move the array that m_base
    // views.
    m_converted = std::move(text);
    // Sections and lines get new ids, so any id or view taken before the conversion is void.
    // Callers therefore convert first and look up afterwards.
    index();
}

namespace {

// Nothing to cut, trim, flatten or encode: most writes of a long list.
bool isPlainEntry(QByteArrayView key, QByteArrayView value)
{
    return profile::isPlain(key) && !key.startsWith(';') && profile::isPlain(value);
}

bool isPlainEntry(const ProfileModel::KeyValue& e)
{
    // The flag is the caller's word that the entry is plain and saves scanning its bytes.
    return e.plain || isPlainEntry(e.key, e.value.bytes);
}

// Whether writing the value over the entry found for its key changes nothing.
bool holdsValue(const std::optional<profile::Entry<QByteArrayView>>& e, QByteArrayView value)
{
    // Compares the stored bytes, quotes included, unlike value(), which drops them. Writing the
    // same value without its quotes is therefore a change.
    return e && e->valued && e->value == value;
}

} // namespace

// Tells whether writing these entries would leave the section as it is, keeping its buffers and
// position in probe. True is definite; false may only mean that the question was not settled, as
// with too many entries, a name or key that is not plain, or an indexed section. The caller then
// has to go through write().
bool ProfileModel::holds(QByteArrayView section, std::span<const KeyValue> entries,
                         Probe& probe) const
{
    if (entries.size() > Probe::kMost || !profile::isPlain(section))
        return false;
    // Each value as write() would store it.
    QByteArrayView formed[Probe::kMost];
    for (size_t i = 0; i < entries.size(); ++i) {
        const KeyValue& entry = entries[i];
        if (isPlainEntry(entry)) {
            formed[i] = entry.value.bytes;
            continue;
        }
        if (!profile::isPlain(entry.key) || entry.key.startsWith(';'))
            return false;
        const std::optional<QByteArrayView> inForm = m_encoding.inForm(
            {storedForm(entry.value.bytes, probe.m_flat), entry.value.windows1252},
            probe.m_formed[i]);
        if (!inForm)
            return false;
        formed[i] = *inForm;
    }
    const qint32 s = lookupSection(section, probe.m_near);
    if (s < 0 || m_sections[s].indexed)
        return false;
    probe.m_near = s;
    // The first entry of each key, as keyEntry finds it.
    std::optional<KeyEntry> found[Probe::kMost];
    // Counts entries, not keys. Two entries with the same key both match the same line, so
    // different values for one key make the answer false.
    size_t missing = entries.size();
    forEachLineOf(s, [&](QByteArrayView, QByteArrayView content) {
        const auto e = profile::entry(content);
        for (size_t i = 0; e && i < entries.size(); ++i) {
            if (!found[i] && sameName(e->key, entries[i].key)) {
                found[i] = e;
                --missing;
            }
        }
        // Ends the walk once each entry has met its line, so the rest of a section is not read.
        return missing > 0;
    });
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!holdsValue(found[i], formed[i]))
            return false;
    }
    return true;
}

void ProfileModel::write(QByteArrayView section, QByteArrayView key, Text value)
{
    if (profile::isPlain(section) && isPlainEntry(key, value.bytes)) {
        writeInForm(section, key, value.bytes);
        return;
    }
    section = asGiven(section);
    key = asGiven(key);
    const Text flat{storedForm(value.bytes, m_flat), value.windows1252};
    // A line that starts with ";" is a comment and not an entry, so such a key could not be found
    // again by findKey(); writeLines() compares whole lines instead.
    if (hasLineBreak(key) || key.startsWith(';')) {
        // A key with line breaks stands as lines of its own, the last of them "line=value".
        QList<QByteArray> lines;
        // The key "a", line break, "b" with value 1 gives the lines "a" and "b=1", each trimmed of
        // blanks.
        forEachLine(key.data(), key.size(), [&](qsizetype b, qsizetype e) {
            lines.append(trimmedBlanks(key.sliced(b, e - b)).toByteArray());
        });
        writeLines(section, lines, flat);
        return;
    }
    // Names and value are the caller's bytes or m_flat, which neither call below touches.
    // Every text noted, whether or not an earlier one already needs the form to change.
    const bool sectionFits = m_encoding.take({section});
    const bool keyFits = m_encoding.take({key});
    const bool valueFits = m_encoding.take(flat);
    // Converted before any lookup, because section ids change with it.
    if (!(sectionFits && keyFits && valueFits))
        becomeWtf8();
    // Each text has its own scratch buffer since all three views are in use at once. Dereferencing
    // relies on the calls above: either the form holds every text or it has just become WTF-8.
    writeInForm(*inForm({section}, m_name), *inForm({key}, m_key), *inForm(flat, m_value));
}

void ProfileModel::writeSection(QByteArrayView section, std::span<const KeyValue> entries)
{
    // Plain entries share one lookup of the section.
    const bool plain =
        profile::isPlain(section) && std::all_of(entries.begin(), entries.end(),
                                                 [](const KeyValue& e) { return isPlainEntry(e); });
    // One entry that is not plain sends all through write(), as it may convert the model midway
    // and a section id kept over the loop would be void.
    if (!plain) {
        for (const KeyValue& entry : entries)
            write(section, entry.key, entry.value);
        return;
    }
    const qint32 s = sectionInForm(section);
    for (const KeyValue& entry : entries)
        writeInForm(s, entry.key, entry.value.bytes);
}

qint32 ProfileModel::sectionInForm(QByteArrayView name)
{
    const qint32 s = findSection(name);
    return s >= 0 ? s : addSection(name);
}

void ProfileModel::writeInForm(QByteArrayView sectionName, QByteArrayView key, QByteArrayView value)
{
    writeInForm(sectionInForm(sectionName), key, value);
}

void ProfileModel::writeInForm(qint32 s, QByteArrayView key, QByteArrayView value)
{
    // Asks before indexing, so that an update which changes nothing creates no line records for
    // the section.
    if (!m_sections[s].indexed) {
        // Most writes of an update find the value there already.
        if (holdsValue(keyEntry(s, key), value))
            return;
        indexLines(s);
    }
    const qint32 line = findKey(s, key);
    if (line < 0) {
        appendLine(s, store(key, "=", value));
        return;
    }
    const auto old = profile::entry(lineContent(line));
    if (holdsValue(old, value))
        return;
    // The key keeps its spelling in the file; copied first, as storing may move the text.
    const QByteArray spelled = old->key.toByteArray();
    // Only the line's offset changes. Its id, its place in the chain and its key stay, so the
    // order of the file and the key index remain right; the old bytes are simply no longer
    // referred to. Writing "name" over "Name=a" with value b gives "Name=b".
    m_lines[line].begin = store(spelled, "=", value);
    m_changed = true;
}

void ProfileModel::writeLines(QByteArrayView section, const QList<QByteArray>& lines, Text value)
{
    // Section and value are copied because they may be views into scratch buffers that the steps
    // below use again.
    const QByteArray sectionText = asGiven(section).toByteArray();
    const QByteArray valueText = storedForm(value.bytes, m_flat).toByteArray();
    const bool sectionFits = m_encoding.take({sectionText});
    // take() stands left of && here and in the loop, so each text is noted even after an earlier
    // one did not fit.
    bool fits = m_encoding.take({valueText, value.windows1252}) && sectionFits;
    for (const QByteArray& line : lines) {
        fits = m_encoding.take({line}) && fits;
        // Has to be set before the lines are stored, so that lineContent() cuts them at the NUL
        // when they are read back.
        m_hasNul = m_hasNul || line.contains('\0');
    }
    if (!fits)
        becomeWtf8();
    QList<QByteArray> formed;
    QByteArray scratch;
    // One scratch buffer is enough because each result is copied before the next call; only the
    // value at the end is passed on as a view.
    for (const QByteArray& line : lines)
        formed.append(inForm({line}, scratch)->toByteArray());
    const QByteArray name = inForm({sectionText}, scratch)->toByteArray();
    qint32 s = findSection(name);
    if (s < 0)
        s = addSection(name);
    writeLinesInForm(s, formed, *inForm({valueText, value.windows1252}, scratch));
}

// Looks for a run of neighbouring lines that equals all but the last given line, followed by one
// whose part before "=" equals the last. For the lines "a" and "b" with value 1, "a" followed by
// "b=0" becomes "a" and "b=1". Without such a run the lines are appended to the section. A single
// line, as for a key starting with ";", needs no run before it.
void ProfileModel::writeLinesInForm(qint32 section, const QList<QByteArray>& lines,
                                    QByteArrayView value)
{
    const qsizetype k = lines.size();
    if (k == 0)
        return;
    indexLines(section);
    for (qint32 line = m_sections[section].first; line >= 0; line = m_lines[line].next) {
        qint32 at = line;
        qsizetype matched = 0;
        for (; matched < k - 1 && at >= 0; ++matched, at = m_lines[at].next) {
            if (!sameName(trimmedBlanks(lineContent(at)), lines[matched]))
                break;
        }
        // The run broke off, or it matched up to the section's end and left no line for the value.
        if (matched < k - 1 || at < 0)
            continue;
        const QByteArrayView last = lineContent(at);
        // Split by hand, since the line may be a comment, for which profile::entry() gives
        // nothing.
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
        appendLine(section, store(lines[i]));
    appendLine(section, store(lines[k - 1], "=", value));
}

void ProfileModel::removeSections(const std::function<bool(Text)>& accept)
{
    // Starts at 1 because section 0 has no header and no name to judge. Sections are only marked,
    // so ids stay as they are and lookups skip the marked ones.
    for (qsizetype i = 1; i < m_sections.size(); ++i) {
        Section& s = m_sections[i];
        if (!s.removed && accept({sectionName(qint32(i)), isWindows1252()})) {
            s.removed = true;
            m_changed = true;
        }
    }
    // findSection() would otherwise return the last section from its shortcut even if it was just
    // removed, and a write would land in it.
    m_lastSection = -1;
}
