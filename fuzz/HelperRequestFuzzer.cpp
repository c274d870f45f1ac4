// libFuzzer target: arbitrary bytes as the request lines of several connections, run through the
// same UTF-8 gate and command processor as the helper, over fans whose hardware calls fail as the
// input says. Traps when a reply is not one protocol line or the ownership bookkeeping breaks.
#include "core/HelperCommandProcessor.h"
#include "core/HelperProtocol.h"
#include "fakes/FakeFanHardware.h"
#include "platform/encoding/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool isProtocolReply(const std::string& reply)
{
    if (reply.find('\n') != std::string::npos || reply.find('\r') != std::string::npos)
        return false;
    return reply == "OK" || reply == "OK 2" || reply == "DENIED 2" || reply.rfind("ERR ", 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavelin;
    if (size < 2)
        return 0;
    // First two bytes: the machine (fan count, failure switches); the rest: request lines.
    const std::uint8_t machine = data[0];
    const std::uint8_t failures = data[1];
    FakeFanHardware hardware(machine % 5);
    hardware.recordCalls = false;
    if ((machine & 0x80) != 0)
        hardware.reportedFanCount = static_cast<std::int64_t>(static_cast<std::int8_t>(machine)) * 1000;
    if ((failures & 0x01) != 0)
        hardware.failSet = {0, 2};
    if ((failures & 0x02) != 0)
        hardware.failAutomatic = {1};
    hardware.failRelease = (failures & 0x04) != 0;
    if ((failures & 0x08) != 0 && !hardware.fans.empty())
        hardware.fans[0].range.reset();

    HelperCommandProcessor processor(hardware);
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    std::size_t start = 0;
    std::uint32_t client = 1;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        // A line's first byte picks the connection and its trust, as separate peers would.
        if (line.empty())
            continue;
        const auto selector = static_cast<std::uint8_t>(line.front());
        client = 1 + (selector & 0x03u);
        const bool trusted = (selector & 0x04u) == 0;
        const std::string_view request = line.substr(1);
        if ((selector & 0xF0u) == 0xF0u) {
            processor.disconnect(client);
            continue;
        }
        if (request.size() > HelperProtocol::maxRequestBytes + 1 || !isValidUtf8(request))
            continue;
        const std::string reply = processor.handle(request, client, trusted);
        if (!isProtocolReply(reply))
            __builtin_trap();
        for (const auto& [fan, owner] : processor.owners()) {
            if (fan < 0 || fan >= static_cast<int>(hardware.fans.size()) || owner < 1 || owner > 4)
                __builtin_trap();
        }
    }
    processor.retryDisconnected();
    processor.shutdown();
    // With hand-backs that succeed, nothing may stay owned after shutdown.
    if (hardware.failAutomatic.empty() && !processor.owners().empty())
        __builtin_trap();
    return 0;
}
