#include "ui/chart/ChartTicks.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tavelin {

namespace {

// A step written as mantissa × 10^exponent, so marks are computed from whole numbers and a negative
// exponent divides instead of multiplying by an inexact tenth.
struct Step
{
    double mantissa = 1;
    int exponent = 0;

    double value() const { return mantissa * std::pow(10.0, exponent); }
    double at(long long index) const
    {
        const double whole = static_cast<double>(index) * mantissa;
        return exponent >= 0 ? whole * std::pow(10.0, exponent) : whole / std::pow(10.0, -exponent);
    }
};

// Marks i × step inside [lo, hi]; a relative tolerance keeps an end that is a mark but lost a bit
// in the division.
std::pair<long long, long long> markIndices(double lo, double hi, double step)
{
    constexpr double tolerance = 1e-9;
    return {static_cast<long long>(std::ceil(lo / step - tolerance)),
            static_cast<long long>(std::floor(hi / step + tolerance))};
}

// Too many marks to be a sensible axis; a step this fine is never chosen.
constexpr long long markLimit = 1000;

bool closer(long long count, long long best, int desired)
{
    return std::llabs(count - desired) < std::llabs(best - desired) ||
           (std::llabs(count - desired) == std::llabs(best - desired) && count > best);
}

} // namespace

std::vector<double> niceTicks(ChartRange range, int desired)
{
    const ChartRange r = normalisedRange(range);
    if (desired < 1)
        desired = 1;
    const double span = r.hi - r.lo;
    const int base = static_cast<int>(std::floor(std::log10(span / desired)));
    Step best;
    long long bestCount = -1;
    for (int exponent = base - 1; exponent <= base + 1; ++exponent) {
        for (const double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            // 2.5 only where its marks are whole numbers (25, 250, …).
            if (mantissa == 2.5 && exponent < 1)
                continue;
            const Step step{mantissa, exponent};
            const auto [first, last] = markIndices(r.lo, r.hi, step.value());
            const long long count = last - first + 1;
            if (count > markLimit)
                continue;
            if (bestCount < 0 || closer(count, bestCount, desired)) {
                best = step;
                bestCount = count;
            }
        }
    }
    std::vector<double> ticks;
    if (bestCount < 0)
        return ticks;
    const auto [first, last] = markIndices(r.lo, r.hi, best.value());
    for (long long i = first; i <= last; ++i) {
        ticks.push_back(best.at(i));
    }
    return ticks;
}

std::vector<double> timeTicks(ChartRange seconds, int utcOffsetSeconds, int desired)
{
    const ChartRange r = normalisedRange(seconds);
    if (desired < 1)
        desired = 1;
    static constexpr double steps[] = {1,   2,    5,    10,   15,    30,    60,    120,   300,    600,
                                       900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};
    const double offset = utcOffsetSeconds;
    double best = steps[0];
    long long bestCount = -1;
    for (const double step : steps) {
        const auto [first, last] = markIndices(r.lo + offset, r.hi + offset, step);
        const long long count = last - first + 1;
        if (count > markLimit)
            continue;
        if (bestCount < 0 || closer(count, bestCount, desired)) {
            best = step;
            bestCount = count;
        }
    }
    std::vector<double> ticks;
    if (bestCount < 0) // longer than a thousand weeks: no time axis is that long
        return ticks;
    const auto [first, last] = markIndices(r.lo + offset, r.hi + offset, best);
    for (long long i = first; i <= last; ++i)
        ticks.push_back(static_cast<double>(i) * best - offset);
    return ticks;
}

} // namespace tavelin
