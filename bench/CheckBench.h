// The check of 10^3 and 10^4 stations as whole processes against a stream server on 127.0.0.1
// that takes a fixed time to answer each request, over http and https.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

// Answers each connection with the head of an MP3 stream after a fixed delay, from one thread
// whose event loop runs both the plain and the TLS listener. The constructor blocks until run()
// has set the ports, so a caller can read them at once. Sockets from both listeners go to serve(),
// which leaves the delay to timers, so waiting answers overlap instead of queueing.
class StreamServer : public QThread {
public:
    // certificate, key: PEM files for the TLS side.
    StreamServer(int answerMs, const QString& certificate, const QString& key)
        : m_answerMs(answerMs), m_certificate(certificate), m_key(key)
    {
        start();
        m_ready.acquire();
    }
    ~StreamServer() override
    {
        quit();
        // run() uses the members, so it must have returned before they are destroyed.
        wait();
    }
    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    long long requests() const { return m_requests; }

protected:
    void run() override
    {
        // Both servers are created here, not as members, so that they belong to this thread and
        // its exec() delivers their signals.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
        QSslServer tls;
        QFile certificate(m_certificate), key(m_key);
        // If either file cannot be opened, tlsPort() stays 0 and http still works.
        if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(certificate.readAll()));
            configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
            tls.setSslConfiguration(configuration);
            tls.setMaxPendingConnections(1024);
            tls.listen(QHostAddress::LocalHost);
            m_tlsPort = tls.serverPort();
        }
        QObject::connect(&tls, &QSslServer::pendingConnectionAvailable, &tls, [&] {
            while (QTcpSocket* socket = tls.nextPendingConnection())
                serve(socket);
        });
        m_ready.release();
        exec();
    }

private:
    void serve(QTcpSocket* socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Shared by all readyRead calls of this socket: a request arriving in pieces is counted
        // and answered once.
        auto asked = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
            socket->readAll();
            if (*asked)
                return;
            *asked = true;
            ++m_requests;
            // The answer time, then a stream's head and its first frames, as a server's burst
            // on connect.
            QTimer::singleShot(m_answerMs, socket, [socket] {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n"
                              "icy-name: Bench\r\n\r\n");
                // Four frames of 4 + 413 = 417 bytes, 1668 in all; the socket then stays open
                // until the client leaves.
                socket->write(
                    (QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\0')).repeated(4));
            });
        });
    }

    int m_answerMs;
    QString m_certificate, m_key;
    QSemaphore m_ready;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    // Atomic because the server thread counts while another thread reads.
    std::atomic<long long> m_requests{0};
};
