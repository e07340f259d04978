// A file's first bytes as the formats' "is this mine?" predicates look at them: decoded far enough
// for its structure (every marker a format looks for is ASCII) and cut into trimmed lines.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

class SourceHead {
public:
    // bytes: the file's first bytes; whole when they are all of it (else the last line, which may
    // be cut short, is not among the lines).
    SourceHead(QByteArrayView bytes, bool whole);
    SourceHead(const SourceHead&) = delete; // its views point into its own text
    SourceHead& operator=(const SourceHead&) = delete;

    QByteArrayView bytes() const { return m_bytes; }
    bool whole() const { return m_whole; }
    // The text from its first character that is no blank or line break.
    QStringView start() const { return m_start; }
    // Markup (a "<" first) is for the XML kinds alone.
    bool opensWithMarkup() const { return m_start.startsWith(u'<'); }
    // Every line, trimmed of blanks.
    const QList<QStringView>& lines() const { return m_lines; }

private:
    QByteArrayView m_bytes;
    bool m_whole;
    QString m_text;
    QStringView m_start;
    QList<QStringView> m_lines;
};
