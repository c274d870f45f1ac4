#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Expected.h"
#include "platform/url/Url.h"

namespace tavelin {

struct HttpRequest
{
    std::string method = "GET";
    Url url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout {30000};
    // A longer response body fails with tooLarge, so a hostile server cannot fill memory.
    std::size_t maxResponseBytes = 1024 * 1024;
};

struct HttpResponse
{
    int status = 0;
    std::string body;
    bool operator==(const HttpResponse&) const = default;
};

enum class HttpErrorCode
{
    invalidRequest,   // the URL's scheme is neither http nor https, or it carries credentials
    transport,        // no connection, TLS failure, reset
    timedOut,
    tooLarge,
    insecureRedirect, // a redirect to a weaker scheme or to an address with credentials
};

struct HttpError
{
    HttpErrorCode code = HttpErrorCode::transport;
    std::string message;
    bool operator==(const HttpError&) const = default;
};

// One HTTP exchange at a time per call; several calls may run at once. Live: QtHttpClient (Qt
// Network); tests: FakeHttpClient. A redirect is followed only to an address without credentials
// and never from https to http. The completion runs once, later, on the main queue, never inside
// send(). Callable from the main queue only.
class HttpClient
{
public:
    using Completion = std::function<void(Expected<HttpResponse, HttpError>)>;
    virtual ~HttpClient() = default;
    virtual void send(HttpRequest request, Completion completion) = 0;
};

} // namespace tavelin
