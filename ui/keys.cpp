// Key words for typed characters, and readable names of key words. The keys of a US keyboard's
// main block and the function, cursor and editing keys with their Shift, Ctrl and Alt words are
// tables here; names are made from them.
#include "ui/keys.h"

#include <cstdio>

namespace
{

// Scan codes of a US keyboard, by the characters that each key types unshifted and shifted.
struct KeyRow {
    uint8_t first_scan;
    const char *plain;
    const char *shifted;
};
constexpr KeyRow key_rows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};
// The top row's keys (digits, minus, equals) have Alt words of their own, from this scan code on.
constexpr uint8_t top_row_first_scan = 0x02, top_row_last_scan = 0x0D, alt_top_row_first = 0x78;

// The function, cursor and editing keys: scan codes of the key alone and with Shift, Ctrl or Alt
// (0 where the PC has none).
struct ModifiedKey {
    const char *name;
    uint8_t plain, shift, ctrl, alt;
};
constexpr ModifiedKey modified_keys[] = {
    {"F1", 0x3B, 0x54, 0x5E, 0x68},   {"F2", 0x3C, 0x55, 0x5F, 0x69},
    {"F3", 0x3D, 0x56, 0x60, 0x6A},   {"F4", 0x3E, 0x57, 0x61, 0x6B},
    {"F5", 0x3F, 0x58, 0x62, 0x6C},   {"F6", 0x40, 0x59, 0x63, 0x6D},
    {"F7", 0x41, 0x5A, 0x64, 0x6E},   {"F8", 0x42, 0x5B, 0x65, 0x6F},
    {"F9", 0x43, 0x5C, 0x66, 0x70},   {"F10", 0x44, 0x5D, 0x67, 0x71},
    {"F11", 0x85, 0x87, 0x89, 0x8B},  {"F12", 0x86, 0x88, 0x8A, 0x8C},
    {"Home", 0x47, 0x47, 0x77, 0x97}, {"Up", 0x48, 0x48, 0x8D, 0x98},
    {"PgUp", 0x49, 0x49, 0x84, 0x99}, {"Left", 0x4B, 0x4B, 0x73, 0x9B},
    {"Center", 0x4C, 0x4C, 0x8F, 0},  {"Right", 0x4D, 0x4D, 0x74, 0x9D},
    {"End", 0x4F, 0x4F, 0x75, 0x9F},  {"Down", 0x50, 0x50, 0x91, 0xA0},
    {"PgDn", 0x51, 0x51, 0x76, 0xA1}, {"Ins", 0x52, 0x52, 0x92, 0xA2},
    {"Del", 0x53, 0x53, 0x93, 0xA3},
};

// The keys of a character of their own that have other words with modifiers (full words).
struct ModifiedCharKey {
    uint16_t plain, shift, ctrl, alt;
};
constexpr ModifiedCharKey modified_char_keys[] = {
    {KC_ESC, KC_ESC, KC_ESC, KC_ALT_ESC},
    {KC_BACKSPACE, KC_BACKSPACE, KC_BACKSPACE, KC_ALT_BACKSPACE},
    {KC_TAB, KC_SHIFT_TAB, KC_TAB, KC_ALT_TAB},
    {KC_ENTER, KC_ENTER, KC_ENTER, KC_ALT_ENTER},
    {KC_SPACE, KC_SPACE, KC_SPACE, KC_SPACE},
};

// Ctrl with the main block's keys that are no letters: the words of those that have one.
constexpr uint16_t ctrl_punctuation_words[] = {KC_CTRL_2, 0x071E, 0x0C1F, 0x1A1B, 0x1B1D, 0x2B1C};

// Key words with names of their own, beside those made from the tables above.
struct NamedKey {
    uint16_t key;
    const char *name;
};
constexpr NamedKey named_keys[] = {
    {KC_CTRL_C, "Ctrl-C"},
    {KC_BACKSPACE, "Backspace"},
    {KC_TAB, "Tab"},
    {KC_ENTER, "Enter"},
    {KC_ESC, "Esc"},
    {KC_SPACE, "Space"},
    {KC_CTRL_2, "Ctrl-2"},
    {KC_SHIFT_TAB, "Shift-Tab"},
    {KC_ALT_ESC, "Alt-Esc"},
    {KC_ALT_BACKSPACE, "Alt-Backspace"},
    {KC_ALT_ENTER, "Alt-Enter"},
    {KC_ALT_TAB, "Alt-Tab"},
    {KC_PASTE, "Paste"},
    {KC_MOUSE, "Mouse"},
};

// Control characters 0x1C-0x1F: Ctrl with these keys.
constexpr char ctrl_punctuation[] = "\\]6-";
constexpr uint8_t ctrl_punctuation_scan[] = {0x2B, 0x1B, 0x07, 0x0C};

// The scan code of each ASCII character of the main block, 0 for the rest, made from the rows
// when compiling, so that a typed character costs a look-up.
struct PrintableScans {
    uint8_t scan[128];
};
constexpr PrintableScans printable_scans = [] {
    PrintableScans t{};
    for (const KeyRow &row : key_rows)
        for (int i = 0; row.plain[i] != 0; ++i) {
            auto scan = static_cast<uint8_t>(row.first_scan + i);
            auto plain = static_cast<uint8_t>(row.plain[i]);
            auto shifted = static_cast<uint8_t>(row.shifted[i]);
            if (t.scan[plain] == 0)
                t.scan[plain] = scan;
            if (t.scan[shifted] == 0)
                t.scan[shifted] = scan;
        }
    return t;
}();

