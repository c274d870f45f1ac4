/*
 * Answers a one-line text protocol for fan control, with one reply string per request. A request
 * is checked for size, form and authorization before the hardware is touched. A map from fan to
 * client connection records who holds a fan: SET enters it, a confirmed return removes it, and
 * other clients' requests for that fan are refused meanwhile. Closed connections and shutdown hand
 * back what is still held, and a fan that will not return is run at its maximum. The manual unlock
 * is released only when the map is empty.
 */
#include "core/HelperCommandProcessor.h"

#include "core/HelperProtocol.h"
#include "core/RequestNumbers.h"
#include "core/TavelinIdentity.h"

#include <cmath>
#include <limits>
#include <vector>

namespace tavelin {

namespace P = HelperProtocol;

namespace {

// The tokens are views into the line, so they must not outlive it. Runs of blanks count as one
// separator: "SET  0 2400 " gives three tokens.
std::vector<std::string_view> tokenize(std::string_view line)
{
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = line.find_first_of(" \t", start);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        tokens.push_back(line.substr(start, stop - start));
        pos = stop;
    }
    return tokens;
}

// A fan token that is a whole number within 0 <= fan < fanCount.
std::optional<int> parseFan(std::string_view token, std::int64_t fanCount)
{
    // The range is checked on the wide integer before the cast to int. With two fans, 0 and 1 pass
    // and 2 is refused.
    const auto fan = parseRequestInteger(token);
    if (!fan || *fan < 0 || *fan >= fanCount || *fan > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*fan);
}

// A fan nobody controls any more that would not go back to automatic: its maximum keeps it
// cooling until a later retry returns it (the speed it was last asked for may be its minimum).
void runAtMaximum(FanHardware& hardware, int fan)
{
    if (const auto range = hardware.bounds(fan); range && std::isfinite(range->maximum))
        (void)hardware.set(fan, range->maximum);
}

} // namespace

HelperCommandProcessor::HelperCommandProcessor(FanHardware& hardware)
    : m_hardware(hardware)
{
}

std::string HelperCommandProcessor::handle(std::string_view line, std::uint32_t client, bool authorized)
{
    if (line.size() > P::maxRequestBytes)
        return std::string(P::errCommandTooLong);

    const auto tokens = tokenize(line);
    // A line terminator counts as an error, so the caller must strip it first.
    if (tokens.empty() || line.find_first_of("\r\n") != std::string_view::npos)
        return std::string(P::errInvalidCommand);

    const std::string_view command = tokens.front();
    if (command == "PING" && tokens.size() == 1)
        return std::string(P::ok);
    // Answered for unauthorized clients too; the first word of the reply tells them whether they
    // are accepted.
    if (command == "VERSION" && tokens.size() == 1)
        return std::string(authorized ? P::ok : P::denied) + " " + std::string(TavelinIdentity::helperProtocolVersion);

    if (!authorized)
        return std::string(P::errUnauthorizedClient);

    const std::int64_t fanCount = m_hardware.fanCount();
    if (fanCount < 0 || fanCount > P::maxFanCount)
        return std::string(P::errInvalidFanCount);

    if (command == "SET")
        return handleSet(tokens, client);
    if (command == "AUTO")
        return handleAuto(tokens, client, fanCount);
    if (command == "AUTOALL") {
        if (tokens.size() > 1)
            return std::string(P::errInvalidCommand);
        return handleAutoAll(client, fanCount);
    }
    return std::string(P::errUnknownCommand);
}

std::string HelperCommandProcessor::handleSet(const std::vector<std::string_view>& tokens, std::uint32_t client)
{
    if (tokens.size() != 3)
        return std::string(P::errInvalidFanOrRpmRange);
    // The count is read again here: a fan that vanished since the first reading is refused.
    const auto fan = parseFan(tokens[1], m_hardware.fanCount());
    if (!fan)
        return std::string(P::errInvalidFanOrRpmRange);
    const auto rpm = parseRequestDouble(tokens[2]);
    if (!rpm || !std::isfinite(*rpm))
        return std::string(P::errInvalidFanOrRpmRange);
    // The limits must be finite because comparisons with NaN are false and would let any speed
    // through. Both ends are allowed: for a range of 1200 to 6000, 1200 passes and 1199 does not.
    const auto range = m_hardware.bounds(*fan);
    if (!range || !std::isfinite(range->minimum) || !std::isfinite(range->maximum) || range->minimum < 0
        || range->maximum <= 0 || *rpm < range->minimum || *rpm > range->maximum)
        return std::string(P::errInvalidFanOrRpmRange);

    if (ownedByOther(*fan, client))
        return std::string(P::errFanControlledByAnotherConnection);

    // Owned before the write, so a write that half-succeeds is still handed back by this connection
    // or, once it closes, by the retries.
    m_owners[*fan] = client;
    if (m_hardware.set(*fan, *rpm))
        return std::string(P::ok);

    // If the fan does not go back either, it stays owned, so that a later AUTO or the retries
    // after a disconnect still find it.
    if (m_hardware.handBack(*fan))
        m_owners.erase(*fan);
    if (m_owners.empty())
        (void)m_hardware.releaseManualUnlock();
    return std::string(P::errFanWriteFailed);
}

