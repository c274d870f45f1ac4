/*
 * Checks the limits, the built-in data and the JSON form of AlertRule. ruleWith wraps one kind in
 * otherwise acceptable fields, so the verdict of isValid depends on that kind alone, and a table
 * tries values on both sides of the limits. The shipped rule and the templates are checked as data
 * and then serve as input to the encode and decode round trip. The last test feeds hand-written
 * JSON to the decoder and expects errors that point at the wrong part.
 */
#include "app/automation/AlertRule.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The initializer is positional: 60 is the cooldown in seconds and the last false marks the rule
// as not built in, so a change in member order must be followed here.
AlertRule ruleWith(AlertRule::Kind kind)
{
    return AlertRule {Uuid::fromLiteral("A1E27000-0000-4000-8000-000000000001"), "Rule", true, std::move(kind), true, 60, false};
}

TEST(AlertRuleTest, ValidityLimits)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    using R = AlertRule;
    struct Case
    {
        const char* label;
        AlertRule::Kind kind;
        bool valid;
    };
    // Limits are inclusive: a deviation of 50 or 5000 passes, while 49.9 and 5000.5 fail. The
    // shortest hold depends on the kind: 0 is refused for a fan fault but accepted for temperature
    // and thermal pressure. NaN needs its own row because comparisons with it are false, so a
    // check that only rejects values too low or too high would let it pass. A specific scope
    // without a sensor still counts as valid.
    const Case cases[] = {
        {"fan fault lower bounds", R::FanFault {50, 1}, true},
        {"fan fault upper bounds", R::FanFault {5000, 3600}, true},
        {"deviation 49.9", R::FanFault {49.9, 30}, false},
        {"deviation 5000.5", R::FanFault {5000.5, 30}, false},
        {"fan fault hold 0", R::FanFault {500, 0}, false},
        {"deviation NaN", R::FanFault {nan, 30}, false},
        {"temperature hold 0", R::TemperatureAbove {R::TempScope::anySensor, std::nullopt, 90, 0}, true},
        {"temperature 19", R::TemperatureAbove {R::TempScope::anySensor, std::nullopt, 19, 0}, false},
        {"specific without sensor", R::TemperatureAbove {R::TempScope::specific, std::nullopt, 125, 3600}, true},
        {"job upper bounds", R::JobFinished {R::JobMetric::cpu, 90, 7200}, true},
        {"job below 0.5", R::JobFinished {R::JobMetric::cpu, 0.5, 60}, false},
        {"job hold 4", R::JobFinished {R::JobMetric::gpu, 15, 4}, false},
        {"thermal hold 0", R::ThermalPressure {R::ThermalLevel::critical, 0}, true},
        {"thermal hold infinite", R::ThermalPressure {R::ThermalLevel::critical, inf}, false},
        {"battery 0", R::BatteryBelow {0}, false},
        {"battery 1", R::BatteryBelow {1}, true},
        {"battery 80", R::BatteryBelow {80}, true},
        {"battery 81", R::BatteryBelow {81}, false},
        {"battery service", R::BatteryService {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ruleWith(c.kind).isValid(), c.valid);
    }

    auto rule = ruleWith(R::BatteryService {});
    // Whitespace alone counts as an empty name, line breaks and tabs included.
    rule.name = " \n\t";
    EXPECT_FALSE(rule.isValid());
    rule.name = "  inner blanks  ";
    EXPECT_TRUE(rule.isValid());
    // Infinity would pass a plain lower-bound check, so it is tried beside the negative value.
    for (const double cooldown : {-1.0, inf}) {
        rule.cooldownSeconds = cooldown;
        EXPECT_FALSE(rule.isValid()) << cooldown;
    }
    rule.cooldownSeconds = 0;
    EXPECT_TRUE(rule.isValid());
}

TEST(AlertRuleTest, BuiltInRuleAndTemplatesAreValid)
{
    const auto builtIn = AlertRule::defaultFanFault();
    EXPECT_EQ(builtIn.id.string(), "00000000-0000-0000-0000-000000000101");
    EXPECT_EQ(builtIn.kind, AlertRule::Kind(AlertRule::FanFault {500, 30}));
    EXPECT_TRUE(builtIn.isBuiltIn);
    EXPECT_TRUE(builtIn.isValid());

    const auto& templates = AlertRule::templates();
    ASSERT_EQ(templates.size(), 7u);
    EXPECT_EQ(templates.front().name, "Hottest CPU > 95 °C");
    EXPECT_EQ(templates.back().name, "Battery needs service");
    EXPECT_EQ(templates[5].cooldownSeconds, 900);
    std::set<Uuid> ids;
    for (const auto& rule : templates) {
        SCOPED_TRACE(rule.name);
        EXPECT_TRUE(rule.isValid());
        EXPECT_FALSE(rule.isBuiltIn);
        ids.insert(rule.id);
    }
    // A set drops repeats, so equal sizes mean that no two templates share an id.
    EXPECT_EQ(ids.size(), templates.size());
    // Equal addresses show that a second call returns the same list, not a fresh copy.
    EXPECT_EQ(&AlertRule::templates(), &templates);
}

