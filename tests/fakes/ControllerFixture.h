#pragma once

#include <memory>
#include <optional>

#include "app/control/FanController.h"
#include "fakes/FakeHelperTransport.h"
#include "fakes/FakePoller.h"
#include "fakes/FakeSleepWakeSource.h"
#include "fakes/ManualMainQueue.h"
#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin {

// A live-composition controller on virtual time: fake poller, fake helper, fake sleep and wake,
// memory settings. start() builds it, lets the helper answer "VERSION" and returns it connected
// (control still suspended until modes are set).
struct ControllerFixture
{
    ControllerFixture();
    ~ControllerFixture();

    // Two fans of 1200 ... 6000 RPM at about 2000 RPM, not forced; "cpu.avg" at
    // 50 °C and "gpu.max" at 45 °C, fan control by mode keys.
    static HardwareReading twoFanReading();

    FanController& start(FanController::Options options = liveOptions());
    static FanController::Options liveOptions();
    // One tick: advances virtual time by the tick interval and runs what became due.
    void tick(double seconds = 2);
    void runUntilIdle() { main.runUntilIdle(); }

    ManualMainQueue main;
    MemoryPreferencesStore defaults;
    FakeHelperTransport helper{main};
    FakePoller poller{main};
    FakeSleepWakeSource sleepWake;
    std::unique_ptr<FanController> controller;
};

} // namespace tavelin
