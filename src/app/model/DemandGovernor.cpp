/*
 * Smooths a fan's raw demand into the one to apply and decides when an idle fan is left to the
 * system. step() cleans its inputs, averages recent samples over a window set by the response,
 * limits how fast the result may rise or fall, and then updates the hand-off state. Samples, the
 * last demand and the timers carry over between calls, so one governor must follow one fan, with
 * times that do not go back. Bypass and long pauses return early and restart that history.
 */
#include "app/model/DemandGovernor.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

constexpr double maxGapSeconds = 15;
constexpr double fullWindowSeconds = 15;
constexpr double fallDelaySeconds = 5;
constexpr double fallTimeConstantSeconds = 5;
// Hand-off needs a demand of at most 0.5 for 15 seconds, while taking the fan back needs a raw
// demand of at least 5 for 3 seconds. The distance between the two levels keeps the fan from
// switching to and fro.
constexpr double idleLevel = 0.5;
constexpr double idleHandOffSeconds = 15;
constexpr double retakeLevel = 5;
constexpr double retakeSeconds = 3;

double secondsBetween(MonoTime from, MonoTime to)
{
    return Seconds(to - from).count();
}

MonoTime secondsBefore(MonoTime time, double seconds)
{
    return time - std::chrono::duration_cast<MonoTime::duration>(Seconds(seconds));
}

} // namespace

DemandGovernor::Output
DemandGovernor::step(double rawDemand, double response, bool autoAtIdle, bool bypass, MonoTime now)
{
    // A demand that is not finite becomes 100, so a broken reading leads to full cooling rather
    // than none. A response that is not finite becomes 0.2.
    const double raw = std::isfinite(rawDemand) ? std::clamp(rawDemand, 0.0, 100.0) : 100;
    const double k = std::isfinite(response) ? std::clamp(response, 0.0, 1.0) : 0.2;

    if (bypass) {
        // The history is replaced, not just skipped, so that the next normal step starts from this
        // value instead of an average of older samples.
        samples.assign(1, Sample{now, raw});
        currentDemand = raw;
        lastTick = now;
        fallRequestedSince.reset();
        zeroDemandSince.reset();
        retakeRequestedSince.reset();
        handedOffToSystem = false;
        return Output{raw, false};
    }

    // After a long pause (sleep, a stalled tick) or a clock that went back, the old samples and
    // timers describe another situation: start over, but hold the demand until fresh samples come.
    if (lastTick && (now < *lastTick || secondsBetween(*lastTick, now) > maxGapSeconds)) {
        samples.assign(1, Sample{now, raw});
        fallRequestedSince.reset();
        zeroDemandSince.reset();
        retakeRequestedSince.reset();
        lastTick = now;
        if (!currentDemand)
            currentDemand = raw;
        // Only the timers were cleared, so a fan already left to the system stays there, and
        // taking it back needs its full 3 seconds again.
        return Output{*currentDemand, autoAtIdle && handedOffToSystem};
    }

    samples.push_back(Sample{now, raw});
    const double window = (1 - k) * fullWindowSeconds;
    double average = raw;
    if (window <= 0.01) {
        samples.assign(1, Sample{now, raw});
    } else {
        // The sample just added is never older than the window start, so the search always finds
        // one. With samples at 0, 5 and 10 s and a window starting at 7 s, the one at 0 is dropped
        // and the one at 5 stays, because the line from it to the next crosses the window start.
        const MonoTime windowStart = secondsBefore(now, window);
        const auto firstInside =
            std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return !(s.date < windowStart); });
        // Keep one sample from before the window so the average covers all of it.
        if (firstInside - samples.begin() >= 2)
            samples.erase(samples.begin(), firstInside - 1);
        average = timeWeightedAverage(now, window);
    }

    double demand = average;
    if (currentDemand && lastTick) {
        const double current = *currentDemand;
        // A second call at the same instant has no elapsed time to move in, so the demand holds.
        if (!(now > *lastTick)) {
            demand = current;
        } else {
            const double dt = secondsBetween(*lastTick, now);
            if (k >= 0.999) {
                demand = average;
                fallRequestedSince.reset();
            } else if (current < average) {
                // The rise is limited to 2 points a second at response 0 and 3.6 at 0.2. From 20
                // towards 50, a step of 2 seconds at 0.2 gives 27.2; min() stops it from passing
                // the average.
                demand = std::min(average, current + (2 + 8 * k) * dt);
                fallRequestedSince.reset();
            } else if (average < current) {
                const double drop = current - average;
                // The dead band applies only until a fall has begun, otherwise a fall would stop 2
                // points short. It is also off at idle averages, so the demand can still settle
                // near zero.
                if (average > idleLevel && drop < 2 && !fallRequestedSince) {
                    demand = current; // dead band: flicker of a degree or two is not a fall
                } else {
                    if (!fallRequestedSince)
                        fallRequestedSince = now;
                    // A fall must last 5 seconds before the demand moves. Then it drops by the
                    // smaller of 2 points a second and an exponential approach: for a 1 second
                    // step, a drop of 30 moves 2 points and a drop of 4 moves about 0.73. Below
                    // 0.05 it jumps to the average, which the exponential alone would never quite
                    // reach.
                    if (secondsBetween(*fallRequestedSince, now) < fallDelaySeconds)
                        demand = current;
                    else if (drop < 0.05)
                        demand = average;
                    else
                        demand = std::max(
                            average, current - std::min(2 * dt, drop * (1 - std::exp(-dt / fallTimeConstantSeconds))));
                }
            } else {
                demand = current;
                fallRequestedSince.reset();
            }
        }
    }
    demand = std::clamp(demand, 0.0, 100.0);
    currentDemand = demand;
    lastTick = now;

    if (!autoAtIdle) {
        handedOffToSystem = false;
        zeroDemandSince.reset();
        retakeRequestedSince.reset();
        return Output{demand, false};
    }
    if (handedOffToSystem) {
        zeroDemandSince.reset();
        // The raw value decides here, so smoothing does not delay taking the fan back. One reading
        // below the level restarts the 3 seconds.
        if (raw < retakeLevel) {
            retakeRequestedSince.reset();
            return Output{demand, true};
        }
        if (!retakeRequestedSince)
            retakeRequestedSince = now;
        if (secondsBetween(*retakeRequestedSince, now) >= retakeSeconds) {
            handedOffToSystem = false;
            retakeRequestedSince.reset();
            return Output{demand, false};
        }
        return Output{demand, true};
    }
    retakeRequestedSince.reset();
    // Both values must be idle: a raw zero while the fan is still slowing down does not count, nor
    // does a low average when the raw demand has just risen.
    if (raw <= idleLevel && demand <= idleLevel) {
        if (!zeroDemandSince)
            zeroDemandSince = now;
        if (secondsBetween(*zeroDemandSince, now) >= idleHandOffSeconds) {
            handedOffToSystem = true;
            zeroDemandSince.reset();
            return Output{demand, true};
        }
        return Output{demand, false};
    }
    zeroDemandSince.reset();
    return Output{demand, false};
}

