// The help callbacks in the running program: F1 on the bar and in the Invoices pull-down shows
// its box in place while it waits, Enter gives the screen back, F1 in the other pull-downs beeps,
// and on a screen too short for the box F1 shows nothing, every time.
#include "app/help.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "tests/script_backend.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/msgbox.h"

using namespace medoffice;

namespace
{

// On an 80 by 25 screen HELP_FRAME colours the border rows and both side columns, HELP_TEXT the 34
// columns between the sides.
constexpr TextAttr HELP_FRAME = 0x79, HELP_TEXT = 0x71;

// The whole screen, characters and colours, to tell "as it was" exactly.
std::string screen_cells(int columns, int rows)
{
    // The bytes are copied with an explicit length, so a snapshot keeps zero bytes and stays as it
    // was while the console goes on changing. Columns and rows must be those the console was
    // started with, or the copy covers the wrong cells.
    const ScreenCell *cells = console_cells();
    return {reinterpret_cast<const char *>(cells),
            static_cast<size_t>(columns * rows) * sizeof(ScreenCell)};
}

std::string text_at(int col, int row, int width)
{
    return vconsole_text_utf8(col, row, width);
}

struct BoxCase {
    const char *name;
    std::vector<KeyCode> before; // keys up to and including the F1
    std::vector<KeyCode> after;  // keys after the Enter that closes the box, to the program's end
    int left;                    // first column of the box on rows 20 to 23, 36 columns wide
    const char *box[4];          // the box as shown
};

// The bar starts on Records, so three Rights reach Invoices and four reach Statistics. On the bar
// the box has a double frame and names the title; in the pull-down it has a single frame, sits two
// columns further right and names a number. That number is not a count of key presses: three Downs
// after Enter give option 5. One Esc ends the program from the bar, two with a menu open.
const BoxCase box_cases[] = {
    {"F1 on the bar title Statistics",
     {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_F1},
     {KC_ESC},
     23,
     {
         "╔══════════════════════════════════╗",
         "║ Sorry, no help defined currently ║",
         "║ for option Statistics.           ║",
         "╚══════════════════════════════════╝",
     }},
    {"F1 on the bar title Records",
     {KC_F1},
     {KC_ESC},
     23,
     {
         "╔══════════════════════════════════╗",
         "║ Sorry, no help defined currently ║",
         "║ for option Records.              ║",
         "╚══════════════════════════════════╝",
     }},
    {"F1 on Print in the Invoices menu",
     {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_ENTER, KC_DOWN, KC_DOWN, KC_DOWN, KC_F1},
     {KC_ESC, KC_ESC},
     25,
     {
         "┌──────────────────────────────────┐",
         "│ Sorry, no help defined currently │",
         "│ for option 5.                    │",
         "└──────────────────────────────────┘",
     }},
    {"F1 on New in the Invoices menu",
     {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_DOWN, KC_F1},
     {KC_ESC, KC_ESC},
     25,
     {
         "┌──────────────────────────────────┐",
         "│ Sorry, no help defined currently │",
         "│ for option 1.                    │",
         "└──────────────────────────────────┘",
     }},
};

TEST(Help, BoxShownInPlaceAndScreenGivenBack)
{
    for (const BoxCase &row : box_cases) {
        SCOPED_TRACE(row.name);
        ScriptBackend console(80, 25);
        // Counted once the backend exists, so the comparison at the end covers just what the
        // program's run leaves allocated.
        long blocks_before = mem_live_blocks();
        std::string first = screen_cells(80, 25), before_box, in_box;
        // A step's callback runs before its key is handed over, and each one overwrites
        // before_box. The snapshot that stays is the one taken at F1, the last key, just before
        // the box is drawn.
        for (KeyCode key : row.before)
            console.push(key, [&] { before_box = screen_cells(80, 25); });
        console.push(KC_ENTER, [&] {
            in_box = screen_cells(80, 25);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(text_at(row.left, 20 + i, 36), row.box[i]) << "row " << 20 + i;
            for (int col = row.left; col < row.left + 36; ++col) {
                // For a box at column 23 the sides are columns 23 and 58.
                bool side = col == row.left || col == row.left + 35;
                EXPECT_EQ(vconsole_attr(col, 20), HELP_FRAME);
                EXPECT_EQ(vconsole_attr(col, 22), side ? HELP_FRAME : HELP_TEXT);
                EXPECT_EQ(vconsole_attr(col, 23), HELP_FRAME);
            }
            EXPECT_EQ(vconsole_cursor_start(), 0x20) << "cursor hidden in the box";
        });
        bool checked_after = false;
        for (KeyCode key : row.after)
            console.push(key, [&] {
                // With a menu open there are two Escs, and at the second the menu is already
                // closed, so just the first can be compared with before_box.
                if (checked_after)
                    return;
                checked_after = true;
                EXPECT_EQ(screen_cells(80, 25), before_box) << "Enter put the screen back";
                EXPECT_EQ(vconsole_cursor_start(), 0x20) << "the menu hid the cursor again";
            });

        app_run();

        EXPECT_NE(in_box, before_box) << "the box was on the screen";
        // The checks in a callback are silent if its key is never asked for; this flag proves that
        // they ran.
        EXPECT_TRUE(checked_after);
        EXPECT_TRUE(console.steps.empty()) << "keys left unread";
        EXPECT_EQ(console.beeps, 0);
        EXPECT_EQ(message_box.active, 0) << "the help box was ended";
        EXPECT_EQ(mem_live_blocks(), blocks_before);
        EXPECT_EQ(screen_cells(80, 25), first);
    }
}

TEST(Help, F1InTheRecordsMenuBeepsAndShowsNothing)
{
    ScriptBackend console(80, 25);
    std::string at_f1;
    console.push(KC_ENTER);
    console.push(KC_F1, [&] { at_f1 = screen_cells(80, 25); });
    console.push(KC_ESC, [&] { EXPECT_EQ(screen_cells(80, 25), at_f1); });
    console.push(KC_ESC);
    app_run();
    EXPECT_EQ(console.beeps, 1);
    EXPECT_TRUE(console.steps.empty());
}

TEST(Help, ScreenTooShortShowsNothingEveryTime)
{
    // The box's last row would be 23, one more than this screen has. Each F1 is judged in the
    // callback of the key after it, so the second F1 also checks the first.
    ScriptBackend console(80, 22);
    std::string at_f1;
    auto remember = [&] { at_f1 = screen_cells(80, 22); };
    auto unchanged = [&] { EXPECT_EQ(screen_cells(80, 22), at_f1); };
    console.push(KC_F1, remember);
    console.push(KC_F1, [&] {
        unchanged();
        EXPECT_EQ(message_box.active, 0) << "the refused box was still ended";
    });
    console.push(KC_RIGHT, unchanged);
    console.push(KC_RIGHT);
    console.push(KC_RIGHT);
    console.push(KC_ENTER);
    console.push(KC_F1, remember);
    console.push(KC_ESC, unchanged);
    console.push(KC_ESC);
    app_run();
    EXPECT_EQ(console.beeps, 0);
    EXPECT_TRUE(console.steps.empty());
}

TEST(Help, NumberOutsideTheBarNamesNoTitle)
{
    ScriptBackend console(80, 25);
    // 34 columns are the inside of the 36-column box, which starts here at column 23.
    std::string line = " for option .";
    line.resize(34, ' ');
    console.push(KC_ENTER, [&] { EXPECT_EQ(text_at(24, 22, 34), line); });
    console.push(KC_ENTER, [&] { EXPECT_EQ(text_at(24, 22, 34), line); });
    // Each call waits for one key, hence the two Enters queued above.
    bar_help(0);
    bar_help(7);
    EXPECT_TRUE(console.steps.empty());
}

} // namespace
