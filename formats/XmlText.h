// XML text as the XML playlists (XSPF, ASX) write it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Appends a value (WTF-8) as XML character data in UTF-8: & < > " escaped, each CR LF, CR or LF
// as one blank, and what XML 1.0 cannot hold (control characters but tab, unpaired surrogates,
// U+FFFE, U+FFFF) left out; tells which of the two it met. In an attribute a tab is written as a
// reference, which the reader's normalisation keeps.
enum class XmlPlace { Text, Attribute };
void appendXmlText(QByteArray& out, QByteArrayView wtf8, bool* lineBreak, bool* notXml,
                   XmlPlace place = XmlPlace::Text);
