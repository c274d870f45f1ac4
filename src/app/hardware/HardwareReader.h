#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

// Where the monitoring logic gets SMC keys and HID temperatures: LiveHardware (the SMC device) or
// a recorded HardwareProfile. Values are °C for temperatures and RPM for fan speeds; a key that
// cannot be read or decoded is absent, never 0. Live readers share the SMC layer's process-wide
// state, so their calls must be serialised (the poller's queue does that).
class HardwareReader
{
public:
    virtual ~HardwareReader() = default;

    virtual std::optional<double> number(const std::string& key) const = 0;
    // Every SMC key name the device lists.
    virtual std::vector<std::string> allKeys() const = 0;
    // HID temperatures by product name, as far as the filter lets them through.
    virtual std::map<std::string, double> hidTemperatures() const = 0;
    // Restricts later HID reads to these product names; nullopt reads all.
    virtual void setHIDWanted(const std::optional<std::set<std::string>>& names) const = 0;
    // Whether the device answers at all right now, so that a reader that answers nothing can be
    // told from a machine that has nothing. Readers that cannot go silent keep this default.
    virtual bool answers() const { return true; }

    // Readers hold no state of their own in this base, so any two compare equal here.
    bool operator==(const HardwareReader&) const = default;
};

} // namespace tavelin
