/*
 * Parses an HTTP/1.x or ICY answer piece by piece, however the network cuts it. `take` adds bytes
 * to a buffer, and `takeBuffered` works through it by `m_state`: lines go to `takeLine`, which
 * moves from status to fields to body or chunks, and body bytes go straight to the events. The
 * caller says when its bound is reached or the connection has closed, and the state then decides
 * between an end and a failure. Once `m_done` is set, nothing more is parsed or reported.
 */
#include "check/HttpAnswer.h"

#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

QByteArray Head::field(QByteArrayView name) const
{
    // Fields stand in the order they came, so a repeated Content-Length is read from its first
    // occurrence.
    for (const auto& [fieldName, value] : fields) {
        if (equalsAsciiCi(QByteArrayView(fieldName), name))
            return value;
    }
    return {};
}

bool Head::isRedirect() const
{
    // `takeLine` trims values, so a Location of nothing but blanks counts as none.
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
           !field("location").isEmpty();
}

namespace {

// A chunk's size line: 1*HEXDIG, then blanks and extensions; -1 where it is anything else.
qint64 chunkSize(QByteArrayView line)
{
    qint64 size = 0;
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            break;
        // Fifteen hex digits are 60 bits, so `size` cannot overflow; leading zeros count towards
        // them.
        if (i >= 15) // past what any answer we read to 64 KiB could mean
            return -1;
        size = size * 16 + digit;
    }
    if (i == 0)
        return -1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    // "1A;name=x" gives 1 * 16 + 10 = 26, while "1A x" gives -1.
    return i == line.size() || line[i] == ';' ? size : -1;
}

} // namespace

void HttpAnswer::take(QByteArrayView bytes)
{
    if (m_done)
        return;
    m_buffer += bytes;
    takeBuffered();
}

void HttpAnswer::bounded(qint64 maxBytes)
{
    if (m_done)
        return;
    // Without a complete head there is nothing to judge, so the bound is a failure here; within
    // the body it is a normal end.
    if (m_state == State::Status || m_state == State::Fields)
        fail(u"its head passes %1 KiB"_s.arg(maxBytes / 1024));
    else
        end(); // as much as we read of any answer
}

void HttpAnswer::closed()
{
    if (m_done)
        return;
    // With nothing at all received the server gave no answer; with a part of a head it broke off.
    if (m_state == State::Status && m_buffer.isEmpty() && !m_headSeen)
        fail(u"the server closed the connection without an answer"_s);
    else if (m_state == State::Status || m_state == State::Fields)
        fail(u"the server closed the connection within the head of its answer"_s);
    else
        end(); // the body's end, or what came of one cut short
}

void HttpAnswer::end()
{
    if (m_done)
        return;
    // Set before the event, so that a callback which calls back into the parser changes nothing.
    m_done = true;
    m_events.end();
}

void HttpAnswer::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    m_events.fail(reason);
}

// The next line of the buffer without its line end, or nullopt until one is complete.
std::optional<QByteArray> HttpAnswer::line()
{
    // `m_at` marks how much of the buffer is used up. Without a line end it stays put, and the
    // partial line waits for more bytes. A bare LF is accepted as well as CRLF.
    const qsizetype lf = m_buffer.indexOf('\n', m_at);
    if (lf < 0)
        return std::nullopt;
    QByteArray text = m_buffer.sliced(m_at, lf - m_at);
    if (text.endsWith('\r'))
        text.chop(1);
    m_at = lf + 1;
    return text;
}

