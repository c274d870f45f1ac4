#include "app/control/FanController.h"
#include "app/control/HardwarePolling.h"
#include "app/control/HelperClient.h"
#include "app/hardware/HardwarePoller.h"
#include "app/hardware/LiveHardware.h"
#include "app/model/AppConfiguration.h"
#include "platform/runtime/EventLoopMainQueue.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/control/Tracked.h"
#include "platform/settings/MemoryPreferencesStore.h"

// Until the windows exist, the application shows the live controller on the console: its helper
// state, each fan's mode and readings, on the same main queue and interval the windows will use.
// `--set FAN=RPM` stands in for the window's speed control; `--count N` stops after N readings.
namespace {

using namespace tavelin;

volatile std::sig_atomic_t stopRequested = 0;

void printState(FanController& controller)
{
    std::printf("\n  helper: %s\n", std::string(helperStateName(controller.helperState())).c_str());
    for (const auto& fan : controller.liveFans())
        std::printf("  fan %d %-12s %6.0f rpm (target %.0f, range %.0f–%.0f) %-9s mode %s\n", fan.id,
                    fan.name.c_str(), fan.currentRPM, fan.targetRPM, fan.minRPM, fan.maxRPM,
                    fan.isForced ? "forced" : "automatic", controller.modeDescription(fan.id).c_str());
    for (const auto& sensor : controller.liveSensors())
        std::printf("  %-28s %6.1f °C\n", sensor.name.c_str(), sensor.value);
    const auto& stats = controller.liveStats();
    if (stats.cpuLoad)
        std::printf("  processor load %5.1f %%\n", *stats.cpuLoad * 100.0);
    if (stats.systemPower)
        std::printf("  system power   %5.1f W\n", *stats.systemPower);
    if (const auto why = controller.controlSupport().explanation())
        std::printf("  fan control: %s\n", why->c_str());
    if (const auto& error = controller.lastError())
        std::printf("  error: %s\n", error->c_str());
    std::fflush(stdout);
}

bool parseInt(const char* text, int& value)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

int main(int argc, char** argv)
{
    int remaining = -1;
    std::map<int, FanMode> modes;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0) {
            parseInt(argv[++i], remaining);
        } else if (std::strcmp(argv[i], "--set") == 0) {
            std::string spec = argv[++i];
            const auto equals = spec.find('=');
            int fan = 0;
            int rpm = 0;
            if (equals == std::string::npos || !parseInt(spec.substr(0, equals).c_str(), fan) ||
                !parseInt(spec.substr(equals + 1).c_str(), rpm)) {
                std::fprintf(stderr, "--set wants FAN=RPM, for example 0=3000\n");
                return 2;
            }
            modes[fan] = FanMode::Constant{static_cast<double>(rpm)};
        }
    }
    std::puts("Tavelin: the application window is not built yet; showing the live controller every 2 s "
              "(Ctrl-C stops).");

    EventLoopMainQueue mainQueue;
    SystemClock clock;
    MemoryPreferencesStore defaults;
    HelperClient helper(mainQueue,
                        HelperClient::Options::fromEnvironment(AppConfiguration::current().allowsHelperTransport()));
    HardwarePoller::Environment environment;
    environment.ownPid = static_cast<std::int32_t>(getpid());
    HardwarePollerAdapter poller(
        std::make_unique<HardwarePoller>(std::make_unique<LiveHardware>(), mainQueue, clock, environment));

    FanController::Options options;
    options.runsHardware = true;
    FanController::Dependencies dependencies(defaults, helper, mainQueue, clock, Calendar::hostTimeZone());
    dependencies.poller = &poller;
    FanController controller(std::move(dependencies), options);

    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });

    // The console is one live display: every reading advances the display revision.
    controller.setLiveDisplay(1, true);
    printState(controller);
    auto readings = controller.displayRevisionTracker().subscribe([&] {
        printState(controller);
        if (remaining > 0 && --remaining == 0)
            mainQueue.quit();
    });
    if (!modes.empty())
        mainQueue.post([&] { controller.setModes(modes); });
    mainQueue.scheduleRepeating(std::chrono::milliseconds(100), [&] {
        if (stopRequested)
            mainQueue.quit();
    });
    if (remaining != 0)
        mainQueue.run();
    // Quitting hands every fan back before the connection goes.
    controller.restoreAutomatic();
    return 0;
}
