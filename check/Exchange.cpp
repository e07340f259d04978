/*
 * Sends one GET and passes on the head and the first body bytes, over a plain socket for http and
 * through Qt's network client for https. `Exchange::start` picks the transport, and both report
 * through the guarded event methods of the base class, where `m_done` lets one final event through
 * and drops what follows. Dropping the handle stops the exchange at once but deletes it later,
 * from the event loop. `TlsClients` keeps a network manager for each job and replaces it after a
 * fixed number of requests.
 */
#include "check/Exchange.h"

#include "check/HttpAnswer.h"

#include "platform/TextCodec.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

void Exchange::Release::operator()(Exchange* exchange) const
{
    // The handle may be dropped inside one of the exchange's own events, with its methods still on
    // the stack, so deletion waits for the event loop. Stopping first keeps further events from
    // arriving in between.
    exchange->stop();
    exchange->deleteLater();
}

void Exchange::head(const Head& head)
{
    // The head and body callbacks may be left unset; the three final ones are called without a
    // test, so the caller must set them.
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
    // Set before the callback runs, so that a callback which stops the exchange or causes another
    // event finds it already done. `end`, `fail` and `noResources` exclude each other: the first
    // one wins.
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

void Exchange::noResources(const QString& reason)
{
    // Kept apart from `fail` so that the caller can tell a shortage on this machine from a fault
    // of the station.
    if (m_done)
        return;
    m_done = true;
    m_events.noResources(reason);
}

namespace {

const QByteArray kUserAgent = "tunerix/" TUNERIX_VERSION;

// ---- http: our own client -------------------------------------------------------------------

class PlainExchange final : public Exchange {
public:
    PlainExchange(const QUrl& url, const QByteArray& authorization, qint64 maxBytes, Events events)
        : Exchange(std::move(events)), m_socket(new QTcpSocket(this)), m_maxBytes(maxBytes)
    {
        // A fully encoded URL is plain ASCII, so `toLatin1` loses nothing. The request line needs
        // a path, hence "/" for an empty one.
        QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        // `QUrl` gives an IPv6 host without its brackets, but the Host field needs them to set the
        // address apart from the port.
        if (host.contains(':'))
            host = '[' + host + ']';
        // -1 means that the URL names no port. Port 8000 gives "name:8000", while the default port
        // is left out.
        if (url.port() != -1)
            host += ':' + QByteArray::number(url.port());
        // Asks the server to close after the answer, as the connection is not used again.
        // `authorization` goes in as the whole field value, its scheme included.
        m_request =
            "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + kUserAgent +
            (authorization.isEmpty() ? QByteArray() : "\r\nAuthorization: " + authorization) +
            "\r\nAccept: */*\r\nConnection: close\r\n\r\n";

        // Overrides any proxy the application or the system has set.
        m_socket->setProxy(QNetworkProxy::NoProxy);
        // Qt reads no more from the system than we will take.
        m_socket->setReadBufferSize(maxBytes);
        connect(m_socket, &QTcpSocket::connected, this, [this] { m_socket->write(m_request); });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        // Bytes may still wait in the socket's buffer when the connection closes. They must be
        // taken first, or the answer would end without its last part.
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            read();
            m_answer.closed();
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            switch (e) {
            // The ordinary end of an answer sent with "Connection: close", so no failure in
            // itself: `m_answer` decides from how far it came. `disconnected` follows and calls
            // `closed()` again, which then does nothing.
            case QAbstractSocket::RemoteHostClosedError:
                read();
                return m_answer.closed();
            case QAbstractSocket::ConnectionRefusedError:
                return fail(u"connection refused"_s);
            case QAbstractSocket::HostNotFoundError:
                return fail(u"host not found"_s);
            case QAbstractSocket::SocketResourceError:
                return noResources(m_socket->errorString());
            default:
                return fail(m_socket->errorString());
            }
        });
        // From the event loop: a connection that fails at once (refused on this host, no
        // descriptor) then fails after start() returned, never from within it.
        QTimer::singleShot(0, this, [this, host = url.host(), port = quint16(url.port(80))] {
            // The exchange may have been stopped before the event loop got here. If it was
            // deleted, the timer's context object keeps this from running at all.
            if (!done())
                m_socket->connectToHost(host, port);
        });
    }

    void stop() override
    {
        // The signals are cut before `abort()`, which would otherwise report a disconnection to an
        // exchange that has been stopped.
        setDone();
        m_answer.stop();
        m_socket->disconnect(this);
        m_socket->abort();
    }
    qint64 bytesRead() const override { return m_read; }

private:
    void read()
    {
        // Both conditions are tested again for each piece, because an event may stop the exchange
        // and the bound counts head and body together. With a bound of 65536 and 60000 bytes read,
        // the next read asks for 5536.
        while (!m_answer.done() && m_read < m_maxBytes) {
            const QByteArray piece = m_socket->read(qMin<qint64>(m_maxBytes - m_read, 16 * 1024));
            if (piece.isEmpty())
                break;
            m_read += piece.size();
            m_answer.take(piece);
        }
        // Comes after the last piece was taken: if that piece completed the answer, `bounded` has
        // no effect.
        if (m_read >= m_maxBytes)
            m_answer.bounded(m_maxBytes);
    }

    QTcpSocket* m_socket;
    qint64 m_maxBytes;
    QByteArray m_request;
    qint64 m_read = 0;
    // Parsed events go through the guarded methods of the base class. A socket error marks only
    // the base as done, so anything the parser might report afterwards is dropped there.
    HttpAnswer m_answer{{[this](const Head& h) { head(h); }, [this](QByteArrayView b) { body(b); },
                         [this] { end(); }, [this](const QString& reason) { fail(reason); }}};
};

