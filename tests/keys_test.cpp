// Key words and their names: the words of the PC's enhanced keyboard by their BIOS values, each
// with a name of its own, and the words of typed control characters.
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

TEST(Keys, NamesOfTheEnhancedKeyboardsWords)
{
    const struct {
        uint16_t key;
        const char *name;
    } rows[] = {
        // Function keys alone and with each modifier
        {0x8500, "F11"},
        {0x8600, "F12"},
        {0x5400, "Shift-F1"},
        {0x8800, "Shift-F12"},
        {0x6700, "Ctrl-F10"},
        {0x8A00, "Ctrl-F12"},
        {0x6B00, "Alt-F4"},
        {0x8C00, "Alt-F12"},
        // Cursor and editing keys with Ctrl and Alt
        {0x7300, "Ctrl-Left"},
        {0x8D00, "Ctrl-Up"},
        {0x8400, "Ctrl-PgUp"},
        {0x9300, "Ctrl-Del"},
        {0x9800, "Alt-Up"},
        {0x9F00, "Alt-End"},
        {0xA200, "Alt-Ins"},
        {0x4C00, "Center"},
        {0x8F00, "Ctrl-Center"},
        // Alt with the main block, and the keys of a character of their own
        {0x1300, "Alt-R"},
        {0x2D00, "Alt-X"},
        {0x1A00, "Alt-["},
        {0x3500, "Alt-/"},
        {0x7800, "Alt-1"},
        {0x8100, "Alt-0"},
        {0x8200, "Alt--"},
        {0x8300, "Alt-="},
        {0x0F00, "Shift-Tab"},
        {0xA500, "Alt-Tab"},
        {0x1C00, "Alt-Enter"},
        {0x0E00, "Alt-Backspace"},
        {0x0100, "Alt-Esc"},
        {0x0300, "Ctrl-2"},
        {0x2B1C, "Ctrl-\\"},
        {0x0C1F, "Ctrl--"},
        {0xFF00, "Paste"},
        // Words that no key gives
        {0x0200, "0x0200"},
        {0x7200, "0x7200"},
        {0xE000, "0xE000"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(key_name(row.key), row.name);
    }
}

// Every word of character 0 that has a name has one no other word has: a scan code given twice
// in the tables would show here.
TEST(Keys, NoTwoWordsShareAName)
{
    std::map<std::string, uint16_t> seen;
    for (unsigned scan = 0; scan <= 0xFF; ++scan) {
        auto key = static_cast<uint16_t>(scan << 8);
        std::string name = key_name(key);
        if (name.rfind("0x", 0) == 0)
            continue;
        auto [at, fresh] = seen.emplace(name, key);
        EXPECT_TRUE(fresh) << name << " for 0x" << std::hex << key << " and 0x" << at->second;
    }
    EXPECT_EQ(seen.size(), 135u) << "every named word of character 0";
}

TEST(Keys, ModifiersGiveThePcsWords)
{
    const unsigned S = KEY_MOD_SHIFT, C = KEY_MOD_CTRL, A = KEY_MOD_ALT;
    const struct {
        const char *name;
        uint16_t key;
        unsigned mods;
        uint16_t expected;
    } rows[] = {
        // Function, cursor and editing keys: Alt before Ctrl before Shift
        {"F1 alone", KC_F1, 0, KC_F1},
        {"Shift-F1", KC_F1, S, KC_SHIFT_F1},
        {"Ctrl-Shift-F12 is Ctrl-F12", KC_F12, C | S, KC_CTRL_F12},
        {"Ctrl-Alt-F5 is Alt-F5", KC_F5, C | A, KC_ALT_F5},
        {"Shift-Up is Up", KC_UP, S, KC_UP},
        {"Ctrl-Left", KC_LEFT, C, KC_CTRL_LEFT},
        {"Alt-PgDn", KC_PGDN, A, KC_ALT_PGDN},
        {"Alt with the keypad's 5 has no word", KC_CENTER, A, 0},
        // Keys of a character of their own
        {"Shift-Tab", KC_TAB, S, KC_SHIFT_TAB},
        {"Ctrl-Tab is Tab", KC_TAB, C, KC_TAB},
        {"Alt-Tab", KC_TAB, A, KC_ALT_TAB},
        {"Ctrl-Enter is Enter", KC_ENTER, C, KC_ENTER},
        {"Alt-Esc", KC_ESC, A, KC_ALT_ESC},
        {"Alt-Space is Space", KC_SPACE, A, KC_SPACE},
        // Characters
        {"Alt-x", key_for_char('x'), A, KC_ALT_X},
        {"Alt-X", key_for_char('X'), A, KC_ALT_X},
        {"Ctrl-Alt-x is Alt-X", key_for_char('x'), C | A, KC_ALT_X},
        {"Alt-5", key_for_char('5'), A, KC_ALT_5},
        {"Alt-%, Shift with 5", key_for_char('%'), A, KC_ALT_5},
        {"Alt-/", key_for_char('/'), A, KC_ALT_SLASH},
        {"Ctrl-x", key_for_char('x'), C, 0x2D18},
        {"Shift-x", key_for_char('x'), S, 0x2D58},
        {"Ctrl-2", key_for_char('2'), C, KC_CTRL_2},
        {"Ctrl-[ is the control byte Esc shares", key_for_char('['), C, 0x1A1B},
        {"Ctrl-1 has no word", key_for_char('1'), C, 0},
        {"Alt with e acute has no word", key_for_char(0x82), A, 0},
        {"Shift with e acute stays", key_for_char(0x82), S, 0x0082},
        {"Alt with the NUL of Ctrl-2", KC_CTRL_2, A, KC_ALT_2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(key_with_modifiers(row.key, row.mods), row.expected);
    }
}

TEST(Keys, ControlCharactersTypeTheirCtrlKeys)
{
    const struct {
        uint8_t ch;
        uint16_t key;
    } rows[] = {
        {0x00, KC_CTRL_2}, {0x01, 0x1E01}, {0x03, KC_CTRL_C}, {0x09, KC_TAB}, {0x0D, KC_ENTER},
        {0x1B, KC_ESC},    {0x1C, 0x2B1C}, {0x1D, 0x1B1D},    {0x1E, 0x071E}, {0x1F, 0x0C1F},
        {0x7F, 0x0E7F},    {'a', 0x1E61},  {'A', 0x1E41},     {0x82, 0x0082},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(row.ch));
        EXPECT_EQ(key_for_char(row.ch), row.key);
    }
}

} // namespace
