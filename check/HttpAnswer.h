// An HTTP/1.x or SHOUTcast ICY answer, taken as its bytes come: the status line and the fields,
// then the body by its length, in chunks, or to the end of the connection. Chunks are read as
// RFC 9112 writes them (hex digits, then blanks and ";" extensions, the data, CR LF) and nothing
// looser: "0x6b" or "+6b" for a size, or bytes between a chunk's data and its line end, are a
// broken answer, where a lenient reader would take another length than the server meant.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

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

struct AnswerEvents {
    // Each once but body; after end or fail, nothing more.
    std::function<void(const Head&)> head;
    std::function<void(QByteArrayView)> body; // decoded from chunks where sent in them
    std::function<void()> end;                // the body ended, or the bound was reached
    std::function<void(const QString& reason)> fail;
};

class HttpAnswer {
public:
    explicit HttpAnswer(AnswerEvents events) : m_events(std::move(events)) {}
    // The next bytes of the connection.
    void take(QByteArrayView bytes);
    // No more bytes will be read: the bound of maxBytes was reached.
    void bounded(qint64 maxBytes);
    // The connection ended.
    void closed();
    // No event comes after.
    void stop() { m_done = true; }
    bool done() const { return m_done; }

private:
    enum class State { Status, Fields, Body, Chunk, ChunkData, ChunkEnd };
    void takeBuffered();
    std::optional<QByteArray> line();
    void takeLine(const QByteArray& text);
    void end();
    void fail(const QString& reason);

    AnswerEvents m_events;
    bool m_done = false;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    State m_state = State::Status;
    Head m_head;
    bool m_headSeen = false;
    qint64 m_left = -1; // of the body or the chunk; -1: until the connection closes
};
