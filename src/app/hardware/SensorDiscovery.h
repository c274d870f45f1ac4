#pragma once

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/model/SensorGroup.h"

namespace tavelin {

// How one sensor is read: one SMC key, one HID temperature service by product name, or the mean
// or maximum of other sources (absent members are skipped).
struct SensorSource
{
    struct Smc
    {
        std::string key;
        bool operator==(const Smc&) const = default;
    };
    struct Hid
    {
        std::string name;
        bool operator==(const Hid&) const = default;
    };
    struct Average
    {
        std::vector<SensorSource> sources;
        bool operator==(const Average&) const;
    };
    struct Hottest
    {
        std::vector<SensorSource> sources;
        bool operator==(const Hottest&) const;
    };

    std::variant<Smc, Hid, Average, Hottest> value;

    static SensorSource smc(std::string key) { return {Smc{std::move(key)}}; }
    static SensorSource hid(std::string name) { return {Hid{std::move(name)}}; }
    static SensorSource average(std::vector<SensorSource> sources) { return {Average{std::move(sources)}}; }
    static SensorSource hottest(std::vector<SensorSource> sources) { return {Hottest{std::move(sources)}}; }

    bool operator==(const SensorSource&) const = default;
};

// One listed sensor: identifier ("smc:" + key, "hid:" + product name, or an aggregate's fixed
// name), display name, group and how to read it.
struct SensorDescriptor
{
    std::string id;
    std::string name;
    SensorGroup group = SensorGroup::other;
    SensorSource source;

    bool operator==(const SensorDescriptor&) const = default;
};

// The result of discovery: the descriptors in display order, the identifiers discovery vouches
// for (to check stored sensor references), and for each aggregate the identifiers and the leaf
// sources (SMC keys or HID names) it is built from.
struct SensorDiscovery
{
    std::vector<SensorDescriptor> descriptors;
    std::set<std::string> presentSensorIDs;
    std::map<std::string, std::vector<std::string>> aggregateInputs;
    std::map<std::string, std::vector<SensorSource>> aggregateLeafSources;

    bool operator==(const SensorDiscovery&) const = default;
};

} // namespace tavelin
