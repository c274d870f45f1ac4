/*
 * Checks the functions that turn a quick mode or a preset into one mode per fan, and those that
 * ask whether a set of modes still amounts to a preset. The helpers build fans, modes and presets;
 * each test passes them in and compares whole maps or single entries by equality, so a fan that is
 * missing from or extra in a compared map fails too. One rule runs through the cases: a live fan
 * with no entry counts as automatic. The tests share only constants and helpers, so they can run
 * in any order.
 */
#include "app/control/PresetDecisions.h"
#include "app/control/QuickMode.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The speed fills two neighbouring fields, so these tests cannot tell which of the two a function
// reads. Names count from the id, so fan 0 is "Fan 0".
Fan fan(int id, double current, double minRPM = 1200, double maxRPM = 5000, bool forced = false)
{
    return Fan {id, "Fan " + std::to_string(id), minRPM, maxRPM, current, current, forced};
}

const FanMode automatic {FanMode::Auto {}};
FanMode constant(double rpm) { return FanMode::Constant {rpm}; }
// The curve has no points and no third value, so two calls with the same sensor name compare
// equal. The tests rely on that to recognise a curve that was kept.
FanMode curveOn(const std::string& sensor) { return FanMode::Curve {sensor, {}, std::nullopt}; }
FanMode profile(const CoolingProfile& p) { return FanMode::Profile {p}; }

// The id is left as Preset creates it. ActivityAndActiveName reads it back from the object instead
// of assuming a value.
Preset custom(const std::string& name, std::map<FanId, FanMode> modes)
{
    Preset preset;
    preset.name = name;
    preset.kind = Preset::Kind::custom;
    preset.modes = std::move(modes);
    return preset;
}

TEST(QuickModeTest, SharedModeOfLiveFans)
{
    // An expected nullopt means the live fans share no single family. In the mixed case fan 0 is
    // constant while fan 1 has no entry and counts as automatic. Without live fans the answer is
    // system, even though the map still holds a constant for fan 0.
    const struct
    {
        const char* name;
        std::vector<Fan> fans;
        std::map<FanId, FanMode> modes;
        std::optional<QuickMode> expected;
    } cases[] = {
        {"no fans", {}, {{0, constant(2000)}}, QuickMode::system},
        {"missing entry is automatic", {fan(0, 2000)}, {}, QuickMode::system},
        {"constant and automatic are mixed", {fan(0, 2000), fan(1, 2000)}, {{0, constant(2000)}}, std::nullopt},
        {"sensor and profile are both curve",
         {fan(0, 2000), fan(1, 2000)},
         {{0, FanMode::Sensor {"cpu.avg", 40, 80}}, {1, profile(CoolingProfile::quiet())}},
         QuickMode::curve},
        {"modes of absent fans do not count", {fan(0, 2000)}, {{0, constant(1)}, {7, automatic}}, QuickMode::manual},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quickMode(c.fans, c.modes), c.expected);
    }
    // The lookup is case-sensitive, so a stored value must match the spelling exactly; anything
    // else gives nullopt and not a default.
    EXPECT_EQ(quickModeFromRawValue("Curve"), QuickMode::curve);
    EXPECT_EQ(quickModeFromRawValue("curve"), std::nullopt);
}

TEST(QuickModeTest, ManualRoundsToFiftyWithinTheFansRange)
{
    // The speed is rounded to a multiple of 50 and kept within the fan's limits. 1225 / 50 is
    // 24.5, which goes up to 25 and gives 1250; rounding halves to even would give 1200. 6020
    // rounds to 6000 and is then cut to the maximum of 5000, and 900 is raised to the minimum of
    // 1200.
    const struct
    {
        double current, minRPM, maxRPM, expected;
    } cases[] = {
        {1225, 1200, 5000, 1250}, // half rounds away from zero
        {1210, 1200, 5000, 1200},
        {6020, 1200, 5000, 5000},
        {900, 1200, 5000, 1200},
        {std::nan(""), 1200, 5000, 5000}, // unreadable speed: never slow the fan down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(manualQuickModeRPM(fan(0, c.current, c.minRPM, c.maxRPM)), c.expected);
    }
}

