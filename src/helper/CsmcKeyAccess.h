#pragma once

#include "helper/SmcKeyAccess.h"

namespace tavelin {

// SMC keys through the C layer (smc_read_number, smc_write_number), which reaches the SMC device
// named by TAVELIN_SMC_DEVICE. The C layer has no lock: callers hold the helper's SMC lock.
class CsmcKeyAccess final : public SmcKeyAccess
{
public:
    // Opens the device now rather than at the first read; false when it cannot be reached.
    static bool open();
    double readNumber(std::string_view key) override;
    int writeNumber(std::string_view key, double value) override;
};

} // namespace tavelin
