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

class QSslCertificate;

class Exchange : public QObject {
public:
    // An event may stop the exchange; it is deleted later.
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
    // send (Basic credentials), or empty; trusted: the certificates https trusts besides the
    // system's. At most maxBytes are read of the answer, its head included. An https exchange
    // holds a client of its own, released with it, so that one open for each job is all the
    // TLS side holds.
    static Handle start(const QUrl& url, const QByteArray& authorization,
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
