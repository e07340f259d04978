/*
 * Gives callers a QString view of a byte-level profile model. Names and values are turned into
 * WTF-8 on the way in, and texts from the model are decoded again on the way out. The factories
 * parse a ProfileText into a new model; reads, writes and removals then work on that model in
 * memory, and commit puts the result on disk through an AtomicFile.
 */
#include "profile/ProfileFile.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"

namespace {

QByteArray wtf8(QStringView text)
{
    QByteArray out;
    appendWtf8(out, text);
    return out;
}

} // namespace

QString ProfileFile::storedValue(QStringView value)
{
    // Declared out here because storedForm may return a view into scratch or into bytes, and both
    // must live until fromWtf8 has copied the text.
    QByteArray scratch;
    const QByteArray bytes = wtf8(value);
    return fromWtf8(profile::unquoted(profile::storedForm(bytes, scratch)));
}

ProfileFile ProfileFile::fromBytes(QByteArray bytes, qsizetype maxTextSize)
{
    ProfileFile file;
    file.m_model.parse(ProfileText::fromBytes(std::move(bytes), maxTextSize));
    return file;
}

ProfileFile ProfileFile::open(const QString& path)
{
    ProfileFile file;
    file.m_model.parse(ProfileText::open(path));
    file.m_model.setPath(path);
    return file;
}

ProfileFile ProfileFile::openForUpdate(const QString& path, qsizetype maxTextSize)
{
    bool unreadable = false;
    ProfileText text = ProfileText::open(path, maxTextSize, &unreadable);
    // Writing back what could not be held would lose the file's content.
    if (unreadable || text.tooLarge())
        throw ConversionError(writeFailureMessage(path));
    ProfileFile file;
    file.m_model.parse(std::move(text));
    file.m_model.setPath(path);
    return file;
}

QString ProfileFile::read(QStringView section, QStringView key, const QString& defaultValue) const
{
    const std::optional<ProfileModel::Text> value = m_model.value(wtf8(section), wtf8(key));
    return value ? ProfileText::decoded(*value) : defaultValue;
}

int ProfileFile::readInt(QStringView section, QStringView key, int defaultValue) const
{
    // A missing entry reads as empty text, for which parseProfileInt gives the default as well.
    return parseProfileInt(read(section, key), defaultValue);
}

void ProfileFile::forEachKey(QStringView section,
                             const std::function<void(const QString&)>& visit) const
{
    m_model.forEachKey(wtf8(section),
                       [&](ProfileModel::Text key) { visit(ProfileText::decoded(key)); });
}

void ProfileFile::write(QStringView section, QStringView key, QStringView value)
{
    m_model.write(wtf8(section), wtf8(key), {wtf8(value)});
}

void ProfileFile::removeSections(const std::function<bool(const QString&)>& accept)
{
    m_model.removeSections(
        [&](ProfileModel::Text name) { return accept(ProfileText::decoded(name)); });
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
    const TextEncoding encoding = m_model.outputEncoding();
    AtomicFile file(path());
    // The chain stops at the first failure, so the file is not replaced unless the whole text was
    // written.
    const bool ok = file.open() &&
                    m_model.serialize(encoding, [&](QByteArrayView b) { return file.write(b); }) &&
                    file.commit(notes);
    if (!ok)
        throw ConversionError::fromSystem(writeFailureMessage(path()), file.error());
    // Skipped when the throw above happens, so the model then still describes the file as it was
    // before.
    m_model.written(encoding);
}
