#pragma once

#include "platform/json/JsonFwd.h"

#include <cstdint>

namespace tavelin {

// One minute of one history series ("fan.0", "cpu.max", "sys.cpu" …): the minute's start in
// seconds since 1970-01-01 UTC (a whole multiple of 60), and the smallest, summed, counted and
// largest values recorded in it. Equality takes all five fields.
// JSON: "minuteStart", "min", "sum", "count" (integer), "max", all required.
struct HistoryBucket
{
    double minuteStart = 0;
    double min = 0;
    double sum = 0;
    std::int64_t count = 0;
    double max = 0;

    bool operator==(const HistoryBucket&) const = default;

    // sum / count; `min` where count is not positive.
    double mean() const { return count > 0 ? sum / static_cast<double>(count) : min; }
};

void to_json(json::Json& out, const HistoryBucket& bucket);
void from_json(const json::Json& in, HistoryBucket& bucket);

} // namespace tavelin
