/*
 * Puts a QString interface over a ProfileModel, which holds the parsed text and does all lookups
 * and edits. Names and values go in as WTF-8 and come back decoded. Opening parses the file's
 * bytes once, reads and writes then work in memory, and commit() streams the result to disk. The
 * bytes must live as long as the model, so they are passed to it with a shared owner.
 */
#include "platform/ProfileFile.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"

namespace {

QByteArray wtf8(QStringView text)
{
    QByteArray out;
    appendWtf8(out, text);
    return out;
}

// The file's bytes, mapped where the platform allows; nothing for a file that is missing, cannot
// be read or is larger than a profile file may be (*unreadable tells the last two apart).
std::shared_ptr<const SourceBytes> fileBytes(const QString& path, bool* unreadable)
{
    QByteArray probe;
    const ReadStatus status = tryReadFile(path, &probe, ProfileFile::kMaxFileSize, 0);
    *unreadable = status == ReadStatus::Unreadable;
    if (status != ReadStatus::Ok)
        return nullptr;
    // The file is opened a second time here and may have vanished or grown since the probe, so
    // failure and size are checked again.
    std::shared_ptr<const SourceBytes> bytes = SourceBytes::tryOpen(path);
    *unreadable = !bytes || bytes->bytes().size() > ProfileFile::kMaxFileSize;
    return *unreadable ? nullptr : bytes;
}

} // namespace

QString ProfileFile::storedValue(QStringView value)
{
    // storedForm() may return a view into scratch or bytes, so both must live until fromWtf8() has
    // made the QString. Trimming comes before unquoting: a blank, then "a" in quotes, gives a.
    QByteArray scratch;
    const QByteArray bytes = wtf8(value);
    return fromWtf8(ProfileModel::unquoted(ProfileModel::storedForm(bytes, scratch)));
}

ProfileFile ProfileFile::fromBytes(QByteArray bytes, qsizetype maxTextSize)
{
    ProfileFile file;
    // The model keeps views into these bytes, so they move into shared storage before parsing.
    auto holder = std::make_shared<const QByteArray>(std::move(bytes));
    file.m_model.parse(*holder, holder, maxTextSize);
    return file;
}

ProfileFile ProfileFile::open(const QString& path)
{
    bool unreadable = false;
    const std::shared_ptr<const SourceBytes> bytes = fileBytes(path, &unreadable);
    ProfileFile file;
    // The unreadable flag is not consulted: without bytes the model parses an empty view.
    file.m_model.parse(bytes ? bytes->bytes() : QByteArrayView(), bytes, kMaxFileSize);
    file.m_model.setPath(path);
    return file;
}

ProfileFile ProfileFile::openForUpdate(const QString& path, qsizetype maxTextSize)
{
    bool unreadable = false;
    const std::shared_ptr<const SourceBytes> bytes = fileBytes(path, &unreadable);
    // A missing file leaves the flag false and goes on as an empty profile.
    if (unreadable)
        throw ConversionError(writeFailureMessage(path));
    ProfileFile file;
    file.m_model.parse(bytes ? bytes->bytes() : QByteArrayView(), bytes, maxTextSize);
    // Writing back what could not be held would lose the file's content.
    if (file.tooLarge())
        throw ConversionError(writeFailureMessage(path));
    file.m_model.setPath(path);
    return file;
}

QString ProfileFile::read(QStringView section, QStringView key, const QString& defaultValue) const
{
    const std::optional<ProfileModel::Text> value = m_model.value(wtf8(section), wtf8(key));
    // The default also stands in for an entry without "=".
    return value ? ProfileModel::decoded(*value) : defaultValue;
}

int ProfileFile::readInt(QStringView section, QStringView key, int defaultValue) const
{
    return parseProfileInt(read(section, key), defaultValue);
}

void ProfileFile::forEachKey(QStringView section,
                             const std::function<void(const QString&)>& visit) const
{
    m_model.forEachKey(wtf8(section),
                       [&](ProfileModel::Text key) { visit(ProfileModel::decoded(key)); });
}

void ProfileFile::write(QStringView section, QStringView key, QStringView value)
{
    m_model.write(wtf8(section), wtf8(key), {wtf8(value)});
}

void ProfileFile::writeLines(QStringView section, const QStringList& lines, QStringView value)
{
    QList<QByteArray> bytes;
    for (const QString& line : lines)
        bytes.append(wtf8(line));
    m_model.writeLines(wtf8(section), bytes, {wtf8(value)});
}

void ProfileFile::removeSections(const std::function<bool(const QString&)>& accept)
{
    m_model.removeSections(
        [&](ProfileModel::Text name) { return accept(ProfileModel::decoded(name)); });
}

QByteArray ProfileFile::toBytes() const
{
    QByteArray bytes;
    m_model.serialize(m_model.outputEncoding(), [&](QByteArrayView chunk) {
        bytes.append(chunk);
        return true;
    });
    return bytes;
}

void ProfileFile::commit(Report* notes)
{
    if (!m_model.changed())
        return;
    // Chosen once, so that written() records the very encoding the bytes were serialized in.
    const TextEncoding encoding = m_model.outputEncoding();
    AtomicFile file(path());
    // The chain stops at the first failure, so a refused chunk never reaches file.commit().
    const bool ok = file.open() &&
                    m_model.serialize(encoding, [&](QByteArrayView b) { return file.write(b); }) &&
                    file.commit(notes);
    if (!ok)
        throw ConversionError::fromSystem(writeFailureMessage(path()), file.error());
    // Reached only on success; after a throw the model still counts as changed and commit() can be
    // called again.
    m_model.written(encoding);
}
