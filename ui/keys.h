// BIOS key words: scan code in the high byte, character code in the low byte (0 for function and
// cursor keys). Character keys are told by their low byte alone, the others by the scan code.
// The prefix KC_ keeps clear of the terminal library's KEY_ macros.
#pragma once

#include <cstdint>

enum : uint16_t {
    KC_CTRL_C = 0x2E03,
    KC_CTRL_K = 0x250B,
    KC_CTRL_T = 0x1414,
    KC_CTRL_U = 0x1615,
    KC_CTRL_W = 0x1117,
    KC_CTRL_Y = 0x1519,
    KC_CTRL_UNDERSCORE = 0x0C1F, // Ctrl-_ and Ctrl-minus; most terminals send it for Ctrl-/ too
    KC_BACKSPACE = 0x0E08,
    KC_TAB = 0x0F09,
    KC_ENTER = 0x1C0D,
    KC_ESC = 0x011B,
    KC_SPACE = 0x3920,
    KC_CTRL_2 = 0x0300, // also Ctrl-@ and Ctrl-Space: the NUL a terminal sends for them

    KC_F1 = 0x3B00,
    KC_F2 = 0x3C00,
    KC_F3 = 0x3D00,
    KC_F4 = 0x3E00,
    KC_F5 = 0x3F00,
    KC_F6 = 0x4000,
    KC_F7 = 0x4100,
    KC_F8 = 0x4200,
    KC_F9 = 0x4300,
    KC_F10 = 0x4400,
    KC_F11 = 0x8500,
    KC_F12 = 0x8600,

    KC_HOME = 0x4700,
    KC_UP = 0x4800,
    KC_PGUP = 0x4900,
    KC_LEFT = 0x4B00,
    KC_CENTER = 0x4C00, // the keypad's 5 without Num Lock
    KC_RIGHT = 0x4D00,
    KC_END = 0x4F00,
    KC_DOWN = 0x5000,
    KC_PGDN = 0x5100,
    KC_INS = 0x5200,
    KC_DEL = 0x5300,

    // With Shift. Shift with the cursor and editing keys gives their plain words.
    KC_SHIFT_TAB = 0x0F00,
    KC_SHIFT_F1 = 0x5400,
    KC_SHIFT_F2 = 0x5500,
    KC_SHIFT_F3 = 0x5600,
    KC_SHIFT_F4 = 0x5700,
    KC_SHIFT_F5 = 0x5800,
    KC_SHIFT_F6 = 0x5900,
    KC_SHIFT_F7 = 0x5A00,
    KC_SHIFT_F8 = 0x5B00,
    KC_SHIFT_F9 = 0x5C00,
    KC_SHIFT_F10 = 0x5D00,
    KC_SHIFT_F11 = 0x8700,
    KC_SHIFT_F12 = 0x8800,

    // With Ctrl. Ctrl with a letter is its control character (Ctrl-C above, key_for_char).
    KC_CTRL_F1 = 0x5E00,
    KC_CTRL_F2 = 0x5F00,
    KC_CTRL_F3 = 0x6000,
    KC_CTRL_F4 = 0x6100,
    KC_CTRL_F5 = 0x6200,
    KC_CTRL_F6 = 0x6300,
    KC_CTRL_F7 = 0x6400,
    KC_CTRL_F8 = 0x6500,
    KC_CTRL_F9 = 0x6600,
    KC_CTRL_F10 = 0x6700,
    KC_CTRL_F11 = 0x8900,
    KC_CTRL_F12 = 0x8A00,
    KC_CTRL_LEFT = 0x7300,
    KC_CTRL_RIGHT = 0x7400,
    KC_CTRL_END = 0x7500,
    KC_CTRL_PGDN = 0x7600,
    KC_CTRL_HOME = 0x7700,
    KC_CTRL_PGUP = 0x8400,
    KC_CTRL_UP = 0x8D00,
    KC_CTRL_CENTER = 0x8F00,
    KC_CTRL_DOWN = 0x9100,
    KC_CTRL_INS = 0x9200,
    KC_CTRL_DEL = 0x9300,

