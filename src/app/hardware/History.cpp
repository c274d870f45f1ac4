/*
 * Keeps a chart series bounded as it grows and averages its recent part by time. Appending trims
 * from the front, which relies on samples arriving in time order. timeFraction turns its predicate
 * into 1 or 0 and leaves the averaging of what since returns to weightedMean.
 */
#include "app/hardware/History.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

void History::append(double value, WallTime date, std::optional<std::size_t> newCapacity)
{
    if (newCapacity) {
        // With 900 in place, a request for 180 leaves 900 and one for 5000 gives 3600.
        capacity = std::min(hardCapacity, std::max(capacity, *newCapacity));
    }
    samples.push_back({date, value});
    const auto cutoff = date - std::chrono::duration_cast<WallTime::duration>(Seconds(retentionSeconds));
    std::size_t expired = 0;
    while (expired < samples.size() && samples[expired].date < cutoff) {
        ++expired;
    }
    const std::size_t excess = samples.size() > capacity ? samples.size() - capacity : 0;
    // Both counts start at the oldest sample, so the larger one satisfies both limits.
    const auto drop = std::max(expired, excess);
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(drop));
    low = std::min(low, value);
    high = std::max(high, value);
}

std::vector<History::Sample> History::since(WallTime date) const
{
    std::vector<Sample> result;
    for (const auto& sample : samples) {
        if (sample.date >= date) {
            result.push_back(sample);
        }
    }
    return result;
}

std::vector<double> History::recentValues(std::size_t count) const
{
    const auto start = samples.size() > count ? samples.size() - count : 0;
    std::vector<double> values;
    values.reserve(samples.size() - start);
    for (auto i = start; i < samples.size(); ++i) {
        values.push_back(samples[i].value);
    }
    return values;
}

std::optional<double> History::timeFraction(WallTime date, const std::function<bool(double)>& predicate) const
{
    return weightedMean(since(date), [&](double value) { return predicate(value) ? 1.0 : 0.0; });
}

std::optional<double> History::weightedMean(const std::vector<Sample>& list, const std::function<double(double)>& f)
{
    if (list.empty()) {
        return std::nullopt;
    }
    double weighted = 0;
    double total = 0;
    double lastGap = 0;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        const double gap = std::chrono::duration_cast<Seconds>(list[i + 1].date - list[i].date).count();
        // A clock set back gives a negative gap, which counts as 0; a pause of a minute counts as
        // 15 s, so one stale value cannot dominate.
        lastGap = std::clamp(gap, 0.0, gapCapSeconds);
        weighted += f(list[i].value) * lastGap;
        total += lastGap;
    }
    // Values 10, 20 and 30 at 0, 2 and 6 s weigh 2, 4 and 4, so with an identity transform the
    // mean is 220 / 10 = 22.
    const double divisor = total + lastGap;
    if (divisor > 0) {
        return (weighted + f(list.back().value) * lastGap) / divisor;
    }
    double sum = 0;
    for (const auto& sample : list) {
        sum += f(sample.value);
    }
    return sum / static_cast<double>(list.size());
}

} // namespace tavelin
