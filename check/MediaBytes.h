// Whether an answer's first bytes are audio or video a player opens, whatever its head says.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// How much of a body a verdict waits for: frames are found within it, or there are none.
constexpr qsizetype kMediaScanBytes = 8 * 1024;

// The media whose bytes these are ("MPEG", "AAC/ADTS", "Ogg", "FLAC", "ASF", "MP4",
// "Matroska/WebM", "WAVE", "MPEG-TS"), empty when they are none of those; nullopt while fewer
// bytes than tell have come and more may (complete: none will). Frames that carry no mark of
// their own (MPEG audio, ADTS, MPEG-TS) count only where the next frame follows where the first
// says it ends, anywhere in the first kMediaScanBytes: a stream may be joined mid-frame.
std::optional<QString> mediaKind(QByteArrayView body, bool complete);

// Whether bytes are text: no NUL and no control character but tab, line ends, form feed and
// escape.
bool looksLikeText(QByteArrayView body);
