// Telling a source file's kind from its content, for a command line without --from.
//
// Each kind's predicate, beside its reader, says whether a file is its own; they are asked in this
// order: foobar (the SQLite header), mpcpl, json, pls, kavelo, m3u, radio-txt; a file that opens
// with
// "<" is asked of xspf and asx alone. Nothing else fits.
#pragma once

#include "conversion/Formats.h"

#include <QByteArrayView>

// How much of a file the detection looks at.
constexpr qsizetype kDetectionBytes = 64 * 1024;

// head: the file's first bytes, at most kDetectionBytes; complete when it is shorter. nullptr
// when no kind fits.
const SourceFormat* detectSourceFormat(QByteArrayView head);
// The same for a file, by its first kDetectionBytes; where those do not decide, the file name's
// extension does (".m3u", ".pls", ".db", ...). A favourites file whose name ends in ".mpc_lst" is
// told as mpc-be, any other as kavelo. Throws ConversionError when the file cannot be read.
const SourceFormat* detectSourceFile(const QString& path);
