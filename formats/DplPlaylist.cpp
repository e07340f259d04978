/*
 * Ties the shared reader, writer and recognition of numbered entries to one grammar constant, so
 * reading, writing and detection cannot disagree about the format.
 */
#include "formats/DplPlaylist.h"

#include "formats/FormatFiles.h"
#include "formats/NumberedEntries.h"
#include "platform/FileIo.h"

using namespace Qt::StringLiterals;

namespace {

// The values are taken by position, so their order must follow NumberedGrammar. The header text
// carries its own CR LF after each line.
const NumberedGrammar kDpl{"DAUMPLAYLIST",
                           '*',
                           "file",
                           "title",
                           u"a PotPlayer playlist"_s,
                           "topindex=0\r\nsaveplaypos=0\r\n",
                           "",
                           64};

} // namespace

Stations parseDplPlaylist(QByteArrayView bytes, const QString& path, Report& report)
{
    // No owner is passed, as the caller alone knows how long bytes lives.
    return parseNumberedEntries(bytes, path, report, {}, kDpl);
}

bool writeDplPlaylist(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink)
{
    return writeNumberedEntries(stations, fileName, report, sink, kDpl);
}

bool looksLikeDplPlaylist(const SourceHead& head)
{
    return looksNumbered(head, kDpl);
}

Stations ReadDplPlaylist(const QString& path, Report& report)
{
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    // source goes along as the owner, so the mapped bytes can outlive this function for a list
    // that refers to them.
    return parseNumberedEntries(source->bytes(), path, report, source, kDpl);
}

void WriteDplPlaylist(const Stations& stations, const QString& path, Report& report)
{
    writeFileReplacing(stations, path, report, writeDplPlaylist);
}
