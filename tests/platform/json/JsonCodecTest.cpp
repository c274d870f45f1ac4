/*
 * Checks the JSON codec with round trips and tables of accepted and refused input. Sample and
 * Shade are the model: json::encode takes a Sample through to_json to text, json::decode takes
 * text through from_json back to a Sample, and both return a result that tests false on failure.
 * The helpers for single keys, maps, UUIDs and dates are tried directly on trees, several of them
 * built with json::parse; the tree readers report bad input by throwing json::DecodingError.
 */
#include "platform/json/JsonCodec.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

enum class Shade
{
    light,
    dark,
};
// The raw text is matched exactly, case included: "Light" names no Shade and makes the whole
// decode fail.
TAVELIN_JSON_RAW_ENUM(Shade, {Shade::light, "light"}, {Shade::dark, "dark"})

struct Sample
{
    std::string name;
    int count = 0;
    std::optional<double> ratio;
    Shade shade = Shade::light;
    bool operator==(const Sample&) const = default;
};

// Found by argument-dependent lookup, as is from_json, so both have to stay in the namespace of
// Sample.
void to_json(json::Json& out, const Sample& value)
{
    out = json::Json::object();
    json::put(out, "name", value.name);
    json::put(out, "count", value.count);
    // An empty ratio writes no key at all, not a null; the round trip test compares the exact text
    // and depends on this.
    json::putOptional(out, "ratio", value.ratio);
    json::put(out, "shade", value.shade);
}

void from_json(const json::Json& in, Sample& value)
{
    // A missing key or a value of the wrong kind in any required field fails the whole Sample, so
    // no half-filled value comes back from decode.
    value.name = json::required<std::string>(in, "name");
    value.count = json::required<int>(in, "count");
    // Both a missing key and a null end as std::nullopt here.
    value.ratio = json::optional<double>(in, "ratio");
    value.shade = json::required<Shade>(in, "shade");
}

TEST(JsonCodecTest, AbsentOptionalStaysAbsentAcrossARoundTrip)
{
    const Sample sample {"a", 3, std::nullopt, Shade::dark};
    const auto text = json::encode(sample);
    ASSERT_TRUE(text);
    // Keys come out in alphabetical order, not in the order to_json puts them: count, name, shade.
    // A new field changes this text at its sorted place.
    EXPECT_EQ(*text, R"({"count":3,"name":"a","shade":"dark"})");
    const auto back = json::decode<Sample>(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample);
}

TEST(JsonCodecTest, DecodingIsStrictAndTotal)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    // A number fits an int by its value, not its spelling: 2.0 is taken as 2, while 2.5 has a
    // fraction and 1e300 is out of range. The last rows are an array where an object is needed,
    // text cut short, empty text and bytes that are not UTF-8; each must give an empty result,
    // since an escaping exception would fail the test as well.
    const Case cases[] = {
        {R"({"name":"a","count":2,"shade":"light"})", true},
        {R"({"name":"a","count":2.0,"shade":"light","ratio":null})", true}, // null reads as absent
        {R"({"name":"a","count":2,"shade":"light","extra":[1,2]})", true},  // unknown keys ignored
        {R"({"name":"a","count":2.5,"shade":"light"})", false},             // no silent truncation
        {R"({"name":"a","count":true,"shade":"light"})", false},            // no bool as number
        {R"({"name":"a","count":"2","shade":"light"})", false},
        {R"({"name":"a","shade":"light"})", false},                         // missing key
        {R"({"name":"a","count":2,"shade":"Light"})", false},               // raw text names no case
        {R"({"name":"a","count":1e300,"shade":"light"})", false},
        {R"([1,2])", false},
        {R"({"name":)", false},
        {"", false},
        {"\xff\xfe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::decode<Sample>(c.text).has_value(), c.ok);
    }
}

TEST(JsonCodecTest, IntegersOutsideTheSigned64BitRangeAreRefused)
{
    const struct
    {
        const char* text;
        // std::nullopt marks a number that has to be refused.
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt}, // read as -1 by a plain conversion
        {"18446744073709551616", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"4.0", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = json::decode<std::int64_t>(c.text);
        EXPECT_EQ(read.has_value(), c.expected.has_value());
        // Both sides are tested first so that a mismatch is reported by the line above instead of
        // by reading an empty optional.
        if (read && c.expected) {
            EXPECT_EQ(*read, *c.expected);
        }
        // Asks for a refusal by int only where the 64-bit read is refused too. For the two 64-bit
        // limits, which have an expected value, the int result is not judged.
        EXPECT_FALSE(json::decode<int>(c.text).has_value() && !c.expected);
    }
}

TEST(JsonCodecTest, EncodingRefusesNonFiniteNumbers)
{
    // JSON has no form for these values. The library's own dump would write null, which from_json
    // reads as an absent ratio, so the loss would go unnoticed.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        const auto text = json::encode(Sample {"a", 1, bad, Shade::light});
        EXPECT_FALSE(text);
    }
}