// Takes what the buffer holds as far as the state allows.
void HttpAnswer::takeBuffered()
{
    while (!m_done) {
        if (m_state != State::Body && m_state != State::ChunkData) {
            const std::optional<QByteArray> text = line();
            if (!text)
                break;
            takeLine(*text);
            continue;
        }
        const qsizetype available = m_buffer.size() - m_at;
        if (available == 0)
            break;
        // A negative `m_left` means that no length is known, so everything goes on. In a chunk of
        // 26 bytes with 10 at hand, 10 go out and 16 remain.
        const qsizetype n = m_left >= 0 ? qsizetype(qMin<qint64>(available, m_left)) : available;
        const QByteArray piece = m_buffer.sliced(m_at, n);
        m_at += n;
        if (m_left >= 0)
            m_left -= n;
        if (m_events.body)
            m_events.body(piece);
        // The body event may have stopped the parser, and the state must then stay as it is.
        if (m_done)
            break;
        if (m_state == State::ChunkData && m_left == 0)
            m_state = State::ChunkEnd;
        else if (m_state == State::Body && m_left == 0)
            end();
    }
    // Used bytes are removed once, after the loop, not line by line. The index must go back to 0
    // with them, which is why the loop is left by `break`.
    m_buffer.remove(0, m_at);
    m_at = 0;
}

void HttpAnswer::takeLine(const QByteArray& text)
{
    switch (m_state) {
    case State::Status: {
        // "HTTP/1.1 200 OK", or SHOUTcast's "ICY 200 OK"
        const QList<QByteArray> words = text.split(' ');
        const bool http = text.startsWith("HTTP/"), icy = text.startsWith("ICY ");
        bool number = false;
        const int status = words.size() >= 2 ? words[1].toInt(&number) : 0;
        if ((!http && !icy) || !number)
            return fail(u"its answer is not HTTP"_s);
        // The reason is what follows the first two words and their blanks: in "HTTP/1.1 404 Not
        // Found" it starts at 8 + 3 + 2 = 13. Without a reason it is empty.
        m_head = Head{words[0], status, text.mid(words[0].size() + words[1].size() + 2), {}};
        m_state = State::Fields;
        return;
    }
    case State::Fields:
        if (!text.isEmpty()) {
            const qsizetype colon = text.indexOf(':');
            // A line with no colon, or with no name before it, is skipped without failing the
            // answer.
            if (colon > 0)
                m_head.fields.append(
                    {text.first(colon).trimmed(), text.sliced(colon + 1).trimmed()});
            return;
        }
        // The next status line replaces `m_head`, so the interim fields are lost and no event
        // tells of them.
        if (m_head.status >= 100 && m_head.status < 200) { // an interim answer
            m_state = State::Status;
            return;
        }
        m_headSeen = true;
        if (m_events.head)
            m_events.head(m_head);
        // The head alone may be enough for the caller, which then stops here before any body is
        // parsed.
        if (m_done)
            return;
        // Tested before Content-Length, because a chunked body carries its own sizes.
        if (m_head.field("transfer-encoding").toLower().contains("chunked")) {
            m_state = State::Chunk;
        } else {
            bool known = false;
            const qint64 length = m_head.field("content-length").toLongLong(&known);
            // A length that is missing, malformed or negative becomes -1: the body runs until the
            // connection closes or the bound is reached.
            m_left = known && length >= 0 ? length : -1;
            m_state = State::Body;
            // Nothing will follow, so this ends now instead of waiting for the server to close.
            if (m_left == 0 || m_head.status == 204 || m_head.status == 304)
                end();
        }
        return;
    case State::Chunk:
        m_left = chunkSize(text);
        if (m_left < 0)
            return fail(u"its chunks are broken"_s);
        // The chunk of size 0 is the last; trailer fields after it are not read.
        if (m_left == 0)
            return end();
        m_state = State::ChunkData;
        return;
    case State::ChunkEnd:
        // The line end after a chunk's data leaves an empty line here. Other text means that the
        // size did not match the data.
        if (!text.isEmpty())
            return fail(u"its chunks are broken"_s);
        m_state = State::Chunk;
        return;
    // `takeBuffered` handles these two states itself and brings no line here.
    case State::Body:
    case State::ChunkData:
        return;
    }
}
