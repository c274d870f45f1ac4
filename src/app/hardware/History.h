#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "platform/runtime/Clock.h"

namespace tavelin {

// One in-memory time series behind the live charts ("fan.0", "cpu.max", "sys.cpu" …): samples
// oldest first, at most half an hour and at most `capacity` of them, plus the lowest and highest
// value ever appended (trimming does not forget them). A value type; used on the main queue.
struct History
{
    struct Sample
    {
        WallTime date;
        double value = 0;
        bool operator==(const Sample&) const = default;
    };

    static constexpr double retentionSeconds = 1800;
    static constexpr std::size_t hardCapacity = 3600;
    static constexpr std::size_t defaultCapacity = 900;
    static constexpr double gapCapSeconds = 15;

    std::deque<Sample> samples;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    std::size_t capacity = defaultCapacity;

    bool operator==(const History&) const = default;

    // A given capacity only ever raises the series' capacity (up to 3600).
    void append(double value, WallTime date, std::optional<std::size_t> capacity = std::nullopt);
    std::vector<Sample> since(WallTime date) const;
    // The last n values, oldest first; all of them when the series is shorter.
    std::vector<double> recentValues(std::size_t count) const;
    // Time-weighted share (0 to 1) of the samples since `date` for which the predicate holds;
    // absent when there are none.
    std::optional<double> timeFraction(WallTime date, const std::function<bool(double)>& predicate) const;

    // Each gap weighs its earlier sample, capped at 15 s; the last sample takes the last gap's
    // weight. A single sample, or samples all at one instant, give the plain mean.
    static std::optional<double> weightedMean(const std::vector<Sample>& samples,
                                              const std::function<double(double)>& transform);
};

} // namespace tavelin
