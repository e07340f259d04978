// A station server on 127.0.0.1 for the check's tests, in a thread of its own so that a test may
// block on a process while it answers. Each path is one kind of answer; see answer() below. Also
// a port that refuses, a server nothing should reach, and a TLS server with a self-signed
// certificate, which answers in the thread that made it while that thread's event loop runs (the
// check's does): OpenSSL leaves a thread that used it with state that it never frees.
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class CheckServer : public QThread {
public:
    // certificate, key: PEM files for the TLS server (by default the tests' self-signed one).
    explicit CheckServer(
        const QString& certificate = QStringLiteral(TUNERIX_TEST_DATA "/selfsigned.pem"),
        const QString& key = QStringLiteral(TUNERIX_TEST_DATA "/selfsigned-key.pem"))
    {
        start();
        m_ready.acquire();
        if (!QSslSocket::supportsSsl()) {
            m_tlsMissing = u"no TLS backend"_qs;
            return;
        }
        QFile certificateFile(certificate), keyFile(key);
        certificateFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        m_tls.setSslConfiguration(configuration);
        m_tls.setMaxPendingConnections(1024); // a check of many jobs connects at once
        if (!m_tls.listen(QHostAddress::LocalHost))
            m_tlsMissing = u"the TLS server cannot listen: "_qs + m_tls.errorString();
        m_tlsPort = m_tls.serverPort();
        QObject::connect(&m_tls, &QSslServer::pendingConnectionAvailable, &m_tls, [this] {
            while (QTcpSocket* socket = m_tls.nextPendingConnection())
                serve(socket);
        });
        if (m_tlsMissing.isEmpty())
            m_tlsMissing = handshakeFails();
    }
    ~CheckServer() override
    {
        // The TLS server's connections go first, while what they tell of closing is still here.
        m_tls.close();
        qDeleteAll(m_tls.findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly));
        quit();
        wait();
    }

    QString url(const QString& path) const { return base(m_port) + path; }
    QString tlsUrl(const QString& path) const
    {
        return u"https://127.0.0.1:%1"_qs.arg(m_tlsPort.load()) + path;
    }
    // The head of the last request for that path (query included), as it came.
    QByteArray requestHead(const QString& path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_heads.value(path);
    }
    // Empty when the TLS server runs, else why not.
    QString tlsMissing() const { return m_tlsMissing; }
    // Nothing listens there.
    QString refusedUrl() const { return base(m_refusedPort) + u"/mp3"_qs; }
    // A server that no address of any list names.
    QString elsewhereUrl() const { return base(m_elsewherePort) + u"/"_qs; }
    // A server that takes connections and never says a word, and how many it took.
    QString muteTlsUrl(const QString& path) const
    {
        return u"https://127.0.0.1:%1"_qs.arg(m_mutePort) + path;
    }
    int muteConnections() const
    {
        QMutexLocker lock(&m_mutex);
        return m_mute;
    }

    // The paths asked, in the order they came; connections to the elsewhere server.
    QStringList requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    // The paths of the requests that carried credentials; how many carried cookies.
    QStringList withCredentials() const
    {
        QMutexLocker lock(&m_mutex);
        return m_withCredentials;
    }
    int withCookies() const
    {
        QMutexLocker lock(&m_mutex);
        return m_withCookies;
    }
    int elsewhereConnections() const
    {
        QMutexLocker lock(&m_mutex);
        return m_elsewhere;
    }
    // Whether the client closed the connection of that path while the server still sent.
    bool closedWhileSending(const QString& path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_closedWhileSending.value(path);
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_requests.clear();
        m_elsewhere = 0;
        m_closedWhileSending.clear();
        m_withCredentials.clear();
    }

protected:
    void run() override
    {
        QTcpServer plain, refused, elsewhere, mute;
        plain.listen(QHostAddress::LocalHost);
        refused.listen(QHostAddress::LocalHost);
        elsewhere.listen(QHostAddress::LocalHost);
        mute.listen(QHostAddress::LocalHost);
        m_mutePort = mute.serverPort();
        m_port = plain.serverPort();
        m_refusedPort = refused.serverPort();
        m_elsewherePort = elsewhere.serverPort();
        refused.close(); // a port that was just free: nothing answers there
        QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
            while (QTcpSocket* socket = plain.nextPendingConnection())
                serve(socket);
        });
        QObject::connect(&mute, &QTcpServer::newConnection, &mute, [&] {
            while (mute.nextPendingConnection()) { // the server's child until the end
                QMutexLocker lock(&m_mutex);
                ++m_mute;
            }
        });
        QObject::connect(&elsewhere, &QTcpServer::newConnection, &elsewhere, [&] {
            while (QTcpSocket* socket = elsewhere.nextPendingConnection()) {
                QMutexLocker lock(&m_mutex);
                ++m_elsewhere;
                socket->deleteLater();
            }
        });

        m_ready.release();
        exec();
    }

