#include "check/Exchange.h"

#include "platform/TextCodec.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

void Exchange::Release::operator()(Exchange* exchange) const
{
    exchange->stop();
    exchange->deleteLater();
}

void Exchange::head(const Head& head)
{
    if (!m_done && m_events.head)
        m_events.head(head);
}

void Exchange::body(QByteArrayView bytes)
{
    if (!m_done && !bytes.isEmpty() && m_events.body)
        m_events.body(bytes);
}

void Exchange::end()
{
    if (m_done)
        return;
    m_done = true;
    m_events.end();
}

void Exchange::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    m_events.fail(reason);
}

namespace {

const QByteArray kUserAgent = "tunerix/" TUNERIX_VERSION;

QString kibibytes(qint64 bytes)
{
    return u"%1 KiB"_s.arg(bytes / 1024);
}

// ---- http: our own client -------------------------------------------------------------------

class PlainExchange final : public Exchange {
public:
    PlainExchange(const QUrl& url, qint64 maxBytes, Events events)
        : Exchange(std::move(events)), m_socket(new QTcpSocket(this)), m_maxBytes(maxBytes)
    {
        QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        if (url.port() != -1)
            host += ':' + QByteArray::number(url.port());
        m_request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                    "\r\nUser-Agent: " + kUserAgent +
                    "\r\nAccept: */*\r\nConnection: close\r\n\r\n";

        m_socket->setProxy(QNetworkProxy::NoProxy);
        // Qt reads no more from the system than we will take.
        m_socket->setReadBufferSize(maxBytes);
        connect(m_socket, &QTcpSocket::connected, this, [this] { m_socket->write(m_request); });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { closed(); });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            switch (e) {
            case QAbstractSocket::RemoteHostClosedError:
                return closed();
            case QAbstractSocket::ConnectionRefusedError:
                return fail(u"connection refused"_s);
            case QAbstractSocket::HostNotFoundError:
                return fail(u"host not found"_s);
            default:
                return fail(m_socket->errorString());
            }
        });
        m_socket->connectToHost(url.host(), quint16(url.port(80)));
    }

    void stop() override
    {
        setDone();
        m_socket->disconnect(this);
        m_socket->abort();
    }
    qint64 bytesRead() const override { return m_read; }

private:
    enum class State { Status, Fields, Body, Chunk, ChunkData, ChunkEnd };

    void read()
    {
        while (!done() && m_read < m_maxBytes) {
            const QByteArray piece = m_socket->read(qMin<qint64>(m_maxBytes - m_read, 16 * 1024));
            if (piece.isEmpty())
                break;
            m_read += piece.size();
            m_buffer += piece;
            take();
        }
        if (done() || m_read < m_maxBytes)
            return;
        if (m_state == State::Status || m_state == State::Fields)
            fail(u"its head passes %1"_s.arg(kibibytes(m_maxBytes)));
        else
            end(); // as much as we read of any answer
    }

    void closed()
    {
        take();
        if (m_state == State::Status && m_buffer.isEmpty() && !m_headSeen)
            fail(u"the server closed the connection without an answer"_s);
        else if (m_state == State::Status || m_state == State::Fields)
            fail(u"the server closed the connection within the head of its answer"_s);
        else
            end();
    }

    // The next line of the buffer without its line end, or nullopt until one is complete.
    std::optional<QByteArray> line()
    {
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
    void take()
    {
        while (!done()) {
            if (m_state == State::Status || m_state == State::Fields || m_state == State::Chunk ||
                m_state == State::ChunkEnd) {
                const std::optional<QByteArray> text = line();
                if (!text)
                    break;
                takeLine(*text);
                continue;
            }
            const qsizetype available = m_buffer.size() - m_at;
            if (available == 0)
                break;
            const qsizetype n = m_state == State::ChunkData || m_left >= 0
                                    ? qMin<qint64>(available, m_left)
                                    : available;
            body(QByteArrayView(m_buffer).sliced(m_at, n));
            m_at += n;
            if (m_left >= 0)
                m_left -= n;
            if (m_state == State::ChunkData && m_left == 0)
                m_state = State::ChunkEnd;
            else if (m_state == State::Body && m_left == 0)
                end();
        }
        m_buffer.remove(0, m_at);
        m_at = 0;
    }

    void takeLine(const QByteArray& text)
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
            m_head = Head{words[0], status, text.mid(words[0].size() + words[1].size() + 2), {}};
            m_state = State::Fields;
            return;
        }
        case State::Fields:
            if (!text.isEmpty()) {
                const qsizetype colon = text.indexOf(':');
                if (colon > 0)
                    m_head.fields.append(
                        {text.first(colon).trimmed(), text.sliced(colon + 1).trimmed()});
                return;
            }
            if (m_head.status >= 100 && m_head.status < 200) { // an interim answer
                m_state = State::Status;
                return;
            }
            m_headSeen = true;
            head(m_head);
            if (done())
                return;
            if (m_head.field("transfer-encoding").toLower().contains("chunked")) {
                m_state = State::Chunk;
            } else {
                bool known = false;
                const qint64 length = m_head.field("content-length").toLongLong(&known);
                m_left = known && length >= 0 ? length : -1;
                m_state = State::Body;
                if (m_left == 0 || m_head.status == 204 || m_head.status == 304)
                    end();
            }
            return;
        case State::Chunk: {
            bool known = false;
            const qsizetype semicolon = text.indexOf(';');
            m_left =
                (semicolon < 0 ? text : text.first(semicolon)).trimmed().toLongLong(&known, 16);
            if (!known || m_left < 0)
                return fail(u"its chunks are broken"_s);
            if (m_left == 0)
                return end();
            m_state = State::ChunkData;
            return;
        }
        case State::ChunkEnd:
            m_state = State::Chunk;
            return;
        case State::Body:
        case State::ChunkData:
            return;
        }
    }

    QTcpSocket* m_socket;
    qint64 m_maxBytes;
    QByteArray m_request;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_read = 0;
    State m_state = State::Status;
    Head m_head;
    bool m_headSeen = false;
    qint64 m_left = -1; // of the body or the chunk; -1: until the connection closes
};

