/*
 * Checks keyboard shortcuts from the single modifier bit up to conflicts within a whole list, and
 * then the actions they trigger. Layouts are passed in as fakes, so labels and reserved
 * combinations can be tested for different keyboards without the one on the machine. The parts
 * build on each other: the label of a key depends on the layout, reserved combinations depend on
 * the character the key types, and conflict detection reports both reserved combinations and
 * duplicates. The JSON tests cover the action alone and inside a binding.
 */
#include "app/automation/GlobalShortcutBinding.h"

#include "app/model/Preset.h"
#include "fakes/FakeKeyboardLayout.h"
#include "platform/json/JsonCodec.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const ShortcutModifiers cmd = ShortcutModifiers::command();
const ShortcutModifiers opt = ShortcutModifiers::option();
const ShortcutModifiers ctrl = ShortcutModifiers::control();
const ShortcutModifiers shift = ShortcutModifiers::shift();

// The action is the same throughout, since structure and conflicts depend only on key, modifiers,
// enabled state and id.
GlobalShortcutBinding binding(const char* id, std::uint32_t keyCode, ShortcutModifiers modifiers, bool enabled = true)
{
    return GlobalShortcutBinding {Uuid::fromLiteral(id), ShortcutAction::openWindow(), keyCode, modifiers, enabled};
}

TEST(ShortcutModifiersTest, OnlyFourBitsExistAndSymbolsHaveAFixedOrder)
{
    // Unknown bits are dropped, not refused: 255 becomes 15 and 16 becomes 0.
    EXPECT_EQ(ShortcutModifiers(255).rawValue(), 15u);
    EXPECT_EQ(ShortcutModifiers(16).rawValue(), 0u);
    // The order of symbols is not the order of bits. Command is bit 1 and shift is bit 8, so 9
    // holds both, yet command is printed last.
    EXPECT_EQ(ShortcutModifiers(9).symbolString(), "⇧⌘");
    EXPECT_EQ(ShortcutModifiers(7).symbolString(), "⌃⌥⌘");
    EXPECT_EQ(ShortcutModifiers(15).symbolString(), "⌃⌥⇧⌘");
    EXPECT_EQ(ShortcutModifiers(0).symbolString(), "");
    auto set = cmd | shift;
    set.remove(cmd);
    EXPECT_EQ(set, shift);
    // Toggling command off in 15 leaves 14, which shows that it is the lowest bit.
    EXPECT_EQ((ShortcutModifiers(15) ^ cmd).rawValue(), 14u);
}

TEST(GlobalShortcutBindingTest, StructureNeedsARealModifierAndAnOrdinaryKey)
{
    EXPECT_TRUE(binding("00000000-0000-4000-8000-000000000001", 0, cmd).hasValidStructure());
    EXPECT_TRUE(binding("00000000-0000-4000-8000-000000000001", 127, ctrl | shift).hasValidStructure());
    // Shift alone is not enough, but it may accompany control, as in the row above.
    EXPECT_FALSE(binding("00000000-0000-4000-8000-000000000001", 0, shift).hasValidStructure());
    // Codes 55 and 63 are refused although they lie within the accepted range, which ends at 127.
    EXPECT_FALSE(binding("00000000-0000-4000-8000-000000000001", 55, cmd).hasValidStructure());
    EXPECT_FALSE(binding("00000000-0000-4000-8000-000000000001", 63, opt).hasValidStructure());
    EXPECT_FALSE(binding("00000000-0000-4000-8000-000000000001", 128, cmd).hasValidStructure());
}

TEST(GlobalShortcutBindingTest, KeyLabelsPreferSpecialKeysThenTheLayoutThenAnsi)
{
    // Some entries give characters that cannot serve as labels, such as a carriage return, a space
    // and a tab, to show which source wins for those keys.
    const FakeKeyboardLayout german({{16, "z"}, {6, "y"}, {36, "\r"}, {49, " "}, {10, "^"}, {33, "\xC3\xBC"}, {3, "\t"}});
    const NoKeyboardLayout none;
    EXPECT_EQ(GlobalShortcutBinding::keyLabel(49, german), "Space");
    EXPECT_EQ(GlobalShortcutBinding::keyLabel(36, german), "↩");
    // The same key 16 is Z here and Y without a layout, where the ANSI table steps in.
    EXPECT_EQ(GlobalShortcutBinding::keyLabel(16, german), "Z");
    EXPECT_EQ(GlobalShortcutBinding::keyLabel(33, german), "\xC3\x9C"); // ü upper-cased
    EXPECT_EQ(GlobalShortcutBinding::keyLabel(3, german), "F");        // a tab is not a label
    EXPECT_EQ(GlobalShortcutBinding::keyLabel(16, none), "Y");
    // With no special label, layout or ANSI entry left, the number itself is shown.
    EXPECT_EQ(GlobalShortcutBinding::keyLabel(10, none), "Key 10");
    EXPECT_EQ(GlobalShortcutBinding::keyLabel(200, german), "Key 200");
    // The ANSI table does not know the return key; its arrow comes from the special keys, which
    // keyLabel asks first.
    EXPECT_EQ(GlobalShortcutBinding::ansiFallbackLabel(36), "Key 36");
    EXPECT_EQ(GlobalShortcutBinding::specialKeyLabel(96), "F5");
    EXPECT_EQ(GlobalShortcutBinding::specialKeyLabel(92), "Num 9");
    EXPECT_FALSE(GlobalShortcutBinding::specialKeyLabel(35));
    EXPECT_EQ(GlobalShortcutBinding::displayString(31, ctrl | opt | cmd, none), "⌃⌥⌘O");
    EXPECT_EQ(GlobalShortcutBinding::displayString(96, opt | cmd, none), "⌥⌘F5");
}

