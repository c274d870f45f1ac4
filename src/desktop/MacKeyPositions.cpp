#include "desktop/MacKeyPositions.h"

#include <array>

namespace tavelin {

namespace {

// Indexed by the Mac key code; empty where no PC key sits at that position.
constexpr std::array<std::string_view, 128> keyNames = [] {
    std::array<std::string_view, 128> names {};
    names[0] = "AC01";   // A
    names[1] = "AC02";   // S
    names[2] = "AC03";   // D
    names[3] = "AC04";   // F
    names[4] = "AC06";   // H
    names[5] = "AC05";   // G
    names[6] = "AB01";   // Z
    names[7] = "AB02";   // X
    names[8] = "AB03";   // C
    names[9] = "AB04";   // V
    names[10] = "LSGT";  // the ISO key beside left Shift
    names[11] = "AB05";  // B
    names[12] = "AD01";  // Q
    names[13] = "AD02";  // W
    names[14] = "AD03";  // E
    names[15] = "AD04";  // R
    names[16] = "AD06";  // Y
    names[17] = "AD05";  // T
    names[18] = "AE01";  // 1
    names[19] = "AE02";  // 2
    names[20] = "AE03";  // 3
    names[21] = "AE04";  // 4
    names[22] = "AE06";  // 6
    names[23] = "AE05";  // 5
    names[24] = "AE12";  // =
    names[25] = "AE09";  // 9
    names[26] = "AE07";  // 7
    names[27] = "AE11";  // -
    names[28] = "AE08";  // 8
    names[29] = "AE10";  // 0
    names[30] = "AD12";  // ]
    names[31] = "AD09";  // O
    names[32] = "AD07";  // U
    names[33] = "AD11";  // [
    names[34] = "AD08";  // I
    names[35] = "AD10";  // P
    names[36] = "RTRN";  // Return
    names[37] = "AC09";  // L
    names[38] = "AC07";  // J
    names[39] = "AC11";  // '
    names[40] = "AC08";  // K
    names[41] = "AC10";  // ;
    names[42] = "BKSL";  // backslash
    names[43] = "AB08";  // ,
    names[44] = "AB10";  // /
    names[45] = "AB06";  // N
    names[46] = "AB07";  // M
    names[47] = "AB09";  // .
    names[48] = "TAB";   // Tab
    names[49] = "SPCE";  // Space
    names[50] = "TLDE";  // `
    names[51] = "BKSP";  // Delete (backspace)
    names[53] = "ESC";   // Escape
    names[54] = "RWIN";  // right Command: Super
    names[55] = "LWIN";  // Command: Super
    names[56] = "LFSH";
    names[57] = "CAPS";
    names[58] = "LALT";  // Option: Alt
    names[59] = "LCTL";
    names[60] = "RTSH";
    names[61] = "RALT";
    names[62] = "RCTL";
    names[64] = "FK17";
    names[65] = "KPDL";  // keypad .
    names[67] = "KPMU";  // keypad *
    names[69] = "KPAD";  // keypad +
    names[71] = "NMLK";  // keypad Clear sits where Num Lock is
    names[72] = "VOL+";
    names[73] = "VOL-";
    names[74] = "MUTE";
    names[75] = "KPDV";  // keypad /
    names[76] = "KPEN";  // keypad Enter
    names[78] = "KPSU";  // keypad -
    names[79] = "FK18";
    names[80] = "FK19";
    names[81] = "KPEQ";  // keypad =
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
    names[93] = "AE13";  // JIS Yen
    names[94] = "AB11";  // JIS underscore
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
    names[114] = "INS";  // Help sits where Insert is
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

} // namespace

std::optional<std::string_view> xkbKeyNameForMacKeyCode(std::uint32_t keyCode)
{
    if (keyCode >= keyNames.size() || keyNames[keyCode].empty())
        return std::nullopt;
    return keyNames[keyCode];
}

} // namespace tavelin
