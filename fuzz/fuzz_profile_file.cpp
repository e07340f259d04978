// The profile file parser and writer: any bytes parse; what is written reads back as promised,
// and writing the file out and parsing it again changes nothing.
#include "FuzzSupport.h"

#include "profile/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first bytes pick names and a value from the input, the rest is the file.
    const size_t split = size > 0 ? data[0] % (size + 1) : 0;
    const QString words = utf16Of(data, split);
    const QByteArray file = bytesOf(data + split, size - split);
    ProfileFile profile = ProfileFile::fromBytes(file);
    const QStringList parts = words.split(u'=');
    const QString section = parts.value(0), key = parts.value(1), value = parts.value(2);
    profile.read(section, key);
    profile.readInt(section, key, 0);
    profile.forEachKey(section, [](const QString&) {});

    const QByteArray before = profile.toBytes();
    FUZZ_CHECK(ProfileFile::fromBytes(before).toBytes() == before);
    // Keys the profile functions cannot hold as entries: a key that begins with "[" stands as a
    // header line once its line holds a "]".
    if (key.isEmpty() || key.contains(u'\r') || key.contains(u'\n') || key.contains(u'=') ||
        key.trimmed().startsWith(u';') || key.trimmed().startsWith(u'[') ||
        section.contains(u']') || section.contains(u'\r') || section.contains(u'\n') ||
        section.contains(QChar(0)) || key.contains(QChar(0)))
        return 0;
    profile.write(section, key, value);
    const QString expected = ProfileFile::storedValue(value);
    FUZZ_CHECK(profile.read(section, key) == expected);
    const QByteArray after = profile.toBytes();
    const ProfileFile again = ProfileFile::fromBytes(after);
    FUZZ_CHECK(again.toBytes() == after);
    FUZZ_CHECK(again.read(section, key) == expected);
    return 0;
}
