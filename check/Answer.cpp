/*
 * Judges a station from its answer's head and first body bytes. `judge` goes from the cheapest
 * evidence to the dearest: the content type, then the signature of a stream, then, once no more
 * bytes will come, HLS, a playlist and HTML. An empty optional from it asks the caller to return
 * with more bytes. `PlaylistReader` writes the body to one temporary file, which it reuses, since
 * the converter's readers take a path.
 */
#include "check/Answer.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QFile>

using namespace Qt::StringLiterals;

QString statusName(CheckStatus status)
{
    switch (status) {
    case CheckStatus::Ok:
        return u"ok"_s;
    case CheckStatus::Playlist:
        return u"playlist"_s;
    case CheckStatus::Dead:
        return u"dead"_s;
    case CheckStatus::Timeout:
        return u"timeout"_s;
    case CheckStatus::NotAudio:
        return u"not-audio"_s;
    case CheckStatus::Skipped:
        return u"skipped"_s;
    }
    // There is no default case, so a compiler can warn when a new status lacks a name; a value
    // outside the enum ends here.
    return {};
}

QByteArray Head::field(QByteArrayView name) const
{
    for (const auto& [fieldName, value] : fields) {
        if (equalsAsciiCi(QByteArrayView(fieldName), name))
            return value;
    }
    return {};
}

bool Head::isRedirect() const
{
    // A 3xx without a Location gives the caller nowhere to go, so it does not count as a redirect.
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
           !field("location").isEmpty();
}

// ---- Playlists ------------------------------------------------------------------------------

struct PlaylistReader::File {
    OwnTemporaryFile file{u"playlist"_s};
};

PlaylistReader::PlaylistReader() : m_file(std::make_unique<File>()) {}
// Defined here, where `File` is complete, because the `unique_ptr` must be able to delete it.
PlaylistReader::~PlaylistReader() = default;

std::optional<PlaylistReader::Playlist> PlaylistReader::read(QByteArrayView bytes,
                                                             const QString& kindByType)
{
    static const QStringList kPlaylists = {u"pls"_s, u"m3u"_s, u"asx"_s, u"xspf"_s};
    const SourceFormat* format = detectSourceFormat(bytes);
    // The bytes win over the content type. Bytes that match no format, or one that is not a
    // playlist, leave the choice to `kindByType`, and with that empty too there is nothing to
    // read.
    if (!format || !kPlaylists.contains(format->cliName))
        format = kindByType.isEmpty() ? nullptr : findSourceFormat(kindByType);
    const QString& path = m_file->file.path();
    if (!format || path.isEmpty())
        return std::nullopt;
    {
        // The block closes the file, and so flushes it, before the reader opens the same path.
        // Truncating matters because the path is reused: a shorter playlist would otherwise keep
        // the tail of the one before.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes.data(), bytes.size()) != bytes.size())
            return std::nullopt;
    }
    Report ignored;
    Stations stations;
    // A body the reader rejects counts as no playlist, not as an error of the check.
    try {
        stations = format->read(path, ignored);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    QByteArray scratch;
    // Entries without an address are passed over for `first` but still counted: three entries of
    // which the first has none give `entries` 3 and the second one's address.
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!hasNoAddress(stations.urlWtf8(i, scratch)))
            return Playlist{format->cliName.toUpper(), stations.size(), stations.url(i).trimmed()};
    }
    return std::nullopt;
}

// ---- Judging --------------------------------------------------------------------------------

namespace {

// The content type without its parameters, in lower case.
QByteArray mediaType(const Head& head)
{
    QByteArray type = head.field("content-type");
    if (const qsizetype semicolon = type.indexOf(';'); semicolon >= 0)
        type.truncate(semicolon);
    return type.trimmed().toLower();
}

// The playlist kind (a --from name) a content type names, or empty.
QString playlistKind(const QByteArray& type)
{
    // Compared whole with what `mediaType` returns, so the names must be in lower case and without
    // parameters.
    static const QList<std::pair<QByteArray, QString>> kTypes = {
        {"audio/x-scpls", u"pls"_s},       {"audio/scpls", u"pls"_s},
        {"application/pls+xml", u"pls"_s}, {"audio/x-mpegurl", u"m3u"_s},
        {"audio/mpegurl", u"m3u"_s},       {"application/x-mpegurl", u"m3u"_s},
        {"application/mpegurl", u"m3u"_s}, {"application/vnd.apple.mpegurl", u"m3u"_s},
        {"video/x-ms-asf", u"asx"_s}, // an ASF stream as often as an ASX playlist
        {"video/x-ms-asx", u"asx"_s},      {"audio/x-ms-wax", u"asx"_s},
        {"video/x-ms-wvx", u"asx"_s},      {"application/xspf+xml", u"xspf"_s},
    };
    for (const auto& [name, kind] : kTypes) {
        if (type == name)
            return kind;
    }
    return {};
}

bool isStreamType(const QByteArray& type)
{
    return type.startsWith("audio/") || type.startsWith("video/") || type == "application/ogg";
}

// The stream whose first bytes these are ("MPEG"), or empty; nullopt when too few came to tell.
std::optional<QString> streamBytes(QByteArrayView body, bool complete)
{
    // Four bytes cover the longest signature here and the third byte the MPEG test reads. A
    // shorter body that is complete is no stream, which is an empty string, not nullopt.
    if (body.size() < 4)
        return complete ? std::optional<QString>(QString()) : std::nullopt;
    // Plain `char` may be signed, and 0xFF would then compare as -1.
    const auto b = [&](int i) { return static_cast<unsigned char>(body[i]); };
    if (body.startsWith("OggS"))
        return u"Ogg"_s;
    if (body.startsWith("fLaC"))
        return u"FLAC"_s;
    if (body.startsWith("ID3"))
        return u"MPEG"_s;
    // The mask keeps the rest of the 12 sync bits and the two layer bits, which are 0 in ADTS. FF
    // F1 gives F0 and matches; the FF FB of an MP3 gives F2 and goes on to the test below.
    if (b(0) == 0xFF && (b(1) & 0xF6) == 0xF0)
        return u"AAC/ADTS"_s;
    // An MPEG audio frame header: the sync, a version and layer that exist, a bit rate other
    // than "bad", a sample rate that exists.
    if (b(0) == 0xFF && (b(1) & 0xE0) == 0xE0 && (b(1) & 0x18) != 0x08 && (b(1) & 0x06) != 0 &&
        (b(2) & 0xF0) != 0xF0 && (b(2) & 0x0C) != 0x0C)
        return u"MPEG"_s;
    return QString();
}

// A text the server chose, as text: UTF-8 where it is, else Latin-1.
QString serverText(const QByteArray& bytes)
{
    return QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes)
                                               : QString::fromLatin1(bytes);
}