TEST(QuickModeTest, TargetsKeepFansAlreadyInTheFamily)
{
    // Each fan starts in a different family: automatic, constant and curve. Every target below
    // therefore meets at least one fan that has to change.
    const std::vector<Fan> fans {fan(0, 1225), fan(1, 2000), fan(2, 3000)};
    const std::map<FanId, FanMode> modes {{0, automatic}, {1, constant(3333)}, {2, curveOn("cpu.avg")}};

    // Fan 0 is automatic and takes its own speed, 1225 rounded to 1250. Fan 1 is already constant
    // and keeps 3333 although that is no multiple of 50. Fan 2 leaves its curve at its current
    // 3000.
    const auto manual = quickModeTargets(QuickMode::manual, fans, modes);
    EXPECT_EQ(manual, (std::map<FanId, FanMode> {{0, constant(1250)}, {1, constant(3333)}, {2, constant(3000)}}));

    // Only fans outside the curve family receive the balanced profile. Fan 2 keeps the curve it
    // had, so choosing the family again does not discard a user's setting.
    const auto curve = quickModeTargets(QuickMode::curve, fans, modes);
    EXPECT_EQ(curve.at(0), profile(CoolingProfile::balanced()));
    EXPECT_EQ(curve.at(1), profile(CoolingProfile::balanced()));
    EXPECT_EQ(curve.at(2), curveOn("cpu.avg"));

    // An empty map is enough for system, because a fan without an entry counts as automatic.
    EXPECT_TRUE(quickModeTargets(QuickMode::system, fans, modes).empty());
}

TEST(PresetDecisionsTest, TargetModesOnePerLiveFanByKind)
{
    const std::vector<Fan> fans {fan(0, 2000, 1200, 5000), fan(1, 2000, 1200, 6200)};
    // A profile preset that has lost its profile must still give each fan a mode, and it falls
    // back to automatic.
    Preset profileless = Preset::quiet();
    profileless.profile.reset();
    // Fan 3 is not among the live fans and drops out of the result, while live fan 1 has no entry
    // and is filled in as automatic.
    const Preset mixed = custom("Mine", {{0, curveOn("cpu.avg")}, {3, constant(2000)}});

    EXPECT_EQ(targetModes(Preset::automatic(), fans), (std::map<FanId, FanMode> {{0, automatic}, {1, automatic}}));
    // Full blast uses each fan's own maximum, so the two limits differ on purpose: a shared value
    // would fail for one of them.
    EXPECT_EQ(targetModes(Preset::fullBlast(), fans), (std::map<FanId, FanMode> {{0, constant(5000)}, {1, constant(6200)}}));
    EXPECT_EQ(targetModes(Preset::quiet(), fans).at(1), profile(CoolingProfile::quiet()));
    EXPECT_EQ(targetModes(profileless, fans).at(0), automatic);
    EXPECT_EQ(targetModes(mixed, fans), (std::map<FanId, FanMode> {{0, curveOn("cpu.avg")}, {1, automatic}}));
}

TEST(PresetDecisionsTest, ModesMatchPreset)
{
    const std::vector<Fan> two {fan(0, 2000, 1200, 5000), fan(1, 2000, 1200, 6200)};
    const std::vector<Fan> none;
    const Preset mine = custom("Mine", {{0, curveOn("cpu.avg")}});
    // Having no fans is decided by kind. Full blast and profile presets do not match then, since
    // no fan runs them, but a custom preset does, even with a leftover entry for fan 0. Full blast
    // is compared with the present maxima, so 6000 stops matching once fan 1 allows 6200.
    const struct
    {
        const char* name;
        // Brace initialisation of an aggregate extends the life of a temporary bound to a
        // reference member. Giving this struct a constructor would end that, and a preset returned
        // by value would dangle in the loop.
        const Preset& preset;
        std::map<FanId, FanMode> modes;
        const std::vector<Fan>& fans;
        bool expected;
    } cases[] = {
        {"automatic with nothing set", Preset::automatic(), {}, two, true},
        {"automatic with a forced fan", Preset::automatic(), {{0, constant(2000)}}, two, false},
        {"full blast at both maxima", Preset::fullBlast(), {{0, constant(5000)}, {1, constant(6200)}}, two, true},
        {"full blast after a maximum changed", Preset::fullBlast(), {{0, constant(5000)}, {1, constant(6000)}}, two, false},
        {"full blast without fans", Preset::fullBlast(), {}, none, false},
        {"profile preset on every fan",
         Preset::quiet(),
         {{0, profile(CoolingProfile::quiet())}, {1, profile(CoolingProfile::quiet())}},
         two,
         true},
        {"profile preset without fans", Preset::quiet(), {}, none, false},
        {"custom, missing fan counts as automatic", mine, {{0, curveOn("cpu.avg")}}, two, true},
        {"custom, other fan forced", mine, {{0, curveOn("cpu.avg")}, {1, constant(2000)}}, two, false},
        {"custom without fans", mine, {{0, constant(1)}}, none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modesMatchPreset(c.preset, c.modes, c.fans), c.expected);
    }
}

