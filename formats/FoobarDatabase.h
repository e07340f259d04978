// The foobar2000 station database: an SQLite 3 file whose table "radio" is read through exactly
// "SELECT name,url FROM radio", every row one station, in the order SQLite returns them.
//
// The file is opened read-only by its full path: the read never creates, changes or leaves a file.
// Each value's text comes from its own storage class: TEXT as stored, INTEGER and REAL as SQLite's
// text of the number, NULL as the empty text, BLOB as UTF-8 where valid, else in the ANSI code
// page. Every SQLite failure is a ConversionError with SQLite's own message.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

extern const char kFoobarQuery[];

// Replaces the station list like every other reader. Makes the database's directory the process's
// current directory.
// Whether a file is an SQLite database: its header.
bool looksLikeSqliteDatabase(const SourceHead& head);
Stations ReadFoobarDatabase(const QString& path, Report& report);
