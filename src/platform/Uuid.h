#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// A 128-bit identifier. Written as upper-case hyphenated text; parsed in any case. Ordering is
// bytewise so sets and maps of identifiers are deterministic.
struct Uuid
{
    std::array<std::uint8_t, 16> bytes {};

    static Uuid random();
    // Only the canonical 8-4-4-4-12 hexadecimal form; anything else is absent.
    static std::optional<Uuid> parse(std::string_view text);
    // For identifiers fixed in code; a malformed literal yields the nil identifier.
    static Uuid fromLiteral(std::string_view text);

    std::string string() const;
    bool isNil() const;

    auto operator<=>(const Uuid&) const = default;
};

} // namespace tavelin

template <>
struct std::hash<tavelin::Uuid>
{
    std::size_t operator()(const tavelin::Uuid& uuid) const noexcept;
};
