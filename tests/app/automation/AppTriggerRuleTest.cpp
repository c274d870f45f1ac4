/*
 * Checks when an AppTriggerRule is valid, how sanitized repairs its lists, when it matches the
 * running applications, and how it and TemporaryOverride are read and written as JSON. The helpers
 * build a rule that is fine except for what a test changes. Validity and sanitizing share the same
 * cap of 32 identifiers, one refusing the excess and the other cutting it. The override tests
 * cover its two ways to expire, by deadline and by an application quitting, both as text for the
 * user and as JSON.
 */
#include "app/automation/AppTriggerRule.h"

#include "app/automation/TemporaryOverride.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// The enabled flag is left at its default, which must be true for the matching rows below to hold.
AppTriggerRule rule(std::vector<std::string> bundleIDs, AppTriggerRule::MatchMode mode = AppTriggerRule::MatchMode::running)
{
    AppTriggerRule r;
    r.id = Uuid::fromLiteral("0A990000-0000-4000-8000-000000000001");
    r.name = "Render";
    r.presetID = Uuid::fromLiteral("0A990000-0000-4000-8000-0000000000AA");
    r.bundleIDs = std::move(bundleIDs);
    r.mode = mode;
    return r;
}

// Makes distinct identifiers, so a cap is tested without duplicates getting in the way. With the
// default length, 0 gives "app.0xxxxx" and 12 gives "app.12xxxx".
std::vector<std::string> numbered(int count, std::size_t length = 10)
{
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        std::string id = "app." + std::to_string(i);
        // The larger of the two lengths is used because resize also shortens, and cutting off
        // digits could make two identifiers equal.
        id.resize(std::max(length, id.size()), 'x');
        ids.push_back(id);
    }
    return ids;
}

