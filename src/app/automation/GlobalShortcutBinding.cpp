/*
 * Names key combinations for display, decides which ones may be used, and reads and writes
 * bindings as JSON. A label is sought in three steps: the fixed table of special keys, then the
 * character the given layout produces, then the US ANSI legend. The reserved-letter test uses the
 * same layout and legend steps, so the letter it judges agrees with the one displayed unless the
 * caller supplies its own. detectConflicts() builds on that test and on hasValidStructure(), and
 * keeps no state between calls.
 */
#include "app/automation/GlobalShortcutBinding.h"

#include "app/automation/UserText.h"
#include "platform/json/JsonCodec.h"

#include <algorithm>
#include <map>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tavelin {

namespace {

// The root locale keeps the result independent of the user's language: under Turkish rules "i"
// would become a dotted capital and no longer equal "I".
std::string upperCased(const std::string& text)
{
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

// Walks by code point, not by UTF-16 unit, so a character outside the basic plane is examined once
// as a whole.
bool hasControlOrSpace(const std::string& text)
{
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
        if (unicode.char32At(i) <= 0x20)
            return true;
    }
    return false;
}

// Looked up before the layout is asked, so an entry here overrides whatever character the layout
// gives for that key.
const std::map<std::uint32_t, const char*>& specialKeyLabels()
{
    static const std::map<std::uint32_t, const char*> labels {
        {36, "↩"}, {48, "⇥"}, {49, "Space"}, {51, "⌫"}, {53, "⎋"}, {76, "⌤"}, {115, "↖"}, {116, "⇞"},
        {117, "⌦"}, {119, "↘"}, {121, "⇟"}, {123, "←"}, {124, "→"}, {125, "↓"}, {126, "↑"},
        {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"},
        {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"},
        {113, "F15"}, {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"},
        {65, "Num ."}, {67, "Num *"}, {69, "Num +"}, {71, "Num Clear"}, {75, "Num /"}, {78, "Num -"},
        {81, "Num ="}, {82, "Num 0"}, {83, "Num 1"}, {84, "Num 2"}, {85, "Num 3"}, {86, "Num 4"},
        {87, "Num 5"}, {88, "Num 6"}, {89, "Num 7"}, {91, "Num 8"}, {92, "Num 9"},
    };
    return labels;
}

// Codes without an entry, such as 10, are shown by number through ansiFallbackLabel().
const std::map<std::uint32_t, const char*>& ansiLegends()
{
    static const std::map<std::uint32_t, const char*> legends {
        {0, "A"}, {1, "S"}, {2, "D"}, {3, "F"}, {4, "H"}, {5, "G"}, {6, "Z"}, {7, "X"}, {8, "C"},
        {9, "V"}, {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"},
        {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="}, {25, "9"},
        {26, "7"}, {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"}, {31, "O"}, {32, "U"}, {33, "["},
        {34, "I"}, {35, "P"}, {37, "L"}, {38, "J"}, {39, "'"}, {40, "K"}, {41, ";"}, {42, "\\"},
        {43, ","}, {44, "/"}, {45, "N"}, {46, "M"}, {47, "."}, {50, "`"},
    };
    return legends;
}

} // namespace

const std::set<std::uint32_t>& GlobalShortcutBinding::modifierOnlyKeyCodes()
{
    static const std::set<std::uint32_t> codes {54, 55, 56, 60, 58, 61, 59, 62, 57, 63};
    return codes;
}

// Shift may accompany one of the required modifiers but cannot replace it: a shortcut on Shift+A
// would take an ordinary capital letter away from typing.
bool GlobalShortcutBinding::hasValidStructure() const
{
    const auto required = ShortcutModifiers::command() | ShortcutModifiers::option() | ShortcutModifiers::control();
    return modifiers.intersects(required) && keyCode <= 127 && !modifierOnlyKeyCodes().contains(keyCode);
}

std::optional<std::string> GlobalShortcutBinding::specialKeyLabel(std::uint32_t keyCode)
{
    const auto& labels = specialKeyLabels();
    const auto found = labels.find(keyCode);
    if (found == labels.end())
        return std::nullopt;
    return found->second;
}

// Absent sends the caller on to the ANSI legend. That happens for a code above 127, a key the
// layout has no answer for, text that trims to nothing, and text with a space or control character
// left inside it.
std::optional<std::string> GlobalShortcutBinding::activeLayoutCharacter(std::uint32_t keyCode, const KeyboardLayout& layout)
{
    if (keyCode > 127)
        return std::nullopt;
    const auto produced = layout.unmodifiedCharacters(keyCode);
    if (!produced)
        return std::nullopt;
    const std::string trimmed = trimmedText(*produced);
    if (trimmed.empty() || hasControlOrSpace(trimmed))
        return std::nullopt;
    return upperCased(trimmed);
}

std::string GlobalShortcutBinding::ansiFallbackLabel(std::uint32_t keyCode)
{
    const auto& legends = ansiLegends();
    const auto found = legends.find(keyCode);
    if (found == legends.end())
        return "Key " + std::to_string(keyCode);
    return found->second;
}

// The special table has to come first. If a layout answers a blank for Space (49), trimming
// empties it, and as the ANSI table has no 49 either, the label would end up as "Key 49".
std::string GlobalShortcutBinding::keyLabel(std::uint32_t keyCode, const KeyboardLayout& layout)
{
    if (auto special = specialKeyLabel(keyCode))
        return *special;
    if (auto character = activeLayoutCharacter(keyCode, layout))
        return *character;
    return ansiFallbackLabel(keyCode);
}

std::string GlobalShortcutBinding::displayString(std::uint32_t keyCode,
                                                 ShortcutModifiers modifiers,
                                                 const KeyboardLayout& layout)
{
    return modifiers.symbolString() + keyLabel(keyCode, layout);
}

// The comparison with command() is exact, so ⇧⌘Q is not reserved while ⌘Q is. Space and Tab are
// tested by key code, before any letter is worked out, because they sit outside the layout's
// letters.
std::optional<std::string> GlobalShortcutBinding::reservedSystemReason(std::uint32_t keyCode,
                                                                       ShortcutModifiers modifiers,
                                                                       const std::optional<std::string>& resolvedCharacter,
                                                                       const KeyboardLayout& layout)
{
    // ⌘ together with anything else is the user's to take.
    if (modifiers != ShortcutModifiers::command())
        return std::nullopt;
    if (keyCode == 49)
        return "⌘Space is reserved for Spotlight";
    if (keyCode == 48)
        return "⌘⇥ is reserved for App Switcher";
    if (keyCode > 127)
        return std::nullopt;
    // The letter follows the user's layout: on AZERTY the key at the ANSI "A" position types Q.
    std::string character;
    // With an AZERTY layout code 0 gives "Q" and is refused, while code 12 gives "A" and is free;
    // with no layout known the legends turn this round, and code 12 is the refused one.
    if (resolvedCharacter)
        character = *resolvedCharacter;
    else if (auto fromLayout = activeLayoutCharacter(keyCode, layout))
        character = *fromLayout;
    else
        character = ansiFallbackLabel(keyCode);
    // Needed for the caller's own character, which may arrive as "q"; the other two sources are in
    // capitals already.
    character = upperCased(character);
    if (character == "Q")
        return "⌘Q is reserved for Quit";
    if (character == "W")
        return "⌘W is reserved for Close Window";
    if (character == "H")
        return "⌘H is reserved for Hide App";
    if (character == "M")
        return "⌘M is reserved for Minimize";
    return std::nullopt;
}

// The reserved test comes first and ends the turn, so two enabled ⌘Q bindings yield two reserved
// entries and no duplicate. Malformed bindings are passed over without an entry; the registrar
// reports those in its own error texts.
std::vector<ShortcutConflict> GlobalShortcutBinding::detectConflicts(const std::vector<GlobalShortcutBinding>& bindings,
                                                                     const KeyboardLayout& layout)
{
    std::vector<ShortcutConflict> conflicts;
    std::map<KeyCombo, Uuid> holders;
    for (const auto& binding : bindings) {
        if (!binding.enabled)
            continue;
        if (auto reason = reservedSystemReason(binding.keyCode, binding.modifiers, std::nullopt, layout)) {
            conflicts.push_back({ShortcutConflict::ReservedSystemShortcut {binding.id, std::move(*reason)}});
            continue;
        }
        if (!binding.hasValidStructure())
            continue;
        // try_emplace leaves an existing holder alone, so bindings A, B and C on one combination
        // give the pairs A-B and A-C, not B-C.
        const auto [holder, inserted] = holders.try_emplace(binding.combo(), binding.id);
        if (!inserted)
            conflicts.push_back({ShortcutConflict::DuplicateBinding {holder->second, binding.id}});
    }
    return conflicts;
}

void to_json(nlohmann::json& out, const GlobalShortcutBinding& binding)
{
    out = nlohmann::json::object();
    json::put(out, "id", binding.id);
    json::put(out, "action", binding.action);
    json::put(out, "keyCode", binding.keyCode);
    json::put(out, "modifiers", binding.modifiers.rawValue());
    json::put(out, "enabled", binding.enabled);
}

// A code such as 500 is read without complaint and is stopped later by hasValidStructure(). A read
// that throws midway leaves the earlier fields already replaced.
void from_json(const nlohmann::json& in, GlobalShortcutBinding& binding)
{
    binding.id = json::required<Uuid>(in, "id");
    binding.action = json::required<ShortcutAction>(in, "action");
    binding.keyCode = json::required<std::uint32_t>(in, "keyCode");
    binding.modifiers = ShortcutModifiers(json::required<std::uint32_t>(in, "modifiers"));
    binding.enabled = json::required<bool>(in, "enabled");
}

} // namespace tavelin
