/*
 * Judges stream addresses by their bytes and converts them to and from percent escapes.
 * addressStart settles what counts as blank, and hasNoAddress builds on it to find stations with
 * nothing to play. Two functions pass such findings to the report, numbering stations from 1 where
 * the list counts from 0.
 */
#include "formats/Address.h"

#include <cstring>

#include "platform/TextCodec.h"

qsizetype addressStart(QByteArrayView address)
{
    qsizetype i = 0;
    while (i < address.size() &&
           (isBlank(address[i]) || address[i] == '\r' || address[i] == '\n' || address[i] == '\0'))
        ++i;
    return i;
}

bool hasNoAddress(QByteArrayView address)
{
    const qsizetype first = addressStart(address);
    if (first == address.size())
        return true;
    qsizetype end = address.size();
    // addressStart of a single byte is 1 just when that byte is blank, so both ends are trimmed by
    // the same rule. The byte at first is not blank, which stops the loop.
    while (end > first && addressStart(address.sliced(end - 1, 1)) == 1)
        --end;
    const QByteArrayView text = address.sliced(first, end - first);
    // The size check keeps a lone quote from serving as both opening and closing one, which would
    // ask for a slice of size -1.
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
           text.back() == text.front() &&
           addressStart(text.sliced(1, text.size() - 2)) == text.size() - 2;
}

bool isRelativeAddress(QByteArrayView address)
{
    if (address.isEmpty() || address[0] == '/' || address[0] == '\\')
        return false;
    return schemeLength(address) == 0;
}

// Sets *encoded but never clears it, so the caller must initialise it.
QString addressForAnsi(QStringView address, bool* encoded)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(address.size());
    for (qsizetype i = 0; i < address.size();) {
        const bool pair = address[i].isHighSurrogate() && i + 1 < address.size() &&
                          address[i + 1].isLowSurrogate();
        const QStringView character = address.sliced(i, pair ? 2 : 1);
        i += character.size();
        if (!character.front().isSurrogate() || pair) {
            if (ansiCanHold(character)) {
                out += character;
                continue;
            }
        }
        // A code page without "ä" gets its UTF-8 bytes C3 A4 as "%C3%A4".
        const QByteArray utf8 = character.front().isSurrogate() && !pair
                                    ? QByteArray("\xEF\xBF\xBD")
                                    : character.toUtf8();
        for (const char byte : utf8) {
            const auto b = static_cast<unsigned char>(byte);
            out += u'%';
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
        *encoded = true;
    }
    return out;
}

void noteRelativeAddress(const Stations& stations, const QString& fileName, Report& report)
{
    // The list must not be empty here, or i would be -1.
    const qsizetype i = stations.size() - 1;
    if (isRelativeAddress(stations.urlText(i).bytes))
        report.count(Notice::Kind::RelativeAddress, fileName, i + 1, stations.titel(i));
}

bool leftOutWithoutAddress(const Stations& stations, qsizetype i, const QString& fileName,
                           Report& report)
{
    if (!hasNoAddress(stations.urlText(i).bytes))
        return false;
    report.count(Notice::Kind::MissingAddress, fileName, i + 1, stations.titel(i));
    return true;
}

QByteArrayView percentDecoded(QByteArrayView text, QByteArray& out)
{
    if (text.isEmpty())
        return text;
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* percent = static_cast<const char*>(std::memchr(p, '%', size_t(text.size())));
    if (!percent)
        return text;
    // Decoding never lengthens a text, so its own size is room enough; the surplus is cut off at
    // the end.
    out.resize(text.size());
    char* o = out.data();
    std::memcpy(o, p, size_t(percent - p));
    o += percent - p;
    // Byte by byte from the first: the escapes of a title lie a word or two apart, too close
    // for a search to pay.
    for (p = percent; p < end;) {
        if (*p == '%' && end - p >= 3) {
            const int high = hexValue(p[1]), low = hexValue(p[2]);
            if (high >= 0 && low >= 0) {
                *o++ = char(high << 4 | low);
                // Moving past the whole escape keeps its result from being decoded again: "%2541"
                // gives "%41", not "A".
                p += 3;
                continue;
            }
        }
        *o++ = *p++;
    }
    out.resize(o - out.data());
    return out;
}

bool isHttpAddress(QByteArrayView address)
{
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (address.size() > scheme.size() && startsWithAsciiCi(address, scheme))
            return true;
    }
    return false;
}
