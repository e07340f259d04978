// The profile (INI) file in memory, with the rules of the Windows profile functions: names match
// without regard to ASCII letter case, blanks around names and values are trimmed, a NUL ends the
// line it stands in, one pair of quotes around a value is dropped on reading, ";" starts a comment
// line, the first section and the first entry of a name count, a line without "=" is an entry
// without a value. Line breaks in a written value become blanks.
//
// The model refers to the file's bytes where they already have the form it keeps text in (UTF-8,
// or Windows-1252 for an ANSI file where that is the code page), so values can be handed out as
// views into the file; any other file (UTF-16, broken UTF-8 after a mark, another code page) is
// converted to WTF-8 once. Lines are offsets (eight bytes each); sections and, for long
// sections, keys are found through hash indexes. Written lines are kept apart, and serialising
// streams the old lines with the written ones in their places, CR LF after each.
#pragma once

#include "core/Stations.h"
#include "platform/FileIo.h"
#include "platform/ProfileNames.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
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
    // keeper keeps the bytes alive; the model and any list that refers to its values share it.
    // A text larger than maxTextSize once it has the model's form reads as empty.
    void parse(QByteArrayView bytes, std::shared_ptr<const void> keeper, qsizetype maxTextSize);
    bool tooLarge() const { return m_tooLarge; }
    // The bytes that keeper() keeps alive, which values may be views into.
    const std::shared_ptr<const void>& keeper() const { return m_keeper; }
    QByteArrayView keptBytes() const { return m_base; }
    // The form of every text the model hands out.
    bool isWindows1252() const { return m_windows1252; }

    // Names are WTF-8. A value as a read gives it back; nothing for a missing section or entry
    // or an entry without "=".
    std::optional<Text> value(QByteArrayView section, QByteArrayView key) const;
    // Every entry's key in the section, in file order, duplicates included.
    void forEachKey(QByteArrayView section, const std::function<void(Text)>& visit) const;

    // Room for writes that add about this many sections, lines and bytes, so a long run of
    // them neither moves what was written nor grows the indexes step by step.
    void expect(qsizetype sections, qsizetype lines, qsizetype bytes);
    qsizetype sectionCount() const { return m_sections.size() - 1; }
    void write(QByteArrayView section, QByteArrayView key, Text value);
    // The lines (the favourites file's comment block), in a row in the section, the last of them
    // "line=value". When the section holds them already only that value is brought up to date,
    // so they stand once however often they are written.
    void writeLines(QByteArrayView section, const QList<QByteArray>& lines, Text value);
    // Removes every section whose name the predicate accepts, later duplicates included.
    void removeSections(const std::function<bool(Text)>& accept);

    bool changed() const { return m_changed; }
    // The encoding the file is to be written in.
    TextEncoding outputEncoding() const;
    // False as soon as the sink refuses bytes.
    bool serialize(TextEncoding encoding, const ByteSink& sink) const;
    // After the file was written in that encoding: what was written is the file now.
    void written(TextEncoding encoding);

    // A value as it is written: cut at a NUL, each CR LF, CR or LF as one blank, trimmed. Works on
    // either form; the result may be a view into scratch.
    static QByteArrayView storedForm(QByteArrayView value, QByteArray& scratch);
    static QByteArrayView unquoted(QByteArrayView value);
    static QString decoded(Text text);
    // The file may grow to this in memory through writes before they fail.
    static constexpr qint64 kMaxTextSize = 0xffffffffLL;

private:
    // A line is its offset into the text (m_base, then m_added after it); it runs to the next CR
    // or LF there.
    struct Line {
        quint32 begin;
        qint32 next; // the next line of its section, -1 at the end
    };
    struct Section {
        qint32 header; // the "[name]" line, -1 for the lines before the first header
        qint32 first = -1;
        qint32 last = -1;
        qint32 count = 0;
        mutable qint32 keyIndex = -1; // into m_keyIndexes, built on the first lookup
        bool removed = false;
        bool shadowed = false; // an earlier section has its name, so it is never found
    };

    void index(qsizetype start);
    void link(qint32 section, qint32 line);
    QByteArrayView lineText(qint32 line) const;
    QByteArrayView lineContent(qint32 line) const;
    QByteArrayView sectionName(qint32 section) const;
    QByteArrayView lineKey(qint32 line) const;
    std::optional<QByteArrayView> inForm(Text text, QByteArray& scratch) const;
    qint32 findSection(QByteArrayView name) const;
    qint32 findKey(qint32 section, QByteArrayView key) const;
    void buildKeyIndex(qint32 section) const;
    qint32 addSection(QByteArrayView name);
    quint32 store(QByteArrayView a, QByteArrayView b = {}, QByteArrayView c = {});
    void appendLine(qint32 section, quint32 begin);
    bool holds(Text text, QByteArray& scratch, QByteArrayView* formed);
    void becomeWtf8();
    void writeInForm(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void writeLinesInForm(qint32 section, const QList<QByteArray>& lines, QByteArrayView value);
    bool looksLikeUtf8AsAnsi() const;
    bool serializeLines(const ByteSink& sink) const;

    QString m_path;
    std::shared_ptr<const void> m_keeper;
    QByteArrayView m_base;      // the text as parsed, in the model's form
    QByteArray m_added;         // written lines after it, an LF after each
    bool m_windows1252 = false; // the form: Windows-1252, else WTF-8
    bool m_hasNul = false;      // some line holds a NUL, which ends what the rules see of it
    QList<Line> m_lines;
    QList<Section> m_sections;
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
    mutable QByteArray m_name, m_key, m_value, m_flat; // reused for every call
    TextEncoding m_encoding = TextEncoding::Ansi;      // the file's, as read or last written
    bool m_needsUnicode = false;    // a text was written that the encoding cannot hold
    bool m_mayLookLikeUtf8 = false; // a text was written whose ANSI bytes could pass for UTF-8
    mutable std::optional<bool> m_baseMayLookLikeUtf8; // the same for the file's own bytes
    bool m_changed = false;
    bool m_tooLarge = false;
};