TEST(PresetDecisionsTest, ActivityAndActiveName)
{
    const Preset mine = custom("Mine", {});
    std::vector<Preset> all = Preset::builtIns(false);
    all.push_back(mine);

    // With no active identifier, the modes decide: automatic is active while no entry forces a
    // fan, whether the map is empty or lists automatic explicitly.
    EXPECT_TRUE(isPresetActive(Preset::automatic(), std::nullopt, {}));
    EXPECT_TRUE(isPresetActive(Preset::automatic(), std::nullopt, {{0, automatic}}));
    EXPECT_FALSE(isPresetActive(Preset::automatic(), std::nullopt, {{0, constant(2000)}}));
    // Full Blast is only ever active by identifier, even when every fan runs flat out.
    EXPECT_FALSE(isPresetActive(Preset::fullBlast(), std::nullopt, {{0, constant(5000)}}));
    // Once an identifier is set it decides alone. The modes are empty in both calls, yet automatic
    // is no longer active.
    EXPECT_TRUE(isPresetActive(mine, mine.id, {}));
    EXPECT_FALSE(isPresetActive(Preset::automatic(), mine.id, {}));

    // A known identifier names the preset even though its modes do not include the constant that
    // is set. An identifier found in no preset gives "Custom" and does not fall back to
    // "Automatic", even with empty modes.
    EXPECT_EQ(activePresetName(all, mine.id, {{0, constant(2000)}}), "Mine");
    EXPECT_EQ(activePresetName(all, std::nullopt, {{0, constant(2000)}}), "Custom");
    EXPECT_EQ(activePresetName(all, std::nullopt, {{0, automatic}}), "Automatic");
    EXPECT_EQ(activePresetName(all, Uuid::random(), {}), "Custom");
}

TEST(PresetDecisionsTest, DuplicateNamesCountUpFromTwo)
{
    std::vector<Preset> all = Preset::builtIns(false);
    EXPECT_EQ(duplicateName("Quiet", all), "Quiet Copy");
    all.push_back(custom("Quiet Copy", {}));
    EXPECT_EQ(duplicateName("Quiet", all), "Quiet Copy 2");
    all.push_back(custom("Quiet Copy 2", {}));
    EXPECT_EQ(duplicateName("Quiet", all), "Quiet Copy 3");
    // The suffix is appended to the whole name and an existing "Copy" is not stripped, so the
    // first candidate here is "Quiet Copy Copy", which is free.
    EXPECT_EQ(duplicateName("Quiet Copy", all), "Quiet Copy Copy");
    all.push_back(custom("quiet copy 3", {}));
    EXPECT_EQ(duplicateName("Quiet", all), "Quiet Copy 3"); // comparison is case-sensitive
}

TEST(PresetDecisionsTest, DuplicatedModesCopyProfilesUnderFreshIdentities)
{
    const std::vector<Fan> fans {fan(0, 2000, 1200, 5000), fan(1, 2000, 1200, 6200)};

    const auto fromBuiltIn = duplicatedModes(Preset::quiet(), "Quiet Copy", fans);
    // Stops the test before the at() calls below, which would throw on a missing fan.
    ASSERT_EQ(fromBuiltIn.size(), 2u);
    // The reference points into fromBuiltIn, so the map has to outlive the checks on it.
    const auto& copy0 = fromBuiltIn.at(0).as<FanMode::Profile>()->profile;
    EXPECT_EQ(fromBuiltIn.at(1), fromBuiltIn.at(0)); // one copy shared by both fans
    EXPECT_EQ(copy0.name, "Quiet Copy");
    EXPECT_NE(copy0.id, CoolingProfile::quiet().id);
    EXPECT_FALSE(copy0.isBuiltIn);

    // Both fans start with the same profile, which shows that a custom preset is copied fan by
    // fan, unlike the built-in above. Fan 4 is not live but stays in the copy, whereas targetModes
    // would drop it.
    const Preset shared = custom("Mine", {{0, profile(CoolingProfile::balanced())}, {1, profile(CoolingProfile::balanced())}, {4, constant(2100)}});
    const auto fromCustom = duplicatedModes(shared, "Mine Copy", fans);
    const auto& a = fromCustom.at(0).as<FanMode::Profile>()->profile;
    const auto& b = fromCustom.at(1).as<FanMode::Profile>()->profile;
    EXPECT_NE(a.id, b.id); // each fan gets a profile of its own
    EXPECT_NE(a.id, CoolingProfile::balanced().id);
    EXPECT_EQ(fromCustom.at(4), constant(2100)); // entries of absent fans are kept

    // Modes without a profile are carried over as they are, so the new name "x" appears nowhere in
    // the result.
    EXPECT_EQ(duplicatedModes(Preset::fullBlast(), "x", fans), (std::map<FanId, FanMode> {{0, constant(5000)}, {1, constant(6200)}}));
    EXPECT_EQ(duplicatedModes(Preset::automatic(), "x", fans), (std::map<FanId, FanMode> {{0, automatic}, {1, automatic}}));
    EXPECT_TRUE(duplicatedModes(Preset::fullBlast(), "x", {}).empty());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
