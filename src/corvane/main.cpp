#include "app/control/FanController.h"
#include "app/control/HelperTransport.h"
#include "app/shell/ApplicationControllerFactory.h"
#include "app/shell/CSVLogger.h"
#include "app/shell/DispatchGroup.h"
#include "app/shell/HistoryStore.h"
#include "app/shell/LaunchJournal.h"
#include "platform/identity/SelfProtection.h"
#include "platform/runtime/EventLoopMainQueue.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

// Until the windows exist, the application shows the live controller on the console: the active
// preset, the helper state and each fan's mode with its readings, on the same main queue and
// interval the windows will use. The controller comes from the composition root, so the saved
// settings, modes and presets take effect at launch and rules switch presets while it runs.
// `--set FAN=RPM` stands in for the window's speed control; `--count N` stops after N readings.
namespace {

using namespace tavelin;

volatile std::sig_atomic_t stopRequested = 0;

void printState(FanController& controller)
{
    std::printf("\n  preset: %s   helper: %s\n", controller.activePresetName().c_str(),
                std::string(helperStateName(controller.helperState())).c_str());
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
    if (controller.safeMode())
        std::printf("  safe mode: the saved profile waits until it is restored\n");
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

// The quit sequence: hot keys off, every fan back to automatic, the stores flushed (at most half
// a second), the helper connection closed and the clean end recorded.
void quit(ControllerComposition& composition)
{
    FanController& controller = *composition.controller;
    controller.unregisterGlobalShortcuts();
    controller.restoreAutomatic();
    auto group = std::make_shared<DispatchGroup>();
    controller.historyStore().flushAsync(group);
    controller.csvLogger().flushAsync(group);
    group->wait(std::chrono::milliseconds(500));
    composition.helper->disconnect();
    if (const LaunchJournal* journal = controller.journal())
        journal->markCleanExit();
}

} // namespace

int main(int argc, char** argv)
{
    tavelin::protectProcessAtStart(); // before anything the helper will trust it with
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
    std::puts("Tavelin: the application window is not built yet; showing the live controller every reading "
              "(Ctrl-C stops).");

    EventLoopMainQueue mainQueue;
    SystemClock clock;
    ApplicationControllerFactory::installSharedEnvironment(
        ApplicationControllerFactory::Environment::processEnvironment(mainQueue, clock));
    ControllerComposition& composition = ApplicationControllerFactory::sharedComposition();
    FanController& controller = *composition.controller;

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
        mainQueue.post([&] { controller.setModes(modes, true, false); });
    mainQueue.scheduleRepeating(std::chrono::milliseconds(100), [&] {
        if (stopRequested)
            mainQueue.quit();
    });
    if (remaining != 0)
        mainQueue.run();
    quit(composition);
    return 0;
}
