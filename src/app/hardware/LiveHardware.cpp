#include "app/hardware/LiveHardware.h"

#include <cmath>

#include "csmc/SMC.h"
#include "csmc/smc.h"

namespace tavelin {

std::optional<double> LiveHardware::number(const std::string& key) const
{
    const double value = smc_read_number(key.c_str());
    // An infinite fan limit or temperature is as unusable as not-a-number, and would travel on
    // into modes and presets that can then never be saved.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::vector<std::string> LiveHardware::allKeys() const
{
    return SMC::allKeys();
}

std::map<std::string, double> LiveHardware::hidTemperatures() const
{
    return SMC::hidTemperatures();
}

void LiveHardware::setHIDWanted(const std::optional<std::set<std::string>>& names) const
{
    SMC::setHIDWanted(names);
}

bool LiveHardware::answers() const
{
    return smc_device_answers() == 1;
}

} // namespace tavelin
