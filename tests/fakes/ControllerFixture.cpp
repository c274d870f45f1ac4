/*
 * Builds a fan controller around fakes and moves it along on virtual time. The constructor sets
 * the poller's reading, start() wires the fakes in and settles the queue, and tick() then drives
 * the controller. Nothing waits on a real clock, so a test sees the effects as soon as these calls
 * return.
 */
#include "fakes/ControllerFixture.h"

#include <chrono>

namespace tavelin {

ControllerFixture::ControllerFixture()
{
    poller.reading = twoFanReading();
}

ControllerFixture::~ControllerFixture()
{
    // Destroys the controller while the fakes it was given still exist.
    controller.reset();
}

HardwareReading ControllerFixture::twoFanReading()
{
    HardwareReading reading;
    reading.fans = {
        Fan{0, "Left", 1200, 6000, 2000, 2000, false},
        Fan{1, "Right", 1200, 6000, 2100, 2100, false},
    };
    reading.sensors = {
        Sensor{"cpu.avg", "CPU Average", SensorGroup::cpu, 50},
        Sensor{"gpu.max", "GPU Hottest", SensorGroup::gpu, 45},
    };
    reading.presentSensorIDs = {"cpu.avg", "gpu.max"};
    reading.support.value = FanControlSupport::ModeKeys{};
    return reading;
}

FanController::Options ControllerFixture::liveOptions()
{
    FanController::Options options;
    options.runsHardware = true;
    options.startsAutomatically = false;
    options.wakeGrace = 10;
    // Tests that read the wire line by line would see the pings; the ones about pings turn them on.
    options.helperPingInterval = 0;
    return options;
}

FanController& ControllerFixture::start(FanController::Options options)
{
    FanController::Dependencies dependencies {.defaults = defaults,
                                              .helper = helper,
                                              .mainQueue = main,
                                              .clock = main.clock(),
                                              .calendar = *Calendar::inTimeZone("UTC")};
    dependencies.poller = &poller;
    dependencies.sleepWake = &sleepWake;
    // On a second start() the new controller is built before the old one is destroyed.
    controller = std::make_unique<FanController>(std::move(dependencies), std::move(options));
    main.runUntilIdle();
    return *controller;
}

void ControllerFixture::tick(double seconds)
{
    // Converts fractional seconds to whole nanoseconds: 2.5 becomes 2,500,000,000.
    main.advanceBy(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
    main.runUntilIdle();
}

} // namespace tavelin
