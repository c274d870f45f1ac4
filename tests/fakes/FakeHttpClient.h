#pragma once

#include "platform/http/HttpClient.h"
#include "platform/runtime/MainQueue.h"

#include <map>
#include <string>
#include <vector>

namespace tavelin {

// Answers from a table keyed by the URL's text (an unknown URL: a transport error), on the main
// queue, and keeps every request it was sent. Enforces the body bound like the live client.
class FakeHttpClient final : public HttpClient
{
public:
    explicit FakeHttpClient(MainQueue& queue)
        : m_queue(queue)
    {
    }

    void send(HttpRequest request, Completion completion) override;

    std::map<std::string, Expected<HttpResponse, HttpError>> responses;
    std::vector<HttpRequest> requests;

private:
    MainQueue& m_queue;
};

} // namespace tavelin