TEST(AppTriggerRuleTest, ValidityLimits)
{
    struct Case
    {
        const char* label;
        std::string name;
        std::vector<std::string> bundleIDs;
        bool valid;
    };
    // Length is counted after trimming: the first name is 84 characters long as written but 80
    // without its outer blanks. One blank identifier spoils the rule even beside a good one.
    const Case cases[] = {
        {"80-character name", "  " + std::string(80, 'n') + "  ", {"a"}, true},
        {"81-character name", std::string(81, 'n'), {"a"}, false},
        {"blank name", "   ", {"a"}, false},
        {"32 identifiers", "R", numbered(32), true},
        {"33 identifiers", "R", numbered(33), false},
        {"no identifiers", "R", {}, false},
        {"200-character identifier", "R", {std::string(200, 'b')}, true},
        {"201-character identifier", "R", {std::string(201, 'b')}, false},
        {"blank identifier", "R", {"com.a", " \t"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = rule(c.bundleIDs);
        r.name = c.name;
        EXPECT_EQ(r.isValid(), c.valid);
    }
}

TEST(AppTriggerRuleTest, SanitizedTrimsDeduplicatesAndCaps)
{
    // Trimming comes before the search for duplicates, so the first two entries become one. The
    // last two differ only in case and both stay, and the order of first appearance is kept.
    auto r = rule({"  com.a.render ", "com.a.render", "", "com.b.Render", "com.B.render"});
    r.name = "\n Render ";
    // The name belongs to an identifier the rule does not list, yet sanitizing keeps it.
    r.appNames = {{"gone.app", "Gone"}};
    const auto clean = r.sanitized();
    EXPECT_EQ(clean.name, "Render");
    EXPECT_EQ(clean.bundleIDs, (std::vector<std::string> {"com.a.render", "com.b.Render", "com.B.render"}));
    EXPECT_EQ(clean.appNames, r.appNames);

    const auto many = rule(numbered(40)).sanitized();
    // The first 32 of the 40 are kept, in order.
    EXPECT_EQ(many.bundleIDs, numbered(32));
}

TEST(AppTriggerRuleTest, MatchingByMode)
{
    const std::vector<RunningAppInfo> apps {{"com.a", "A", 10, std::nullopt}, {"com.b", "B", 11, std::nullopt}};
    using M = AppTriggerRule::MatchMode;
    struct Case
    {
        const char* label;
        AppTriggerRule rule;
        std::optional<std::string> front;
        bool matches;
    };
    // Built ahead of the table because the helper has no parameter for the enabled flag.
    auto disabled = rule({"com.a"});
    disabled.enabled = false;
    // One listed identifier is enough: com.x is not running, but com.b is. In running mode the
    // frontmost application plays no part, while in frontmost mode being in the list of running
    // applications does not help. Identifiers are compared with case, and an unknown front matches
    // nothing.
    const Case cases[] = {
        {"running, in back", rule({"com.x", "com.b"}), "com.a", true},
        {"running, in front", rule({"com.a"}), "com.a", true},
        {"running, case differs", rule({"com.A"}), std::nullopt, false},
        {"disabled", disabled, "com.a", false},
        {"frontmost, in front", rule({"com.a"}, M::frontmost), "com.a", true},
        {"frontmost, in back", rule({"com.b"}, M::frontmost), "com.a", false},
        {"frontmost, front unknown", rule({"com.a"}, M::frontmost), std::nullopt, false},
        {"no identifiers", rule({}), "com.a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.rule.matches(apps, c.front), c.matches);
    }
}

TEST(AppTriggerRuleTest, JsonModeTextIsExact)
{
    // The mode is pasted in between quotes, so it must not need escaping. The unknown key
    // "futureKey" must not stop the read.
    const auto withMode = [](const std::string& mode) {
        return R"({"id":"0A990000-0000-4000-8000-000000000001","name":"Render","enabled":true,)"
               R"("presetID":"0A990000-0000-4000-8000-0000000000AA","bundleIDs":["com.a"],)"
               R"("appNames":{"com.a":"App A"},"futureKey":[1],"mode":")"
               + mode + "\"}";
    };
    const auto read = json::decode<AppTriggerRule>(withMode("While active (frontmost)"));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->mode, AppTriggerRule::MatchMode::frontmost);
    EXPECT_EQ(read->appNames.at("com.a"), "App A");
    EXPECT_EQ(json::decode<AppTriggerRule>(*json::encode(*read)), *read);
    // Neither other capitals nor the enumerator's name is accepted in place of the stored text.
    EXPECT_FALSE(json::decode<AppTriggerRule>(withMode("while running")));
    EXPECT_FALSE(json::decode<AppTriggerRule>(withMode("running")));
}

TEST(TemporaryOverrideTest, RemainingTextRoundsUpToMinutes)
{
    const WallTime now = WallTime(std::chrono::seconds(1'800'000'000));
    struct Case
    {
        std::chrono::seconds ahead;
        const char* text;
    };
    // A started minute counts in full: 121 seconds show as 3 minutes, while 120 stay at 2. 5400
    // seconds are 90 minutes, shown as 1h 30m, and full hours drop the minutes. A deadline that is
    // reached or past still shows one minute, never zero or a negative number.
    const Case cases[] = {
        {30s, "1m left"},     {120s, "2m left"},       {121s, "3m left"}, {3600s, "1h left"},
        {5400s, "1h 30m left"}, {7200s, "2h left"}, {-60s, "1m left"},  {0s, "1m left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TemporaryOverride o {Uuid {}, "Quiet", TemporaryOverride::Deadline {now + c.ahead}};
        EXPECT_EQ(o.remainingText(now), c.text);
    }
    // The difference between the two extreme times would overflow a signed tick count, so the text
    // must not rest on a plain subtraction. Only the presence of some text is checked.
    const TemporaryOverride far {Uuid {}, "Quiet", TemporaryOverride::Deadline {WallTime::max()}};
    EXPECT_FALSE(far.remainingText(WallTime::min()).empty());
    const TemporaryOverride untilQuit {Uuid {}, "Quiet",
                                       TemporaryOverride::UntilAppQuits {{"org.blender", "Blender", 42, std::nullopt}}};
    // Without a deadline, the text names the application and does not depend on the current time.
    EXPECT_EQ(untilQuit.remainingText(now), "until Blender quits");
}

TEST(TemporaryOverrideTest, JsonForms)
{
    const TemporaryOverride o {Uuid::fromLiteral("0A990000-0000-4000-8000-0000000000AA"), "Quiet",
                               TemporaryOverride::UntilAppQuits {{"org.blender", "Blender", 42, std::nullopt}}};
    const auto written = json::encodeJson(o);
    ASSERT_TRUE(written);
    // The payload sits under the key "_0" inside its case, which stored data relies on. A missing
    // launch date leaves its key out.
    EXPECT_EQ((*written)["expiry"]["untilAppQuits"]["_0"]["pid"], 42);
    EXPECT_FALSE((*written)["expiry"]["untilAppQuits"]["_0"].contains("launchDate"));
    EXPECT_EQ(json::decodeJson<TemporaryOverride>(*written), o);

    const auto deadline = json::decode<TemporaryOverride>(
        R"({"presetID":"0A990000-0000-4000-8000-0000000000AA","presetName":"Quiet","expiry":{"deadline":{"_0":0.5}}})");
    ASSERT_TRUE(deadline) << deadline.error().message;
    // A deadline is stored as seconds from the reference date, and fractions are kept.
    EXPECT_EQ(std::get<TemporaryOverride::Deadline>(deadline->expiry).date, wallTimeFromReferenceSeconds(0.5));

    // No case and two cases are refused with the same message, since exactly one must be present.
    for (const char* expiry : {R"({})", R"({"deadline":{"_0":1},"untilAppQuits":{"_0":{"bundleID":"a","name":"a","pid":1}}})"}) {
        SCOPED_TRACE(expiry);
        const auto read = json::decode<TemporaryOverride::Expiry>(expiry);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, json::invalidKeyCountMessage);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