std::string HelperCommandProcessor::handleAuto(const std::vector<std::string_view>& tokens,
                                               std::uint32_t client,
                                               std::int64_t fanCount)
{
    if (tokens.size() != 2)
        return std::string(P::errInvalidFan);
    const auto fan = parseFan(tokens[1], fanCount);
    if (!fan)
        return std::string(P::errInvalidFan);
    if (ownedByOther(*fan, client))
        return std::string(P::errFanControlledByAnotherConnection);
    if (!returnFan(*fan, client))
        return std::string(P::errAutomaticNotConfirmed);

    m_owners.erase(*fan);
    if (!m_owners.empty())
        return std::string(P::ok);
    // The fan's ownership is already gone here, even when the reply reports that the unlock was
    // not released.
    return std::string(m_hardware.releaseManualUnlock() ? P::ok : P::errManualUnlockNotReleased);
}

std::string HelperCommandProcessor::handleAutoAll(std::uint32_t client, std::int64_t fanCount)
{
    // One failure does not stop the loop. With three fans and fan 1 held by another client, 0 and
    // 2 are still returned, but the reply is an error.
    bool failed = false;
    for (int fan = 0; fan < fanCount; ++fan) {
        if (ownedByOther(fan, client)) {
            failed = true;
            continue;
        }
        if (returnFan(fan, client))
            m_owners.erase(fan);
        else
            failed = true;
    }
    // A count that reads lower than before (an unreadable "FNum" reads as 0, so does a vanished
    // SMC) must not hide this connection's own forced fans: callers take "OK" as proof that
    // nothing it owns is left in manual mode.
    if (!returnOwnedFans([&](int fan, std::uint32_t owner) { return owner == client && fan >= fanCount; }))
        failed = true;
    if (m_owners.empty() && !m_hardware.releaseManualUnlock())
        failed = true;
    return std::string(failed ? P::errAutomaticNotConfirmed : P::ok);
}

void HelperCommandProcessor::disconnect(std::uint32_t client)
{
    // Marked before the retry, which only looks at fans whose owner is in this set.
    m_disconnected.insert(client);
    retryDisconnected();
}

void HelperCommandProcessor::retryDisconnected()
{
    // A fan another retry is working on (waiting between its attempts) is that retry's.
    const auto snapshot = m_owners;
    for (const auto& [fan, owner] : snapshot) {
        if (m_disconnected.count(owner) == 0 || m_retrying.count(fan) != 0)
            continue;
        // The hardware may let its lock go while an earlier fan is handed back, so the copy can be
        // stale; the fan must still belong to the same client.
        const auto owned = m_owners.find(fan);
        if (owned == m_owners.end() || owned->second != owner)
            continue;
        // The mark keeps a second retry, entering during that wait, away from this fan.
        m_retrying.insert(fan);
        if (m_hardware.handBack(fan))
            m_owners.erase(fan);
        else
            runAtMaximum(m_hardware, fan);
        m_retrying.erase(fan);
    }
    // Clients that still own a fan stay listed for the next retry; the others are forgotten, which
    // keeps the set from growing.
    std::set<std::uint32_t> stillOwning;
    for (const auto& entry : m_owners) {
        if (m_disconnected.count(entry.second) != 0)
            stillOwning.insert(entry.second);
    }
    m_disconnected = std::move(stillOwning);
    if (m_owners.empty())
        (void)m_hardware.releaseManualUnlock();
}

void HelperCommandProcessor::shutdown()
{
    (void)returnOwnedFans([](int, std::uint32_t) { return true; });
    // Whatever is left here refused to go back. It stays in the map, so the manual unlock is not
    // released under a fan still running at a forced speed.
    const auto leftForced = m_owners;
    for (const auto& entry : leftForced)
        runAtMaximum(m_hardware, entry.first);
    if (m_owners.empty())
        (void)m_hardware.releaseManualUnlock();
}

bool HelperCommandProcessor::returnFan(int fan, std::uint32_t client)
{
    // handBack is meant for a fan the caller owns; a fan without an owner takes the plain route.
    // Ownership is left as it is, so callers erase the entry on success.
    const auto found = m_owners.find(fan);
    if (found != m_owners.end() && found->second == client)
        return m_hardware.handBack(fan);
    return m_hardware.automatic(fan);
}

bool HelperCommandProcessor::ownedByOther(int fan, std::uint32_t client) const
{
    const auto found = m_owners.find(fan);
    return found != m_owners.end() && found->second != client;
}

bool HelperCommandProcessor::returnOwnedFans(const std::function<bool(int, std::uint32_t)>& which)
{
    bool allReturned = true;
    // Entries are erased during the loop, so it walks a copy. Fans that fail stay owned, and the
    // result is true when nothing matched.
    const auto snapshot = m_owners;
    for (const auto& [fan, owner] : snapshot) {
        if (!which(fan, owner))
            continue;
        if (m_hardware.handBack(fan))
            m_owners.erase(fan);
        else
            allReturned = false;
    }
    return allReturned;
}

} // namespace tavelin