TEST(GlobalShortcutBindingTest, ReservedCombinationsFollowTheLayout)
{
    const NoKeyboardLayout ansi;
    // Swaps two positions: key 0 types q and key 12 types a.
    const FakeKeyboardLayout azerty({{0, "q"}, {12, "a"}});
    struct Case
    {
        const char* label;
        std::uint32_t keyCode;
        ShortcutModifiers modifiers;
        std::optional<std::string> resolved;
        // A pointer, so that rows can refer to either layout; both are declared before the table
        // and outlive it.
        const KeyboardLayout* layout;
        std::optional<std::string> reason;
    };
    // Only the exact modifier set counts, so adding shift or option frees the combination. The
    // character decides, not the position: a resolved character comes first, then the layout, then
    // the ANSI table. On the AZERTY layout, key 0 is therefore reserved as Q while key 12 is free.
    // A key beyond 127 is not reserved, even with a resolved q.
    const Case cases[] = {
        {"command space", 49, cmd, std::nullopt, &ansi, "⌘Space is reserved for Spotlight"},
        {"command tab", 48, cmd, std::nullopt, &ansi, "⌘⇥ is reserved for App Switcher"},
        {"command Q", 12, cmd, std::nullopt, &ansi, "⌘Q is reserved for Quit"},
        {"command W", 13, cmd, std::nullopt, &ansi, "⌘W is reserved for Close Window"},
        {"command H", 4, cmd, std::nullopt, &ansi, "⌘H is reserved for Hide App"},
        {"command M", 46, cmd, std::nullopt, &ansi, "⌘M is reserved for Minimize"},
        {"shift command Q", 12, shift | cmd, std::nullopt, &ansi, std::nullopt},
        {"option command space", 49, opt | cmd, std::nullopt, &ansi, std::nullopt},
        {"resolved lower-case q", 12, cmd, "q", &ansi, "⌘Q is reserved for Quit"},
        {"resolved character wins over the key", 0, cmd, "w", &ansi, "⌘W is reserved for Close Window"},
        {"AZERTY A position types Q", 0, cmd, std::nullopt, &azerty, "⌘Q is reserved for Quit"},
        {"AZERTY Q position types A", 12, cmd, std::nullopt, &azerty, std::nullopt},
        {"key beyond 127", 140, cmd, "q", &ansi, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GlobalShortcutBinding::reservedSystemReason(c.keyCode, c.modifiers, c.resolved, *c.layout), c.reason);
    }
}

TEST(GlobalShortcutBindingTest, ConflictsPairTheFirstHolderWithEveryLaterOne)
{
    const NoKeyboardLayout layout;
    constexpr const char* a = "00000000-0000-4000-8000-00000000000A";
    constexpr const char* b = "00000000-0000-4000-8000-00000000000B";
    constexpr const char* c = "00000000-0000-4000-8000-00000000000C";
    constexpr const char* d = "00000000-0000-4000-8000-00000000000D";
    constexpr const char* e = "00000000-0000-4000-8000-00000000000E";
    // A, B and C share one combination. A holds it first and is paired with B and with C, but B
    // and C are not paired with each other, so three bindings give two conflicts. The two E
    // entries are reported once each as reserved and do not form a duplicate.
    const std::vector<GlobalShortcutBinding> bindings {
        binding(d, 13, cmd, false), // disabled ⌘W: ignored
        binding(a, 1, ctrl | opt),  binding(b, 1, ctrl | opt), binding(c, 1, ctrl | opt),
        binding(e, 13, cmd),        binding(e, 13, cmd), // reserved twice, never a duplicate
        binding(d, 1, shift),                            // no valid structure: skipped
    };
    const auto conflicts = GlobalShortcutBinding::detectConflicts(bindings, layout);
    const Uuid idA = Uuid::fromLiteral(a), idB = Uuid::fromLiteral(b), idC = Uuid::fromLiteral(c), idE = Uuid::fromLiteral(e);
    const std::vector<ShortcutConflict> expected {
        {ShortcutConflict::DuplicateBinding {idA, idB}},
        {ShortcutConflict::DuplicateBinding {idA, idC}},
        {ShortcutConflict::ReservedSystemShortcut {idE, "⌘W is reserved for Close Window"}},
        {ShortcutConflict::ReservedSystemShortcut {idE, "⌘W is reserved for Close Window"}},
    };
    EXPECT_EQ(conflicts, expected);
    // These identifiers are built from the kind of conflict and its content, so the same conflict
    // gets the same one in each run. The two E conflicts therefore share theirs.
    EXPECT_EQ(conflicts[0].id(), std::string("dup-") + a + "-" + b);
    EXPECT_EQ(conflicts[2].id(), std::string("sys-") + e + "-⌘W is reserved for Close Window");
    // A repeated call must give the same conflicts in the same order.
    EXPECT_EQ(GlobalShortcutBinding::detectConflicts(bindings, layout), conflicts);
}