bool isHls(QByteArrayView body)
{
    // A byte order mark would hide the tag at the start, so it goes first. The `#EXT-X-` tags tell
    // HLS from a plain M3U list, which may open with the same line.
    const QByteArrayView text =
        trimmedBlanks(body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body);
    return startsWithAsciiCi(text, "#extm3u") && text.contains("#EXT-X-");
}

bool isHtml(const QByteArray& type, QByteArrayView body)
{
    const QByteArrayView text = trimmedBlanks(body);
    return type == "text/html" || type == "application/xhtml+xml" ||
           startsWithAsciiCi(text, "<!doctype html") || startsWithAsciiCi(text, "<html");
}

} // namespace

std::optional<CheckResult> judge(const Head& head, QByteArrayView body, bool complete,
                                 const QUrl& at, PlaylistReader& playlists)
{
    const QByteArray type = mediaType(head);
    // What the server said about itself, put before every verdict, as in "ICY 200 OK; audio/mpeg;
    // icy-br: 128".
    QStringList said;
    if (head.protocol == "ICY")
        said.append(u"ICY %1 %2"_s.arg(head.status).arg(serverText(head.reason)));
    said.append(type.isEmpty() ? u"no content type"_s : serverText(type));
    for (const char* name : {"icy-name", "icy-br"}) {
        if (const QByteArray value = head.field(name).trimmed(); !value.isEmpty())
            said.append(u"%1: %2"_s.arg(QLatin1StringView(name), serverText(value)));
    }
    // Works on a copy of `said`. `bytesRead` stays 0, as nothing here knows the count.
    const auto result = [&](CheckStatus status, const QString& what = {}, QString stream = {}) {
        QStringList parts = said;
        if (!what.isEmpty())
            parts.append(what);
        return CheckResult{status, parts.join(u"; "_s), std::move(stream), 0};
    };

    const QString kind = playlistKind(type);
    // A plain stream type settles it without a body. The playlist kinds must be ruled out first,
    // since audio/x-mpegurl also begins with "audio/".
    if (kind.isEmpty() && isStreamType(type))
        return result(CheckStatus::Ok);
    const std::optional<QString> stream = streamBytes(body, complete);
    if (!stream)
        return std::nullopt;
    // The signature beats the declared type: a body that starts with "OggS" is a stream even when
    // sent as text/html.
    if (!stream->isEmpty())
        return result(CheckStatus::Ok, *stream + u" bytes"_s);
    // The tests below need all the bytes there will be: a list cut short would give too few
    // entries, and an HLS tag may come late.
    if (!complete)
        return std::nullopt;
    // Before the playlist reader, which could take the HLS list for an M3U and its segments for
    // stations.
    if (isHls(body))
        return result(CheckStatus::Ok, u"HLS"_s);
    if (const auto playlist = playlists.read(body, kind)) {
        // An entry without a scheme is relative to the list: "live.mp3" in /radio/list.m3u becomes
        // /radio/live.mp3 on the same host.
        QString first = playlist->first;
        if (schemeLength(QStringView(first)) == 0)
            first = at.resolved(QUrl(first, QUrl::TolerantMode)).toString();
        return result(CheckStatus::Playlist,
                      u"%1 of %2, the first %3"_s.arg(playlist->kind,
                                                      playlist->entries == 1
                                                          ? u"1 entry"_s
                                                          : u"%1 entries"_s.arg(playlist->entries),
                                                      first),
                      first);
    }
    if (isStreamType(type)) // an ASF stream under the ASX playlists' type
        return result(CheckStatus::Ok);
    if (isHtml(type, body))
        return result(CheckStatus::NotAudio, u"an HTML page"_s);
    // A type such as application/xspf+xml promised a playlist, so the detail says that none was
    // found.
    return result(CheckStatus::NotAudio,
                  kind.isEmpty() ? u"not a stream"_s : u"no playlist in it"_s);
}
