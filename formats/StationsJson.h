// The stations as JSON: an array of {"title": ..., "url": ...} objects, in order, one per line.
//
// The reader takes that, the station dumps of the public radio directories (arrays of objects
// with "name" and "url_resolved" or "url": "url_resolved" wins where it is not blank), and other
// radio apps' lists whose address member is "uri" (Volumio's: "name", "uri").
// "title" wins over "name"; a title that is a number reads as the file writes it, one of any other
// value that is no string as empty, counted in the report; other members are ignored, and of two
// members of one name the last counts; an element that is not an object, or that has no address
// member, is skipped and counted. Invalid JSON (as RFC 8259 has it: no unknown escapes, no control
// characters standing in strings, numbers in its grammar, strings in UTF-8), or JSON that is not
// an array, is a ConversionError naming the file (and the reason and offset). A text with a
// UTF-16 mark (LE or BE) is read as UTF-16; its offsets then count the bytes of its UTF-8.
//
// The writer writes the bytes Qt's compact form gives each object, without the whole document
// in memory; an unpaired surrogate and U+FEFF (which Qt's reader drops at the start of a string)
// are written as their \u escapes, so nothing is lost.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

Stations parseStationsJson(QByteArrayView bytes, const QString& path, Report& report);
// The same, the list referring to bytes where it can; owner keeps them alive.
Stations parseStationsJson(QByteArrayView bytes, const QString& path, Report& report,
                           std::shared_ptr<const void> owner);
// A station without an address is left out and counted.
bool writeStationsJson(const Stations& stations, const QString& fileName, Report& report,
                       const std::function<bool(QByteArrayView)>& sink);

// Whether a file is a JSON array: "[" and an object, array or string, or (for a whole file) an
// array that opens with a number or a literal, told from a profile section by parsing.
bool looksLikeStationsJson(const SourceHead& head);
Stations ReadStationsJson(const QString& path, Report& report);
void WriteStationsJson(const Stations& stations, const QString& path, Report& report);
