// The readers and writers against the plainer code they must agree with, on the same input: the
// semicolon list cut from its bytes (and referring to them) against the decoded lines; the profile
// model (which the PLS and favourites readers go through) against a small reference reader, before
// and after writes; the PLS writer encoding straight from the list against the one that encodes
// each station's decoded text; M3U referring to its bytes against holding copies; the favourites
// writer's update of a file, whose sections it leaves where they hold a station already, against
// what a profile read then finds in them.
#include "FuzzSupport.h"
#include "ProfileReference.h"

#include "formats/FavoritesList.h"
#include "formats/M3uPlaylist.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTxt.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileModel.h"

#include <memory>
#include <optional>

namespace {

struct Parsed {
    std::optional<Stations> stations;
    QString error;
};

template <typename Parse> Parsed parsed(Parse parse)
{
    Parsed result;
    try {
        result.stations = parse();
    } catch (const ConversionError& e) {
        result.error = e.message();
    }
    return result;
}

struct Written {
    QByteArray bytes;
    QStringList report;
};

template <typename Write> Written written(Write write, const Stations& stations)
{
    Written result;
    Report report;
    write(stations, QStringLiteral("radio.pls"), report, [&](QByteArrayView b) {
        result.bytes.append(b);
        return true;
    });
    result.report = describe(report);
    return result;
}

void checkPlsWriters(const Stations& stations)
{
    const Written fast = written(writePls, stations);
    const Written general = written(writePlsGeneral, stations);
    FUZZ_CHECK(fast.bytes == general.bytes);
    FUZZ_CHECK(fast.report == general.report);
}

// Every name of the file asked as section and as key, against the reference.
void checkReads(const ProfileFile& file, const ProfileReference& reference)
{
    const QStringList names = reference.names();
    for (qsizetype s = 0; s < names.size() && s < 24; ++s) {
        for (qsizetype k = 0; k < names.size() && k < 24; ++k) {
            const std::optional<QString> expected = reference.read(names[s], names[k]);
            FUZZ_CHECK(file.read(names[s], names[k], u"\u0000default"_qs) ==
                       expected.value_or(u"\u0000default"_qs));
        }
    }
}

// Names the profile functions hold as they are given: no line break, NUL or "=", no key that
// begins with ";" or "[" and no section with "]".
bool plainName(const QString& name, bool isKey)
{
    const QString t = trimmedBlanks(QStringView(name)).toString();
    return !name.contains(u'\r') && !name.contains(u'\n') && !name.contains(QChar(0)) &&
           (!isKey ||
            (!t.isEmpty() && !name.contains(u'=') && !t.startsWith(u';') && !t.startsWith(u'['))) &&
           (isKey || !name.contains(u']'));
}

void checkModel(const QByteArray& bytes, const QStringList& words)
{
    ProfileFile file = ProfileFile::fromBytes(bytes);
    const ProfileReference before(bytes);
    checkReads(file, before);

    // Writes from the words, in threes: what was written reads back, everything else as before.
    QList<std::pair<QString, QString>> writtenNames;
    const QStringList names = before.names();
    for (qsizetype i = 0; i + 2 < words.size() && i < 12; i += 3) {
        if (!plainName(words[i], false) || !plainName(words[i + 1], true))
            continue;
        file.write(words[i], words[i + 1], words[i + 2]);
        writtenNames.append({words[i], words[i + 1]});
    }
    const QByteArray out = file.toBytes();
    const ProfileReference after(out);
    checkReads(file, after);
    for (qsizetype i = 0; i + 2 < words.size() && i < 12; i += 3) {
        if (!plainName(words[i], false) || !plainName(words[i + 1], true))
            continue;
        // The last write of a name counts.
        bool later = false;
        for (qsizetype j = i + 3; j + 2 < words.size() && j < 12; j += 3) {
            later = later ||
                    (ProfileReference::same(trimmedBlanks(QStringView(words[j])).toString(),
                                            trimmedBlanks(QStringView(words[i])).toString()) &&
                     ProfileReference::same(trimmedBlanks(QStringView(words[j + 1])).toString(),
                                            trimmedBlanks(QStringView(words[i + 1])).toString()));
        }
        if (!later)
            FUZZ_CHECK(after.read(words[i], words[i + 1]) ==
                       ProfileFile::storedValue(words[i + 2]));
    }
    for (qsizetype s = 0; s < names.size() && s < 24; ++s) {
        for (qsizetype k = 0; k < names.size() && k < 24; ++k) {
            bool touched = false;
            for (const auto& [section, key] : writtenNames) {
                touched =
                    touched ||
                    (ProfileReference::same(trimmedBlanks(QStringView(section)).toString(),
                                            names[s]) &&
                     ProfileReference::same(trimmedBlanks(QStringView(key)).toString(), names[k]));
            }
            if (!touched)
                FUZZ_CHECK(after.read(names[s], names[k]) == before.read(names[s], names[k]));
        }
    }
}

// The model's answer that a section's entries are there already: writing them changes nothing.
void checkHolds(const QByteArray& bytes, const QStringList& words)
{
    const ProfileFile file = ProfileFile::fromBytes(bytes);
    ProfileModel::Probe probe;
    for (qsizetype i = 0; i + 4 < words.size() && i < 15; i += 5) {
        const QByteArray section = words[i].toUtf8(), key = words[i + 1].toUtf8(),
                         value = words[i + 2].toUtf8(), key2 = words[i + 3].toUtf8(),
                         value2 = words[i + 4].toUtf8();
        const ProfileModel::KeyValue entries[] = {{key, {value}}, {key2, {value2}}};
        if (!file.model().holds(section, entries, probe))
            continue;
        ProfileFile written = ProfileFile::fromBytes(bytes);
        written.model().writeSection(section, entries);
        FUZZ_CHECK(!written.changed());
    }
}

// Every station the favourites writer puts into a file of any bytes reads back from its section
// in what it wrote as a profile read gives it, whatever the file held there; and so again when
// the same stations go into that, which holds them already.
void checkFavoritesUpdate(const QByteArray& bytes, const Stations& stations, bool again = true)
{
    ProfileFile file = ProfileFile::fromBytes(bytes);
    Report report;
    try {
        favoritesIntoProfile(file, stations, QStringLiteral("favorites.cfg"), report);
    } catch (const ConversionError&) {
        return; // no station with an address
    }
    const QByteArray out = file.toBytes();
    const ProfileFile written = ProfileFile::fromBytes(out);
    qsizetype number = 0;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QString url = ProfileFile::storedValue(stations.url(i));
        if (url.isEmpty())
            continue;
        const QString section = favoritesSectionName(++number);
        FUZZ_CHECK(written.read(section, u"Path") == url);
        FUZZ_CHECK(written.read(section, u"Title") == ProfileFile::storedValue(stations.titel(i)));
        FUZZ_CHECK(written.read(section, u"AudioNum") == u"1");
    }
    if (again)
        checkFavoritesUpdate(out, stations, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The mapped file's stand-in: bytes the list may refer to, kept by their owner.
    const auto owner = std::make_shared<const QByteArray>(bytesOf(data, size));
    const Parsed general = parsed([&] { return parseRadioTxtGeneral(*owner); });
    const Parsed fast = parsed([&] { return parseRadioTxt(*owner); });
    const Parsed referring = parsed([&] { return parseRadioTxt(*owner, owner); });
    for (const Parsed* p : {&fast, &referring}) {
        FUZZ_CHECK(p->error == general.error);
        FUZZ_CHECK(p->stations.has_value() == general.stations.has_value());
        if (p->stations)
            FUZZ_CHECK(*p->stations == *general.stations);
    }
    if (referring.stations)
        checkPlsWriters(*referring.stations);

    // The first bytes (up to a NUL) give names and values to write, as UTF-16; the rest is the
    // file.
    const qsizetype split = owner->indexOf('\0');
    const QByteArray file = split >= 0 ? owner->sliced(split + 1) : *owner;
    const QStringList words = split >= 0 ? utf16Of(data, size_t(split)).split(u'|') : QStringList();
    checkModel(file, words);
    checkHolds(file, words);

    // M3U referring to the bytes, against the same read holding its own copies.
    {
        const QString name = QStringLiteral("radio.m3u");
        Report copied, referred;
        const Parsed own = parsed([&] { return parseM3u(QByteArray(*owner), name, copied); });
        const Parsed kept = parsed([&] { return parseM3u(*owner, name, referred, owner); });
        FUZZ_CHECK(own.error == kept.error &&
                   own.stations.has_value() == kept.stations.has_value());
        if (own.stations) {
            FUZZ_CHECK(*own.stations == *kept.stations);
            FUZZ_CHECK(describe(copied) == describe(referred));
        }
    }

    // Any texts at all, lone surrogates and line breaks included: pairs of lines of the input
    // read as UTF-16.
    const QStringList lines = utf16Of(data, size).split(u'\n');
    Stations stations;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        stations.append(lines[i], lines[i + 1]);
    checkPlsWriters(stations);
    checkFavoritesUpdate(file, stations);
    return 0;
}
