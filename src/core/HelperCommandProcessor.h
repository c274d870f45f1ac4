#pragma once

#include "core/FanHardware.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// Turns one request line of the helper protocol (HelperProtocol.h) into one reply line and keeps
// track of which connection controls which fan. A fan is owned from the moment a "SET" for it
// passes its checks until its return to automatic is confirmed; the fans of a closed connection
// stay owned and are retried until they are back. No lock of its own: the caller serialises every
// call (the helper's SMC lock), which also covers the hardware calls made from here. Never throws.
// The hardware may let the lock go while forcing a fan or handing back an owned one (the helper's
// does, between attempts and reads), so other calls can run in the middle of one: a fan is only
// touched by its owner's requests or by one retry at a time, and loops walk over copies of the
// ownership map. A fan nobody owns is returned with automatic(), which keeps the lock.
class HelperCommandProcessor
{
public:
    explicit HelperCommandProcessor(FanHardware& hardware);

    // `line` is the request without its line end; the reply comes back without one either.
    std::string handle(std::string_view line, std::uint32_t client, bool authorized);
    // The connection has closed: its fans go back to automatic now, or at a later retry.
    void disconnect(std::uint32_t client);
    void retryDisconnected();
    // Before exit: return every owned fan, whoever owns it.
    void shutdown();

    const std::map<int, std::uint32_t>& owners() const { return m_owners; }

private:
    std::string handleSet(const std::vector<std::string_view>& tokens, std::uint32_t client);
    std::string handleAuto(const std::vector<std::string_view>& tokens, std::uint32_t client, std::int64_t fanCount);
    std::string handleAutoAll(std::uint32_t client, std::int64_t fanCount);
    // handBack() for a fan `client` owns, automatic() for one nobody owns.
    bool returnFan(int fan, std::uint32_t client);
    bool ownedByOther(int fan, std::uint32_t client) const;
    // Returns each owned fan that `which` picks (fan, owner) to automatic and drops it once that
    // is confirmed; false when any picked fan stays forced.
    bool returnOwnedFans(const std::function<bool(int, std::uint32_t)>& which);

    FanHardware& m_hardware;
    std::map<int, std::uint32_t> m_owners;
    std::set<std::uint32_t> m_disconnected;
    // Fans of closed connections a retry is working on right now.
    std::set<int> m_retrying;
};

} // namespace tavelin
