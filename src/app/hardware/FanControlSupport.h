#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace tavelin {

// Whether this Mac's fan controller is understood well enough to send fan commands: only in the
// modeKeys case does the control engine write. Classified once from a handful of SMC keys.
struct FanControlSupport
{
    struct Unsupported
    {
        std::string reason;
        bool operator==(const Unsupported&) const = default;
    };
    struct NoFans
    {
        bool operator==(const NoFans&) const = default;
    };
    struct ModeKeys
    {
        bool operator==(const ModeKeys&) const = default;
    };

    // Unsupported (with its reason), NoFans or ModeKeys, in that order.
    std::variant<Unsupported, NoFans, ModeKeys> value = NoFans{};

    using KeyReader = std::function<std::optional<double>(const std::string&)>;
    // Stops at the first failed check; an absent "FNum" means no fans, an absent "Ftst" is fine.
    static FanControlSupport classify(const KeyReader& read);
    // The banner text; nullopt for modeKeys.
    std::optional<std::string> explanation() const;
    bool isModeKeys() const { return std::holds_alternative<ModeKeys>(value); }

    bool operator==(const FanControlSupport&) const = default;
};

} // namespace tavelin

template <> struct std::hash<tavelin::FanControlSupport>
{
    std::size_t operator()(const tavelin::FanControlSupport& support) const noexcept
    {
        const std::size_t index = support.value.index();
        if (const auto* unsupported = std::get_if<tavelin::FanControlSupport::Unsupported>(&support.value))
            return std::hash<std::string>{}(unsupported->reason) ^ (index * 0x9E3779B97F4A7C15ull);
        return index;
    }
};
