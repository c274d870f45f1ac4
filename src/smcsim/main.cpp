/*
 * Runs the simulator as a process: it reads the options, loads the machine profile, builds the
 * device with its faults, then serves a socket until SIGTERM or SIGINT sets a flag. Bad options
 * and unknown faults exit with 2, a profile or socket failure with 1.
 */
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

#include "platform/runtime/Clock.h"
#include "smcsim/HostLoad.h"
#include "smcsim/SimulatedMachine.h"
#include "smcsim/SmcDevice.h"
#include "smcsim/SmcServer.h"
#include "smcsim/SmcsimOptions.h"

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int)
{
    stopRequested.store(true);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tavelin;
    const auto options = SmcsimOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "smcsim: %s\n%s", options.error().c_str(), SmcsimOptions::usage());
        return 2;
    }
    const auto machine = SimulatedMachine::load(options->profilePath);
    if (!machine) {
        std::fprintf(stderr, "smcsim: %s\n", machine.error().c_str());
        return 1;
    }

    SystemClock clock;
    auto hostLoad = std::make_shared<HostLoad>(clock);
    // The lambda shares ownership of the HostLoad, so it lives as long as the source does. With
    // --load 0.25 a constant replaces it and each sample is 0.25.
    SmcDevice::LoadSource load = [hostLoad] { return hostLoad->sample(); };
    if (options->load)
        load = [fixed = *options->load] { return fixed; };
    SmcDevice device(*machine, clock, load);
    for (const auto& fault : options->faults) {
        if (!applyFault(device, fault)) {
            std::fprintf(stderr, "smcsim: unknown fault \"%s\"\n%s", fault.c_str(), SmcsimOptions::usage());
            return 2;
        }
    }

    // The empty braces leave sa_flags zero: without SA_RESTART, a signal can interrupt a blocking
    // call.
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Writing to a client that has gone then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    SmcServer server(device, options->writerUid);
    if (auto listening = server.listen(options->socketPath); !listening) {
        std::fprintf(stderr, "smcsim: %s\n", listening.error().c_str());
        return 1;
    }
    server.run(stopRequested);
    return 0;
}
