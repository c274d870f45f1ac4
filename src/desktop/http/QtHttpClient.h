#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>

#include "platform/http/HttpClient.h"

namespace tavelin {

// HttpClient over Qt Network, on the thread that owns it (the Qt main thread). Redirects are
// followed only to addresses without credentials and never from https to http; response bodies
// beyond the request's bound are cut off with tooLarge; the request's timeout covers a stalled
// transfer. TLS trusts the system's certificates, plus any added (tests serve a self-signed one).
class QtHttpClient final : public QObject, public HttpClient
{
    Q_OBJECT

public:
    explicit QtHttpClient(QObject* parent = nullptr);

    void addTrustedCertificates(const QList<QSslCertificate>& certificates);
    void send(HttpRequest request, Completion completion) override;

private:
    QNetworkAccessManager m_manager;
    QList<QSslCertificate> m_extraCertificates;
};

} // namespace tavelin
