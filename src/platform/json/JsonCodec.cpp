/*
 * Turns JSON text into a value tree and back, and reads single values out of that tree strictly.
 * Text must pass a nesting check before the parser sees it, and a tree must pass a check for
 * non-finite numbers before it is written. The decode functions throw a DecodingError with an
 * empty path, and each enclosing level that catches it adds its own key or array position through
 * failWithin. parse and dump instead hand their errors back as a CodecError. The functions share
 * no mutable state.
 */
#include "platform/json/JsonCodec.h"

#include "platform/encoding/Utf8.h"

#include <charconv>

namespace tavelin::json {

DecodingError::DecodingError(const std::string& message, std::string path)
    : std::runtime_error(message)
    , m_path(std::move(path))
{
}

namespace {

// `inner`, a path within `component`, as a path from the component's container.
std::string pathWithin(std::string_view component, const std::string& inner)
{
    // A dot goes only between two keys: within "fans", "name" gives "fans.name", "[2].name" gives
    // "fans[2].name", and an empty inner path gives just "fans".
    std::string path(component);
    if (!inner.empty() && inner.front() != '[')
        path += '.';
    path += inner;
    return path;
}

// Arrays and objects open deeper than `limit` anywhere in `text` (brackets inside strings aside).
// Exact for valid JSON; invalid text the parser refuses anyway.
bool nestsDeeperThan(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string, while the quote after an escaped backslash does.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth is raised before the comparison, so exactly `limit` levels pass: with limit 1,
            // "[1]" is accepted and "[[1]]" is refused at its second bracket.
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only with depth above zero, since a stray closing bracket would otherwise
            // wrap the unsigned counter round to a huge value.
            --depth;
        }
    }
    return false;
}

} // namespace

void fail(const std::string& message)
{
    throw DecodingError(message);
}

// Levels are added from the inside out, so the path grows at its front while the message stays
// that of the innermost failure.
void failWithin(const DecodingError& error, std::string_view component)
{
    throw DecodingError(error.what(), pathWithin(component, error.path()));
}

std::optional<std::string> stringMember(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

Expected<Json, CodecError> parse(std::string_view text)
{
    // This scan is a plain loop, so it can turn down deeply nested text before any recursive walk
    // of the tree could exhaust the stack.
    if (nestsDeeperThan(text, maxNestingDepth))
        return makeUnexpected(CodecError {"The data couldn’t be read because it isn’t in the correct format.", {}});
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // for before the result is used.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return makeUnexpected(CodecError {"The data couldn’t be read because it isn’t in the correct format.", {}});
    return parsed;
}

bool containsNonFinite(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_float:
        return !std::isfinite(value.get<double>());
    case Json::value_t::array:
    case Json::value_t::object:
        // Iterating an object yields its member values, so one loop serves both containers; keys
        // are text and need no check.
        for (const auto& element : value)
            if (containsNonFinite(element))
                return true;
        return false;
    default:
        return false;
    }
}

bool isValidUTF8(const std::string& text)
{
    return isValidUtf8(text);
}

// An empty string and no value mean different things here: the first says that the value itself is
// malformed, the second that nothing is. For {"a": ["ok", bad]} the result is "a[1]".
std::optional<std::string> invalidUTF8Path(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        if (!isValidUTF8(value.get_ref<const std::string&>()))
            return std::string();
        return std::nullopt;
    case Json::value_t::array:
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto inner = invalidUTF8Path(value[i]))
                return pathWithin("[" + std::to_string(i) + "]", *inner);
        return std::nullopt;
    case Json::value_t::object:
        for (const auto& [key, element] : value.items()) {
            if (!isValidUTF8(key))
                return key;
            if (auto inner = invalidUTF8Path(element))
                return pathWithin(key, *inner);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

Expected<std::string, CodecError> dump(const Json& value, int indent)
{
    // The library would write NaN or infinity as null without an error, so they are refused first.
    if (containsNonFinite(value))
        return makeUnexpected(CodecError {"Unable to encode a non-finite number.", {}});
    try {
        // Typed values never get here with such text (encodeJson refuses it); in documents built
        // by hand (history series keys from the hardware) a replaced byte beats a lost file.
        return value.dump(indent, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& error) {
        return makeUnexpected(CodecError {error.what(), {}});
    }
}

bool decodeBool(const Json& value)
{
    if (!value.is_boolean())
        fail("Expected a boolean.");
    return value.get<bool>();
}

std::int64_t decodeInt64(const Json& value)
{
    // The parser keeps every non-negative integer unsigned, and is_number_integer() holds for those
    // too: they must be range-checked first or 2^64 - 1 reads as -1.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // The largest value accepted is 2^63 - 1; 2^63 fails here instead of turning negative in
        // the cast.
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail("Number does not fit.");
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // The bound of 9.2e18 lies just inside 2^63 (about 9.223e18), which keeps the cast to a
        // signed 64-bit integer defined; 1e19 is refused.
        const double d = value.get<double>();
        // Only an exactly integral value in range reads as an integer; 2.5 is refused, 2.0 is 2.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18)
            return static_cast<std::int64_t>(d);
        fail("Expected an integer.");
    }
    fail("Expected a number.");
}

double decodeDouble(const Json& value)
{
    // Integers are accepted as well, so 2 reads as 2.0; those beyond 2^53 may be rounded.
    if (!value.is_number())
        fail("Expected a number.");
    return value.get<double>();
}

std::string decodeString(const Json& value)
{
    if (!value.is_string())
        fail("Expected a string.");
    return value.get<std::string>();
}

Uuid decodeUuid(const Json& value)
{
    const std::string text = decodeString(value);
    const auto uuid = Uuid::parse(text);
    if (!uuid)
        fail("Attempted to decode UUID from invalid UUID string.");
    return *uuid;
}

WallTime decodeDate(const Json& value)
{
    const double seconds = decodeDouble(value);
    if (!std::isfinite(seconds))
        fail("Expected a finite date.");
    return wallTimeFromReferenceSeconds(seconds);
}

Json encodeDate(WallTime time)
{
    return secondsSinceReferenceDate(time);
}

const Json& expectObject(const Json& value)
{
    if (!value.is_object())
        fail("Expected an object.");
    return value;
}

// The returned pointer refers into `value`, which must outlive it. The object test is needed
// beside the size test, because a lone number or string also has size 1.
std::pair<std::string, const Json*> singleKey(const Json& value)
{
    if (!value.is_object() || value.size() != 1)
        fail(std::string(invalidKeyCountMessage));
    const auto it = value.begin();
    return {it.key(), &it.value()};
}

Json singleKeyObject(std::string_view caseName, Json payload)
{
    Json object = Json::object();
    object[std::string(caseName)] = std::move(payload);
    return object;
}

std::int64_t decodeIndexKey(const std::string& key)
{
    std::int64_t index = 0;
    const auto* end = key.data() + key.size();
    // Parsing must consume the whole key: "12" gives 12 and "-3" gives -3, while "12a", "+3", " 3"
    // and numbers beyond 64 bits are refused.
    const auto [ptr, ec] = std::from_chars(key.data(), end, index);
    if (key.empty() || ec != std::errc {} || ptr != end)
        fail("Expected an integer key, found \"" + key + "\".");
    return index;
}

} // namespace tavelin::json

namespace tavelin {

void to_json(nlohmann::json& out, const Uuid& uuid)
{
    out = uuid.string();
}

// `uuid` is assigned only after decoding succeeds, so a thrown DecodingError leaves it as it was.
void from_json(const nlohmann::json& in, Uuid& uuid)
{
    uuid = json::decodeUuid(in);
}

} // namespace tavelin
