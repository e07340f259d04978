/*
 * Turns one HTTP or ICY answer into a result or a playlist to follow. The caller deals with
 * redirects, then asks refusal, which settles an answer outside 2xx by its status line alone. For
 * the rest it calls judge as the body grows, and nullopt means to call again with more bytes; once
 * complete is set, judge gives a verdict. The bytes weigh more than the content type, which adds
 * to the wording, picks a reader when the bytes name no playlist format, and decides for bytes
 * nobody recognises.
 */
#include "check/Judge.h"

#include "check/MediaBytes.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

namespace {

// The content type without its parameters, in lower case.
QByteArray mediaType(const Head& head)
{
    QByteArray type = head.field("content-type");
    // "Audio/MPEG; charset=utf-8" becomes "audio/mpeg", so the exact comparisons made with this
    // type hold.
    if (const qsizetype semicolon = type.indexOf(';'); semicolon >= 0)
        type.truncate(semicolon);
    return type.trimmed().toLower();
}

// The playlist kind (a --from name, or "vclt") a content type names, or empty.
QString playlistKind(const QByteArray& type)
{
    static const QList<std::pair<QByteArray, QString>> kTypes = {
        {"audio/x-scpls", u"pls"_s},       {"audio/scpls", u"pls"_s},
        {"application/pls+xml", u"pls"_s}, {"audio/x-mpegurl", u"m3u"_s},
        {"audio/mpegurl", u"m3u"_s},       {"application/x-mpegurl", u"m3u"_s},
        {"application/mpegurl", u"m3u"_s}, {"application/vnd.apple.mpegurl", u"m3u"_s},
        {"video/x-ms-asf", u"asx"_s}, // an ASF stream as often as an ASX playlist
        {"video/x-ms-asx", u"asx"_s},      {"audio/x-ms-wax", u"asx"_s},
        {"video/x-ms-wvx", u"asx"_s},      {"application/xspf+xml", u"xspf"_s},
        {"audio/x-vclt", u"vclt"_s},
    };
    for (const auto& [name, kind] : kTypes) {
        if (type == name)
            return kind;
    }
    // An empty kind leaves readPlaylist to go by the bytes alone.
    return {};
}

bool isStreamType(const QByteArray& type)
{
    // Ogg is named apart because its application type has neither prefix.
    return type.startsWith("audio/") || type.startsWith("video/") || type == "application/ogg";
}

// A text the server chose, as text: UTF-8 where it is, else Latin-1.
QString serverText(const QByteArray& bytes)
{
    // Latin-1 gives every byte a character, so the fallback cannot fail on odd bytes.
    return QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes)
                                               : QString::fromLatin1(bytes);
}

bool isHtml(const QByteArray& type, QByteArrayView body)
{
    if (type == "text/html" || type == "application/xhtml+xml")
        return true;
    // A UTF-8 byte order mark would hide the "<" looked for next, so its three bytes are passed
    // over.
    QByteArrayView text = trimmedBlanks(body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body);
    if (!text.startsWith('<'))
        return false;
    // Only the start is copied and lowered, which bounds the work on a long body. The tag may
    // stand anywhere in it, since a comment or an XML declaration can come before.
    const QByteArray lower = text.first(qMin<qsizetype>(text.size(), 4096)).toByteArray().toLower();
    for (const char* tag : {"<!doctype html", "<html", "<head", "<body"}) {
        if (lower.contains(tag))
            return true;
    }
    return false;
}

} // namespace

std::optional<CheckResult> refusal(const Head& head)
{
    if (head.status >= 200 && head.status < 300)
        return std::nullopt;
    const bool icy = head.protocol == "ICY";
    // The reason is filled in last, so a "%1" the server put in it stays as it is. Trimming drops
    // the blank left by an empty reason: "HTTP 404".
    const QString said = u"%1 %2 %3"_s.arg(icy ? u"ICY"_s : u"HTTP"_s)
                             .arg(head.status)
                             .arg(serverText(head.reason))
                             .trimmed();
    // SHOUTcast says "ICY 400 Server Full" at its listener limit.
    const bool busy = head.status == 503 || head.status == 429 ||
                      (icy && head.status == 400 && head.reason.toLower().contains("full"));
    return CheckResult{busy ? CheckStatus::Busy : CheckStatus::Dead, said, {}, 0};
}

