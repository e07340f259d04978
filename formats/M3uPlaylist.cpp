#include "formats/M3uPlaylist.h"

#include "core/ConversionError.h"
#include "core/Progress.h"
#include "core/Wtf8.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QFileInfo>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

template <typename Char> void trim(const Char* p, qsizetype& begin, qsizetype& end)
{
    const auto line = viewOf(p + begin, end - begin);
    const auto trimmed = trimmedBlanks(line);
    begin += trimmed.data() - line.data();
    end = begin + trimmed.size();
}

template <typename Char> bool startsWithTag(const Char* p, qsizetype n, QByteArrayView tag)
{
    return startsWithAsciiCi(viewOf(p, n), tag);
}

template <typename Char> bool startsWithExtinf(const Char* p, qsizetype n)
{
    return startsWithTag(p, n, "#EXTINF:");
}

using Hls = HlsPlaylist::Kind;

// What an HLS tag line (trimmed, starting with "#") says of the playlist: the segments of one
// stream, or the variants of one.
template <typename Char> void noteHlsTag(const Char* p, qsizetype n, Hls& kind)
{
    if (!startsWithTag(p, n, "#EXT-X-"))
        return;
    if (startsWithTag(p, n, "#EXT-X-TARGETDURATION") ||
        startsWithTag(p, n, "#EXT-X-MEDIA-SEQUENCE"))
        kind = Hls::Media;
    else if (kind == Hls::None && startsWithTag(p, n, "#EXT-X-STREAM-INF"))
        kind = Hls::Master;
}

// Calls station(titleBegin, titleEnd, addressBegin, addressEnd, extinf) for every address line,
// with the offsets of the title its #EXTINF line gave (an empty range when it had none) and
// whether it had one; and notes the HLS tags in kind, in the same pass, so that a file without
// one costs nothing more.
template <typename Char, typename Station>
void forEachStation(const Char* p, qsizetype size, Hls& kind, Station&& station)
{
    qsizetype titleBegin = 0, titleEnd = 0;
    bool extinf = false;
    forEachLine(p, size, [&](qsizetype begin, qsizetype end) {
        trim(p, begin, end);
        if (begin == end)
            return;
        if (p[begin] != Char('#')) {
            station(titleBegin, titleEnd, begin, end, extinf);
            titleBegin = titleEnd = 0;
            extinf = false;
            return;
        }
        if (!startsWithExtinf(p + begin, end - begin)) {
            noteHlsTag(p + begin, end - begin, kind);
            return;
        }
        extinf = true;
        // The title follows the first comma that no quoted attribute value holds.
        bool quoted = false;
        qsizetype i = begin + 8;
        for (; i < end; ++i) {
            if (p[i] == Char('"'))
                quoted = !quoted;
            else if (p[i] == Char(',') && !quoted)
                break;
        }
        titleBegin = qMin(i + 1, end);
        titleEnd = end;
        trim(p, titleBegin, titleEnd);
    });
}

// Cantata keeps a favourite's name behind its address, "URL#Name%20Escaped" ("URL#frag&Name" when
// the address has a fragment of its own): a station of that name, its address without it. False
// for an address without such a name.
template <typename View>
bool appendNamedByFragment(Stations& stations, const LineSource& source, View address)
{
    const qsizetype hash = address.indexOf(u'#');
    if (hash < 0 || hash + 1 == address.size())
        return false;
    qsizetype name = hash + 1;
    const qsizetype ampersand = address.lastIndexOf(u'&');
    if (ampersand > hash)
        name = ampersand + 1;
    const QByteArray encoded = lineText(source, address.sliced(name)).toUtf8();
    QByteArray scratch;
    // As an EXTINF title and an address line would be read: one line, trimmed.
    const QString titel = lineBreaksAsBlanks(fromUtf8KeepingMark(percentDecoded(encoded, scratch)));
    stations.append(trimmedBlanks(QStringView(titel)),
                    trimmedBlanks(QStringView(lineText(source, address.first(name - 1)))));
    return true;
}

} // namespace

