/*
 * Wraps the C layer's fixed buffers and return codes in standard containers. Names read from the
 * device pass through decodeUtf8Lossy before they become list entries or map keys, so callers get
 * valid UTF-8 whatever bytes arrived. Failures are not reported: a key or sensor that cannot be
 * read is missing from the result, and an unreachable device gives an empty one.
 */
#include "csmc/SMC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "csmc/smc.h"

namespace tavelin::SMC {

void setHIDWanted(const std::optional<std::set<std::string>>& names)
{
    std::string joined;
    if (names) {
        bool first = true;
        for (const auto& name : *names) {
            if (!first)
                joined += '\n';
            joined += name;
            first = false;
        }
    }
    // The C layer makes its own copy, so the joined string may go at the end of this function.
    hid_set_wanted(joined.c_str());
}

std::string decodeUtf8Lossy(const std::string& bytes)
{
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Stays 0 for bytes that cannot begin a character (80 to C1, F5 to FF); each of those gets
        // its own replacement.
        std::size_t length = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        // The second byte's range rules out overlong forms, surrogates and code points past
        // U+10FFFF, so a prefix that passes it can still become a character.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        // Counts the bytes accepted so far, lead included. For E2 82 41 it stops at 2: one
        // replacement covers E2 82, and 41 is then read afresh as "A".
        std::size_t valid = length > 0 ? 1 : 0;
        while (valid > 0 && valid < length && i + valid < bytes.size()) {
            const unsigned char next = at(i + valid);
            if (valid == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80)
                break;
            ++valid;
        }
        if (length > 0 && valid == length) {
            out.append(bytes, i, length);
            i += length;
        } else {
            // One replacement for the longest prefix that could have begun a character.
            out += replacement;
            i += std::max<std::size_t>(valid, 1);
        }
    }
    return out;
}

std::vector<std::string> allKeys()
{
    // The count comes from the device: a wrong one must not hold the caller in billions of calls.
    // Real controllers list a few thousand keys.
    constexpr std::uint32_t maxKeys = 65536;
    const std::uint32_t count = std::min(smc_key_count(), maxKeys);
    std::vector<std::string> keys;
    // The count is still just the device's claim, so the memory set aside in advance is capped
    // lower than the loop.
    keys.reserve(std::min<std::uint32_t>(count, 4096));
    for (std::uint32_t index = 0; index < count; ++index) {
        char name[5] = {};
        if (smc_key_at(index, name) != 0)
            continue;
        // At most four bytes are looked at, and a NUL among them ends the name early.
        keys.push_back(decodeUtf8Lossy(std::string(name, strnlen(name, 4))));
    }
    return keys;
}

std::map<std::string, double> hidTemperatures()
{
    constexpr int capacity = 256;
    // One flat block of fixed-size slots: the name of reading i starts at i * SMC_HID_NAME_SLOT,
    // its value is values[i].
    std::vector<char> names(static_cast<std::size_t>(capacity) * SMC_HID_NAME_SLOT, '\0');
    std::vector<double> values(capacity, 0.0);
    const int filled = hid_temperatures(names.data(), values.data(), capacity);

    std::map<std::string, std::pair<double, int>> sums;
    for (int i = 0; i < filled && i < capacity; ++i) {
        const char* slot = names.data() + static_cast<std::size_t>(i) * SMC_HID_NAME_SLOT;
        const std::string name = decodeUtf8Lossy(std::string(slot, strnlen(slot, SMC_HID_NAME_SLOT)));
        const double value = values[static_cast<std::size_t>(i)];
        // Written as a negated range so that NaN is dropped too, since every comparison with it is
        // false.
        if (!(value > -40.0 && value < 150.0))
            continue;
        // A new name starts at {0.0, 0}. Two services called the same with 40 and 50 end as {90,
        // 2}, an average of 45; an entry exists only once a reading counts, so the division below
        // never meets zero.
        auto& [sum, count] = sums[name];
        sum += value;
        ++count;
    }
    std::map<std::string, double> result;
    for (const auto& [name, entry] : sums)
        result[name] = entry.first / entry.second;
    return result;
}

} // namespace tavelin::SMC