    // With Alt: character 0 throughout, so that keys told by their character never match them.
    KC_ALT_F1 = 0x6800,
    KC_ALT_F2 = 0x6900,
    KC_ALT_F3 = 0x6A00,
    KC_ALT_F4 = 0x6B00,
    KC_ALT_F5 = 0x6C00,
    KC_ALT_F6 = 0x6D00,
    KC_ALT_F7 = 0x6E00,
    KC_ALT_F8 = 0x6F00,
    KC_ALT_F9 = 0x7000,
    KC_ALT_F10 = 0x7100,
    KC_ALT_F11 = 0x8B00,
    KC_ALT_F12 = 0x8C00,
    KC_ALT_HOME = 0x9700,
    KC_ALT_UP = 0x9800,
    KC_ALT_PGUP = 0x9900,
    KC_ALT_LEFT = 0x9B00,
    KC_ALT_RIGHT = 0x9D00,
    KC_ALT_END = 0x9F00,
    KC_ALT_DOWN = 0xA000,
    KC_ALT_PGDN = 0xA100,
    KC_ALT_INS = 0xA200,
    KC_ALT_DEL = 0xA300,
    KC_ALT_ESC = 0x0100,
    KC_ALT_BACKSPACE = 0x0E00,
    KC_ALT_ENTER = 0x1C00,
    KC_ALT_TAB = 0xA500,
    // Alt with a letter: the letter key's scan code.
    KC_ALT_Q = 0x1000,
    KC_ALT_W = 0x1100,
    KC_ALT_E = 0x1200,
    KC_ALT_R = 0x1300,
    KC_ALT_T = 0x1400,
    KC_ALT_Y = 0x1500,
    KC_ALT_U = 0x1600,
    KC_ALT_I = 0x1700,
    KC_ALT_O = 0x1800,
    KC_ALT_P = 0x1900,
    KC_ALT_A = 0x1E00,
    KC_ALT_S = 0x1F00,
    KC_ALT_D = 0x2000,
    KC_ALT_F = 0x2100,
    KC_ALT_G = 0x2200,
    KC_ALT_H = 0x2300,
    KC_ALT_J = 0x2400,
    KC_ALT_K = 0x2500,
    KC_ALT_L = 0x2600,
    KC_ALT_Z = 0x2C00,
    KC_ALT_X = 0x2D00,
    KC_ALT_C = 0x2E00,
    KC_ALT_V = 0x2F00,
    KC_ALT_B = 0x3000,
    KC_ALT_N = 0x3100,
    KC_ALT_M = 0x3200,
    // Alt with the other keys of the main block: the key's scan code, but for the top row's
    // digits, minus and equals, which have words of their own.
    KC_ALT_LBRACKET = 0x1A00,
    KC_ALT_RBRACKET = 0x1B00,
    KC_ALT_SEMICOLON = 0x2700,
    KC_ALT_QUOTE = 0x2800,
    KC_ALT_BACKQUOTE = 0x2900,
    KC_ALT_BACKSLASH = 0x2B00,
    KC_ALT_COMMA = 0x3300,
    KC_ALT_PERIOD = 0x3400,
    KC_ALT_SLASH = 0x3500,
    KC_ALT_1 = 0x7800,
    KC_ALT_2 = 0x7900,
    KC_ALT_3 = 0x7A00,
    KC_ALT_4 = 0x7B00,
    KC_ALT_5 = 0x7C00,
    KC_ALT_6 = 0x7D00,
    KC_ALT_7 = 0x7E00,
    KC_ALT_8 = 0x7F00,
    KC_ALT_9 = 0x8000,
    KC_ALT_0 = 0x8100,
    KC_ALT_MINUS = 0x8200,
    KC_ALT_EQUALS = 0x8300,

    // Not a key of the keyboard: text pasted at once, which key_paste_text() gives. Its character
    // is 0 and no key has its scan code, so a widget that ignores keys it does not use ignores a
    // paste too.
    KC_PASTE = 0xFF00,
    // Not a key either: a typed character other than ASCII in the UTF-8 text mode (ui/text.h),
    // whose text key_text() gives. Character 0 and a scan code of its own, as a paste has, so a
    // widget that ignores keys it does not use ignores it too; in the code page 437 mode a typed
    // character comes as its code page 437 byte instead, or is refused.
    KC_TEXT = 0xFD00,
    // Not a key either: a mouse report (a press, release, drag or wheel step), whose event
    // key_mouse_event() gives. Character 0 and a scan code of its own, as a paste has.
    KC_MOUSE = 0xFE00,
};

// Character codes of the keys told by their low byte.
enum : uint8_t {
    KC_CHAR_CTRL_C = 3,
    KC_CHAR_BACKSPACE = 8,
    KC_CHAR_ENTER = 13,
    KC_CHAR_ESC = 27,
};

constexpr uint8_t key_char(uint16_t key)
{
    return static_cast<uint8_t>(key & 0xFF);
}
constexpr uint8_t key_scan(uint16_t key)
{
    return static_cast<uint8_t>(key >> 8);
}

// Whether `key` is the function or cursor key `wanted` (a KC_ word of character 0): such a key
// is told by its scan code, and only while its character byte is 0.
constexpr bool key_is(uint16_t key, uint16_t wanted)
{
    return key_char(key) == 0 && key_scan(key) == key_scan(wanted);
}

// The number of a function key: 1 to 10 for F1 to F10, 0 for every other key.
constexpr int key_function_number(uint16_t key)
{
    int scan = key_scan(key);
    bool function_key = key_char(key) == 0 && scan >= key_scan(KC_F1) && scan <= key_scan(KC_F10);
    return function_key ? scan - key_scan(KC_F1) + 1 : 0;
}

// The key word a US keyboard gives for a typed character byte: its scan code in the high byte
// (0 for bytes that no key types directly, as Alt and the number pad give them). NUL is Ctrl-2
// (KC_CTRL_2), the control bytes 0x1C-0x1F Ctrl with backslash, ], 6 and minus.
uint16_t key_for_char(uint8_t ch);

// Modifier bits as terminals report them (xterm's and kitty's parameter less one).
enum : unsigned { KEY_MOD_SHIFT = 1, KEY_MOD_ALT = 2, KEY_MOD_CTRL = 4 };

// The word of `key` pressed with the modifiers `mods`, as the PC's keyboard gives it; 0 when it
// gives none (Ctrl with most digits, Alt with a character outside the main block). `key` is a
// plain word: a function, cursor or editing key's KC_ word, or key_for_char() of a character.
// Alt counts before Ctrl and Ctrl before Shift, as on the PC; Shift makes a letter capital and
// leaves the cursor and editing keys as they are. Ctrl with Esc, Backspace, Tab and Enter gives
// the plain key, as most terminals send them alike.
uint16_t key_with_modifiers(uint16_t key, unsigned mods);

// A readable name of a key word ("F1", "Enter", "Ctrl-C", "Alt-X", "'a'", "Paste", ...), for
// tools and messages; "0x" and four hex digits for a word that no key gives.
const char *key_name(uint16_t key);
