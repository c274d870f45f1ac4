#include "helper/CsmcKeyAccess.h"

#include "csmc/smc.h"

#include <array>
#include <cmath>

namespace tavelin {

namespace {

// The C layer reads four characters from the name; a shorter view is padded here with NULs, which
// it counts as blanks, so it never reads past the end.
std::array<char, 5> keyName(std::string_view key)
{
    std::array<char, 5> name {};
    for (std::size_t i = 0; i < 4 && i < key.size(); ++i)
        name[i] = key[i];
    return name;
}

} // namespace

bool CsmcKeyAccess::open()
{
    return smc_open() == 0;
}

double CsmcKeyAccess::readNumber(std::string_view key)
{
    const auto name = keyName(key);
    return smc_read_number(name.data());
}

int CsmcKeyAccess::writeNumber(std::string_view key, double value)
{
    const auto name = keyName(key);
    return smc_write_number(name.data(), value);
}

} // namespace tavelin
