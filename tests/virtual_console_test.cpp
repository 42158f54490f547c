// The virtual backend's own contract: scripts, typed-ahead keys, the end of the script, the screen.
#include "ui/virtual_console.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/console.h"
#include "ui/keys.h"

namespace
{

// Gives each test a fresh console of 40 columns and 10 rows. The backend is shared state, and
// TearDown runs after a failed assertion too, so keys left in a script do not reach the next test.
class VirtualConsoleTest : public ::testing::Test
{
  protected:
    void SetUp() override { vconsole_start(40, 10); }
    void TearDown() override { vconsole_stop(); }
};

TEST_F(VirtualConsoleTest, KeysComeInScriptOrder)
{
    vconsole_push_key(KC_F1);
    vconsole_push_text("a\r");
    EXPECT_EQ(vconsole_keys_left(), 3);
    EXPECT_EQ(key_read(), KC_F1);
    EXPECT_EQ(key_read(), 0x1E61);
    EXPECT_EQ(key_read(), KC_ENTER);
    EXPECT_EQ(vconsole_keys_left(), 0);
}

TEST_F(VirtualConsoleTest, ChecksAndTheReadHookSeeTheScreenWhenAKeyIsAskedFor)
{
    std::string seen;
    vconsole_on_read([&] {
        seen += "hook:" + vconsole_row(1).substr(0, 1) + " ";
        // Runs before the key is looked for, so a key pushed here still serves the read that
        // called the hook.
        if (vconsole_keys_left() == 0)
            vconsole_push_key(KC_ESC); // written as the program goes
    });
    vconsole_push_key(KC_F1, [&] { seen += "check:" + vconsole_row(1).substr(0, 1) + " "; });
    vconsole_push_key(KC_F2);
    put_text_at(1, 1, "a");
    EXPECT_EQ(key_read(), KC_F1);
    put_text_at(1, 1, "b");
    EXPECT_EQ(key_read(), KC_F2);
    EXPECT_EQ(key_read(), KC_ESC);
    // Each read runs the hook first and then the check of its key. The third read finds the script
    // empty, gets ESC from the hook and has no check, hence the second "hook:b" alone.
    EXPECT_EQ(seen, "hook:a check:a hook:b hook:b ");
    // With the hook still in place the next read would be given another ESC and would not throw.
    vconsole_on_read({});
    EXPECT_THROW(key_read(), VirtualKeysExhausted);
}

TEST_F(VirtualConsoleTest, ReadPastTheScriptFailsInsteadOfBlocking)
{
    vconsole_push_key(KC_ESC);
    EXPECT_EQ(key_read(), KC_ESC);
    put_text_at(1, 2, "last screen");
    // The failing read also writes the screen to stderr, which is caught here so that it can be
    // checked.
    testing::internal::CaptureStderr();
    try {
        key_read();
        ADD_FAILURE() << "key_read returned with no key left";
    } catch (const VirtualKeysExhausted &e) {
        EXPECT_NE(std::string(e.what()).find("no key left"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("last screen"), std::string::npos);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("last screen"), std::string::npos);
}

TEST_F(VirtualConsoleTest, OnlyTypedAheadKeysAreWaitingAndWaitingNeverConsumes)
{
    vconsole_push_key('x');
    // A key from vconsole_push_key is in the script but not typed ahead, so a program that polls
    // does not see it.
    EXPECT_EQ(key_waiting(), 0);
    EXPECT_EQ(key_read(), 'x');
    vconsole_push_waiting(KC_ENTER);
    vconsole_push_key(KC_DOWN);
    EXPECT_NE(key_waiting(), 0);
    EXPECT_NE(key_waiting(), 0);
    EXPECT_EQ(vconsole_keys_left(), 2);
    EXPECT_EQ(key_read(), KC_ENTER);
    EXPECT_EQ(key_waiting(), 0);
    EXPECT_EQ(key_read(), KC_DOWN);
}

TEST_F(VirtualConsoleTest, TextKeysCarryUsKeyboardScanCodes)
{
    struct Row {
        char ch;
        uint16_t key;
    } rows[] = {{'a', 0x1E61},  {'A', 0x1E41},       {'1', 0x0231},    {'!', 0x0221},
                {' ', 0x3920},  {'\r', KC_ENTER},    {'\x1b', KC_ESC}, {'\b', KC_BACKSPACE},
                {'\t', KC_TAB}, {'\x03', KC_CTRL_C}, {'?', 0x353F},    {'\\', 0x2B5C}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ch);
        EXPECT_EQ(key_for_char(static_cast<uint8_t>(r.ch)), r.key);
    }
    // A byte with no key on that keyboard gets scan code 0 in the high byte.
    EXPECT_EQ(key_for_char(0x81), 0x0081);
}

TEST_F(VirtualConsoleTest, CellsRowsAndScreenText)
{
    console_set_attr(0x4E);
    put_text_at(39, 10, "\xC9\x01");
    EXPECT_EQ(vconsole_char(39, 10), 0xC9);
    EXPECT_EQ(vconsole_attr(40, 10), 0x4E);
    EXPECT_EQ(vconsole_char(41, 10), 0);
    EXPECT_EQ(vconsole_row(10).size(), 40u);
    // The first 38 cells are blanks of one byte each, so this byte offset is also a cell offset.
    EXPECT_EQ(vconsole_row_utf8(10).substr(38), "╔☺");
    EXPECT_EQ(vconsole_text_utf8(38, 10, 5), " ╔☺") << "cells past the screen left out";
    EXPECT_EQ(vconsole_text_utf8(1, 11, 3), "");
    EXPECT_EQ(vconsole_row(11), "");
    EXPECT_NE(vconsole_screen().find(" 10|"), std::string::npos);
}

TEST(VirtualConsole, StopLeavesNoScreen)
{
    vconsole_start(20, 5);
    vconsole_push_key(KC_ESC);
    vconsole_stop();
    EXPECT_EQ(vconsole_keys_left(), 0);
    EXPECT_EQ(vconsole_row(1), "");
    put_text_at(1, 1, "nothing to write into");
    vconsole_start(20, 5);
    // The text written while stopped must not show up after the restart.
    EXPECT_EQ(vconsole_row(1), std::string(20, ' '));
    vconsole_stop();
}

TEST(VirtualConsole, ScreenSizeIsClampedToTheConsoleLimits)
{
    vconsole_start(300, 400);
    TextInfo t;
    console_get_info(&t);
    // 300 columns are cut to 132 and 400 rows to 255.
    EXPECT_EQ(t.screen_width, 132);
    EXPECT_EQ(t.screen_height, 255);
    vconsole_stop();
}

} // namespace
