/*
 * Hands a parser the file's bytes with their shared owner, so the returned list can point into
 * them after the call, and runs a serializer inside an atomic write.
 */
#include "formats/FormatFiles.h"

#include "platform/FileIo.h"

#include <QFileInfo>

Stations readMappedFile(const QString& path, Report& report, OwningParser parse)
{
    const std::shared_ptr<const SourceBytes> source = SourceBytes::open(path);
    return parse(source->bytes(), path, report, source);
}

void writeFileReplacing(const Stations& stations, const QString& path, Report& report,
                        StationSerializer serialize)
{
    writeFileAtomically(
        path,
        [&](const ByteSink& sink) {
            return serialize(stations, QFileInfo(path).fileName(), report, sink);
        },
        &report);
}

Stations listOver(QByteArrayView bytes, const std::shared_ptr<const void>& owner,
                  qsizetype bytesPerStation, double ownShare)
{
    // With 6400 bytes at 64 per station, room is made for 100 stations.
    Stations stations;
    // Referring to the bytes, the list holds only the texts it had to change.
    stations.reserve(bytes.size() / bytesPerStation,
                     owner ? qsizetype(double(bytes.size()) * ownShare) : bytes.size());
    // Without an owner nothing promises that the bytes outlive the list, so it isn't tied to them.
    if (owner)
        stations.referTo(owner, bytes);
    return stations;
}
