// XML text as the XML playlists (XSPF, ASX, WPL, OPML, RadioTray's bookmarks) write it.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Appends a value (WTF-8) as XML character data in UTF-8: & < > " escaped, each CR LF, CR or LF
// as one blank, and what XML 1.0 cannot hold (control characters but tab, unpaired surrogates,
// U+FFFE, U+FFFF) left out; tells which of the two it met. In an attribute a tab is written as a
// reference, which the reader's normalisation keeps.
enum class XmlPlace { Text, Attribute };
void appendXmlText(QByteArray& out, QByteArrayView wtf8, bool* lineBreak, bool* notXml,
                   XmlPlace place = XmlPlace::Text);

// An XML list's bytes into sink: head, then what station(out, titel, url) appends for each station
// with an address (values through appendXmlText), then tail, or emptyTail (when given) for a list
// that wrote none. Stations without an address are left out, changed values counted, each in the
// report.
using XmlStation = void (*)(QByteArray& out, QByteArrayView titel, QByteArrayView url,
                            bool* lineBreak, bool* notXml);
bool writeXmlStations(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink, QByteArrayView head,
                      XmlStation station, QByteArrayView tail, QByteArrayView emptyTail = {});
