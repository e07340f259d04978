/*
 * Writes a quoted JSON string in one pass: bytes that need no escape gather in a run, which is
 * copied with a single append when an escape or the end is reached.
 */
#include "formats/Json.h"

void appendJsonString(QByteArray& out, QByteArrayView wtf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    const auto* p = reinterpret_cast<const unsigned char*>(wtf8.data());
    const qsizetype n = wtf8.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        // ED followed by A0 or above encodes U+D800 to U+DFFF; ED 9F and below are ordinary
        // characters and stay in the run.
        const bool surrogate = c == 0xED && i + 2 < n && p[i + 1] >= 0xA0;
        const bool mark = c == 0xEF && i + 2 < n && p[i + 1] == 0xBB && p[i + 2] == 0xBF;
        if (c >= 0x20 && c != '"' && c != '\\' && !surrogate && !mark)
            continue;
        out.append(reinterpret_cast<const char*>(p + run), i - run);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default: {
            char16_t unit = c;
            if (surrogate || mark) {
                unit = char16_t((c & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
                i += 2;
            }
            const char escape[] = {'\\',
                                   'u',
                                   kHex[unit >> 12],
                                   kHex[unit >> 8 & 0xF],
                                   kHex[unit >> 4 & 0xF],
                                   kHex[unit & 0xF]};
            out.append(escape, 6);
        }
        }
        run = i + 1;
    }
    // The text after the last escape, or all of it if nothing was escaped.
    out.append(reinterpret_cast<const char*>(p + run), n - run);
    out.append('"');
}
