#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/hardware/FanControlSupport.h"
#include "app/hardware/History.h"
#include "app/hardware/ProcessSample.h"
#include "app/hardware/SeriesKeyIndex.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/model/Fan.h"
#include "app/model/Sensor.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// One poll's worth of the machine: fans in index order, the sensors that read plausibly (in
// discovery order), the system snapshot, the fan-control classification, which aggregates lack an
// input, and the busiest processes while a live view asked for them. Made only by the poller (and
// by fixtures, which leave visibilityGeneration at 0). The controller, the history store, the CSV
// logger and the alert engine all read it.
struct HardwareReading
{
    std::vector<Fan> fans;
    std::vector<Sensor> sensors;
    SystemSnapshot stats;
    FanControlSupport support;
    std::set<std::string> presentSensorIDs;
    std::map<std::string, std::vector<std::string>> aggregateInputs;
    std::set<std::string> degradedAggregates;
    bool gpuPowerGated = false;
    std::vector<ProcessSample> topProcesses; // at most 5
    std::uint64_t visibilityGeneration = 0;

    bool operator==(const HardwareReading&) const = default;

    // Appends this reading to the short chart series ("fan.0", sensor ids, "sys.cpu", "sys.gpu",
    // "sys.power", "sys.mem", "sys.swap", "sys.batt", "sys.battpct", "sys.thermal"), creating a
    // missing series with room for half an hour at the given sampling interval (seconds).
    void appendHistory(SeriesMap<History>& history, WallTime at, double samplingInterval) const;
};

} // namespace tavelin
