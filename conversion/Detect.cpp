#include "conversion/Detect.h"

#include "formats/XspfPlaylist.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QJsonDocument>
#include <QXmlStreamReader>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

bool equalsAsciiCi(QStringView text, QStringView lower)
{
    return text.size() == lower.size() && startsWithAsciiCi(text, lower);
}

// Enough of the text for its structure: every marker we look for is ASCII.
QString structureText(QByteArrayView head)
{
    switch (detectEncoding(head)) {
    case TextEncoding::Utf16Le:
        return decodeUtf16(head.sliced(2), false);
    case TextEncoding::Utf16Be:
        return decodeUtf16(head.sliced(2), true);
    case TextEncoding::Utf8Bom:
        return QString::fromLatin1(head.sliced(3));
    case TextEncoding::Utf8:
    case TextEncoding::Ansi:
        break;
    }
    return QString::fromLatin1(head);
}

bool isXspfRoot(QByteArrayView head)
{
    QXmlStreamReader xml(QByteArray::fromRawData(head.data(), head.size()));
    if (!xml.readNextStartElement())
        return false;
    return xml.name() == u"playlist"_s &&
           (xml.namespaceUri().isEmpty() || xml.namespaceUri() == kXspfNamespace);
}

// A profile section header's name: the text between "[" and the last "]", trimmed.
std::optional<QStringView> sectionName(QStringView line)
{
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    return trimmedBlanks(line.sliced(1, close - 1));
}

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// An address as a playlist holds one: a scheme and "://", a drive letter, or a leading slash.
bool looksLikeAddress(QStringView line)
{
    if (line.startsWith(u'/') || line.startsWith(u'\\'))
        return true;
    if (line.size() >= 3 && line[0].isLetter() && line[1] == u':' &&
        (line[2] == u'\\' || line[2] == u'/'))
        return true;
    const qsizetype colon = line.indexOf(u"://"_s);
    if (colon <= 0)
        return false;
    for (const QChar c : line.first(colon)) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
              u == u'+' || u == u'-' || u == u'.'))
            return false;
    }
    return true;
}

} // namespace

const SourceFormat* detectSourceFormat(QByteArrayView head)
{
    static const char kSqliteHeader[] = "SQLite format 3";
    if (head.size() >= 16 && std::memcmp(head.data(), kSqliteHeader, 16) == 0)
        return findSourceFormat(u"foobar"_s);

    const QString text = structureText(head);
    QStringView rest(text);
    while (!rest.isEmpty() &&
           (isBlank(rest.front()) || rest.front() == u'\r' || rest.front() == u'\n'))
        rest = rest.sliced(1);
    if (rest.startsWith(u'<'))
        return isXspfRoot(head) ? findSourceFormat(u"xspf"_s) : nullptr;
    if (rest.startsWith(u'[')) {
        QStringView inside = rest.sliced(1);
        while (!inside.isEmpty() && inside.front().isSpace())
            inside = inside.sliced(1);
        if (!inside.isEmpty() && QStringView(u"{[]\"").contains(inside.front()))
            return findSourceFormat(u"json"_s);
        // An array that opens with a number or a literal, told from a profile section by parsing.
        if (head.size() < kDetectionBytes &&
            QJsonDocument::fromJson(QByteArray::fromRawData(head.data(), head.size())).isArray())
            return findSourceFormat(u"json"_s);
    }

    // The lines, the last one only when the head holds the whole file.
    QList<QStringView> lines;
    forEachLine(text.utf16(), text.size(), [&](qsizetype b, qsizetype e) {
        lines.append(trimmedBlanks(QStringView(text).sliced(b, e - b)));
    });
    if (head.size() >= kDetectionBytes && !lines.isEmpty())
        lines.removeLast();

    bool numbered = false;
    for (const QStringView line : lines) {
        if (const auto name = sectionName(line)) {
            if (equalsAsciiCi(*name, u"playlist"))
                return findSourceFormat(u"pls"_s);
            numbered = numbered || isDigits(*name);
        }
    }
    if (numbered)
        return findSourceFormat(u"kavelo"_s);

    bool addresses = true, semicolons = true, any = false, anyAddress = false, extinf = false;
    for (const QStringView line : lines) {
        if (line.isEmpty())
            continue;
        if (!any && startsWithAsciiCi(line, u"#extm3u"))
            return findSourceFormat(u"m3u"_s);
        any = true;
        extinf = extinf || startsWithAsciiCi(line, u"#extinf:");
        semicolons = semicolons && line.contains(u';');
        const bool address = !line.startsWith(u'#') && looksLikeAddress(line);
        anyAddress = anyAddress || address;
        addresses = addresses && (address || line.startsWith(u'#'));
    }
    if (extinf || (anyAddress && addresses))
        return findSourceFormat(u"m3u"_s);
    if (any && semicolons)
        return findSourceFormat(u"radio-txt"_s);
    return nullptr;
}

const SourceFormat* detectSourceFile(const QString& path)
{
    const SourceFormat* byContent = detectSourceFormat(readFile(path, kDetectionBytes));
    const SourceFormat* byName = sourceFormatForFile(path);
    // The content decides, the name where it does not; and where one format serves two players
    // (the favourites file), only the name tells whose list it is.
    if (!byContent || (byName && byName->read == byContent->read))
        return byName;
    return byContent;
}