private:
    // Whether a client that trusts anything gets through a handshake with the TLS server: Wine's
    // Schannel, for one, serves none.
    QString handshakeFails()
    {
        QSslSocket client;
        client.setPeerVerifyMode(QSslSocket::VerifyNone);
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QObject::connect(&client, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
        QObject::connect(&client, &QSslSocket::errorOccurred, &loop, &QEventLoop::quit);
        client.connectToHostEncrypted(u"127.0.0.1"_qs, m_tls.serverPort());
        loop.exec();
        if (client.isEncrypted())
            return {};
        return u"the test's TLS server cannot complete a handshake here (%1)"_qs.arg(
            client.errorString());
    }

    static QString base(quint16 port) { return u"http://127.0.0.1:%1"_qs.arg(port); }

    void serve(QTcpSocket* socket)
    {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
            if (request->endsWith("\r\n\r\n"))
                return;
            *request += socket->readAll();
            if (request->startsWith('\x16')) { // a TLS handshake, as a plain server answers it
                socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            if (!request->contains("\r\n\r\n"))
                return;
            const QString path = QString::fromLatin1(request->split(' ').value(1));
            QMutexLocker lock(&m_mutex);
            {
                m_requests.append(path);
                m_heads[path] = *request;
                const QByteArray head = request->toLower();
                if (head.contains("\nauthorization:"))
                    m_withCredentials.append(path);
                if (head.contains("\ncookie:"))
                    ++m_withCookies;
            }
            request->truncate(request->indexOf("\r\n\r\n") + 4);
            answer(socket, path);
        });
    }

    // Endless bytes of this frame, a little at a time, until the client closes.
    void stream(QTcpSocket* socket, const QString& path, const QByteArray& frame)
    {
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [=] {
            if (socket->bytesToWrite() < 64 * 1024)
                socket->write(frame.repeated(8));
            // A write tried at every tick: under Wine a client's close may be told only to the
            // next write, and with the buffer full nothing else would try one.
            socket->flush();
        });
        const auto closed = [=, this] {
            QMutexLocker lock(&m_mutex);
            m_closedWhileSending[path] = true;
        };
        QObject::connect(socket, &QTcpSocket::disconnected, socket, closed);
        // Under Wine a client's close while we write can come as an error, and the disconnection
        // only much later.
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, closed);
        timer->start(5);
    }

    void answer(QTcpSocket* socket, const QString& target)
    {
        const QString path = target.section(u'?', 0, 0);
        // An MPEG-1 layer III frame at 128 kbit/s and 44.1 kHz; an ADTS frame.
        const QByteArray mp3 = QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\0');
        const QByteArray adts =
            QByteArray("\xFF\xF1\x50\x80\x10\x1F\xFC", 7) + QByteArray(121, '\0');
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const auto send = [&](const QByteArray& head, const QByteArray& body) {
            socket->write(head + "Content-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        const QByteArray here = url(QString()).toLatin1();
        if (path == u"/mp3") {
            socket->write(ok + "Content-Type: audio/mpeg\r\n\r\n");
            stream(socket, target, mp3);
        } else if (path == u"/icy") {
            socket->write("ICY 200 OK\r\nicy-name: Test ICY\r\nicy-br: 128\r\n"
                          "content-type: audio/mpeg\r\n\r\n");
            stream(socket, path, mp3);
        } else if (path == u"/aac") {
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: audio/aacp\r\n"
                          "icy-name: Jazz \xC3\xBC\r\nicy-br: 64\r\n\r\n");
            stream(socket, path, adts);
        } else if (path == u"/octet-ogg") {
            socket->write(ok + "Content-Type: application/octet-stream\r\n\r\n");
            stream(socket, path, QByteArray("OggS\0\2", 6) + QByteArray(200, '\0'));
        } else if (path == u"/endless") {
            socket->write(ok + "\r\n");
            stream(socket, path, QByteArray(1000, 'x'));
        } else if (path == u"/missing") {
            send("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n", "not here");
        } else if (path == u"/auth") {
            // Icecast's listener authentication: user "user", password "secret".
            if (m_heads.value(target).contains("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n")) {
                socket->write(ok + "Content-Type: audio/mpeg\r\n\r\n");
                stream(socket, target, mp3);
            } else {
                send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
                     "Set-Cookie: session=1\r\n",
                     {});
            }
        } else if (path == u"/auth-elsewhere") {
            // The credentials go to this host alone, never to the one it redirects to.
            send("HTTP/1.1 302 Found\r\nLocation: http://localhost:" + QByteArray::number(m_port) +
                     "/mp3?from=auth\r\n",
                 {});
        } else if (path == u"/busy") {
            send("HTTP/1.1 503 Service Unavailable\r\n", {});
        } else if (path == u"/too-many") {
            send("HTTP/1.1 429 Too Many Requests\r\n", {});
        } else if (path == u"/full") {
            socket->write("ICY 400 Server Full\r\n\r\n");
            socket->disconnectFromHost();
        } else if (path == u"/flaky") {
            // Dead at the first look, a stream at the next.
            if (m_requests.count(target) == 1) {
                send("HTTP/1.1 404 Not Found\r\n", {});
            } else {
                socket->write(ok + "Content-Type: audio/mpeg\r\n\r\n");
                stream(socket, target, mp3);
            }
        } else if (path.startsWith(u"/loop/")) {
            send("HTTP/1.1 307 Temporary Redirect\r\nLocation: " +
                     QByteArray(path.endsWith(u"/a") ? "/loop/b" : "/loop/a") + "\r\n",
                 {});
        } else if (path == u"/r307" || path == u"/r308") {
            send("HTTP/1.1 " + path.mid(2).toLatin1() +
                     " Redirect\r\nLocation: /mp3?from=" + path.mid(1).toLatin1() + "\r\n",
                 {});
        } else if (path == u"/empty-mp3") {
            send(ok + "Content-Type: audio/mpeg\r\n", {});
        } else if (path == u"/offline-mp3") {
            send(ok + "Content-Type: audio/mpeg\r\n",
                 "<html><head><title>Offline</title></head><body>The stream is offline."
                 "</body></html>\n");
        } else if (path == u"/headless-mp3") {
            socket->write(ok + "Content-Type: audio/mpeg\r\n\r\n");
        } else if (path == u"/m3u-as-mp3") {
            send(ok + "Content-Type: audio/mpeg\r\n", "#EXTM3U\n" + here + "/mp3\n");
        } else if (path == u"/live.vclt") {
            send(ok + "Content-Type: audio/x-vclt\r\n",
                 "SERVER=Icecast 2.4.4\nSTREAMURL=" + here + "/icy\nTITLE=Live\n");
        } else if (path == u"/empty.pls") {
            send(ok + "Content-Type: audio/x-scpls\r\n", "[playlist]\nNumberOfEntries=0\n");
        } else if (path == u"/error.pls" || path == u"/error.m3u") {
            send(ok + "Content-Type: " +
                     (path.endsWith(u".pls") ? "audio/x-scpls" : "audio/x-mpegurl") + "\r\n",
                 "<html>\n<body>\n<h1>404 Not Found</h1>\n</body>\n</html>\n");
        } else if (path == u"/foo") {
            socket->write(ok + "Content-Type: audio/x-foo\r\n\r\n");
            stream(socket, path, QByteArray(1000, '\x01'));
        } else if (path == u"/idle.pls") {
            send(ok + "Content-Type: audio/x-scpls\r\n",
                 "[playlist]\nNumberOfEntries=1\nFile1=" + here + "/idle.mp3\n");
        } else if (path == u"/second.pls") {
            send(ok + "Content-Type: audio/x-scpls\r\n",
                 "[playlist]\nNumberOfEntries=2\nFile1=" + here + "/idle.mp3\nFile2=" + here +
                     "/icy\n");
        } else if (path == u"/refused-first.pls") {
            send(ok + "Content-Type: audio/x-scpls\r\n",
                 "[playlist]\nNumberOfEntries=2\nFile1=" + refusedUrl().toLatin1() +
                     "?entry\nFile2=" + here + "/mp3\n");
        } else if (path == u"/evil.pls") {
            send(ok + "Content-Type: audio/x-scpls\r\n",
                 "[playlist]\nNumberOfEntries=2\nFile1=file:///etc/passwd\n"
                 "File2=smb://127.0.0.1/share/a.mp3\n");
        } else if (path == u"/chunk-ext.pls") {
            socket->write(ok +
                          "Transfer-Encoding: chunked\r\n\r\n"
                          "b;name=value\r\n[playlist]\n\r\n" +
                          QByteArray::number(11 + here.size(), 16) + "\r\nFile1=" + here +
                          "/aac\n\r\n0\r\n\r\n");
            socket->disconnectFromHost();
        } else if (path == u"/master.m3u8") {
            send(ok + "Content-Type: application/vnd.apple.mpegurl\r\n",
                 "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nlive.m3u8\n");
        } else if (path == u"/lower.m3u8") {
            send(ok + "Content-Type: application/x-mpegurl\r\n",
                 "#extm3u\n#ext-x-targetduration:10\n#extinf:10,\nseg1.ts\n");
        } else if (path == u"/seg1.ts") {
            QByteArray packet(188, '\xFF');
            packet[0] = 0x47;
            send(ok + "Content-Type: video/mp2t\r\n", packet.repeated(8));
        } else if (path.startsWith(u"/hop/")) {
            // /hop/CHAIN/N: N redirects, the last to /mp3?from=CHAIN.
            const QStringList parts = path.split(u'/');
            const QByteArray chain = parts.value(2).toLatin1();
            const int left = parts.value(3).toInt();
            send("HTTP/1.1 302 Found\r\nLocation: " +
                     (left > 1 ? "/hop/" + chain + '/' + QByteArray::number(left - 1)
                               : here + "/mp3?from=" + chain) +
                     "\r\n",
                 {});
        } else if (path == u"/to-https") {
            send("HTTP/1.1 301 Moved Permanently\r\nLocation: " +
                     tlsUrl(u"/mp3?from=http"_qs).toLatin1() + "\r\n",
                 {});
        } else if (path == u"/to-mms") {
            send("HTTP/1.1 301 Moved Permanently\r\nLocation: mms://127.0.0.1/live\r\n", {});
        } else if (path == u"/page.html") {
            send(ok + "Content-Type: text/html; charset=utf-8\r\n",
                 "<!DOCTYPE html>\n<html><body>Listen live!</body></html>\n");
        } else if (path == u"/list.pls") {
            send(ok + "Content-Type: audio/x-scpls\r\n",
                 "[playlist]\nNumberOfEntries=2\nFile1=" + here +
                     "/mp3\nTitle1=One\nFile2=" + here + "/aac\n");
        } else if (path == u"/list.m3u") {
            send(ok + "Content-Type: audio/x-mpegurl\r\n", "#EXTM3U\n#EXTINF:-1,Jazz\naac\n");
        } else if (path == u"/chunked.pls") {
            // A PLS in chunks, as text/plain: its content tells.
            socket->write(ok +
                          "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "b\r\n[playlist]\n\r\n" +
                          QByteArray::number(11 + here.size(), 16) + "\r\nFile1=" + here +
                          "/icy\n\r\n0\r\n\r\n");
            socket->disconnectFromHost();
        } else if (path == u"/live.m3u8") {
            send(ok + "Content-Type: application/vnd.apple.mpegurl\r\n",
                 "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg1.ts\n");
        } else if (path == u"/headless") {
            socket->write(ok + "Content-Type: application/octet-stream\r\n\r\n");
        } else if (path == u"/silent") {
            // Takes the request and never answers.
        } else {
            send("HTTP/1.1 404 Not Found\r\n", {});
        }
    }

    QSemaphore m_ready;
    quint16 m_port = 0, m_refusedPort = 0, m_elsewherePort = 0, m_mutePort = 0;
    QSslServer m_tls;
    std::atomic<quint16> m_tlsPort = 0;
    QString m_tlsMissing;
    mutable QMutex m_mutex;
    QStringList m_requests;
    QHash<QString, QByteArray> m_heads;
    int m_elsewhere = 0;
    int m_mute = 0;
    QStringList m_withCredentials;
    int m_withCookies = 0;
    QHash<QString, bool> m_closedWhileSending;
};
