/*
 * Escapes station values for XML and writes whole lists of them to a sink. The list writer has a
 * format's callback append one station at a time to the output's pending buffer; the escaper
 * raises two flags as it goes, and the loop turns them into report counts. A failed append or
 * flush ends the writing with false.
 */
#include "formats/XmlText.h"

#include "core/Progress.h"
#include "core/Wtf8.h"
#include "formats/Address.h"
#include "platform/FileIo.h"

namespace {

// Whether a byte starts something the writer must look at: markup, a line end, a control
// character, or a lead byte of the sequences XML cannot hold (ED: surrogates, EF: U+FFFE/FFFF).
constexpr bool notPlain(unsigned char c)
{
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == 0xED || c == 0xEF;
}

} // namespace

// The flags are only raised here, not cleared, so one pair can gather the changes of several
// values; the caller sets them to false first.
void appendXmlText(QByteArray& out, QByteArrayView wtf8, bool* lineBreak, bool* notXml,
                   XmlPlace place)
{
    const auto* p = reinterpret_cast<const unsigned char*>(wtf8.data());
    const auto* const end = p + wtf8.size();
    while (p < end) {
        const auto* run = p;
        while (p < end && !notPlain(*p))
            ++p;
        // Plain bytes are copied as one run: for A&B this appends A, then the reference, then B on
        // the next round.
        out.append(reinterpret_cast<const char*>(run), p - run);
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c >= 0x80) {
            // The lead byte alone does not decide: ED also starts U+D000 to U+D7FF, and EF starts
            // U+FFFD, which are kept.
            const auto* start = p;
            const char32_t cp = takeWtf8(p);
            if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
                *notXml = true;
            else
                out.append(reinterpret_cast<const char*>(start), p - start);
            continue;
        }
        ++p;
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\r':
            if (p < end && *p == '\n')
                ++p;
            [[fallthrough]];
        case '\n':
            out.append(' ');
            *lineBreak = true;
            break;
        case '\t':
            out.append(place == XmlPlace::Attribute ? "&#9;" : "\t");
            break;
        default:
            *notXml = true;
        }
    }
}

bool writeXmlStations(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink, QByteArrayView head,
                      XmlStation station, QByteArrayView tail, QByteArrayView emptyTail)
{
    ChunkedOutput output(sink);
    if (!output.append(head))
        return false;
    qsizetype written = 0;
    // The callback gets both views at once, so each value has its own buffer.
    QByteArray titelScratch, urlScratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        progress::advance(i);
        if (leftOutWithoutAddress(stations, i, fileName, report))
            continue;
        bool lineBreak = false, notXml = false;
        station(output.pending(), stations.titelWtf8(i, titelScratch),
                stations.urlWtf8(i, urlScratch), &lineBreak, &notXml);
        ++written;
        // Stations are reported by their place in the list, left-out ones included, so i + 1 can
        // exceed written.
        if (lineBreak)
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, stations.titel(i));
        if (notXml)
            report.count(Notice::Kind::NotXml, fileName, i + 1, stations.titel(i));
        if (!output.flushWhenFull())
            return false;
    }
    report.wrote(written);
    return output.append(written > 0 || emptyTail.isNull() ? tail : emptyTail) && output.flush();
}
