// A small reference reader of profile files, written for plainness rather than speed: the whole
// text decoded, cut into lines, and every lookup a walk from the top. The fuzz targets hold the
// profile model to its answers.
#pragma once

#include "core/Wtf8.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"

#include <QStringList>

#include <optional>

class ProfileReference {
public:
    explicit ProfileReference(QByteArrayView bytes)
    {
        const TextEncoding encoding = detectEncoding(bytes);
        const QByteArrayView text = bytes.sliced(byteOrderMarkSize(encoding));
        QString decoded;
        switch (encoding) {
        case TextEncoding::Ansi:
            decoded = decodeAnsi(text);
            break;
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            decoded = fromUtf8KeepingMark(text);
            break;
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be:
            decoded = decodeUtf16(text, encoding == TextEncoding::Utf16Be);
            break;
        }
        forEachLine(decoded.utf16(), decoded.size(), [&](qsizetype b, qsizetype e) {
            QString line = decoded.sliced(b, e - b);
            const qsizetype nul = line.indexOf(QChar(0));
            m_lines.append(nul >= 0 ? line.first(nul) : line);
        });
    }

    // The value a read gives, nothing for a missing entry or one without "=".
    std::optional<QString> read(const QString& section, const QString& key) const
    {
        const QString s = given(section), k = given(key);
        bool inSection = s.isEmpty(); // the lines before the first header are section ""
        for (const QString& line : m_lines) {
            if (const std::optional<QString> name = header(line)) {
                if (inSection)
                    return std::nullopt; // only the first section of a name counts
                inSection = same(*name, s);
                continue;
            }
            if (!inSection || trimmed(line).startsWith(u';'))
                continue;
            const qsizetype eq = line.indexOf(u'=');
            const QString lineKey = trimmed(eq < 0 ? line : line.first(eq));
            if ((eq < 0 && lineKey.isEmpty()) || !same(lineKey, k))
                continue;
            if (eq < 0)
                return std::nullopt;
            QString value = trimmed(line.sliced(eq + 1));
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                value.back() == value.front())
                value = value.sliced(1, value.size() - 2);
            return value;
        }
        return std::nullopt;
    }

    // Every header's name and every entry's key, the names worth asking for.
    QStringList names() const
    {
        QStringList names{QString()};
        for (const QString& line : m_lines) {
            if (const std::optional<QString> name = header(line))
                names.append(*name);
            else if (!trimmed(line).startsWith(u';'))
                names.append(trimmed(line.first(qMax<qsizetype>(0, line.indexOf(u'=')))));
        }
        return names;
    }

    static bool same(const QString& a, const QString& b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            char16_t x = a[i].unicode(), y = b[i].unicode();
            x = x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x;
            y = y >= u'A' && y <= u'Z' ? char16_t(y + 32) : y;
            if (x != y)
                return false;
        }
        return true;
    }

private:
    static QString trimmed(const QString& s) { return trimmedBlanks(QStringView(s)).toString(); }
    static QString given(const QString& name)
    {
        const qsizetype nul = name.indexOf(QChar(0));
        return trimmed(nul >= 0 ? name.first(nul) : name);
    }
    static std::optional<QString> header(const QString& line)
    {
        const QString t = trimmed(line);
        const qsizetype open = line.indexOf(u'['), close = line.lastIndexOf(u']');
        if (!t.startsWith(u'[') || close <= open)
            return std::nullopt;
        return trimmed(line.sliced(open + 1, close - open - 1));
    }

    QStringList m_lines;
};
