// Station lists as CSV: PyRadio's stations.csv, and the CSV export of the public radio directory.
// RFC 4180 quoting: a field in double quotes may hold commas, line breaks and "" for a quote.
//
// With a first row naming the columns "name" and "url" or "url_resolved" (the directory's export),
// the columns are taken by name, "url_resolved" where it is not blank, else "url". Without one,
// PyRadio's rows "name,url[,encoding,...]": a line starting with "#" is a comment, blanks after a
// comma are skipped, and a row whose address is "-" is a group heading, no station. Fields are
// trimmed of blanks; a row without an address is left out and counted. The text is decoded as
// the line-based kinds are (mark, UTF-8, else the ANSI code page).
//
// The writer writes PyRadio's own shape: no header (PyRadio would read it as a station),
// "name,url" rows, CR LF line ends, UTF-8 without a mark, a field quoted where it holds a comma or
// a quote or where a name starts with "#". Line breaks in a value are written as blanks, NULs as
// blanks, unpaired surrogates as U+FFFD, and stations without an address are left out, each
// counted.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

Stations parseStationsCsv(QByteArrayView bytes, const QString& path, Report& report);
// The same, the list referring to bytes where it can; owner keeps them alive.
Stations parseStationsCsv(QByteArrayView bytes, const QString& path, Report& report,
                          std::shared_ptr<const void> owner);
bool writeStationsCsv(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink);

// Whether a file is a CSV station list: a header row naming "name" and "url" (or "url_resolved"),
// or a first row (after comments) whose second field is an http or https address.
bool looksLikeStationsCsv(const SourceHead& head);
Stations ReadStationsCsv(const QString& path, Report& report);
void WriteStationsCsv(const Stations& stations, const QString& path, Report& report);
