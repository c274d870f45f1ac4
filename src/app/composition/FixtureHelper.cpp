/*
 * Answers helper commands with fixed replies and refuses to install or uninstall, without
 * contacting a real helper.
 */
#include "app/composition/FixtureHelper.h"

#include "core/TavelinIdentity.h"

namespace tavelin {

FixtureHelper::FixtureHelper(MainQueue& mainQueue)
    : m_mainQueue(mainQueue)
{
}

// The reply goes through the main queue, and the completion is moved into the posted task. A
// command without a completion does nothing.
void FixtureHelper::send(std::string command, Completion completion)
{
    if (!completion)
        return;
    std::string reply = command == "VERSION" ? "OK " + std::string(TavelinIdentity::helperProtocolVersion) : "OK";
    m_mainQueue.post([completion = std::move(completion), reply = std::move(reply)] { completion(reply); });
}

// Ignores the command, so even "VERSION" gets a plain "OK" here, without the version that send
// adds.
std::optional<std::string> FixtureHelper::sendSync(const std::string&, std::optional<std::chrono::milliseconds>)
{
    return "OK";
}

Expected<void, std::string> FixtureHelper::install()
{
    return makeUnexpected(std::string(isolatedBuildText));
}

Expected<void, std::string> FixtureHelper::uninstall()
{
    return makeUnexpected(std::string(isolatedBuildText));
}

} // namespace tavelin
