// What the XML playlists (XSPF, ASX) share: text as they write it, and the parser they read with.
#pragma once

#include "platform/SourceHead.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QXmlStreamReader>

// Appends a value (WTF-8) as XML character data in UTF-8: & < > " escaped, each CR LF, CR or LF
// as one blank, and what XML 1.0 cannot hold (control characters but tab, unpaired surrogates,
// U+FFFE, U+FFFF) left out; tells which of the two it met. In an attribute a tab is written as a
// reference, which the reader's normalisation keeps.
enum class XmlPlace { Text, Attribute };
void appendXmlText(QByteArray& out, QByteArrayView wtf8, bool* lineBreak, bool* notXml,
                   XmlPlace place = XmlPlace::Text);

// Whether an element is a kind's root element.
using XmlRoot = bool (*)(const QXmlStreamReader& xml);

// Whether a file's first bytes open with markup whose root element isRoot takes.
bool rootLooksLike(const SourceHead& head, XmlRoot isRoot);

// Qt's parser over a file's bytes, decoding a few kilobytes at a time through a device rather
// than the whole file at once.
class XmlDocument {
public:
    explicit XmlDocument(QByteArrayView bytes);
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    QXmlStreamReader& reader() { return m_xml; }
    // Moves to the root element; false for a document without one (finish then says why).
    // Throws ConversionError("PATH is not KIND: its root element is <NAME>") for a root that
    // isRoot refuses.
    bool enterRoot(XmlRoot isRoot, const QString& path, const QString& kind);
    // Reads the rest, which must be well-formed too; throws ConversionError("PATH is not
    // well-formed XML: line L, column C: REASON") for the first fault, a byte that is no UTF-8
    // placed where it stands.
    void finish(const QString& path);

private:
    QByteArrayView m_bytes;
    QByteArray m_data;
    QBuffer m_device;
    QXmlStreamReader m_xml;
};