TEST(AlertRuleTest, JsonRoundTripsEveryKind)
{
    // This is a copy, so the two rules appended below do not end up in the shared list.
    std::vector<AlertRule> rules = AlertRule::templates();
    rules.push_back(AlertRule::defaultFanFault());
    // Adds a rule whose optional sensor is set, with a threshold that has a fraction.
    rules.push_back(ruleWith(AlertRule::TemperatureAbove {AlertRule::TempScope::specific, "smc:TC0P", 80.5, 2}));
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.name);
        const auto text = json::encode(rule);
        ASSERT_TRUE(text);
        EXPECT_EQ(json::decode<AlertRule>(*text), rule);
    }
    const auto written = json::encodeJson(rules[0]);
    ASSERT_TRUE(written);
    // The scope is stored as display text, not as the enumerator's name, and an absent sensor
    // leaves its key out. Indexes 0 and 4 depend on the order of the templates.
    EXPECT_EQ((*written)["kind"]["temperatureAbove"]["scope"], "Hottest CPU");
    EXPECT_FALSE((*written)["kind"]["temperatureAbove"].contains("sensorID"));
    EXPECT_EQ((*json::encodeJson(rules[4]))["kind"]["thermalPressure"]["minimum"], 2);
}

TEST(AlertRuleTest, JsonRefusesMalformedKinds)
{
    // Keeps the rest of the document valid, so a refusal can only come from the kind. The argument
    // is pasted in unquoted and must be JSON itself; the extra key "note" must not disturb
    // reading.
    const auto withKind = [](const std::string& kind) {
        return R"({"id":"A1E27000-0000-4000-8000-000000000001","name":"R","enabled":true,"playSound":false,)"
               R"("cooldownSeconds":0,"isBuiltIn":false,"note":"ignored","kind":)"
               + kind + "}";
    };
    const std::string keyCount(json::invalidKeyCountMessage);
    struct Case
    {
        const char* label;
        std::string kind;
        std::optional<std::string> errorFragment; // absent: reads fine
    };
    const Case cases[] = {
        {"two cases", R"({"fanFault":{"deviationRPM":500,"durationSeconds":30},"batteryService":{}})", keyCount},
        {"no case", R"({})", keyCount},
        {"extra key beside the case", R"({"batteryService":{},"futureKey":1})", std::nullopt},
        {"thermal level 1", R"({"thermalPressure":{"minimum":1,"durationSeconds":0}})", "minimum"},
        {"scope by case name", R"({"temperatureAbove":{"scope":"anySensor","thresholdCelsius":90,"durationSeconds":0}})",
         "scope"},
        {"missing parameter", R"({"jobFinished":{"metric":"CPU load","belowPercent":15}})", "durationSeconds"},
        {"payload not an object", R"({"batteryService":1})", "Expected an object"},
        {"fractional percent", R"({"batteryBelow":{"percent":15.5}})", "percent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = json::decode<AlertRule>(withKind(c.kind));
        if (!c.errorFragment) {
            EXPECT_TRUE(read) << read.error().message;
            continue;
        }
        ASSERT_FALSE(read);
        // Path and message are joined because the fragment may be in either one: a bad field is
        // known by its name, a wrong payload by its wording.
        const std::string where = read.error().path + " " + read.error().message;
        EXPECT_NE(where.find(*c.errorFragment), std::string::npos) << where;
    }
    const auto twoCases = json::decode<AlertRule>(withKind(R"({"batteryService":{},"batteryBelow":{"percent":5}})"));
    ASSERT_FALSE(twoCases);
    // Here the whole error is compared, which also pins the path to "kind".
    EXPECT_EQ(twoCases.error(), (json::CodecError {keyCount, "kind"}));
    // One bad element makes the whole list fail; the good one before it is not returned.
    EXPECT_FALSE(json::decode<std::vector<AlertRule>>("[" + withKind(R"({"batteryService":{}})") + ","
                                                      + withKind(R"({})") + "]"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
