#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <memory>

namespace tavelin {

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers each path from a table (404 otherwise),
// one request per connection, and keeps what it received. With a certificate and key it speaks
// TLS. Runs on the test's Qt event loop.
class LoopbackHttpServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    struct Received
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    LoopbackHttpServer();
    LoopbackHttpServer(const QSslCertificate& certificate, const QSslKey& key);
    ~LoopbackHttpServer();

    quint16 port() const;
    // "http://127.0.0.1:<port>" or "https://localhost:<port>".
    std::string base() const;

    QMap<QByteArray, Answer> answers;
    QList<Received> received;

private:
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
};

} // namespace tavelin