// ---- https: Qt's client ---------------------------------------------------------------------

class TlsExchange final : public Exchange {
public:
    TlsExchange(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& authorization,
                const QList<QSslCertificate>& trusted, qint64 maxBytes, Events events)
        : Exchange(std::move(events)), m_maxBytes(maxBytes)
    {
        QNetworkRequest request(url);
#if QT_CONFIG(ssl)
        if (!trusted.isEmpty()) {
            // Starts from the default configuration, so the given certificates add to the system's
            // instead of replacing them.
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(trusted);
            request.setSslConfiguration(tls);
        }
#else
        (void)trusted;
#endif
        // A 3xx then arrives as an ordinary answer with its Location field, for the caller to
        // follow or not.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute,
                             QNetworkRequest::Manual);
        // The check is about the server as it is now, so neither an old answer nor a stored one
        // will do.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // `takeHead` reports the protocol as HTTP/1.1, and the Connection field below has no place
        // in HTTP/2.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
        request.setRawHeader("Accept", "*/*");
        request.setRawHeader("Connection", "close");
        // What Qt's client would add otherwise: the system's language, and compression.
        request.setRawHeader("Accept-Language", "*");
        // Setting this field also turns off Qt's own decompression, so the body is handed on as
        // the server sent it.
        request.setRawHeader("Accept-Encoding", "identity");
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        m_reply = manager.get(request);
        // The manager would otherwise own the reply. As a child of the exchange it goes with the
        // exchange, before a manager that is being replaced.
        m_reply->setParent(this);
        m_reply->setReadBufferSize(maxBytes);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { takeHead(); });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { read(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
#if QT_CONFIG(ssl)
        // The errors are kept, not ignored: the handshake still fails, and `finished` then names
        // them as the reason.
        connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                m_tlsErrors.append(error.errorString());
        });
#endif
    }

    void stop() override
    {
        setDone();
        // `abort()` makes the reply emit `finished`, so the signals must be cut first.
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
        // Called both by its signal and by `read`, whichever comes first. Until a status is known
        // there is no head to report.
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
        // Makes sure that the head event comes before the first body event, whatever order Qt's
        // signals have.
        takeHead();
        while (!done() && m_read < m_maxBytes) {
            const QByteArray piece = m_reply->read(qMin<qint64>(m_maxBytes - m_read, 16 * 1024));
            if (piece.isEmpty())
                break;
            m_read += piece.size();
            body(piece);
        }
        // Reaching the bound is a normal end. A head that alone passes it still counts as an
        // answer, with no body read.
        if (!done() && m_read >= m_maxBytes)
            end();
    }

    void finished()
    {
        if (done())
            return;
        // Takes what is still in the reply's buffer. This may already end the exchange at the
        // bound, and the `end()` below then does nothing.
        read();
        // Qt also reports an error for a status such as 404 and for a body cut short. Once a head
        // was seen, these are answers to judge and not failures to connect.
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
            // The certificate errors say more than Qt's general text, which serves when none were
            // collected.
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

// ---- The jobs' https clients ----------------------------------------------------------------

struct TlsClients::Client {
    // A client's connection cache keeps something of every host it asked; so many requests,
    // then a new client.
    static constexpr int kRequests = 64;
    // The deleter only asks for deletion, so a manager can be replaced while exchanges that used
    // it still wait for theirs.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> manager{
        nullptr, [](QNetworkAccessManager* m) { m->deleteLater(); }};
    int requests = 0;
};

// At least one slot, even for 0 jobs. The clients themselves are made on first use.
TlsClients::TlsClients(int jobs) : m_clients(size_t(qMax(jobs, 1))) {}

TlsClients::~TlsClients() = default;

QNetworkAccessManager& TlsClients::client(int job)
{
    // `job` must be from 0 up to the number of jobs less one; it is not checked here. Two
    // exchanges may share a slot, but the manager belongs to the thread that first asked for it.
    std::unique_ptr<Client>& client = m_clients[size_t(job)];
    if (!client)
        client = std::make_unique<Client>();
    // A replaced client goes after the exchanges that used it: their deletion was asked first.
    if (!client->manager || client->requests >= Client::kRequests) {
        client->manager.reset(new QNetworkAccessManager);
        client->manager->setProxy(QNetworkProxy::NoProxy);
        client->requests = 0;
    }
    ++client->requests;
    return *client->manager;
}

Exchange::Handle Exchange::start(const QUrl& url, const QByteArray& authorization,
                                 const std::function<QNetworkAccessManager&()>& tls,
                                 const QList<QSslCertificate>& trusted, qint64 maxBytes,
                                 Events events)
{
    // `tls` is called for https alone, so http requests neither create a manager nor use up its
    // count. `QUrl` keeps schemes in lower case, which makes the plain comparison enough.
    if (url.scheme() == u"https"_s)
        return Handle(
            new TlsExchange(tls(), url, authorization, trusted, maxBytes, std::move(events)));
    return Handle(new PlainExchange(url, authorization, maxBytes, std::move(events)));
}
