// The check of 10^3 and 10^4 stations as whole tunerix --check processes against a stream server
// on 127.0.0.1 that takes a fixed time to answer each request.
#pragma once

#include <QByteArray>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class StreamServer : public QThread {
public:
    explicit StreamServer(int answerMs) : m_answerMs(answerMs)
    {
        start();
        m_ready.acquire();
    }
    ~StreamServer() override
    {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }
    long long requests() const { return m_requests; }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto asked = std::make_shared<bool>(false);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                    socket->readAll();
                    if (*asked)
                        return;
                    *asked = true;
                    ++m_requests;
                    // The answer time, then a stream's head and its first frame.
                    QTimer::singleShot(m_answerMs, socket, [socket] {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n"
                                      "icy-name: Bench\r\n\r\n\xFF\xFB\x90\x64");
                        socket->write(QByteArray(413, '\0'));
                    });
                });
            }
        });
        m_ready.release();
        exec();
    }

private:
    int m_answerMs;
    QSemaphore m_ready;
    quint16 m_port = 0;
    std::atomic<long long> m_requests{0};
};
