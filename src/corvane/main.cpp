#include "app/hardware/HardwarePoller.h"
#include "app/hardware/LiveHardware.h"
#include "platform/crash/CrashHandler.h"
#include "platform/runtime/EventLoopMainQueue.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

// Until the windows exist, the application shows its live readings on the console: the same poller,
// on the same main queue and interval, that the windows will read from.
namespace {

using namespace tavelin;

volatile std::sig_atomic_t stopRequested = 0;

void printReading(const HardwareReading& reading)
{
    std::printf("\n");
    for (const auto& fan : reading.fans)
        std::printf("  fan %d %-12s %6.0f rpm (target %.0f, range %.0f–%.0f)%s\n", fan.id, fan.name.c_str(),
                    fan.currentRPM, fan.targetRPM, fan.minRPM, fan.maxRPM, fan.isForced ? " forced" : "");
    for (const auto& sensor : reading.sensors)
        std::printf("  %-28s %6.1f °C\n", sensor.name.c_str(), sensor.value);
    if (reading.stats.cpuLoad)
        std::printf("  processor load %5.1f %%\n", *reading.stats.cpuLoad * 100.0);
    if (reading.stats.systemPower)
        std::printf("  system power   %5.1f W\n", *reading.stats.systemPower);
    if (const auto why = reading.support.explanation())
        std::printf("  fan control: %s\n", why->c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    tavelin::CrashHandler::installForProcess("Corvane");
    int remaining = -1; // --count N stops after N readings
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0) {
            const char* text = argv[i + 1];
            std::from_chars(text, text + std::strlen(text), remaining);
        }
    }
    std::puts("Tavelin: the application window is not built yet; showing live readings of the SMC device "
              "every 2 s (Ctrl-C stops).");

    EventLoopMainQueue mainQueue;
    SystemClock clock;
    HardwarePoller::Environment environment;
    environment.ownPid = static_cast<std::int32_t>(getpid());
    HardwarePoller poller(std::make_unique<LiveHardware>(), mainQueue, clock, environment);

    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });

    auto onReading = [&](HardwareReading reading) {
        printReading(reading);
        if (remaining > 0 && --remaining == 0)
            mainQueue.quit();
    };
    onReading(poller.initialRead(false));
    mainQueue.scheduleRepeating(std::chrono::seconds(2), [&] {
        if (stopRequested) {
            mainQueue.quit();
            return;
        }
        poller.poll(onReading);
    });
    mainQueue.scheduleRepeating(std::chrono::milliseconds(100), [&] {
        if (stopRequested)
            mainQueue.quit();
    });
    if (remaining != 0)
        mainQueue.run();
    return 0;
}
