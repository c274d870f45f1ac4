#include "app/hardware/LiveHardware.h"

#include <cmath>

#include "csmc/SMC.h"
#include "csmc/smc.h"

namespace tavelin {

std::optional<double> LiveHardware::number(const std::string& key) const
{
    const double value = smc_read_number(key.c_str());
    if (std::isnan(value))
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
