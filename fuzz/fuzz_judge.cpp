// The check's verdict on any answer a server may send: its first byte picks a content type, the
// rest is the body. Once no more bytes will come there is always a verdict; a stream found in the
// first bytes is one in all of them; a playlist's entries are addresses, never markup.
#include "FuzzSupport.h"

#include "check/Judge.h"

namespace {

const char* const kTypes[] = {"audio/mpeg",
                              "audio/x-scpls",
                              "audio/x-mpegurl",
                              "text/html",
                              "application/xspf+xml",
                              "video/x-ms-asf",
                              "audio/x-vclt",
                              "text/plain",
                              "application/ogg",
                              "audio/aacp",
                              "application/octet-stream",
                              "application/vnd.apple.mpegurl"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Head head{"HTTP/1.1", 200, "OK", {}};
    if (data[0] < std::size(kTypes))
        head.fields.append({QByteArray("Content-Type"), QByteArray(kTypes[data[0]])});
    const QByteArray body = bytesOf(data + 1, size - 1);
    const QUrl at(QStringLiteral("http://127.0.0.1/list"));
    const std::optional<Verdict> whole = judge(head, body, true, at);
    FUZZ_CHECK(whole.has_value());
    if (whole->kind == Verdict::Kind::Playlist) {
        FUZZ_CHECK(!whole->playlist.entries.isEmpty());
        for (const QString& entry : whole->playlist.entries)
            FUZZ_CHECK(!entry.contains(u'<') && !entry.contains(u'>') &&
                       !entry.trimmed().isEmpty());
    }
    for (qsizetype n = 0; n < body.size(); n += 1 + n / 2) {
        const std::optional<Verdict> early = judge(head, QByteArrayView(body).first(n), false, at);
        if (early && early->kind == Verdict::Kind::Final &&
            early->result.status == CheckStatus::Ok) {
            const std::optional<Verdict> later = judge(head, body, false, at);
            FUZZ_CHECK(later && later->kind == Verdict::Kind::Final &&
                       later->result.status == CheckStatus::Ok);
            break;
        }
    }
    return 0;
}
