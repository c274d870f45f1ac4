#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/hardware/HardwareReader.h"
#include "app/hardware/SensorDiscovery.h"

namespace tavelin {

// A discovery compiled for polling: every SMC key and HID name the sensors use, listed once, and
// every descriptor and aggregate leaf as indices into those lists, so that a poll reads each key
// at most once and looks nothing up by name. Values are those of SensorCatalog::read. Immutable
// once built; a Poll holds one read's values and is used on the poller's queue only.
class SensorReadPlan
{
public:
    SensorReadPlan() = default;
    explicit SensorReadPlan(const SensorDiscovery& discovery);

    class Poll
    {
    public:
        // `hid` is this read's HID temperatures; the plan and the reader must outlive the Poll.
        Poll(const SensorReadPlan& plan, const HardwareReader& hardware, const std::map<std::string, double>& hid);

        // The plausible value of the descriptor at `index` (discovery order); nullopt when its
        // source yields nothing.
        std::optional<double> descriptor(std::size_t index);
        // The aggregates with a leaf that yields nothing.
        std::set<std::string> degradedAggregates();
        // Whether the aggregate has leaves, each a direct SMC key or HID name whose raw value (as
        // read, before any plausibility test) passes `test`. Stops at the first leaf that fails.
        bool everyLeafRaw(const std::string& aggregate, const std::function<bool(std::optional<double>)>& test);

    private:
        std::optional<double> raw(std::uint32_t node);
        std::optional<double> value(std::uint32_t node);

        const SensorReadPlan& m_plan;
        const HardwareReader& m_hardware;
        std::vector<std::optional<double>> m_smc;
        std::vector<bool> m_fetched;
        std::vector<std::optional<double>> m_hid;
    };

    const std::vector<std::string>& smcKeys() const { return m_keys; }

private:
    struct Node
    {
        enum class Kind : std::uint8_t
        {
            smc,
            hid,
            average,
            hottest,
        };
        Kind kind = Kind::smc;
        bool graphicsKey = false;
        std::uint32_t index = 0; // into m_keys or m_hidNames; for an aggregate, its first child in m_children
        std::uint32_t count = 0; // an aggregate's children
    };
    struct Lookup;

    std::uint32_t compile(const SensorSource& source, Lookup& lookup);

    std::vector<std::string> m_keys;
    std::vector<std::string> m_hidNames;
    std::vector<Node> m_nodes;
    std::vector<std::uint32_t> m_children;
    std::vector<std::uint32_t> m_descriptors;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> m_aggregateLeaves;
};

} // namespace tavelin
