#pragma once

#include "core/Expected.h"
#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"
#include "platform/runtime/Clock.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The codec kit for the saved JSON forms:
// - a value type is an object keyed by its field names; an optional field is written only when
//   present, and a missing or null key reads as absent;
// - an enum with a raw value is its raw text (TAVELIN_JSON_RAW_ENUM);
// - an enum with associated values is an object with exactly one key, the case name, holding an
//   object of the case's fields (an unlabelled field is "_0");
// - UUIDs are written upper-case and read in any case; dates are seconds since 2001-01-01 UTC;
// - a map keyed by fan index is an object keyed by decimal text; a map keyed by UUID is an array
//   alternating key and value.
// Types give ADL to_json/from_json in namespace tavelin. Inside from_json, failures throw
// json::DecodingError; the entry points (decode, encode) catch every exception once and return a
// CodecError, so nothing thrown escapes the kit. Encoding refuses NaN and infinity.
namespace tavelin::json {

class DecodingError : public std::runtime_error
{
public:
    explicit DecodingError(const std::string& message, std::string path = {});
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class EncodingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view invalidKeyCountMessage = "Invalid number of keys found, expected one.";

// fail() (in JsonFwd.h) throws a DecodingError; failWithin throws `error` again as found inside
// `component`: a key, or "[n]" for an array position.
[[noreturn]] void failWithin(const DecodingError& error, std::string_view component);

// ---- Parsing and writing text ----

// Parses without exceptions; any syntax error becomes a CodecError.
// Documents nested deeper than this are refused as unreadable: every reader walks documents
// recursively (decoding, the non-finite check, writing back), and none of ours nests half as deep.
inline constexpr std::size_t maxNestingDepth = 64;

[[nodiscard]] Expected<Json, CodecError> parse(std::string_view text);
// Writes compact text (indent < 0) or indented; keys come out sorted. Refuses non-finite numbers.
[[nodiscard]] Expected<std::string, CodecError> dump(const Json& value, int indent = -1);
bool containsNonFinite(const Json& value);
// Whether `text` is well-formed UTF-8, so that JSON text can carry it unchanged.
bool isValidUTF8(const std::string& text);
// Where the first text (a string or an object key) that is not well-formed UTF-8 sits, in the
// path form of CodecError ("" for the value itself); none when every text is well formed.
std::optional<std::string> invalidUTF8Path(const Json& value);
inline constexpr std::string_view invalidUTF8Message = "Unable to encode text that is not valid UTF-8.";

// ---- Strict primitives ----

bool decodeBool(const Json& value);
std::int64_t decodeInt64(const Json& value);
double decodeDouble(const Json& value);
Uuid decodeUuid(const Json& value);
WallTime decodeDate(const Json& value);
Json encodeDate(WallTime time);

template <class T>
struct IsVector : std::false_type
{};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type
{};
template <class T>
struct IsSet : std::false_type
{};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type
{};

// Decodes any supported type: primitives strictly (no number read as a boolean or text, no
// fraction dropped into an integer), containers element by element, other types through their
// from_json.
template <class T>
T decodeAs(const Json& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return decodeBool(value);
    } else if constexpr (std::is_integral_v<T>) {
        const std::int64_t wide = decodeInt64(value);
        if (wide < static_cast<std::int64_t>(std::numeric_limits<T>::min())
            || (wide > 0 && static_cast<std::uint64_t>(wide) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
            fail("Number " + std::to_string(wide) + " does not fit.");
        return static_cast<T>(wide);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(decodeDouble(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return decodeString(value);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return decodeUuid(value);
    } else if constexpr (std::is_same_v<T, WallTime>) {
        return decodeDate(value);
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array())
            fail("Expected an array.");
        T result;
        result.reserve(value.size());
        std::size_t index = 0;
        for (const auto& element : value) {
            try {
                result.push_back(decodeAs<typename T::value_type>(element));
            } catch (const DecodingError& error) {
                failWithin(error, "[" + std::to_string(index) + "]");
            }
            ++index;
        }
        return result;
    } else if constexpr (IsSet<T>::value) {
        const auto elements = decodeAs<std::vector<typename T::value_type>>(value);
        return T(elements.begin(), elements.end());
    } else {
        T result {};
        from_json(value, result);
        return result;
    }
}

template <class T>
Json encodeValue(const T& value)
{
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, WallTime>) {
        return encodeDate(value);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return value.string();
    } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
        Json array = Json::array();
        for (const auto& element : value)
            array.push_back(encodeValue(element));
        return array;
    } else {
        Json result;
        to_json(result, value);
        return result;
    }
}

// ---- Fields of an object ----

const Json& expectObject(const Json& value);

template <class T>
T required(const Json& object, std::string_view key)
{
    const Json& checked = expectObject(object);
    const auto found = checked.find(key);
    if (found == checked.end())
        fail("No value associated with key \"" + std::string(key) + "\".");
    try {
        return decodeAs<T>(*found);
    } catch (const DecodingError& error) {
        failWithin(error, key);
    }
}

// Missing and null both read as absent; a present value of the wrong shape is an error.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key)
{
    const Json& checked = expectObject(object);
    const auto found = checked.find(key);
    if (found == checked.end() || found->is_null())
        return std::nullopt;
    try {
        return decodeAs<T>(*found);
    } catch (const DecodingError& error) {
        failWithin(error, key);
    }
}

// For documents of others (feeds, reports), where a field of the wrong shape counts as absent:
// the text at `key`, or nothing when `object` is no object or the key is missing or no string.
std::optional<std::string> stringMember(const Json& object, std::string_view key);

template <class T>
void put(Json& object, std::string_view key, const T& value)
{
    object[std::string(key)] = encodeValue(value);
}

template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value)
{
    if (value)
        object[std::string(key)] = encodeValue(*value);
}

// ---- Enums with associated values: one key naming the case ----

// The single key and its payload; anything but an object with exactly one key fails with
// "Invalid number of keys found, expected one.".
std::pair<std::string, const Json*> singleKey(const Json& value);
Json singleKeyObject(std::string_view caseName, Json payload = Json::object());

// ---- Maps ----

template <class T>
Json encodeIndexMap(const std::map<std::int64_t, T>& map)
{
    Json object = Json::object();
    for (const auto& [index, value] : map)
        object[std::to_string(index)] = encodeValue(value);
    return object;
}

std::int64_t decodeIndexKey(const std::string& key);

template <class T>
std::map<std::int64_t, T> decodeIndexMap(const Json& value)
{
    const Json& object = expectObject(value);
    std::map<std::int64_t, T> result;
    for (const auto& [key, element] : object.items()) {
        const std::int64_t index = decodeIndexKey(key);
        try {
            result[index] = decodeAs<T>(element);
        } catch (const DecodingError& error) {
            failWithin(error, key);
        }
    }
    return result;
}

template <class T>
Json encodeUuidMap(const std::map<Uuid, T>& map)
{
    Json array = Json::array();
    for (const auto& [key, value] : map) {
        array.push_back(key.string());
        array.push_back(encodeValue(value));
    }
    return array;
}

template <class T>
std::map<Uuid, T> decodeUuidMap(const Json& value)
{
    if (!value.is_array())
        fail("Expected an array of alternating keys and values.");
    if (value.size() % 2 != 0)
        fail("Expected an even number of elements in a keyed array.");
    std::map<Uuid, T> result;
    for (std::size_t i = 0; i < value.size(); i += 2) {
        try {
            result[decodeUuid(value[i])] = decodeAs<T>(value[i + 1]);
        } catch (const DecodingError& error) {
            failWithin(error, "[" + std::to_string(i) + "]");
        }
    }
    return result;
}

// ---- Entry points ----

template <class T>
[[nodiscard]] Expected<T, CodecError> decodeJson(const Json& value)
{
    try {
        return decodeAs<T>(value);
    } catch (const DecodingError& error) {
        return makeUnexpected(CodecError {error.what(), error.path()});
    } catch (const std::exception& error) {
        return makeUnexpected(CodecError {error.what(), {}});
    }
}

template <class T>
[[nodiscard]] Expected<T, CodecError> decode(std::string_view text)
{
    auto parsed = parse(text);
    if (!parsed)
        return makeUnexpected(parsed.error());
    return decodeJson<T>(*parsed);
}

template <class T>
[[nodiscard]] Expected<Json, CodecError> encodeJson(const T& value)
{
    try {
        Json result = encodeValue(value);
        if (containsNonFinite(result))
            return makeUnexpected(CodecError {"Unable to encode a non-finite number.", {}});
        // Writing would turn such text into U+FFFD, and a folder or name read back would no
        // longer be the one saved.
        if (auto path = invalidUTF8Path(result))
            return makeUnexpected(CodecError {std::string(invalidUTF8Message), std::move(*path)});
        return result;
    } catch (const std::exception& error) {
        return makeUnexpected(CodecError {error.what(), {}});
    }
}

template <class T>
[[nodiscard]] Expected<std::string, CodecError> encode(const T& value, int indent = -1)
{
    auto json = encodeJson(value);
    if (!json)
        return makeUnexpected(json.error());
    return dump(*json, indent);
}

} // namespace tavelin::json
