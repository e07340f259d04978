#include "check/MediaBytes.h"

using namespace Qt::StringLiterals;

namespace {

using Byte = unsigned char;

// The length of the MPEG audio frame whose header starts at h (4 bytes), 0 where it is none: a
// version, layer, bit rate and sample rate that exist.
int mpegFrameLength(const Byte* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3; // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    const int layer = (h[1] >> 1) & 3;   // 1 III, 2 II, 3 I, 0 reserved
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static constexpr int kBitrates[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1, layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1, layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1, layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2, layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2, II and III
    };
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const long bitrate = kBitrates[table][bitrateIndex - 1] * 1000L;
    const long rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3)
        return int((12 * bitrate / rate + padding) * 4);
    const int samples = (layer == 1 && !mpeg1) ? 72 : 144;
    return int(samples * bitrate / rate + padding);
}

bool sameMpegStream(const Byte* a, const Byte* b)
{
    return mpegFrameLength(b) > 0 && (a[1] & 0xFE) == (b[1] & 0xFE) &&
           (a[2] & 0x0C) == (b[2] & 0x0C);
}

// The length of the ADTS frame whose header starts at h (6 bytes), 0 where it is none.
int adtsFrameLength(const Byte* h)
{
    if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0 || ((h[2] >> 2) & 0xF) > 12)
        return 0;
    const int length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
    return length >= 7 ? length : 0;
}

bool sameAdtsStream(const Byte* a, const Byte* b)
{
    return adtsFrameLength(b) > 0 && (a[2] & 0x3C) == (b[2] & 0x3C);
}

bool startsWith(QByteArrayView body, qsizetype at, QByteArrayView mark)
{
    return body.size() >= at + mark.size() && body.sliced(at, mark.size()) == mark;
}

} // namespace

std::optional<QString> mediaKind(QByteArrayView body, bool complete)
{
    // Marks at the start; the longest is ASF's 16-byte GUID.
    if (body.size() < 16 && !complete)
        return std::nullopt;
    if (body.startsWith("ID3"))
        return u"MPEG"_s; // an ID3 tag heads MPEG audio, and HLS's packed AAC
    if (body.startsWith("fLaC"))
        return u"FLAC"_s;
    if (body.startsWith("OggS"))
        return u"Ogg"_s;
    if (body.startsWith("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"))
        return u"ASF"_s;
    if (body.startsWith("\x1A\x45\xDF\xA3"))
        return u"Matroska/WebM"_s;
    if (body.startsWith("RIFF") && startsWith(body, 8, "WAVE"))
        return u"WAVE"_s;
    for (const char* box : {"ftyp", "styp", "moof", "moov"}) {
        if (startsWith(body, 4, box))
            return u"MP4"_s;
    }

    const auto* p = reinterpret_cast<const Byte*>(body.data());
    const qsizetype scan = qMin(body.size(), kMediaScanBytes);
    bool undecided = false; // a first frame whose next one has not come yet
    // MPEG-TS: its sync byte every 188 bytes.
    for (qsizetype k = 0; k < qMin<qsizetype>(scan, 188); ++k) {
        if (p[k] != 0x47)
            continue;
        if (k + 2 * 188 >= body.size()) {
            undecided = true;
            break;
        }
        if (p[k + 188] == 0x47 && p[k + 2 * 188] == 0x47)
            return u"MPEG-TS"_s;
    }
    for (qsizetype i = 0; i + 6 <= scan; ++i) {
        if (p[i] != 0xFF)
            continue;
        const int mpeg = mpegFrameLength(p + i), adts = mpeg ? 0 : adtsFrameLength(p + i);
        const int length = mpeg ? mpeg : adts;
        if (length == 0)
            continue;
        if (i + length + 6 > body.size()) {
            // A short file of one frame is that frame.
            if (complete && i == 0 && i + length >= body.size())
                return mpeg ? u"MPEG"_s : u"AAC/ADTS"_s;
            undecided = true;
            continue;
        }
        if (mpeg && sameMpegStream(p + i, p + i + length))
            return u"MPEG"_s;
        if (adts && sameAdtsStream(p + i, p + i + length))
            return u"AAC/ADTS"_s;
    }
    // A page joined mid-stream: Ogg's capture pattern wherever it comes.
    if (body.first(scan).indexOf(QByteArrayView("OggS\0", 5)) >= 0)
        return u"Ogg"_s;
    if (!complete && (undecided || body.size() < kMediaScanBytes))
        return std::nullopt;
    return QString();
}

bool looksLikeText(QByteArrayView body)
{
    for (const char c : body) {
        const auto b = Byte(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1B)
            return false;
    }
    return true;
}
