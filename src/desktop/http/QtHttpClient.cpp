/*
 * Sends a request through Qt's network manager and turns the outcome into a response or an error
 * for the completion. The reply's signal handlers share one State: the redirect and read handlers
 * record an error there and abort, and the finished handler decides what to report. The completion
 * runs from the event loop, even for an address refused before anything is sent.
 */
#include "desktop/http/QtHttpClient.h"

#include <memory>
#include <optional>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace tavelin {

namespace {

bool carriesCredentials(const QUrl& url)
{
    // The colon test also catches user info in which both the name and the password are empty.
    return !url.userName().isEmpty() || !url.password().isEmpty() || url.userInfo().contains(':');
}

} // namespace

QtHttpClient::QtHttpClient(QObject* parent)
    : QObject(parent)
{
    // Responses are never served from a cache: a feed or an answer must be the server's own.
    m_manager.setCache(nullptr);
}

void QtHttpClient::addTrustedCertificates(const QList<QSslCertificate>& certificates)
{
    m_extraCertificates += certificates;
}

void QtHttpClient::send(HttpRequest request, Completion completion)
{
    // Strict parsing rejects a malformed address instead of repairing it. QUrl lowercases the
    // scheme, so "HTTPS" passes the comparison too.
    const QUrl url(QString::fromStdString(request.url.text), QUrl::StrictMode);
    const bool secure = url.scheme() == QLatin1String("https");
    if (!url.isValid() || (!secure && url.scheme() != QLatin1String("http")) || carriesCredentials(url)) {
        // Deferred so that a caller never sees its completion run before send() returns. With this
        // object as context, the call is dropped if the client is destroyed first.
        QTimer::singleShot(0, this, [completion = std::move(completion)] {
            completion(makeUnexpected(HttpError {HttpErrorCode::invalidRequest,
                                                 "Only http and https addresses without credentials are used."}));
        });
        return;
    }

    QNetworkRequest networkRequest(url);
    // Under this policy Qt holds each redirect until redirectAllowed() is emitted, which the
    // handler below does after its checks.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::UserVerifiedRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt reads this as milliseconds without progress, not as a limit on the whole transfer; zero
    // turns it off.
    networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (secure && !m_extraCertificates.isEmpty()) {
        // Starts from the default configuration so that the added certificates extend its list
        // rather than replace it.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCertificates);
        networkRequest.setSslConfiguration(tls);
    }

    QNetworkReply* reply = m_manager.sendCustomRequest(networkRequest, QByteArray::fromStdString(request.method),
                                                       QByteArray::fromStdString(request.body));
    struct State
    {
        std::string body;
        std::optional<HttpError> error;
    };
    // Shared ownership keeps the state alive for the handlers, which run after send() has
    // returned.
    auto state = std::make_shared<State>();
    const std::size_t maxBytes = request.maxResponseBytes;

    connect(reply, &QNetworkReply::redirected, reply, [reply, state, secure](const QUrl& target) {
        const bool downgrade = secure && target.scheme() != QLatin1String("https");
        const bool known = target.scheme() == QLatin1String("https") || target.scheme() == QLatin1String("http");
        if (downgrade || !known || carriesCredentials(target)) {
            // The error must be set before abort(), because aborting emits finished(), whose
            // handler reads it. The user info is stripped to keep credentials out of the message.
            state->error = HttpError {HttpErrorCode::insecureRedirect,
                                      "A redirect to " + target.toDisplayString(QUrl::RemoveUserInfo).toStdString()
                                          + " was refused."};
            reply->abort();
            return;
        }
        emit reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, state, maxBytes] {
        if (state->error)
            return;
        const QByteArray chunk = reply->readAll();
        // Checked before appending, and the bound itself is allowed: with a limit of 1000 and 900
        // bytes held, a chunk of 100 is kept and one of 101 aborts.
        if (state->body.size() + static_cast<std::size_t>(chunk.size()) > maxBytes) {
            state->error = HttpError {HttpErrorCode::tooLarge, "The response is larger than expected."};
            reply->abort();
            return;
        }
        state->body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    });
    connect(reply, &QNetworkReply::finished, this, [reply, state, completion = std::move(completion)] {
        // A reply must not be deleted inside its own signal, so deletion waits for the event loop.
        reply->deleteLater();
        if (!state->error) {
            const QByteArray rest = reply->readAll();
            state->body.append(rest.constData(), static_cast<std::size_t>(rest.size()));
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The recorded error comes first: abort() also yields OperationCanceledError, so a refused
        // redirect or an oversized body would otherwise be reported as a timeout.
        if (state->error) {
            completion(makeUnexpected(*state->error));
        } else if (reply->error() == QNetworkReply::OperationCanceledError
                   || reply->error() == QNetworkReply::TimeoutError) {
            completion(makeUnexpected(HttpError {HttpErrorCode::timedOut, reply->errorString().toStdString()}));
        } else if (status.isValid() && status.toInt() > 0) {
            // An HTTP answer, whatever its status: the caller decides what it accepts.
            completion(HttpResponse {status.toInt(), std::move(state->body)});
        } else {
            completion(makeUnexpected(HttpError {HttpErrorCode::transport, reply->errorString().toStdString()}));
        }
    });
}

} // namespace tavelin
