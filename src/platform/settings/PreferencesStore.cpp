/*
 * Converts whatever kind of value a store holds into the kind a caller asks for. The text and byte
 * reads accept just their own kind, while the three number reads share one template, so their
 * rules cannot drift apart. Each read calls the virtual objectForKey once and works on what it
 * returned, so the choice between stored value and default stays with the store.
 */
#include "platform/settings/PreferencesStore.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace tavelin {

namespace {

// A plain cast is undefined for NaN, infinities and anything beyond the 64-bit range, and a
// settings file can hold any of them.
std::int64_t saturatingInteger(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double twoToThe63 = 9223372036854775808.0;
    // 2^63 is exact as a double while the largest 64-bit integer is not, so the test is against
    // 2^63 with >=. Minus 2^63 itself fits, hence the strict < below: 1e19 gives the maximum, and
    // -2.9 is cast to -2.
    if (value >= twoToThe63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -twoToThe63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

template <class Result> Result numberAs(const std::optional<PreferenceValue>& value)
{
    if (!value)
        return Result{};
    return std::visit(
        [](const auto& held) -> Result {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, bool>) {
                if constexpr (std::is_same_v<Result, bool>)
                    return held;
                else
                    return held ? Result{1} : Result{0};
            } else if constexpr (std::is_same_v<Held, std::int64_t>) {
                if constexpr (std::is_same_v<Result, bool>)
                    return held != 0;
                else
                    return static_cast<Result>(held);
            } else if constexpr (std::is_same_v<Held, double>) {
                // NaN compares unequal to 0.0, so without the first test it would read as true.
                if constexpr (std::is_same_v<Result, bool>)
                    return !std::isnan(held) && held != 0.0;
                else if constexpr (std::is_same_v<Result, std::int64_t>)
                    return saturatingInteger(held);
                else
                    return held;
            } else {
                // Text, bytes and times end here.
                return Result{};
            }
        },
        *value);
}

} // namespace

std::optional<std::string> PreferencesStore::stringForKey(std::string_view key) const
{
    const auto value = objectForKey(key);
    if (value)
        if (const auto* text = std::get_if<std::string>(&*value))
            return *text;
    return std::nullopt;
}

std::optional<PreferenceData> PreferencesStore::dataForKey(std::string_view key) const
{
    const auto value = objectForKey(key);
    if (value)
        if (const auto* data = std::get_if<PreferenceData>(&*value))
            return *data;
    return std::nullopt;
}

double PreferencesStore::doubleForKey(std::string_view key) const
{
    return numberAs<double>(objectForKey(key));
}

std::int64_t PreferencesStore::integerForKey(std::string_view key) const
{
    return numberAs<std::int64_t>(objectForKey(key));
}

bool PreferencesStore::boolForKey(std::string_view key) const
{
    return numberAs<bool>(objectForKey(key));
}

} // namespace tavelin
