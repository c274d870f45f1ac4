#pragma once

#include "core/FanHardware.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

// In-memory fans for the command processor and the helper server. Fans start automatic; set()
// forces a fan and takes the unlock, releaseManualUnlock() gives the unlock back. Each failure
// switch makes the matching call answer false without changing anything. `calls` records every
// call as text ("set 0 2000", "automatic 1", "release", "fanCount", "bounds 0").
class FakeFanHardware final : public FanHardware
{
public:
    struct Fan
    {
        std::optional<FanSpeedRange> range = FanSpeedRange {1000, 5000};
        bool manual = false;
        double target = 0;
    };

    explicit FakeFanHardware(int fans = 2);

    std::int64_t fanCount() override;
    std::optional<FanSpeedRange> bounds(int fan) override;
    bool set(int fan, double rpm) override;
    bool automatic(int fan) override;
    // Recorded as "automatic N" too.
    bool handBack(int fan) override;
    bool releaseManualUnlock() override;

    std::vector<Fan> fans;
    std::optional<std::int64_t> reportedFanCount;
    std::set<int> failSet;
    std::set<int> failAutomatic;
    bool failRelease = false;
    bool unlocked = false;
    bool recordCalls = true;
    std::vector<std::string> calls;
    // Runs inside set(), as another thread's request would while a live fan waits between its
    // attempts with the helper's lock released.
    std::function<void(int fan)> whileForcing;
    // Runs inside handBack() (an owned fan's return), where a live fan's waits let the lock go.
    std::function<void(int fan)> whileHandingBack;
};

} // namespace tavelin
