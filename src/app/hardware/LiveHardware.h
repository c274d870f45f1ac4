#pragma once

#include "app/hardware/HardwareReader.h"

namespace tavelin {

// The SMC device through the csmc layer (smcsim over its socket on this platform). No fields: all
// state lives in the C layer, so calls must be serialised with every other csmc caller.
struct LiveHardware final : HardwareReader
{
    std::optional<double> number(const std::string& key) const override;
    std::vector<std::string> allKeys() const override;
    std::map<std::string, double> hidTemperatures() const override;
    void setHIDWanted(const std::optional<std::set<std::string>>& names) const override;
    // Asks the device on every call (one round trip).
    bool answers() const override;

    bool operator==(const LiveHardware&) const = default;
};

} // namespace tavelin
