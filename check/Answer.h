// What a server's answer says about a station: its status line and header fields, then its first
// bytes, judged as a stream, a playlist, or neither.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

enum class CheckStatus { Ok, Playlist, Dead, Timeout, NotAudio, Skipped };

// "ok", "playlist", "dead", "timeout", "not-audio", "skipped".
QString statusName(CheckStatus status);

struct CheckResult {
    CheckStatus status = CheckStatus::Skipped;
    QString detail; // from the server's own texts: make it visible before it reaches a terminal
    // For a playlist: the address of its first stream, made absolute against the playlist's.
    QString stream;
    qint64 bytesRead = 0; // of the last answer, its head included
};

// An answer's head, as the server sent it.
struct Head {
    QByteArray protocol; // "HTTP/1.1", "ICY"
    int status = 0;
    QByteArray reason;
    QList<std::pair<QByteArray, QByteArray>> fields;

    // The first field of that name, letter case ignored; empty when there is none.
    QByteArray field(QByteArrayView name) const;
    bool isRedirect() const;
};

// Reads a playlist's bytes with the converter's own readers, through a file of its own.
class PlaylistReader {
public:
    PlaylistReader();
    ~PlaylistReader();
    struct Playlist {
        QString kind; // "PLS", "M3U", "ASX", "XSPF"
        qsizetype entries = 0;
        QString first; // the first entry's address, as written
    };
    // By the bytes, else by the kind the content type names (a --from name, or empty); nullopt
    // when they are none of those playlists, or hold no entry with an address.
    std::optional<Playlist> read(QByteArrayView bytes, const QString& kindByType);

private:
    struct File;
    std::unique_ptr<File> m_file;
};

// Judges an answer of status 2xx from its head and the body's first bytes. complete: no more bytes
// will come (the body ended, the bound was reached, the time ran out). Until then, nullopt where
// more bytes may decide. at: where the answer came from (a playlist's relative addresses are
// relative to it).
std::optional<CheckResult> judge(const Head& head, QByteArrayView body, bool complete,
                                 const QUrl& at, PlaylistReader& playlists);