QString entryCount(const PlaylistBody& playlist)
{
    const QString noun = playlist.hls == PlaylistBody::Hls::Media    ? u"segment"_s
                         : playlist.hls == PlaylistBody::Hls::Master ? u"variant"_s
                                                                     : u"entr"_s;
    const bool one = playlist.count == 1;
    // "entr" is a stem: 1 gives "1 entry", 0 and 3 give "0 entries" and "3 entries", while the
    // other nouns take a plain "s".
    const QString ending = noun == u"entr"_s ? (one ? u"y"_s : u"ies"_s) : (one ? u""_s : u"s"_s);
    return u"%1 %2%3"_s.arg(playlist.count).arg(noun, ending);
}

std::optional<Verdict> judge(const Head& head, QByteArrayView body, bool complete, const QUrl& at)
{
    const QByteArray type = mediaType(head);
    // What the head says opens the detail of each final verdict, such as "audio/mpeg; icy-br:
    // 128".
    QStringList said;
    if (head.protocol == "ICY")
        said.append(u"ICY %1 %2"_s.arg(head.status).arg(serverText(head.reason)));
    said.append(type.isEmpty() ? u"no content type"_s : serverText(type));
    for (const char* name : {"icy-name", "icy-br"}) {
        if (const QByteArray value = head.field(name).trimmed(); !value.isEmpty())
            said.append(u"%1: %2"_s.arg(QLatin1StringView(name), serverText(value)));
    }
    const auto final = [&](CheckStatus status, const QString& what = {}) {
        QStringList parts = said;
        if (!what.isEmpty())
            parts.append(what);
        // The byte count stays 0 here; the probe fills it in from its exchange.
        return Verdict{Verdict::Kind::Final, CheckResult{status, parts.join(u"; "_s), {}, 0}, {}};
    };

    // Three outcomes: nullopt while more bytes may tell, a name for known media, an empty string
    // for none.
    const std::optional<QString> media = mediaKind(body, complete);
    if (!media)
        return std::nullopt;
    // The kind is spelled out only where the content type does not already promise a stream: MPEG
    // frames under text/html add "MPEG bytes".
    if (!media->isEmpty())
        return final(CheckStatus::Ok, isStreamType(type) ? QString() : *media + u" bytes"_s);
    const bool text = looksLikeText(body);
    // A text is judged whole: a playlist, or a page. Bytes that are neither are decided now.
    if (!complete && text)
        return std::nullopt;
    // Reached only when complete: an empty body passes as text, so an unfinished one has returned
    // above.
    if (body.isEmpty())
        return final(CheckStatus::Dead, u"an empty answer"_s);
    if (!text) {
        return isStreamType(type) ? final(CheckStatus::Ok, u"bytes not recognised"_s)
                                  : final(CheckStatus::NotAudio, u"not a stream"_s);
    }
    const QString kind = playlistKind(type);
    const bool html = isHtml(type, body);
    // An HTML page under a playlist's type is read as one only to find it holds no address.
    if (auto playlist = readPlaylist(body, html ? QString() : kind, at)) {
        // No entries here means the bytes themselves were a playlist. The count tells one that
        // lists nothing from one whose entries hold no usable address.
        if (playlist->entries.isEmpty())
            return final(CheckStatus::Dead, playlist->count == 0
                                                ? u"an empty "_s + playlist->kind
                                                : u"a %1 without an address"_s.arg(playlist->kind));
        return Verdict{Verdict::Kind::Playlist, {}, std::move(*playlist)};
    }
    if (html)
        return final(CheckStatus::NotAudio, u"an HTML page"_s);
    // A kind here means the type promised a playlist that the reader did not find.
    return final(CheckStatus::NotAudio,
                 kind.isEmpty() ? u"not a stream"_s : u"no playlist in it"_s);
}
