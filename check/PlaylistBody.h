// A playlist a server handed out in place of a stream, read by the converter's own readers from
// the answer's bytes.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct PlaylistBody {
    enum class Hls { None, Media, Master };
    QString kind; // "PLS", "M3U", "ASX", "XSPF", "VCLT", "HLS"
    Hls hls = Hls::None;
    // Its entries that are addresses (markup is none), made absolute against the playlist's
    // own; for HLS its first segment or variant alone.
    QStringList entries;
    qsizetype count = 0; // entries (HLS: segments or variants) it lists
};

// By the bytes, else by the kind the content type names (a --from name, "vclt", or empty).
// nullopt when they are no playlist, or the type alone names one and they hold no address; a
// playlist by its bytes that holds none comes with no entries.
std::optional<PlaylistBody> readPlaylist(QByteArrayView bytes, const QString& kindByType,
                                         const QUrl& at);
