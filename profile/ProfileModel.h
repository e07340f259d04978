// The profile (INI) file in memory for updating, with the rules of the Windows profile functions
// (ProfileSyntax): names match without regard to ASCII letter case, the first section and the
// first entry of a name count. Line breaks in a written value become blanks.
//
// The model indexes a ProfileText: lines are offsets (eight bytes each); sections and, for long
// sections, keys are found through hash indexes. Written lines are kept apart, and serialising
// streams the old lines with the written ones in their places, CR LF after each, then the new
// sections a writer streams after them (appendNewSections), which are never held in memory.
#pragma once

#include "core/Stations.h"
#include "platform/FileIo.h"
#include "profile/ProfileEncoding.h"
#include "profile/ProfileNames.h"
#include "profile/ProfileText.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// "In <path> kann nicht geschrieben werden": a profile file that cannot be written or grow.
QString profileWriteFailure(const QString& path);

class ProfileModel {
public:
    // A text as the model hands it out or takes it: WTF-8, or Windows-1252 bytes.
    using Text = Stations::Text;

    ProfileModel();
    ProfileModel(ProfileModel&&) noexcept;
    ProfileModel& operator=(ProfileModel&&) noexcept;
    ~ProfileModel();

    // The file's path, for the write failure.
    void setPath(const QString& path) { m_path = path; }
    const QString& path() const { return m_path; }
    void parse(ProfileText text);
    bool tooLarge() const { return m_text.tooLarge(); }
    // The form of every text the model hands out.
    bool isWindows1252() const { return m_encoding.isWindows1252(); }

    // Names are WTF-8. A value as a read gives it back; nothing for a missing section or entry
    // or an entry without "=".
    std::optional<Text> value(QByteArrayView section, QByteArrayView key) const;
    // Every entry's key in the section, in file order, duplicates included.
    void forEachKey(QByteArrayView section, const std::function<void(Text)>& visit) const;

    // Every section's name in file order, duplicates and removed ones included.
    void forEachSectionName(const std::function<void(Text)>& visit) const;
    void write(QByteArrayView section, QByteArrayView key, Text value);
    // Entries written in a row into one section, as write() writes each.
    struct KeyValue {
        QByteArrayView key;
        Text value;
        // The caller found the key and value plain (profile::isPlain, the key no comment).
        bool plain = false;
    };
    void writeSection(QByteArrayView section, std::span<const KeyValue> entries);
    // What one caller of holds() keeps between calls: room for the values' forms, and the
    // section found last, tried next.
    class Probe {
    public:
        static constexpr size_t kMost = 8; // entries in a section asked about
    private:
        friend class ProfileModel;
        qint32 m_near = -1;
        QByteArray m_flat, m_formed[kMost];
    };
    // Whether writeSection would change nothing, told without touching what writes and lookups
    // keep, so that several threads, each with a probe of its own, may ask at once while
    // nothing is written. False where that takes more: a section name or key that is not plain,
    // a value the file's form cannot hold, a section whose lines are indexed.
    bool holds(QByteArrayView section, std::span<const KeyValue> entries, Probe& probe) const;
    // The lines (the favourites file's comment block), in a row in the section, the last of them
    // "line=value". When the section holds them already only that value is brought up to date,
    // so they stand once however often they are written.
    void writeLines(QByteArrayView section, const QList<QByteArray>& lines, Text value);
    // Removes every section whose name the predicate accepts, later duplicates included.
    void removeSections(const std::function<bool(Text)>& accept);

    // Tells the encoding of a text a writer will stream, for station (counted from 0), before
    // the stream: the form and the file's encoding are settled before its first byte.
    void note(Text text, qsizetype station);
    const ProfileEncoding& encodingPolicy() const { return m_encoding; }
    // Sections the file has no section of the names of, written after every other line each
    // time the file is serialised: produce calls write() for them in file order.
    // Every value was given to note() before. Lookups never see them.
    class NewSections {
    public:
        // As ProfileModel::write writes into a new section, for keys without line breaks or a
        // ";" first; a section's entries in a row.
        void write(QByteArrayView section, QByteArrayView key, Text value);
        // The same for each entry, in one piece of output.
        void writeSection(QByteArrayView section, std::span<const KeyValue> entries);

    private:
        friend class ProfileModel;
        NewSections(const ProfileModel& model, ChunkedOutput& out) : m_model(model), m_out(out) {}
        QByteArrayView formed(Text text, QByteArray& scratch) const;
        const ProfileModel& m_model;
        ChunkedOutput& m_out;
        QByteArray m_section, m_sectionScratch;
        // Three for each entry: its key's form, its value flattened, and that in form; then
        // the key and value as written.
        std::vector<QByteArray> m_scratch;
        std::vector<QByteArrayView> m_formed;
        bool m_ok = true;
    };
    using Producer = std::function<void(NewSections&)>;
    void appendNewSections(Producer produce);

    bool changed() const { return m_changed; }
    // The encoding the file is to be written in.
    TextEncoding outputEncoding() const;
    // False as soon as the sink refuses bytes.
    bool serialize(TextEncoding encoding, const ByteSink& sink) const;
    // After the file was written in that encoding: what was written is the file now.
    void written(TextEncoding encoding);

