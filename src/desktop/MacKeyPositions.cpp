/*
 * Translates between Mac key codes and PC keys by physical position, whatever character the layout
 * puts there. XKB key names link the two tables: keyNames maps a Mac code to a name, and evdevKeys
 * gives each name its keycode. macKeyCodeForScanCode() goes through both tables, from keycode to
 * name to Mac code, while xkbKeyNameForMacKeyCode() needs only the first. Everything is constant
 * data, so there is no state to set up and no order of calls.
 */
#include "desktop/MacKeyPositions.h"

#include <array>

namespace tavelin {

namespace {

// Indexed by the Mac key code; empty where no PC key sits at that position.
constexpr std::array<std::string_view, 128> keyNames = [] {
    // Value-initialised, so a code not assigned below, such as 52 or 63, stays an empty view.
    // xkbKeyNameForMacKeyCode() relies on that to report a code without a key.
    std::array<std::string_view, 128> names{};
    // The name gives a place: block A, row C, first key. The letters in the comments are those of
    // a US layout; on a French one the key at AC01 types Q.
    names[0] = "AC01";  // A
    names[1] = "AC02";  // S
    names[2] = "AC03";  // D
    names[3] = "AC04";  // F
    // Mac codes don't follow the order of the row: 4 is H at AC06 and 5 is G at AC05. Don't
    // renumber these to look sorted.
    names[4] = "AC06";  // H
    names[5] = "AC05";  // G
    names[6] = "AB01";  // Z
    names[7] = "AB02";  // X
    names[8] = "AB03";  // C
    names[9] = "AB04";  // V
    names[10] = "LSGT"; // the ISO key beside left Shift
    names[11] = "AB05"; // B
    names[12] = "AD01"; // Q
    names[13] = "AD02"; // W
    names[14] = "AD03"; // E
    names[15] = "AD04"; // R
    names[16] = "AD06"; // Y
    names[17] = "AD05"; // T
    names[18] = "AE01"; // 1
    names[19] = "AE02"; // 2
    names[20] = "AE03"; // 3
    names[21] = "AE04"; // 4
    names[22] = "AE06"; // 6
    names[23] = "AE05"; // 5
    names[24] = "AE12"; // =
    names[25] = "AE09"; // 9
    names[26] = "AE07"; // 7
    names[27] = "AE11"; // -
    names[28] = "AE08"; // 8
    names[29] = "AE10"; // 0
    names[30] = "AD12"; // ]
    names[31] = "AD09"; // O
    names[32] = "AD07"; // U
    names[33] = "AD11"; // [
    names[34] = "AD08"; // I
    names[35] = "AD10"; // P
    names[36] = "RTRN"; // Return
    names[37] = "AC09"; // L
    names[38] = "AC07"; // J
    names[39] = "AC11"; // '
    names[40] = "AC08"; // K
    names[41] = "AC10"; // ;
    names[42] = "BKSL"; // backslash
    names[43] = "AB08"; // ,
    names[44] = "AB10"; // /
    names[45] = "AB06"; // N
    names[46] = "AB07"; // M
    names[47] = "AB09"; // .
    names[48] = "TAB";  // Tab
    names[49] = "SPCE"; // Space
    names[50] = "TLDE"; // `
    names[51] = "BKSP"; // Delete (backspace)
    names[53] = "ESC";  // Escape
    names[54] = "RWIN"; // right Command: Super
    names[55] = "LWIN"; // Command: Super
    names[56] = "LFSH";
    names[57] = "CAPS";
    names[58] = "LALT"; // Option: Alt
    names[59] = "LCTL";
    names[60] = "RTSH";
    names[61] = "RALT";
    names[62] = "RCTL";
    names[64] = "FK17";
    names[65] = "KPDL"; // keypad .
    names[67] = "KPMU"; // keypad *
    names[69] = "KPAD"; // keypad +
    names[71] = "NMLK"; // keypad Clear sits where Num Lock is
    names[72] = "VOL+";
    names[73] = "VOL-";
    names[74] = "MUTE";
    names[75] = "KPDV"; // keypad /
    names[76] = "KPEN"; // keypad Enter
    names[78] = "KPSU"; // keypad -
    names[79] = "FK18";
    names[80] = "FK19";
    names[81] = "KPEQ"; // keypad =
    names[82] = "KP0";
    names[83] = "KP1";
    names[84] = "KP2";
    names[85] = "KP3";
    names[86] = "KP4";
    names[87] = "KP5";
    names[88] = "KP6";
    names[89] = "KP7";
    names[90] = "FK20";
    names[91] = "KP8";
    names[92] = "KP9";
    names[93] = "AE13"; // JIS Yen
    names[94] = "AB11"; // JIS underscore
    // The function keys are scattered too: F5 is 96, while F1 is 122 near the end.
    names[96] = "FK05";
    names[97] = "FK06";
    names[98] = "FK07";
    names[99] = "FK03";
    names[100] = "FK08";
    names[101] = "FK09";
    names[103] = "FK11";
    names[105] = "FK13";
    names[106] = "FK16";
    names[107] = "FK14";
    names[109] = "FK10";
    names[110] = "COMP"; // context menu
    names[111] = "FK12";
    names[113] = "FK15";
    names[114] = "INS"; // Help sits where Insert is
    names[115] = "HOME";
    names[116] = "PGUP";
    names[117] = "DELE"; // forward delete
    names[118] = "FK04";
    names[119] = "END";
    names[120] = "FK02";
    names[121] = "PGDN";
    names[122] = "FK01";
    names[123] = "LEFT";
    names[124] = "RGHT";
    names[125] = "DOWN";
    names[126] = "UP";
    return names;
}();

// The evdev keycode of each XKB key name used above (xkeyboard-config's "evdev" keycodes).
struct EvdevKey
{
    // The link to keyNames, compared as text; a different spelling would leave the key without a
    // Mac code.
    std::string_view name;
    // The X keycode, which is the Linux kernel's key code plus 8: Escape is 1 in the kernel and 9
    // here.
    std::uint32_t keycode;
};
constexpr EvdevKey evdevKeys[] = {
    {"ESC", 9},    {"AE01", 10},  {"AE02", 11},  {"AE03", 12},  {"AE04", 13},  {"AE05", 14},  {"AE06", 15},
    {"AE07", 16},  {"AE08", 17},  {"AE09", 18},  {"AE10", 19},  {"AE11", 20},  {"AE12", 21},  {"BKSP", 22},
    {"TAB", 23},   {"AD01", 24},  {"AD02", 25},  {"AD03", 26},  {"AD04", 27},  {"AD05", 28},  {"AD06", 29},
    {"AD07", 30},  {"AD08", 31},  {"AD09", 32},  {"AD10", 33},  {"AD11", 34},  {"AD12", 35},  {"RTRN", 36},
    {"LCTL", 37},  {"AC01", 38},  {"AC02", 39},  {"AC03", 40},  {"AC04", 41},  {"AC05", 42},  {"AC06", 43},
    {"AC07", 44},  {"AC08", 45},  {"AC09", 46},  {"AC10", 47},  {"AC11", 48},  {"TLDE", 49},  {"LFSH", 50},
    {"BKSL", 51},  {"AB01", 52},  {"AB02", 53},  {"AB03", 54},  {"AB04", 55},  {"AB05", 56},  {"AB06", 57},
    {"AB07", 58},  {"AB08", 59},  {"AB09", 60},  {"AB10", 61},  {"RTSH", 62},  {"KPMU", 63},  {"LALT", 64},
    {"SPCE", 65},  {"CAPS", 66},  {"FK01", 67},  {"FK02", 68},  {"FK03", 69},  {"FK04", 70},  {"FK05", 71},
    {"FK06", 72},  {"FK07", 73},  {"FK08", 74},  {"FK09", 75},  {"FK10", 76},  {"NMLK", 77},  {"KP7", 79},
    {"KP8", 80},   {"KP9", 81},   {"KPSU", 82},  {"KP4", 83},   {"KP5", 84},   {"KP6", 85},   {"KPAD", 86},
    {"KP1", 87},   {"KP2", 88},   {"KP3", 89},   {"KP0", 90},   {"KPDL", 91},  {"LSGT", 94},  {"FK11", 95},
    {"FK12", 96},  {"AB11", 97},  {"KPEN", 104}, {"RCTL", 105}, {"KPDV", 106}, {"RALT", 108}, {"HOME", 110},
    {"UP", 111},   {"PGUP", 112}, {"LEFT", 113}, {"RGHT", 114}, {"END", 115},  {"DOWN", 116}, {"PGDN", 117},
    {"INS", 118},  {"DELE", 119}, {"MUTE", 121}, {"VOL-", 122}, {"VOL+", 123}, {"KPEQ", 125}, {"AE13", 132},
    {"LWIN", 133}, {"RWIN", 134}, {"COMP", 135}, {"FK13", 191}, {"FK14", 192}, {"FK15", 193}, {"FK16", 194},
    {"FK17", 195}, {"FK18", 196}, {"FK19", 197}, {"FK20", 198},
};

} // namespace

// Finds the key's name by its keycode, then the Mac code by that name: 38 gives AC01 and so 0, and
// 43 gives AC06 and so 4. As 0 is a real key code (A), callers must test whether the result is
// present, not whether it is non-zero. A keycode outside the table, such as 78, gives an absent
// result.
std::optional<std::uint32_t> macKeyCodeForScanCode(std::uint32_t scanCode)
{
    for (const EvdevKey& key : evdevKeys) {
        if (key.keycode != scanCode)
            continue;
        // The index is the Mac code itself. No name occurs twice in keyNames, so the first match
        // is the only one.
        for (std::uint32_t mac = 0; mac < keyNames.size(); ++mac)
            if (keyNames[mac] == key.name)
                return mac;
        // Each keycode appears once in the table, so searching on would be pointless. This is
        // reached only by a row whose name has no place in keyNames.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string_view> xkbKeyNameForMacKeyCode(std::uint32_t keyCode)
{
    // The range test must come first, as it guards the indexing beside it. Code 13 gives AD02,
    // while 52 (an empty slot) and 128 (past the end) both give an absent result.
    if (keyCode >= keyNames.size() || keyNames[keyCode].empty())
        return std::nullopt;
    // The view refers to a string literal, so callers may keep it for the life of the program.
    return keyNames[keyCode];
}

} // namespace tavelin