Stations parseM3u(QByteArrayView bytes, const QString& fileName, Report& report,
                  std::shared_ptr<const void> owner)
{
    const LineSource source = lineSource(bytes);
    Stations stations;
    // Referring to the bytes, the list holds only the texts it had to change.
    stations.reserve(bytes.size() / 64, owner ? 0 : bytes.size());
    if (owner)
        stations.referTo(std::move(owner), bytes);
    Hls hls = Hls::None;
    const Report before = report;
    source.visit([&](const auto* units, qsizetype size, auto text) {
        forEachStation(units, size, hls,
                       [&](qsizetype tb, qsizetype te, qsizetype ab, qsizetype ae, bool extinf) {
                           const auto address = text.sliced(ab, ae - ab);
                           if (extinf || !appendNamedByFragment(stations, source, address))
                               appendFromLines(stations, source, text.sliced(tb, te - tb), address);
                           noteRelativeAddress(stations, fileName, report);
                       });
    });
    if (hls == Hls::Media) {
        report = before; // what was said of its segments
        throw ConversionError(
            u"%1 is an HLS playlist (the segments of one stream), not a list of "
            u"stations; use the address it was fetched from as the station"_s.arg(fileName));
    }
    if (hls == Hls::Master && !stations.isEmpty()) {
        Notice notice;
        notice.kind = Notice::Kind::StreamVariants;
        notice.file = fileName;
        notice.count = stations.size();
        notice.firstNumber = 1;
        report.add(notice);
    }
    return stations;
}

Stations parseM3u(QByteArrayView bytes, const QString& fileName, Report& report)
{
    return parseM3u(bytes, fileName, report, {});
}

HlsPlaylist hlsPlaylist(QByteArrayView bytes)
{
    HlsPlaylist playlist;
    const LineSource source = lineSource(bytes);
    source.visit([&](const auto* units, qsizetype size, auto text) {
        forEachStation(units, size, playlist.kind,
                       [&](qsizetype, qsizetype, qsizetype ab, qsizetype ae, bool) {
                           if (++playlist.lines == 1) {
                               if constexpr (std::is_same_v<decltype(text), QStringView>)
                                   playlist.first = text.sliced(ab, ae - ab).toString();
                               else
                                   playlist.first = QString::fromUtf8(text.sliced(ab, ae - ab));
                           }
                       });
    });
    // A playlist without an HLS tag is no HLS playlist: nothing of it counts.
    if (playlist.kind == Hls::None)
        playlist = HlsPlaylist();
    return playlist;
}

bool writeM3u(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink)
{
    ChunkedOutput output(sink);
    if (!output.append("#EXTM3U\n"))
        return false;
    QByteArray urlScratch, titelScratch;
    qsizetype written = 0;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        const QByteArrayView url = stations.urlWtf8(i, urlScratch);
        const QByteArrayView titel = stations.titelWtf8(i, titelScratch);
        // An address of blanks alone would read back as no line at all, and one that starts
        // with "#" as a comment.
        const qsizetype first = addressStart(url);
        if (first == url.size() || url[first] == '#') {
            report.count(first < url.size() ? Notice::Kind::CommentAddress
                                            : Notice::Kind::MissingAddress,
                         fileName, i + 1, stations.titel(i));
            continue;
        }
        FlatTextChanges changes;
        QByteArray& out = output.pending();
        out.append("#EXTINF:-1,");
        appendFlatUtf8(out, titel, changes);
        out.append('\n');
        appendFlatUtf8(out, url, changes);
        out.append('\n');
        ++written;
        countFlatChanges(changes, stations, i, fileName, report);
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.flush();
}

Stations ReadM3uPlaylist(const QString& path, Report& report)
{
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    return parseM3u(source->bytes(), sourceName(path), report, source);
}

void WriteM3uPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(
        path,
        [&](const ByteSink& sink) {
            return writeM3u(stations, QFileInfo(path).fileName(), report, sink);
        },
        &report);
}

namespace {

// An address as a playlist holds one: a scheme and "://", a drive letter, or a leading slash.
bool looksLikeAddress(QStringView line)
{
    if (line.startsWith(u'/') || line.startsWith(u'\\'))
        return true;
    const qsizetype scheme = schemeLength(line);
    if (scheme == 0)
        return false;
    const QStringView rest = line.sliced(scheme + 1);
    return rest.startsWith(u"//") ||
           (scheme == 1 && (rest.startsWith(u'\\') || rest.startsWith(u'/')));
}

} // namespace

bool opensWithExtM3u(const SourceHead& head)
{
    for (const QStringView line : head.lines()) {
        if (!line.isEmpty())
            return startsWithAsciiCi(line, "#extm3u");
    }
    return false;
}

bool looksLikeM3u(const SourceHead& head)
{
    bool addresses = true, any = false, anyAddress = false;
    for (const QStringView line : head.lines()) {
        if (line.isEmpty())
            continue;
        if (!any && startsWithAsciiCi(line, "#extm3u"))
            return true;
        any = true;
        if (startsWithAsciiCi(line, "#extinf:"))
            return true;
        const bool address = !line.startsWith(u'#') && looksLikeAddress(line);
        anyAddress = anyAddress || address;
        addresses = addresses && (address || line.startsWith(u'#'));
    }
    return anyAddress && addresses;
}
