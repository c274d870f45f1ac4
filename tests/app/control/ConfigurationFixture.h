/*
 * Builds a FanController on fakes and virtual time, so that tests decide when anything happens. A
 * test sets up the poller's reading and the stored settings, calls start() or startControlling(),
 * and then moves time on with tick(). The fakes and the controller share one manual queue, and
 * posted work runs when that queue is run. Settings live in the fixture rather than in the
 * controller, so a second start() sees what the first one stored.
 */
#pragma once

#include "app/control/ControllerSettings.h"
#include "app/control/FanController.h"
#include "app/control/Tracked.h"
#include "fakes/FakeHelperTransport.h"
#include "fakes/FakeHotKeyBackend.h"
#include "fakes/FakeKeyboardLayout.h"
#include "fakes/FakeNotificationDeliverer.h"
#include "fakes/FakePoller.h"
#include "fakes/FakeSleepWakeSource.h"
#include "fakes/ManualMainQueue.h"
#include "platform/login/LoginItemService.h"
#include "platform/settings/MemoryPreferencesStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavelin {

class FakeLoginItems final : public LoginItemService
{
public:
    bool isEnabled() const override { return enabled; }
    Expected<void, std::string> setEnabled(bool on) override
    {
        // Counted before the error check, so failed attempts show up in `calls` too.
        ++calls;
        // A failure leaves `enabled` as it was. The error stays set until the test clears it, so
        // later calls fail as well.
        if (error)
            return makeUnexpected(*error);
        enabled = on;
        return {};
    }
    bool enabled = false;
    int calls = 0;
    std::optional<std::string> error;
};

// Controllers of the configuration half on virtual time: two fans (1200 … 6000 RPM) with mode-key
// support, a helper that answers "OK", settings in memory. `start()` builds one and runs what the
// construction posted (the first restore with startsAutomatically).
struct ConfigurationFixture
{
    ConfigurationFixture()
    {
        poller.reading.fans = {
            Fan {0, "Left", 1200, 6000, 2000, 2000, false},
            Fan {1, "Right", 1200, 6000, 2100, 2100, false},
        };
        poller.reading.sensors = {Sensor {"cpu.avg", "CPU Average", SensorGroup::cpu, 50}};
        poller.reading.presentSensorIDs = {"cpu.avg"};
        poller.reading.support.value = FanControlSupport::ModeKeys {};
    }
    // The controller was given pointers to the fakes, so it has to go while they still exist.
    ~ConfigurationFixture() { controller.reset(); }

    FanController::Options options(bool runsHardware = true, bool startsAutomatically = true)
    {
        FanController::Options result;
        result.runsHardware = runsHardware;
        result.startsAutomatically = startsAutomatically;
        result.helperPingInterval = 0; // the wire is read line by line
        // Without hardware the controller starts from this reading, so a test that wants other
        // fans or sensors changes poller.reading before it calls options().
        if (!runsHardware)
            result.initialReading = poller.reading;
        return result;
    }

    // `adjust` runs after the dependencies are filled in and before the controller is built, the
    // one point where a test can swap a fake. On a repeated call the new controller is constructed
    // before the assignment destroys the old one, so references from the earlier call dangle
    // afterwards.
    FanController& start(FanController::Options opts, const std::function<void(FanController::Dependencies&)>& adjust = {})
    {
        FanController::Dependencies dependencies {.defaults = defaults,
                                                  .helper = helper,
                                                  .mainQueue = main,
                                                  .clock = main.clock(),
                                                  .calendar = *Calendar::inTimeZone("UTC"),
                                                  .poller = &poller,
                                                  .notifications = &notifications,
                                                  .sleepWake = &sleepWake,
                                                  .channel = AppConfiguration::Channel::local,
                                                  .hotKeyBackend = hotKeys,
                                                  .keyboardLayout = layout,
                                                  .loginItems = &loginItems};
        if (adjust)
            adjust(dependencies);
        controller = std::make_unique<FanController>(std::move(dependencies), std::move(opts));
        main.runUntilIdle();
        return *controller;
    }
    FanController& start() { return start(options()); }

    // A started controller whose fans run the given modes by the user's choice, commands settled.
    FanController& startControlling(std::map<FanId, FanMode> modes)
    {
        auto& c = start();
        c.setModes(std::move(modes), true, false);
        main.runUntilIdle();
        // Takes out the lines sent during set-up, so that a later takeSent() shows what the test
        // itself caused.
        helper.takeSent();
        return c;
    }

    // Takes fractions too: 0.5 becomes 500,000,000 ns. The second step runs work that is due now
    // but was posted while time advanced.
    void tick(double seconds = 2)
    {
        main.advanceBy(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
        main.runUntilIdle();
    }

    // Stores the value as JSON data, not as text. The encoding result is dereferenced unchecked,
    // so the value must be encodable; NaN and infinity are not.
    template <class T>
    void store(std::string_view key, const T& value)
    {
        defaults.set(PreferenceValue {PreferenceData {*json::encode(value)}}, key);
    }

    void storeModes(const std::map<FanId, FanMode>& modes) { storeModesSetting(defaults, modes); }

    // Declared before the fakes that are constructed with it, since members are initialised in
    // this order.
    ManualMainQueue main;
    MemoryPreferencesStore defaults;
    FakeHelperTransport helper {main};
    FakePoller poller {main};
    FakeSleepWakeSource sleepWake;
    FakeNotificationDeliverer notifications;
    std::shared_ptr<FakeHotKeyBackend> hotKeys = std::make_shared<FakeHotKeyBackend>(main);
    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    FakeLoginItems loginItems;
    // Declared last, and null until start() has been called.
    std::unique_ptr<FanController> controller;
};

// Whether anything read through `read` notified its observers since the watch began.
struct ChangeWatch
{
    // The callback captures `this`, so a watch has to stay where it was built; a copy would go on
    // reporting to the original.
    explicit ChangeWatch(const std::function<void()>& read)
        : token(observeChanges(read, [this] { fired = true; }))
    {
    }
    // Declared before `token`, so it is already false when the observation begins and is not reset
    // afterwards.
    bool fired = false;
    ObservationToken token;
};

inline const FanMode automaticMode {FanMode::Auto {}};
inline FanMode constantMode(double rpm) { return FanMode::Constant {rpm}; }

} // namespace tavelin
