#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "csmc/smc.h"

namespace tavelin {

// An in-memory SMC device installed as the csmc transport for the lifetime of the object (the
// destructor restores the socket transport). Keys hold raw bytes under a type; calls are counted
// per command so tests can see what reached the device.
class FakeSmcDevice
{
public:
    struct Key
    {
        std::string type;
        std::vector<std::uint8_t> bytes;
    };
    struct HidService
    {
        std::string name;
        std::optional<double> celsius; // nullopt: no temperature event
    };

    FakeSmcDevice();
    ~FakeSmcDevice();
    FakeSmcDevice(const FakeSmcDevice&) = delete;
    FakeSmcDevice& operator=(const FakeSmcDevice&) = delete;

    void setKey(const std::string& name, const std::string& type, std::vector<std::uint8_t> bytes);
    void setFloat(const std::string& name, float value);
    void setUi8(const std::string& name, std::uint8_t value);
    void removeKey(const std::string& name);
    const Key* key(const std::string& name) const;

    std::vector<HidService> hid;
    bool unreachable = false;
    std::map<int, int> calls; // command -> count
    int callsOf(int command) const;

private:
    static long exchange(void* context, const std::uint8_t* request, std::uint8_t* reply, std::size_t capacity);
    long handle(const smc_param& request, std::uint8_t* reply, std::size_t capacity);

    std::map<std::uint32_t, Key> m_keys;
};

} // namespace tavelin
