/*
 * Answers HTTP requests from a table: the outcome is fixed when the request is sent, and only its
 * delivery waits for the main queue.
 */
#include "fakes/FakeHttpClient.h"

namespace tavelin {

void FakeHttpClient::send(HttpRequest request, Completion completion)
{
    Expected<HttpResponse, HttpError> result = makeUnexpected(HttpError {HttpErrorCode::transport, "no route"});
    if (const auto found = responses.find(request.url.text); found != responses.end())
        result = found->second;
    // A body of exactly maxResponseBytes still passes.
    if (result && result->body.size() > request.maxResponseBytes)
        result = makeUnexpected(HttpError {HttpErrorCode::tooLarge, "response too large"});
    requests.push_back(std::move(request));
    m_queue.post([completion = std::move(completion), result = std::move(result)] { completion(result); });
}

} // namespace tavelin