TEST(ShortcutActionTest, BuiltInPresetIdentifiersBecomeTheirOwnCases)
{
    // An action can name a built-in preset by its id; canonicalized turns it into the dedicated
    // case, so the two forms compare equal. Other presets come back unchanged.
    const auto automaticByID = ShortcutAction::applyPreset(Preset::automatic().id);
    EXPECT_EQ(automaticByID.canonicalized(), ShortcutAction::automatic());
    EXPECT_EQ(ShortcutAction::applyPreset(Preset::fullBlast().id).canonicalized(), ShortcutAction::fullBlast());
    const auto other = ShortcutAction::applyPreset(Preset::quiet().id);
    EXPECT_EQ(other.canonicalized(), other);

    // The label is right even before canonicalizing, and with no presets to search.
    EXPECT_EQ(automaticByID.label({}), "Return to Automatic");
    EXPECT_EQ(ShortcutAction::applyPreset(Preset::fullBlast().id).label({}), "Apply Full Blast");
    EXPECT_EQ(ShortcutAction::openWindow().label({}), "Open Tavelin Window");
    // A preset is named from the list passed in; if its id is not there, the label says so instead
    // of failing.
    EXPECT_EQ(other.label({}), "Unavailable Preset");
    EXPECT_EQ(other.label(Preset::builtIns(false)), "Preset: " + Preset::quiet().name);
}

TEST(ShortcutActionTest, JsonIgnoresUnknownKeysButNeedsExactlyOneCase)
{
    EXPECT_EQ(json::decode<ShortcutAction>(R"({"automatic": {}, "extra": 1})"), ShortcutAction::automatic());
    const auto preset = json::decode<ShortcutAction>(R"({"applyPreset": {"_0": "00000000-0000-0000-0000-000000000014"}})");
    EXPECT_EQ(preset, ShortcutAction::applyPreset(Uuid::fromLiteral("00000000-0000-0000-0000-000000000014")));
    // An array holds no case either, so it gets the same message as an empty object.
    for (const char* text : {"{}", R"({"automatic": {}, "fullBlast": {}})", "[]"}) {
        SCOPED_TRACE(text);
        const auto read = json::decode<ShortcutAction>(text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, json::invalidKeyCountMessage);
    }
    // A case without parameters still needs an object as its payload.
    EXPECT_FALSE(json::decode<ShortcutAction>(R"({"automatic": 1})"));
    EXPECT_FALSE(json::decode<ShortcutAction>(R"({"applyPreset": {"_0": "not-a-uuid"}})"));
}

TEST(GlobalShortcutBindingTest, JsonMasksModifiersAndRequiresEveryKey)
{
    // 31 has one bit too many and is masked to 15, as in the constructor. The id is given in lower
    // case to show that it is written back in upper case.
    const auto read = json::decode<GlobalShortcutBinding>(
        R"({"id":"00000000-0000-4000-8000-00000000000a","action":{"fullBlast":{}},"keyCode":3,"modifiers":31,"enabled":false})");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->modifiers.rawValue(), 15u);
    EXPECT_EQ(read->action, ShortcutAction::fullBlast());
    EXPECT_FALSE(read->enabled);
    const auto text = json::encode(*read);
    ASSERT_TRUE(text);
    EXPECT_EQ(json::decode<GlobalShortcutBinding>(*text), *read);
    EXPECT_NE(text->find("\"00000000-0000-4000-8000-00000000000A\""), std::string::npos);

    // This text lacks "enabled", and no default is filled in.
    EXPECT_FALSE(json::decode<GlobalShortcutBinding>(
        R"({"id":"00000000-0000-4000-8000-00000000000A","action":{"fullBlast":{}},"keyCode":3,"modifiers":1})"));
    // The key code is unsigned, so -1 must be refused rather than wrap to a large number.
    EXPECT_FALSE(json::decode<GlobalShortcutBinding>(
        R"({"id":"00000000-0000-4000-8000-00000000000A","action":{"fullBlast":{}},"keyCode":-1,"modifiers":1,"enabled":true})"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
