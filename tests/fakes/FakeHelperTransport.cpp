/*
 * Stands in for the helper by recording commands and answering them from a replaceable function.
 * An exchange is either answered at once or queued until released, and both ways end in deliver(),
 * which posts to the main queue.
 */
#include "fakes/FakeHelperTransport.h"

namespace tavelin {

FakeHelperTransport::FakeHelperTransport(MainQueue& mainQueue)
    : m_mainQueue(mainQueue)
{
    responder = [](const std::string& command) -> std::optional<std::string> {
        return command == "VERSION" ? "OK 2" : "OK";
    };
}

void FakeHelperTransport::send(std::string command, Completion completion)
{
    sent.push_back(command);
    if (holding) {
        m_held.push_back({std::move(command), std::move(completion)});
        return;
    }
    // The reply is worked out now, but the completion sees it only when the queue runs.
    deliver(std::move(completion), responder(command));
}

std::optional<std::string> FakeHelperTransport::sendSync(const std::string& command,
                                                         std::optional<std::chrono::milliseconds> timeout)
{
    sentSync.push_back(command);
    syncTimeouts.push_back(timeout);
    // Holding has no effect here, since a synchronous caller needs its answer on return.
    return responder(command);
}

Expected<void, std::string> FakeHelperTransport::install()
{
    ++installs;
    if (installError)
        return makeUnexpected(*installError);
    return {};
}

Expected<void, std::string> FakeHelperTransport::uninstall()
{
    return {};
}

bool FakeHelperTransport::releaseNext(std::optional<std::string> reply)
{
    if (m_held.empty())
        return false;
    auto held = std::move(m_held.front());
    m_held.pop_front();
    deliver(std::move(held.completion), std::move(reply));
    return true;
}

void FakeHelperTransport::releaseAll()
{
    while (!m_held.empty()) {
        // Copied because releaseNext() removes the entry. The responder is asked at release time,
        // so one replaced meanwhile decides the reply.
        const auto command = m_held.front().command;
        releaseNext(responder(command));
    }
}

std::vector<std::string> FakeHelperTransport::takeSent()
{
    auto lines = std::move(sent);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    sent.clear();
    return lines;
}

void FakeHelperTransport::deliver(Completion completion, std::optional<std::string> reply)
{
    if (completion)
        m_mainQueue.post([completion = std::move(completion), reply = std::move(reply)] { completion(reply); });
}

} // namespace tavelin
