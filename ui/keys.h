// BIOS key words: scan code in the high byte, character code in the low byte (0 for function and
// cursor keys). Character keys are told by their low byte alone, the others by the scan code.
// The prefix KC_ keeps clear of the terminal library's KEY_ macros.
#pragma once

#include <cstdint>

enum : uint16_t {
    KC_CTRL_C = 0x2E03,
    KC_BACKSPACE = 0x0E08,
    KC_TAB = 0x0F09,
    KC_ENTER = 0x1C0D,
    KC_ESC = 0x011B,
    KC_SPACE = 0x3920,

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

    KC_HOME = 0x4700,
    KC_UP = 0x4800,
    KC_PGUP = 0x4900,
    KC_LEFT = 0x4B00,
    KC_RIGHT = 0x4D00,
    KC_END = 0x4F00,
    KC_DOWN = 0x5000,
    KC_PGDN = 0x5100,
    KC_INS = 0x5200,
    KC_DEL = 0x5300,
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
// (0 for bytes that no key types directly, as Alt and the number pad give them).
uint16_t key_for_char(uint8_t ch);

// A readable name of a key word ("F1", "Enter", "Ctrl-C", "'a'", ...), for tools and messages.
const char *key_name(uint16_t key);
