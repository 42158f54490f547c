// Key words for typed characters, and readable names of key words.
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

struct NamedKey {
    uint16_t key;
    const char *name;
};
constexpr NamedKey named_keys[] = {
    {KC_CTRL_C, "Ctrl-C"}, {KC_BACKSPACE, "Backspace"},
    {KC_TAB, "Tab"},       {KC_ENTER, "Enter"},
    {KC_ESC, "Esc"},       {KC_SPACE, "Space"},
    {KC_F1, "F1"},         {KC_F2, "F2"},
    {KC_F3, "F3"},         {KC_F4, "F4"},
    {KC_F5, "F5"},         {KC_F6, "F6"},
    {KC_F7, "F7"},         {KC_F8, "F8"},
    {KC_F9, "F9"},         {KC_F10, "F10"},
    {KC_HOME, "Home"},     {KC_UP, "Up"},
    {KC_PGUP, "PgUp"},     {KC_LEFT, "Left"},
    {KC_RIGHT, "Right"},   {KC_END, "End"},
    {KC_DOWN, "Down"},     {KC_PGDN, "PgDn"},
    {KC_INS, "Ins"},       {KC_DEL, "Del"},
};

uint8_t scan_of_printable(uint8_t ch)
{
    for (const KeyRow &row : key_rows)
        for (int i = 0; row.plain[i] != 0; ++i)
            if (row.plain[i] == ch || row.shifted[i] == ch)
                return static_cast<uint8_t>(row.first_scan + i);
    return 0;
}

} // namespace

uint16_t key_for_char(uint8_t ch)
{
    uint8_t scan = 0;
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
    if (ch >= 1 && ch <= 26)
        std::snprintf(name, sizeof name, "Ctrl-%c", 'A' + ch - 1);
    else if (ch >= 32 && ch < 127)
        std::snprintf(name, sizeof name, "'%c'", ch);
    else
        std::snprintf(name, sizeof name, "0x%04X", key);
    return name;
}