// ---- https: Qt's client ---------------------------------------------------------------------

class TlsExchange final : public Exchange {
public:
    TlsExchange(QNetworkAccessManager& manager, const QUrl& url, qint64 maxBytes, Events events)
        : Exchange(std::move(events)), m_maxBytes(maxBytes)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute,
                             QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
        request.setRawHeader("Accept", "*/*");
        m_reply = manager.get(request);
        m_reply->setParent(this);
        m_reply->setReadBufferSize(maxBytes);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { takeHead(); });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { read(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
#if QT_CONFIG(ssl)
        connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                m_tlsErrors.append(error.errorString());
        });
#endif
    }

    void stop() override
    {
        setDone();
        m_reply->disconnect(this);
        m_reply->abort();
    }
    qint64 bytesRead() const override
    {
        return m_read;
    }

private:
    void takeHead()
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (m_headSeen || !status.isValid())
            return;
        m_headSeen = true;
        Head head{"HTTP/1.1", status.toInt(),
                  m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
                  m_reply->rawHeaderPairs()};
        // What the head took, near enough: Qt hands on its fields, not its bytes.
        for (const auto& [name, value] : head.fields)
            m_read += name.size() + value.size() + 4;
        this->head(head);
    }

    void read()
    {
        takeHead();
        while (!done() && m_read < m_maxBytes) {
            const QByteArray piece = m_reply->read(qMin<qint64>(m_maxBytes - m_read, 16 * 1024));
            if (piece.isEmpty())
                break;
            m_read += piece.size();
            body(piece);
        }
        if (!done() && m_read >= m_maxBytes)
            end();
    }

    void finished()
    {
        if (done())
            return;
        read();
        if (m_headSeen)
            return end();
        switch (m_reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
            return fail(u"connection refused"_s);
        case QNetworkReply::HostNotFoundError:
            return fail(u"host not found"_s);
        case QNetworkReply::RemoteHostClosedError:
#if QT_CONFIG(ssl)
            // Schannel says no more when a server that speaks no TLS answers the handshake.
            if (m_reply->sslConfiguration().peerCertificate().isNull())
                return fail(u"TLS: the server closed the connection within the handshake"_s);
#endif
            return fail(u"the server closed the connection without an answer"_s);
        case QNetworkReply::SslHandshakeFailedError:
            return fail(u"TLS: "_s + (m_tlsErrors.isEmpty() ? m_reply->errorString()
                                                            : m_tlsErrors.join(u"; "_s)));
        default:
            return fail(m_reply->errorString());
        }
    }

    QNetworkReply* m_reply = nullptr;
    qint64 m_maxBytes;
    qint64 m_read = 0;
    bool m_headSeen = false;
    QStringList m_tlsErrors;
};

} // namespace

Exchange::Handle Exchange::start(const QUrl& url,
                                 const std::function<QNetworkAccessManager&()>& tls,
                                 qint64 maxBytes, Events events)
{
    if (url.scheme() == u"https"_s)
        return Handle(new TlsExchange(tls(), url, maxBytes, std::move(events)));
    return Handle(new PlainExchange(url, maxBytes, std::move(events)));
}