TEST(JsonCodecTest, EncodingRefusesTextThatIsNotUTF8InsteadOfChangingIt)
{
    // 0xE9 opens a three-byte sequence in UTF-8, but the plain letter l follows it. The error
    // carries the key that holds the bad text.
    const auto latin1 = json::encode(Sample {"T\xE9l\xE9", 1, std::nullopt, Shade::light});
    ASSERT_FALSE(latin1);
    EXPECT_EQ(latin1.error(), (json::CodecError {std::string(json::invalidUTF8Message), "name"}));

    // 0xC3 announces a second byte that the end of the string cuts off. List positions in the path
    // count from zero.
    const auto inList = json::encode(std::vector<std::string> {"ok", "caf\xC3"});
    ASSERT_FALSE(inList);
    EXPECT_EQ(inList.error().path, "[1]");
    // The empty list at position 0 adds nothing; the bad string is element 1 of outer element 1,
    // hence [1][1].
    const auto nested = json::encode(std::vector<std::vector<std::string>> {{}, {"a", "\xFF"}});
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error().path, "[1][1]");
    // Here the key is at fault, not its value. The path joins keys with a dot and keeps the bad
    // bytes as they are.
    const json::Json keyed = {{"fine", json::Json::object({{"b\xFF", 1}})}};
    EXPECT_EQ(json::invalidUTF8Path(keyed), "fine.b\xFF");

    EXPECT_TRUE(json::encode(Sample {"Télé “🌙”", 1, std::nullopt, Shade::light}));
}

TEST(JsonCodecTest, SingleKeyEnumsNeedExactlyOneKey)
{
    // No key, two keys, an array and a plain number all have to end in the same message.
    for (const char* text : {"{}", R"({"a":{},"b":{}})", "[]", "3"}) {
        SCOPED_TRACE(text);
        const auto parsed = json::parse(text);
        ASSERT_TRUE(parsed);
        try {
            json::singleKey(*parsed);
            FAIL() << "accepted";
        } catch (const json::DecodingError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    const auto parsed = json::parse(R"({"constant":{"rpm":2000}})");
    // The tree stays in a local of its own, so it outlives payload, which is used through a
    // dereference.
    const auto [name, payload] = json::singleKey(*parsed);
    EXPECT_EQ(name, "constant");
    EXPECT_EQ((*payload)["rpm"], 2000);
}

TEST(JsonCodecTest, MapsByFanIndexAndByUuid)
{
    const std::map<std::int64_t, int> byFan {{0, 1200}, {1, 1800}};
    // JSON object keys are strings, so the indexes 0 and 1 become "0" and "1". Reading back takes
    // a key only if all of it is a number: "1 " with its trailing blank throws just like "x".
    const auto fanJson = json::encodeIndexMap(byFan);
    EXPECT_EQ(fanJson.dump(), R"({"0":1200,"1":1800})");
    EXPECT_EQ(json::decodeIndexMap<int>(fanJson), byFan);
    EXPECT_THROW(json::decodeIndexMap<int>(*json::parse(R"({"x":1})")), json::DecodingError);
    EXPECT_THROW(json::decodeIndexMap<int>(*json::parse(R"({"1 ":1})")), json::DecodingError);

    const auto id = Uuid::fromLiteral("00000000-0000-0000-0000-000000000011");
    const std::map<Uuid, std::string> byId {{id, "Balanced"}};
    const auto idJson = json::encodeUuidMap(byId);
    // A map keyed by Uuid becomes one flat array of alternating keys and values, so one entry
    // gives two elements. The lone "x" below fails on both counts: it has no partner and is no
    // UUID.
    EXPECT_EQ(idJson.dump(), R"(["00000000-0000-0000-0000-000000000011","Balanced"])");
    EXPECT_EQ(json::decodeUuidMap<std::string>(idJson), byId);
    EXPECT_THROW(json::decodeUuidMap<std::string>(*json::parse(R"(["x"])")), json::DecodingError);
}

TEST(JsonCodecTest, UuidsAreWrittenUpperCaseAndReadInAnyCase)
{
    const auto lower = Uuid::parse("6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->string(), "6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B");
    // Only the form with hyphens is read: refused are empty text, 32 digits without hyphens, a g
    // among the hex digits, and braces around a valid UUID.
    for (const char* bad : {"", "6f1c2a3b4d5e4f608a9b0c1d2e3f4a5b", "6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5g",
                            "{6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Uuid::parse(bad));
    }
    EXPECT_NE(Uuid::random(), Uuid::random());
}

TEST(JsonCodecTest, DatesAreSecondsSince2001)
{
    // 978307200 is the start of 2001 in Unix seconds, so this date encodes as 12.5. That fraction
    // is exact in binary, which lets the decoded date be compared for equality.
    const auto date = wallTimeFromEpochSeconds(978307200.0 + 12.5);
    EXPECT_DOUBLE_EQ(json::encodeDate(date).get<double>(), 12.5);
    EXPECT_EQ(json::decodeDate(json::Json(12.5)), date);
    // Far-out dates from a file saturate instead of overflowing.
    EXPECT_NO_THROW(json::decodeDate(json::Json(1e300)));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
