/*
 * Finds the addresses in a playlist's bytes, trying the most specific form first: HLS, then VCLT,
 * then a format the converter detects, and last the one the content type names. Whichever reader
 * matches, its addresses pass through entryAddress, which drops markup and resolves relative
 * paths. The count covers what the playlist lists, the entries only what is usable, so the two can
 * differ.
 */
#include "check/PlaylistBody.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/Address.h"
#include "formats/M3uPlaylist.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

namespace {

// An entry a player would open: a scheme, or a relative path of one word; never markup, which
// is what an HTML page read as a list of lines gives.
std::optional<QString> entryAddress(const QString& written, const QUrl& at)
{
    const QString entry = written.trimmed();
    if (entry.isEmpty() || entry.contains(u'<') || entry.contains(u'>'))
        return std::nullopt;
    // One letter before the colon is a drive, not a scheme. Any longer scheme is kept as written,
    // even one the probe will not ask, so that it can be reported.
    if (schemeLength(QStringView(entry)) >= 2)
        return entry;
    // Only relative entries get this far, and one with blanks is more likely prose than a path.
    if (entry.contains(u' ') || entry.contains(u'\t'))
        return std::nullopt;
    // "live/1.ts" in a playlist at /radio/list.m3u8 becomes /radio/live/1.ts on the same host.
    const QUrl url = at.resolved(QUrl(entry, QUrl::TolerantMode));
    if (!url.isValid())
        return std::nullopt;
    return url.toString();
}

// Icecast's .vclt: "KEY=value" lines, the stream's address under STREAMURL.
bool looksLikeVclt(QByteArrayView bytes)
{
    return startsWithAsciiCi(trimmedBlanks(bytes), "streamurl=") ||
           bytes.contains("\nSTREAMURL=") || bytes.contains("\nstreamurl=");
}

std::optional<PlaylistBody> readVclt(QByteArrayView bytes, const QUrl& at)
{
    PlaylistBody body{u"VCLT"_s, PlaylistBody::Hls::None, {}, 0};
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype lf = bytes.indexOf('\n', from);
        // A last line without a line feed ends at the end of the bytes; from then passes the size
        // and the loop stops.
        if (lf < 0)
            lf = bytes.size();
        const QByteArrayView text = trimmedBlanks(bytes.sliced(from, lf - from));
        from = lf + 1;
        if (!startsWithAsciiCi(text, "streamurl="))
            continue;
        // Counted before its address is looked at, so an empty STREAMURL still makes a playlist
        // that lists something.
        ++body.count;
        // 10 is the length of "streamurl=".
        if (auto address = entryAddress(QString::fromUtf8(text.sliced(10)), at))
            body.entries.append(*address);
    }
    return body;
}

std::optional<PlaylistBody> readHls(const HlsPlaylist& hls, const QUrl& at)
{
    PlaylistBody body{u"HLS"_s,
                      hls.kind == HlsPlaylist::Kind::Master ? PlaylistBody::Hls::Master
                                                            : PlaylistBody::Hls::Media,
                      {},
                      hls.lines};
    if (auto address = entryAddress(hls.first, at))
        body.entries.append(*address);
    return body;
}

} // namespace

std::optional<PlaylistBody> readPlaylist(QByteArrayView bytes, const QString& kindByType,
                                         const QUrl& at)
{
    try {
        // HLS is M3U text too, so it is told apart before a general reader could take its segments
        // for stations.
        if (const HlsPlaylist hls = hlsPlaylist(bytes); hls.kind != HlsPlaylist::Kind::None)
            return readHls(hls, at);
    } catch (const ConversionError&) {
        return std::nullopt; // no text
    }
    if (looksLikeVclt(bytes))
        return readVclt(bytes, at);
    const SourceFormat* format = detectSourceFormat(bytes);
    // Whether the bytes or only the type named the format decides below how a failure counts.
    const bool byContent = format && format->parse;
    if (!byContent) {
        if (kindByType == u"vclt"_s)
            return std::nullopt; // none of its lines named a stream
        format = kindByType.isEmpty() ? nullptr : findSourceFormat(kindByType);
    }
    if (!format || !format->parse)
        return std::nullopt;
    Report ignored;
    Stations stations;
    try {
        stations = format->parse(bytes, u"the answer"_s, ignored);
    } catch (const ConversionError&) {
        // A format known by its bytes stays a playlist even if its reader gives up: stations is
        // still empty, and judge reports an empty one.
        if (!byContent)
            return std::nullopt;
    }
    PlaylistBody body{format->cliName.toUpper(), PlaylistBody::Hls::None, {}, stations.size()};
    QByteArray scratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        // Left out of the entries, though stations.size() has already counted it.
        if (hasNoAddress(stations.urlWtf8(i, scratch)))
            continue;
        if (auto address = entryAddress(stations.url(i), at))
            body.entries.append(*address);
    }
    // The type was only a claim, and without one usable address nothing bears it out.
    if (body.entries.isEmpty() && !byContent)
        return std::nullopt;
    return body;
}
