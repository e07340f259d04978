// The playlists of numbered entries, a header line and then lines "N<sep>key<sep>value" that
// describe entry N wherever they stand: the MPC players' (.mpcpl: "N,filename,..."), PotPlayer's
// (.dpl: "N*file*..."). One reader serves them.
//
// The text is decoded by the byte-order mark, else as UTF-8 when the bytes are valid UTF-8, else in
// the ANSI code page; any line ends. The entries are read in number order, each from its lines
// wherever they stand (the last line of a key counts), the value being all that follows the second
// separator; keys and the header line in any letter case; other lines and keys are passed over.
// An entry without an address is left out and counted. A file whose first line is not the header
// is a ConversionError naming the file.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

struct NumberedGrammar {
    QByteArrayView header; // the first line
    char separator;
    QByteArrayView fileKey;  // the address's key
    QByteArrayView titleKey; // the title's key
    QString kind;            // "an MPC playlist", for messages
    const char* headLines;   // what the writer writes after the header
    const char* leadingLine; // "key<sep>value" the writer writes first for each entry, or ""
    qsizetype bytesPerEntry; // about, in a file the owner's player writes
};

// The list refers to bytes where it can when owner keeps them alive.
Stations parseNumberedEntries(QByteArrayView bytes, const QString& path, Report& report,
                              const std::shared_ptr<const void>& owner,
                              const NumberedGrammar& grammar);
// UTF-8 with a mark, CR LF line ends: the header and headLines, then for each station, numbered
// from 1, the leading line, the address and the title. Line breaks in a value are written as
// blanks, an unpaired surrogate as U+FFFD, and a station without an address is left out, each
// counted.
bool writeNumberedEntries(const Stations& stations, const QString& fileName, Report& report,
                          const std::function<bool(QByteArrayView)>& sink,
                          const NumberedGrammar& grammar);
// Whether a file's first line is the header.
bool looksNumbered(const SourceHead& head, const NumberedGrammar& grammar);
