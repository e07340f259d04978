// One request and the start of its answer: a GET, its head, the body's first bytes up to a bound,
// then the connection closed.
//
// http: goes through a small HTTP/1.1 client of our own on a TCP socket, because SHOUTcast v1
// servers answer "ICY 200 OK", which Qt's HTTP parser takes for a broken connection: it sends the
// request twice more and drops the bytes. https: goes through QNetworkAccessManager and the
// platform's TLS. Neither uses a proxy, cookies or credentials, nor follows a redirect: the
// caller does, so that every hop is its choice.
#pragma once

#include "check/HttpAnswer.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QSslCertificate;

// The https clients of a check, one for each job: a client shares one TLS context among its
// connections to a host (OpenSSL 3 makes a context dearly, under locks every thread contends for),
// and is replaced after a few requests, so that what it keeps of them stays bounded; all go with
// the check.
class TlsClients {
public:
    explicit TlsClients(int jobs);
    ~TlsClients();
    QNetworkAccessManager& client(int job);

private:
    struct Client;
    std::vector<std::unique_ptr<Client>> m_clients;
};

class Exchange : public QObject {
public:
    // An event may stop the exchange; it is deleted later. None comes before start() returned.
    struct Events : AnswerEvents {
        // The system had no socket for it (no file descriptor left): nothing was asked.
        std::function<void(const QString& reason)> noResources;
    };
    // Closes the connection; no event comes after.
    virtual void stop() = 0;
    // Every byte read from the connection so far (for https, of the answer as Qt hands it on).
    virtual qint64 bytesRead() const = 0;

    // Stops the exchange and deletes it once the event that may be running has returned.
    struct Release {
        void operator()(Exchange* exchange) const;
    };
    using Handle = std::unique_ptr<Exchange, Release>;
    // url: http or https, without user information; authorization: the value of the field to
    // send (Basic credentials), or empty; tls: the job's client for https; trusted: the
    // certificates https trusts besides the system's. At most maxBytes are read of the answer,
    // its head included.
    static Handle start(const QUrl& url, const QByteArray& authorization,
                        const std::function<QNetworkAccessManager&()>& tls,
                        const QList<QSslCertificate>& trusted, qint64 maxBytes, Events events);

protected:
    explicit Exchange(Events events) : m_events(std::move(events)) {}
    // Each event once, none after the exchange ended or stopped.
    void head(const Head& head);
    void body(QByteArrayView bytes);
    void end();
    void fail(const QString& reason);
    void noResources(const QString& reason);
    bool done() const { return m_done; }
    void setDone() { m_done = true; }

private:
    Events m_events;
    bool m_done = false;
};
