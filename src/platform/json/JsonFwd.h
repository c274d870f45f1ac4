#pragma once

#include <concepts>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// What a header needs to give its types a JSON form without the whole JSON library: the Json
// type, CodecError, declarations of ADL to_json/from_json, and TAVELIN_JSON_RAW_ENUM. Code that
// encodes, decodes or looks into a Json includes platform/json/JsonCodec.h, which has the rest.
namespace tavelin::json {

using Json = nlohmann::json;

// `message` is the documented text as it stands; `path` says where it applies: keys joined by
// ".", array positions as "[n]" ("curve.points[0]"), empty for the document itself.
struct CodecError
{
    std::string message;
    std::string path;
    bool operator==(const CodecError&) const = default;
};

// Throws DecodingError (see JsonCodec.h).
[[noreturn]] void fail(const std::string& message);
std::string decodeString(const Json& value);

} // namespace tavelin::json

namespace tavelin {
class Uuid;
void to_json(nlohmann::json& out, const Uuid& uuid);
void from_json(const nlohmann::json& in, Uuid& uuid);
} // namespace tavelin

// Raw-value enums: TAVELIN_JSON_RAW_ENUM(TemperatureUnit, {TemperatureUnit::celsius, "celsius"}, ...)
// defines rawValue(E), E-from-text (fromRawValue<E>) and ADL to_json/from_json in the enclosing
// namespace. Unknown text fails decoding of the whole enclosing value.
namespace tavelin::json::detail {
template <class E, std::size_t N>
std::optional<E> lookupRaw(const std::pair<E, std::string_view> (&table)[N], std::string_view text)
{
    for (const auto& entry : table)
        if (entry.second == text)
            return entry.first;
    return std::nullopt;
}
template <class E, std::size_t N>
std::string_view lookupName(const std::pair<E, std::string_view> (&table)[N], E value)
{
    for (const auto& entry : table)
        if (entry.first == value)
            return entry.second;
    return table[0].second;
}
} // namespace tavelin::json::detail

#define TAVELIN_JSON_RAW_ENUM(E, ...) TAVELIN_JSON_RAW_ENUM_AS(E, E, __VA_ARGS__)

// For an enum nested in a type: Tag names the table and the text lookup (Tag##FromRawValue).
// to_json/from_json are templates on the one Json type, so that their bodies need the complete
// Json only where a value is actually encoded or decoded.
#define TAVELIN_JSON_RAW_ENUM_AS(Tag, E, ...)                                                                 \
    inline constexpr std::pair<E, std::string_view> Tag##RawTable[] = {__VA_ARGS__};                         \
    inline std::string_view rawValue(E value) { return ::tavelin::json::detail::lookupName(Tag##RawTable, value); } \
    inline std::optional<E> Tag##FromRawValue(std::string_view text)                                          \
    {                                                                                                         \
        return ::tavelin::json::detail::lookupRaw(Tag##RawTable, text);                                       \
    }                                                                                                         \
    template <std::same_as<nlohmann::json> J>                                                                 \
    void to_json(J& out, E value)                                                                             \
    {                                                                                                         \
        out = std::string(rawValue(value));                                                                   \
    }                                                                                                         \
    template <std::same_as<nlohmann::json> J>                                                                 \
    void from_json(const J& in, E& value)                                                                     \
    {                                                                                                         \
        const std::string text = ::tavelin::json::decodeString(in);                                           \
        const auto found = Tag##FromRawValue(text);                                                           \
        if (!found)                                                                                           \
            ::tavelin::json::fail("Cannot initialize " #Tag " from invalid value \"" + text + "\".");         \
        value = *found;                                                                                       \
    }
