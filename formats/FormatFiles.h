// The file edges the kinds share: a reader over a file's mapped bytes, a writer that replaces its
// target atomically, and the list a reader of bytes fills.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

// A kind's reader of bytes, the list referring to them where owner keeps them alive.
using OwningParser = Stations (*)(QByteArrayView bytes, const QString& path, Report& report,
                                  std::shared_ptr<const void> owner);
// A kind's writer into a sink, given the target's name for the report.
using StationSerializer = bool (*)(const Stations& stations, const QString& fileName,
                                   Report& report, const std::function<bool(QByteArrayView)>& sink);

Stations readMappedFile(const QString& path, Report& report, OwningParser parse);
void writeFileReplacing(const Stations& stations, const QString& path, Report& report,
                        StationSerializer serialize);
// An empty list for the stations in bytes, about one per bytesPerStation of them, referring to
// them when owner keeps them alive, with room for ownShare of their bytes in texts of its own
// (the decoded ones; room never touched costs only address space).
Stations listOver(QByteArrayView bytes, const std::shared_ptr<const void>& owner,
                  qsizetype bytesPerStation, double ownShare = 0);
