// Shared by the fuzz targets: bytes in, our code under test, and checks that abort on a broken
// promise (a sanitizer or libFuzzer then reports the input).
#pragma once

#include "core/ConversionError.h"
#include "core/Stations.h"
#include "formats/Address.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Freed memory waits in AddressSanitizer's quarantine before it is used again; at its default size
// most of what an input allocates is fresh pages, a page fault each. A smaller one still catches a
// use after free within an input and the next ones.
extern "C" inline const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "broken promise: %s (%s:%d)\n", #condition, __FILE__, __LINE__);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A text as the XSPF writer and reader bring it back: line breaks as blanks, characters outside
// XML 1.0 left out, trimmed.
inline QString asXspfReadsItBack(const QString& text)
{
    const QString flat = lineBreaksAsBlanks(text);
    QString kept;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        const char16_t c = flat[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < flat.size() && flat[i + 1].isLowSurrogate()) {
            kept.append(flat[i]).append(flat[i + 1]);
            ++i;
        } else if ((c >= 0x20 && !QChar::isSurrogate(c) && c != 0xFFFE && c != 0xFFFF) ||
                   c == 0x9 || c == 0xA || c == 0xD) {
            kept.append(flat[i]);
        }
    }
    return kept.trimmed();
}

// The input as UTF-16 code units, so a target reaches every character, surrogates included.
// The stations a playlist writer keeps: those with an address.
inline Stations withAddresses(const Stations& stations)
{
    Stations kept;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!hasNoAddress(stations.urlText(i).bytes))
            kept.append(stations.titel(i), stations.url(i));
    }
    return kept;
}

// Whether every text is UTF-8: no unpaired surrogate, which the UTF-8 writers replace.
inline bool allValidUtf8(const Stations& stations)
{
    QByteArray scratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!QByteArrayView(stations.titelWtf8(i, scratch)).isValidUtf8() ||
            !QByteArrayView(stations.urlWtf8(i, scratch)).isValidUtf8())
            return false;
    }
    return true;
}

// Whether any text holds a NUL, which the line-based writers write as a blank.
inline bool anyNul(const Stations& stations)
{
    QByteArray scratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (stations.titelWtf8(i, scratch).contains('\0') ||
            stations.urlWtf8(i, scratch).contains('\0'))
            return true;
    }
    return false;
}

inline QString utf16Of(const uint8_t* data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    return text;
}

// An XML playlist reader on any bytes (Qt's parser below it): no crash, no unbounded expansion,
// and what it read comes back through the writer, line breaks as blanks and what XML cannot hold
// left out (a declared encoding can decode to an unpaired surrogate, which Qt's parser lets
// through), and stations without an address left out.
template <typename Parse, typename Write>
void checkXmlPlaylist(const uint8_t* data, size_t size, Parse parse, Write write)
{
    Report report;
    Stations stations;
    try {
        stations = parse(bytesOf(data, size), QStringLiteral("x"), report);
    } catch (const ConversionError&) {
        return;
    }
    QByteArray bytes;
    write(stations, QStringLiteral("out"), report, [&](QByteArrayView b) {
        bytes.append(b);
        return true;
    });
    Stations expected;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        if (!hasNoAddress(stations.urlText(i).bytes))
            expected.append(asXspfReadsItBack(stations.titel(i)),
                            asXspfReadsItBack(stations.url(i)));
    }
    FUZZ_CHECK(parse(bytes, QStringLiteral("out"), report) == expected);
}