uint8_t scan_of_printable(uint8_t ch)
{
    return ch < 128 ? printable_scans.scan[ch] : 0;
}

// The unshifted character of the main-block key with this scan code; 0 for none.
char plain_of_scan(uint8_t scan)
{
    for (const KeyRow &row : key_rows)
        for (int i = 0; row.plain[i] != 0; ++i)
            if (row.first_scan + i == scan)
                return row.plain[i];
    return 0;
}

// The name of a word of character 0 made from the tables: "Shift-F1", "Ctrl-Left", "Alt-X",
// "Alt-1"; false when it is none of theirs.
bool table_name(uint16_t key, char *name, size_t size)
{
    uint8_t scan = key_scan(key);
    for (const ModifiedKey &k : modified_keys) {
        const char *prefix = scan == k.plain   ? ""
                             : scan == k.shift ? "Shift-"
                             : scan == k.ctrl  ? "Ctrl-"
                             : scan == k.alt   ? "Alt-"
                                               : nullptr;
        if (scan != 0 && prefix != nullptr) {
            std::snprintf(name, size, "%s%s", prefix, k.name);
            return true;
        }
    }
    char ch = 0;
    if (scan >= alt_top_row_first &&
        scan <= alt_top_row_first + top_row_last_scan - top_row_first_scan)
        ch = plain_of_scan(static_cast<uint8_t>(scan - alt_top_row_first + top_row_first_scan));
    else if (scan > top_row_last_scan)
        ch = plain_of_scan(scan);
    if (ch == 0)
        return false;
    std::snprintf(name, size, "Alt-%c", ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    return true;
}

// The Alt word of the main-block key with this scan code; 0 for a scan code outside it.
uint16_t alt_of_scan(uint8_t scan)
{
    if (plain_of_scan(scan) == 0)
        return 0;
    if (scan >= top_row_first_scan && scan <= top_row_last_scan)
        scan = static_cast<uint8_t>(scan - top_row_first_scan + alt_top_row_first);
    return static_cast<uint16_t>(scan << 8);
}

} // namespace

uint16_t key_with_modifiers(uint16_t key, unsigned mods)
{
    uint8_t scan = key_scan(key), ch = key_char(key);
    bool alt = (mods & KEY_MOD_ALT) != 0, ctrl = (mods & KEY_MOD_CTRL) != 0;
    bool shift = (mods & KEY_MOD_SHIFT) != 0;
    if (ch == 0) {
        for (const ModifiedKey &k : modified_keys)
            if (scan == k.plain) {
                uint8_t word = alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
                return static_cast<uint16_t>(word << 8);
            }
        if (key == KC_CTRL_2)
            return alt ? alt_of_scan(scan) : key;
        return mods == 0 ? key : 0;
    }
    for (const ModifiedCharKey &k : modified_char_keys)
        if (key == k.plain)
            return alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
    if (alt)
        return alt_of_scan(scan);
    bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= 1 && ch <= 26);
    if (ctrl && letter)
        return static_cast<uint16_t>(scan << 8 | (ch & 0x1F));
    if (ctrl) {
        for (uint16_t word : ctrl_punctuation_words)
            if (scan != 0 && key_scan(word) == scan)
                return word;
        return 0;
    }
    if (shift && ch >= 'a' && ch <= 'z')
        return static_cast<uint16_t>(scan << 8 | (ch - 'a' + 'A'));
    return key;
}

uint16_t key_for_char(uint8_t ch)
{
    uint8_t scan = 0;
    if (ch == 0)
        return KC_CTRL_2;
    if (ch == ' ')
        scan = 0x39;
    else if (ch == 27)
        scan = 0x01;
    else if (ch == 8 || ch == 127)
        scan = 0x0E;
    else if (ch == 9)
        scan = 0x0F;
    else if (ch == 10 || ch == 13)
        scan = 0x1C;
    else if (ch >= 1 && ch <= 26)
        scan = scan_of_printable(static_cast<uint8_t>('a' + ch - 1));
    else if (ch >= 28 && ch <= 31)
        scan = ctrl_punctuation_scan[ch - 28];
    else if (ch < 128)
        scan = scan_of_printable(ch);
    return static_cast<uint16_t>(scan << 8 | ch);
}

const char *key_name(uint16_t key)
{
    for (const NamedKey &k : named_keys)
        if (k.key == key)
            return k.name;
    static char name[24];
    uint8_t ch = key_char(key);
    if (ch == 0 && table_name(key, name, sizeof name))
        return name;
    if (ch >= 1 && ch <= 26)
        std::snprintf(name, sizeof name, "Ctrl-%c", 'A' + ch - 1);
    else if (ch >= 28 && ch <= 31)
        std::snprintf(name, sizeof name, "Ctrl-%c", ctrl_punctuation[ch - 28]);
    else if (ch >= 32 && ch < 127)
        std::snprintf(name, sizeof name, "'%c'", ch);
    else
        std::snprintf(name, sizeof name, "0x%04X", key);
    return name;
}
