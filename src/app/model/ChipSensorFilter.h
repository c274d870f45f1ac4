#pragma once

#include <array>

#include "platform/json/JsonFwd.h"

namespace tavelin {

// Which processor a curve on "chip.max" follows; no effect on curves of other sensors. Stored as
// its raw value; any other text fails decoding.
enum class ChipSensorFilter
{
    both,
    cpuOnly,
    gpuOnly,
};

TAVELIN_JSON_RAW_ENUM(ChipSensorFilter,
                      {ChipSensorFilter::both, "CPU & GPU"},
                      {ChipSensorFilter::cpuOnly, "CPU only"},
                      {ChipSensorFilter::gpuOnly, "GPU only"})

inline constexpr std::array<ChipSensorFilter, 3> allChipSensorFilters{ChipSensorFilter::both, ChipSensorFilter::cpuOnly,
                                                                      ChipSensorFilter::gpuOnly};

} // namespace tavelin
