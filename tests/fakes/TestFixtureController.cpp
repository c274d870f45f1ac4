/*
 * Builds a controller over fakes and drives it by hand on virtual time. The constructor wires
 * queue, helper and poller first, then creates the controller, asks for a helper check and drains
 * the queue, so replies posted by the recording helper have arrived before a test begins.
 */
#include "fakes/TestFixtureController.h"

#include "app/composition/ApplicationControllerFactory.h"
#include "core/TavelinIdentity.h"
#include "platform/calendar/Calendar.h"

namespace tavelin {

void RecordingHelper::send(std::string command, Completion completion)
{
    commands.push_back(command);
    // Without a completion the command is recorded but nothing is posted.
    if (!completion)
        return;
    std::string reply = command == "VERSION" ? "OK " + std::string(TavelinIdentity::helperProtocolVersion) : "OK";
    // Replies are main-queue tasks, never run inside send().
    m_queue->post([completion = std::move(completion), reply = std::move(reply)] { completion(reply); });
}

std::optional<std::string> RecordingHelper::sendSync(const std::string& command, std::optional<std::chrono::milliseconds>)
{
    commands.push_back(command);
    return "OK";
}

Expected<void, std::string> RecordingHelper::install()
{
    return Unexpected<std::string>(std::string("Helper access is disabled in this isolated development/test build."));
}

Expected<void, std::string> RecordingHelper::uninstall()
{
    return install();
}

HardwareReading TestFixtureController::reading()
{
    return ApplicationControllerFactory::fixtureReading();
}

TestFixtureController::TestFixtureController(bool polls)
{
    poller.reading = reading();
    // Must be set before the controller exists, since send posts through this pointer.
    helper.m_queue = &queue;
    FanController::Dependencies dependencies {defaults, helper, queue, queue.clock(), *Calendar::inTimeZone("UTC")};
    dependencies.channel = AppConfiguration::Channel::test;
    dependencies.keyboardLayout = layout;
    FanController::Options options;
    options.startsAutomatically = true;
    options.initialReading = reading();
    if (polls) {
        dependencies.poller = &poller;
        options.runsHardware = true;
    }
    controller = std::make_unique<FanController>(std::move(dependencies), options);
    controller->checkHelper();
    settle();
}

void TestFixtureController::nextReading()
{
    // The step follows the controller's own clamped interval, so a changed update interval still
    // gives one tick.
    queue.advanceBy(std::chrono::duration_cast<std::chrono::nanoseconds>(
        Seconds(FanController::clampedInterval(controller->updateInterval()))));
    queue.runUntilIdle();
}

TestFixtureController::~TestFixtureController()
{
    // The controller goes first; tasks it left behind then run while the queue, helper and poller
    // still exist.
    controller.reset();
    queue.runUntilIdle();
}

} // namespace tavelin
