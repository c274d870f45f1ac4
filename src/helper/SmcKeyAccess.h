#pragma once

#include <string_view>

namespace tavelin {

// Numeric access to SMC keys, as the helper's fan routines need it. Live: CsmcKeyAccess (the C
// layer's smc_read_number and smc_write_number); tests: FakeSmcKeys. Key names are text such as
// "F0Md"; only their first four characters name the key. Called only under the helper's SMC lock.
class SmcKeyAccess
{
public:
    virtual ~SmcKeyAccess() = default;
    // The key's value decoded by its type; not-a-number when it cannot be read or decoded.
    virtual double readNumber(std::string_view key) = 0;
    // Encodes the value by the key's type and writes it: 0 success, -1 failure, -2 a type that
    // has no encoding.
    virtual int writeNumber(std::string_view key, double value) = 0;
};

} // namespace tavelin
