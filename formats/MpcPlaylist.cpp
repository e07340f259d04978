/*
 * Binds the shared reader, writer and recogniser of numbered entries to one grammar, kMpc, so that
 * all three agree on the header and the keys. No text is parsed or formatted here: the functions
 * that take a path only supply the bytes or the sink.
 */
#include "formats/MpcPlaylist.h"

#include "formats/NumberedEntries.h"
#include "platform/FileIo.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Station 1 comes out as "1,type,0", "1,filename,ADDRESS", "1,label,TITLE". The 96 only sizes a
// reservation: 9600 bytes reserve room for 100 stations.
const NumberedGrammar kMpc{"MPCPLAYLIST",        ',', "filename", "label",
                           u"an MPC playlist"_s, "",  "type,0",   96};

} // namespace

Stations parseMpcPlaylist(QByteArrayView bytes, const QString& path, Report& report,
                          std::shared_ptr<const void> owner)
{
    return parseNumberedEntries(bytes, path, report, owner, kMpc);
}

Stations parseMpcPlaylist(QByteArrayView bytes, const QString& path, Report& report)
{
    return parseMpcPlaylist(bytes, path, report, {});
}

bool writeMpcPlaylist(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink)
{
    return writeNumberedEntries(stations, fileName, report, sink, kMpc);
}

bool looksLikeMpcPlaylist(const SourceHead& head)
{
    return looksNumbered(head, kMpc);
}

Stations ReadMpcPlaylist(const QString& path, Report& report)
{
    // Passed on both as bytes and as owner, since the list may refer to the bytes after this
    // function returns.
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    return parseMpcPlaylist(source->bytes(), path, report, source);
}

void WriteMpcPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileAtomically(
        path,
        [&](const ByteSink& sink) {
            return writeMpcPlaylist(stations, QFileInfo(path).fileName(), report, sink);
        },
        &report);
}