// Averages the straight lines between neighbouring samples, weighted by their time inside the
// window, so uneven ticks do not skew the result. With 0 at 0 s, 10 at 10 s and a 5 second window
// ending at 10 s, the line runs from 5 to 10 and the average is 7.5.
double DemandGovernor::timeWeightedAverage(MonoTime now, double window) const
{
    if (samples.empty())
        return 0;
    if (samples.size() == 1)
        return samples.front().value;
    const MonoTime windowStart = secondsBefore(now, window);
    double weightedSum = 0;
    double totalWeight = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample& p = samples[i - 1];
        const Sample& q = samples[i];
        // Leaves out pairs that end before the window and pairs without a positive time between
        // them, which would make the division by span below meaningless.
        if (!(q.date > windowStart) || !(q.date > p.date))
            continue;
        const MonoTime start = std::max(windowStart, p.date);
        const MonoTime end = std::min(now, q.date);
        const double length = secondsBetween(start, end);
        if (!(length > 0))
            continue;
        const double span = secondsBetween(p.date, q.date);
        const auto valueAt = [&](MonoTime t) {
            if (t == p.date)
                return p.value;
            if (t == q.date)
                return q.value;
            return p.value + (q.value - p.value) * secondsBetween(p.date, t) / span;
        };
        const double weight = std::min(length, maxGapSeconds);
        weightedSum += weight * (valueAt(start) + valueAt(end)) / 2;
        totalWeight += weight;
    }
    // No weight is left when, for example, the samples share one time; the newest value then
    // stands in.
    return totalWeight > 0 ? weightedSum / totalWeight : samples.back().value;
}

std::string DemandGovernor::responseDescription(double response)
{
    // A response that is not a number reads as the governor's own fallback, so the text matches
    // how the fan will actually behave.
    double k = std::isnan(response) ? 0.2 : response;
    if (k < 0)
        k = 0;
    // Checked before the window is computed, so any larger value, infinity included, also reads as
    // instant. A response of 0.2 gives 12 seconds, and 0.5 gives 7.5, which rounds to 8.
    if (k >= 0.95)
        return "Instant";
    // k lies in [0, 0.95) here, so the window is between 0.75 and 15 seconds.
    const long seconds = std::max(1L, std::lround((1 - k) * fullWindowSeconds));
    return "Reaches new speed in ~" + std::to_string(seconds) + " s";
}

} // namespace tavelin