    // The file may grow to this in memory through writes before they fail.
    static constexpr qint64 kMaxTextSize = 0xffffffffLL;

private:
    // A line is its offset into the text (m_base, then m_added after it); it runs to the next CR
    // or LF there.
    struct Line {
        quint32 begin;
        qint32 next; // the next line of its section, -1 at the end
    };
    // A parsed section's lines stay in the text, where lookups read them, until a write changes
    // the section (or it is long enough for a key index): then they are indexed as lines. So an
    // update that leaves most sections as they were indexes few lines.
    static constexpr quint32 kNoHeader = 0xffffffff;
    static constexpr quint16 kNameUnknown = 0xffff;
    struct Section {
        quint32 header; // where the "[name]" line begins; kNoHeader before the first header
        // Where its name lies in that line and how long it is, as the header was read (names
        // are asked for often: lookups, and every section's by the favourites writer), or
        // kNameUnknown for a line too long for that.
        quint16 nameOffset = kNameUnknown;
        quint16 nameSize = kNameUnknown;
        qint32 first = -1;
        qint32 last = -1;
        qint32 count = 0;             // lines
        mutable qint32 keyIndex = -1; // into m_keyIndexes, built on the first lookup
        bool indexed = false;         // its lines are in m_lines
        bool removed = false;
        bool shadowed = false; // an earlier section has its name, so it is never found
    };

    void index();
    void indexLines(qint32 section);
    // The text of a parsed section's lines as it stands in m_base, headers aside.
    QByteArrayView sectionText(qint32 section) const;
    // visit(line, content) for each line of the section in order: its full text and what the
    // rules see of it.
    template <typename Visit> void forEachLineOf(qint32 section, Visit&& visit) const;
    // The first entry of the key in the section.
    using KeyEntry = profile::Entry<QByteArrayView>;
    std::optional<KeyEntry> keyEntry(qint32 section, QByteArrayView key) const;
    void link(qint32 section, qint32 line);
    QByteArrayView textAt(quint32 begin) const;
    // The bytes at offset in the line at begin, which hold them.
    QByteArrayView textAt(quint32 begin, qsizetype offset, qsizetype size) const;
    static Section headed(quint32 header, qsizetype nameOffset, qsizetype nameSize);
    QByteArrayView lineText(qint32 line) const { return textAt(m_lines[line].begin); }
    QByteArrayView lineContent(qint32 line) const;
    QByteArrayView sectionName(qint32 section) const;
    QByteArrayView lineKey(qint32 line) const;
    qint32 findSection(QByteArrayView name) const;
    // The same without remembering: the section after near is tried first.
    qint32 lookupSection(QByteArrayView name, qint32 near) const;
    qint32 findKey(qint32 section, QByteArrayView key) const;
    void buildKeyIndex(qint32 section) const;
    qint32 addSection(QByteArrayView name);
    quint32 store(QByteArrayView a, QByteArrayView b = {}, QByteArrayView c = {});
    void appendLine(qint32 section, quint32 begin);
    std::optional<QByteArrayView> inForm(Text text, QByteArray& scratch) const
    {
        return m_encoding.inForm(text, scratch);
    }
    void becomeWtf8();
    // The section of the name, added when the file has none.
    qint32 sectionInForm(QByteArrayView name);
    void writeInForm(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void writeInForm(qint32 section, QByteArrayView key, QByteArrayView value);
    void writeLinesInForm(qint32 section, const QList<QByteArray>& lines, QByteArrayView value);
    // Every line that is not removed, in the model's form, CR LF after each, and with
    // withNew the new sections after them; pieces end at line ends.
    bool serializeLines(const ByteSink& sink, bool withNew = true) const;

    QString m_path;
    ProfileText m_text;
    QByteArrayView m_base; // m_text's text, or m_converted once the form became WTF-8
    std::shared_ptr<const QByteArray> m_converted;
    QByteArray m_added;    // written lines after it, an LF after each
    bool m_hasNul = false; // some line holds a NUL, which ends what the rules see of it
    ProfileEncoding m_encoding;
    std::vector<Producer> m_new;
    QList<Line> m_lines;
    QList<Section> m_sections;
    qint32 m_parsedSections = 0;
    // The parsed names, sorted once; the names writes add, in a hash index beside them.
    struct Names {
        profile::SortedNames parsed;
        profile::NameIndex added;
    };
    Names m_sectionNames;
    mutable std::vector<Names> m_keyIndexes;
    mutable QByteArray m_lastName; // the section looked up last, asked for often in a row
    mutable qint32 m_lastSection = -1;
    // Readers and writers go through a file in order: the entry after the last one found is
    // tried first. In an indexed section a line is shadowed when an earlier one has its key.
    mutable qint32 m_lastKeyLine = -1, m_lastKeySection = -1;
    mutable std::vector<bool> m_shadowedLines;
    // The entries of the parsed section looked up last, while its lines are in the text.
    mutable qint32 m_entriesOf = -1;
    mutable std::vector<KeyEntry> m_entries;
    mutable QByteArray m_name, m_key, m_value, m_flat; // reused for every call
    bool m_changed = false;
};

template <typename Visit> void ProfileModel::forEachLineOf(qint32 section, Visit&& visit) const
{
    const Section& s = m_sections[section];
    if (s.indexed) {
        for (qint32 line = s.first; line >= 0; line = m_lines[line].next) {
            const QByteArrayView text = lineText(line);
            if (!visit(text, m_hasNul ? profile::cutAtNul(text) : text))
                return;
        }
        return;
    }
    const QByteArrayView text = sectionText(section);
    bool stop = false;
    forEachLine(text.data(), text.size(), [&](qsizetype b, qsizetype e) {
        const QByteArrayView line = text.sliced(b, e - b);
        stop = stop || !visit(line, m_hasNul ? profile::cutAtNul(line) : line);
    });
}
