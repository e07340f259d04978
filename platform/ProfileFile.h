// Profile (INI) files, read and written entry by entry as the Windows profile functions do it:
// names match without regard to ASCII letter case, blanks around names and values are trimmed,
// one pair of quotes around a value is dropped, ";" starts a comment line, the first section and
// the first key of a name count. Values come back whole.
//
// A file is parsed once when it is opened; reads and writes work in memory, and release() writes
// the file back once, atomically, when anything changed. Untouched lines stay as they were (with
// CR LF line ends). A new file is ANSI and a file keeps its encoding, but when a text needs more
// than that encoding holds (the ANSI code page, or UTF-8 for an unpaired surrogate), the whole
// file becomes UTF-16LE with its mark; so does a file read as UTF-8 without a mark that holds any
// non-ASCII character, which the Windows functions would read in the ANSI code page. A line
// without "=" is an entry with no value. Line breaks in a value are written as blanks.
#pragma once

#include "platform/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ProfileFile {
public:
    // For reading: a file that is missing or cannot be read is simply empty.
    static ProfileFile open(const QString& path);
    // For updating: a missing file starts empty; one that exists but cannot be read throws the
    // write error, since writing it back would lose what it holds.
    static ProfileFile openForUpdate(const QString& path, qsizetype maxTextSize = kMaxFileSize);
    // A text larger than maxTextSize once decoded reads as empty (and cannot be updated).
    static ProfileFile fromBytes(QByteArray bytes, qsizetype maxTextSize = kMaxFileSize);
    // Whether the bytes held more text than a profile file may.
    bool tooLarge() const { return m_tooLarge; }

    ProfileFile(ProfileFile&&) noexcept;
    ProfileFile& operator=(ProfileFile&&) noexcept;
    ~ProfileFile();

    QString read(QStringView section, QStringView key, const QString& defaultValue = {}) const;
    // The profile integer read: the entry's text parsed by parseProfileInt.
    int readInt(QStringView section, QStringView key, int defaultValue) const;
    // Every entry's key in the section, in file order, duplicates included.
    void forEachKey(QStringView section, const std::function<void(const QString&)>& visit) const;

    void write(QStringView section, QStringView key, QStringView value);
    // Removes every section whose name the predicate accepts, later duplicates included.
    void removeSections(const std::function<bool(const QString&)>& accept);

    // Writes the file back when anything changed. Throws ConversionError(writeFailureMessage).
    void release();

    bool changed() const { return m_changed; }
    // The encoding the file has now, or will be written in.
    TextEncoding encoding() const;
    QByteArray toBytes() const;
    QString path() const { return m_path; }

    static QString writeFailureMessage(const QString& path);
    // What a read gives back after this value was written: cut at a NUL, line breaks as blanks,
    // trimmed, one pair of quotes dropped.
    static QString storedValue(QStringView value);
    // Larger files are not profile files: they read as empty and cannot be updated.
    static constexpr qint64 kMaxFileSize = 0x7fffffff;
    // What the file may grow to in memory through writes before they fail with the write error.
    static constexpr qint64 kMaxTextSize = 0xffffffffLL;

private:
    // A line is its offset into m_text; it runs to the next CR or LF there (rewritten and added
    // lines are stored with an LF after them), so a million lines cost eight bytes each.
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
    };
    class NameIndex;

    ProfileFile();
    void parse(QByteArray bytes, qsizetype maxTextSize);
    QByteArrayView lineText(qint32 line) const;
    QByteArrayView sectionName(qint32 section) const;
    QByteArrayView lineKey(qint32 line) const;
    qint32 indexedSection(QByteArrayView name, quint32 hash) const;
    qint32 findSection(QByteArrayView name) const;
    qint32 findKey(qint32 section, QByteArrayView key) const;
    void buildKeyIndex(qint32 section) const;
    qint32 addSection(QByteArrayView name);
    quint32 store(QByteArrayView a, QByteArrayView b = {}, QByteArrayView c = {});
    qint32 addLine(qint32 section, quint32 begin);
    void writeLiteral(qint32 section, QStringView key, QByteArrayView value);
    void noteText(QStringView text);
    TextEncoding outputEncoding() const;
    TextEncoding utf8WithoutMarkOutput() const;
    void serialize(TextEncoding encoding, const std::function<void(QByteArrayView)>& sink) const;

    QString m_path;
    QByteArray m_text; // WTF-8, at most 4 GiB
    QList<Line> m_lines;
    QList<Section> m_sections;
    std::unique_ptr<NameIndex> m_sectionIndex;
    mutable std::vector<NameIndex> m_keyIndexes;
    mutable QByteArray m_lastName; // the section looked up last, asked for often in a row
    mutable qint32 m_lastSection = -1;
    mutable QByteArray m_name, m_key, m_value; // reused for every call
    TextEncoding m_encoding = TextEncoding::Ansi;
    bool m_needsUnicode = false;    // a text was written that the encoding cannot hold
    bool m_mayLookLikeUtf8 = false; // a text was written whose ANSI bytes could pass for UTF-8
    bool m_changed = false;
    bool m_tooLarge = false;
};

// The profile integer read: blanks, one sign, then decimal digits (-2147483648 to 2147483647) or
// one of the hexadecimal prefixes "$", "x", "X", "0x", "0X" with at most eight significant digits
// taken as a 32-bit pattern. Anything else, trailing characters included, gives the default.
int parseProfileInt(QStringView text, int defaultValue);
