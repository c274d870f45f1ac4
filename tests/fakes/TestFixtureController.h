#pragma once

#include "app/control/FanController.h"
#include "app/control/HelperTransport.h"
#include "fakes/FakeKeyboardLayout.h"
#include "fakes/FakePoller.h"
#include "fakes/ManualMainQueue.h"
#include "platform/settings/MemoryPreferencesStore.h"

#include <memory>
#include <string>
#include <vector>

namespace tavelin {

// A helper that answers every command "OK" at once (the version check with the expected version)
// and remembers what it was sent, in order.
class RecordingHelper final : public HelperTransport
{
public:
    std::vector<std::string> commands;
    bool installFails = true;

    bool isInstalled() const override { return true; }
    void send(std::string command, Completion completion) override;
    std::optional<std::string> sendSync(const std::string& command,
                                        std::optional<std::chrono::milliseconds> timeout) override;
    void disconnect() override { commands.push_back("<disconnect>"); }
    Expected<void, std::string> install() override;
    Expected<void, std::string> uninstall() override;

private:
    MainQueue* m_queue = nullptr;
    friend struct TestFixtureController;
};

// The interface tests' controller: one "Example Fan", the two fixture sensors, helper connected,
// nothing stored, on virtual time. settle() runs what the controller posted. A polling fixture
// also runs the control tick over `poller`: edit poller.reading, then nextReading().
struct TestFixtureController
{
    ManualMainQueue queue;
    MemoryPreferencesStore defaults;
    RecordingHelper helper;
    FakePoller poller {queue};
    // Answers nothing until switched, so labels start with the US legends.
    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    std::unique_ptr<FanController> controller;

    explicit TestFixtureController(bool polls = false);
    ~TestFixtureController();
    void settle() { queue.runUntilIdle(); }
    // One tick of the update interval: the poller's reading is applied.
    void nextReading();

    static HardwareReading reading();
};

} // namespace tavelin
