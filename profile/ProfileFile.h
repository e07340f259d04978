// Profile (INI) files, read and written entry by entry as the Windows profile functions do it
// (the rules are ProfileSyntax's and ProfileModel's). A file is read once when it is opened; reads
// and writes work in memory, and commit() writes the file back once, atomically, when anything
// changed. Untouched lines stay as they were (with CR LF line ends); the encoding is
// ProfileEncoding's.
#pragma once

#include "core/Report.h"
#include "profile/ProfileInt.h"
#include "profile/ProfileModel.h"

#include <QString>

#include <functional>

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
    bool tooLarge() const { return m_model.tooLarge(); }

    QString read(QStringView section, QStringView key, const QString& defaultValue = {}) const;
    // The profile integer read: the entry's text parsed by parseProfileInt.
    int readInt(QStringView section, QStringView key, int defaultValue) const;
    // Every entry's key in the section, in file order, duplicates included.
    void forEachKey(QStringView section, const std::function<void(const QString&)>& visit) const;

    void write(QStringView section, QStringView key, QStringView value);
    // Removes every section whose name the predicate accepts, later duplicates included.
    void removeSections(const std::function<bool(const QString&)>& accept);

    // Writes the file back when anything changed. Throws ConversionError(writeFailureMessage).
    // notes, when given, hears of an owner the replaced file could not keep.
    void commit(Report* notes = nullptr);

    bool changed() const { return m_model.changed(); }
    // The encoding the file has now, or will be written in.
    TextEncoding encoding() const { return m_model.outputEncoding(); }
    QByteArray toBytes() const;
    QString path() const { return m_model.path(); }
    // The entries as bytes, for the readers and writers of long files.
    ProfileModel& model() { return m_model; }
    const ProfileModel& model() const { return m_model; }

    static QString writeFailureMessage(const QString& path) { return profileWriteFailure(path); }
    // What a read gives back after this value was written: cut at a NUL, line breaks as blanks,
    // trimmed, one pair of quotes dropped.
    static QString storedValue(QStringView value);
    // Larger files are not profile files: they read as empty and cannot be updated.
    static constexpr qint64 kMaxFileSize = ProfileText::kMaxFileSize;
    // What the file may grow to in memory through writes before they fail with the write error.
    static constexpr qint64 kMaxTextSize = ProfileModel::kMaxTextSize;

private:
    ProfileFile() = default;
    ProfileModel m_model;
};
