// A client of the helper's socket that first does what the application does with the network: it
// starts as the application starts (prepareEnvironmentAtStart, protectProcessAtStart), makes one
// HTTPS request through QtHttpClient to a TLS server of its own on loopback, prints
// "fetched <status>" (or "failed <message>"), and only then connects to the socket and relays
// like helper-test-client: stdin to the socket, the socket to stdout.
//   helper-test-https-client CERTIFICATE KEY SOCKET
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "desktop/http/LoopbackHttpServer.h"
#include "desktop/http/QtHttpClient.h"
#include "platform/identity/SecureStart.h"
#include "platform/identity/SelfProtection.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a wrong path is not
// reported here.
QByteArray readAll(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// send may accept only part of the bytes, so the loop moves on by what was taken: of 4096 bytes
// with 1000 accepted, 3096 remain. MSG_NOSIGNAL turns a closed peer into an error return;
// otherwise SIGPIPE would end the process.
bool writeAll(int fd, const char* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t wrote = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        bytes += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// Returns 2 for a path too long for the address, 1 when connecting, polling or writing to stdout
// fails, and 0 once either side ends.
int relay(const char* socketPath)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, which keeps a terminating zero: Linux has 108 bytes here, so
    // 107 is the longest path.
    if (std::strlen(socketPath) >= sizeof(address.sun_path))
        return 2;
    std::memcpy(address.sun_path, socketPath, std::strlen(socketPath));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return 1;
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
    char buffer[4096];
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        // Hang-ups and errors count as well as data: recv then returns 0 or less and ends the
        // loop, where a test for POLLIN alone could spin.
        if (watched[1].revents != 0) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return 0;
            if (::write(STDOUT_FILENO, buffer, static_cast<std::size_t>(got)) != got)
                return 1;
        }
        if (watched[0].revents != 0) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0 || !writeAll(fd, buffer, static_cast<std::size_t>(got)))
                return 0;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tavelin;
    // Both calls come before any Qt object exists, and the second needs the mode found by the
    // first.
    const StartEnvironment start = prepareEnvironmentAtStart();
    protectProcessAtStart(start.secureMode);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CERTIFICATE KEY SOCKET\n", argv[0]);
        return 2;
    }
    // Stays 1 unless a response arrives, so an error and a timeout both end the program before it
    // connects to the socket.
    int fetchStatus = 1;
    {
        // This scope ends the server, the client and the Qt application before the relay starts,
        // which needs no event loop.
        QCoreApplication application(argc, argv);
        const QSslCertificate certificate(readAll(argv[1]));
        const QSslKey key(readAll(argv[2]), QSsl::Ec);
        LoopbackHttpServer server(certificate, key);
        server.answers["/"] = {200, "hello", {}};
        QtHttpClient client;
        client.addTrustedCertificates({certificate});
        HttpRequest request;
        request.url = *Url::parse(server.base() + "/");
        client.send(std::move(request), [&](Expected<HttpResponse, HttpError> response) {
            if (response) {
                std::printf("fetched %d\n", response->status);
                fetchStatus = 0;
            } else {
                std::printf("failed %s\n", response.error().message.c_str());
            }
            // The relay writes to the descriptor directly, past stdio's buffer; unflushed, this
            // line could come out after relayed bytes.
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        // Ends the wait after 30 seconds if no answer comes; nothing is printed then.
        QTimer::singleShot(30000, &application, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
    }
    if (fetchStatus != 0)
        return fetchStatus;
    return relay(argv[3]);
}
