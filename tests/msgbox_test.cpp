// The message box on an 80 x 25 virtual console: refusals leave state and screen alone, the box
// grows with its lines and input field, is drawn in its place, waits for an Enter typed while it
// is shown, and gives the screen and the caller's console state back.
#include "ui/msgbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/script_backend.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/virtual_console.h"

using namespace medoffice;

namespace
{

// Three different attributes, so that a cell check can tell frame, text and input field apart by
// colour alone.
constexpr TextAttr FRAME = 0x79, TEXT = 0x71, INPUT = 0x4F;
// 32 characters long. With one frame column and one blank on either side, a box holding it is 36
// columns wide, the number the position checks below build on.
const char *const HELP_LINE = "Sorry, no help defined currently";

// Copies the cells by value, so the snapshot keeps the old picture while the box draws over the
// live screen.
std::vector<ScreenCell> screen_copy()
{
    TextInfo info;
    console_get_info(&info);
    const ScreenCell *cells = console_cells();
    return {cells, cells + info.screen_width * info.screen_height};
}

// Compares whole cells, so a wrong colour counts as much as a wrong character. The sizes are
// compared first because memcmp reads a.size() cells from both vectors.
bool same_screen(const std::vector<ScreenCell> &a, const std::vector<ScreenCell> &b)
{
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(ScreenCell)) == 0;
}

// Every member of the box, the line texts included.
std::string state_text(const MessageBox &b)
{
    // The input string and the save buffer appear only as present or absent. The text is compared
    // before and after a call, so any changed number, flag or line makes the two strings differ.
    std::string text =
        std::to_string(b.active) + " " + std::to_string(b.height) + "x" + std::to_string(b.width) +
        " attrs " + std::to_string(b.frame_attr) + "," + std::to_string(b.text_attr) + "," +
        std::to_string(b.input_attr) + " style " + std::to_string(b.frame_style) + " input " +
        std::to_string(b.has_input) + "@" + std::to_string(b.input_col) + "," +
        std::to_string(b.input_row) + (b.input ? " set" : " none") +
        (b.saved_screen ? " saved" : " unsaved") + " lines " + std::to_string(b.line_count);
    // Goes through the slots of lines itself rather than up to line_count, so a pointer left
    // behind a refused line would show. An empty line gives "|" and a null slot "|-".
    for (const char *line : b.lines)
        text += line ? std::string("|") + line : std::string("|-");
    return text;
}

std::string repeat(char ch, int n)
{
    return std::string(static_cast<size_t>(n), ch);
}

// Gives each test a running console with a known picture and checks afterwards that the box kept
// no memory. The helpers are public because the lambdas in the refusals table call them from
// outside the class.
class MsgBox : public ::testing::Test
{
  public:
    long blocks_before = 0;
    // Buffer behind edit_string. It is a member because the box keeps a pointer to the input
    // string, which therefore has to outlive the call that registers it.
    uint8_t field[20] = {};

    void SetUp() override
    {
        // Each of the 25 rows is filled with its own letter, from 'b' in row 1 to 'z' in row 25,
        // so text restored to the wrong row cannot pass for the right one.
        vconsole_start(80, 25);
        for (int row = 1; row <= 25; ++row)
            put_text_at(1, row, repeat(static_cast<char>('a' + row % 26), 80).c_str());
        // Counted after the console has started, so that blocks the console itself holds are not
        // charged to the box.
        blocks_before = mem_live_blocks();
    }
    void TearDown() override
    {
        // Disarms an allocation failure that a test may have left set. The block count is then
        // taken after msgbox_end and before vconsole_stop, the same state of the console in which
        // blocks_before was counted.
        mem_fail_nth(0);
        EXPECT_EQ(msgbox_end(), 0);
        EXPECT_EQ(mem_live_blocks(), blocks_before) << "the box released what it held";
        vconsole_stop();
    }
    // A count of 0 gives an active box without lines. The ASSERT macros leave only this helper
    // when they fail, so the calling test still goes on.
    void begin_with_lines(int count, const std::string &line = "hello")
    {
        ASSERT_EQ(msgbox_begin(FRAME, TEXT, 1), 0);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(msgbox_print("%s", line.c_str()), 0);
    }
    // Lays out an input string: the maximum length in byte 0, the text with its NUL from byte 2
    // on. Every call clears and reuses the same 20 bytes, so a test has one such string at a time,
    // and the starting text can be at most 17 characters.
    EditString *edit_string(int m, const char *text)
    {
        std::memset(field, 0, sizeof field);
        field[0] = static_cast<uint8_t>(m);
        std::strcpy(reinterpret_cast<char *>(field + 2), text);
        return field;
    }
};

// One call that has to return 1. What setup does happens before the snapshot is taken, so only the
// effects of call are judged.
struct Refusal {
    const char *name;
    std::function<void(MsgBox &)> setup;
    std::function<int(MsgBox &)> call;
};

// The cases sit just past each limit. On 80 x 25 the frame and blanks take 4 columns and the frame
// 2 rows, which leaves 76 characters and 23 lines; 77 characters and a 24th line are refused. The
// geometries table holds the largest accepted values.
const Refusal refusals[] = {
    // msgbox_begin
    {"begin with frame style 0", [](MsgBox &) {}, [](MsgBox &) { return msgbox_begin(1, 2, 0); }},
    {"begin with frame style 4", [](MsgBox &) {}, [](MsgBox &) { return msgbox_begin(1, 2, 4); }},
    {"begin while a box is active", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) { return msgbox_begin(1, 2, 2); }},
    // msgbox_print
    {"print without a box", [](MsgBox &) {}, [](MsgBox &) { return msgbox_print("x"); }},
    {"print after the box ended",
     [](MsgBox &t) {
         t.begin_with_lines(1);
         msgbox_end();
     },
     [](MsgBox &) { return msgbox_print("x"); }},
    {"print a 24th line", [](MsgBox &t) { t.begin_with_lines(23); },
     [](MsgBox &) { return msgbox_print("x"); }},
    {"print 77 characters on 80 columns", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) { return msgbox_print("%s", repeat('x', 77).c_str()); }},
    {"print output longer than the line buffer", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) { return msgbox_print("%s", repeat('\t', 200).c_str()); }},
    {"print without memory for the copy", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) {
         // Armed inside the call, so the allocations of setup cannot use it up. The 25 characters
         // would widen the box from 9 to 29 columns, so a width changed before the copy failed
         // would show in the state.
         mem_fail_nth(1);
         return msgbox_print("%s", "a longer line than before");
     }},
    // msgbox_add_input
    {"add_input without a box", [](MsgBox &) {},
     [](MsgBox &t) { return msgbox_add_input(1, 1, t.edit_string(5, ""), 0); }},
    {"add_input before any line", [](MsgBox &t) { t.begin_with_lines(0); },
     [](MsgBox &t) { return msgbox_add_input(1, 1, t.edit_string(5, ""), 0); }},
    {"add_input on line 0", [](MsgBox &t) { t.begin_with_lines(2); },
     [](MsgBox &t) { return msgbox_add_input(1, 0, t.edit_string(5, ""), 0); }},
    {"add_input past the last line", [](MsgBox &t) { t.begin_with_lines(2); },
     [](MsgBox &t) { return msgbox_add_input(1, 3, t.edit_string(5, ""), 0); }},
    {"add_input at column 0", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &t) { return msgbox_add_input(0, 1, t.edit_string(5, ""), 0); }},
    {"add_input with maximum 0", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &t) { return msgbox_add_input(1, 1, t.edit_string(0, ""), 0); }},
    {"add_input with maximum 77 on 80 columns", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) {
         // The fixture's buffer has only 20 bytes, too few for a field this wide. 77 is one more
         // than the widest field the geometries table accepts.
         static uint8_t wide[80] = {77};
         return msgbox_add_input(1, 1, wide, 0);
     }},
    {"add_input without a string", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) { return msgbox_add_input(1, 1, nullptr, 0); }},
    {"second add_input",
     [](MsgBox &t) {
         t.begin_with_lines(2);
         msgbox_add_input(1, 1, t.edit_string(5, ""), 0);
     },
     [](MsgBox &t) { return msgbox_add_input(2, 2, t.edit_string(9, ""), INPUT); }},
    // msgbox_show
    {"show without a box", [](MsgBox &) {}, [](MsgBox &) { return msgbox_show(1, 1); }},
    {"show with no line", [](MsgBox &t) { t.begin_with_lines(0); },
     [](MsgBox &) { return msgbox_show(1, 1); }},
    {"show an 80-wide box at column 2", [](MsgBox &t) { t.begin_with_lines(1, repeat('w', 76)); },
     [](MsgBox &) { return msgbox_show(2, 1); }},
    {"show a 25-high box at row 2", [](MsgBox &t) { t.begin_with_lines(23); },
     [](MsgBox &) { return msgbox_show(1, 2); }},
    {"show at column 0", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) { return msgbox_show(0, 5); }},
    {"show at row 0", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) { return msgbox_show(5, 0); }},
    {"show at a negative column", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) { return msgbox_show(-3, 5); }},
    {"show without memory for the save buffer", [](MsgBox &t) { t.begin_with_lines(1); },
     [](MsgBox &) {
         // The box has not been shown yet, so it has no save buffer and msgbox_show has to
         // allocate one.
         mem_fail_nth(1);
         return msgbox_show(1, 1);
     }},
};

TEST_F(MsgBox, RefusalsChangeNothing)
{
    for (const Refusal &row : refusals) {
        SCOPED_TRACE(row.name);
        row.setup(*this);
        // The state, the cells and the console info are taken between setup and call, then
        // compared after it.
        std::string state = state_text(message_box);
        std::vector<ScreenCell> screen = screen_copy();
        TextInfo before, after;
        console_get_info(&before);

        EXPECT_EQ(row.call(*this), 1);

        EXPECT_EQ(state_text(message_box), state);
        EXPECT_TRUE(same_screen(screen_copy(), screen));
        console_get_info(&after);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        // Must come before the next row, whose setup would otherwise run into a failure that the
        // call did not use up. Ending the box matters as well, since msgbox_begin refuses while
        // one is active.
        mem_fail_nth(0);
        msgbox_end();
    }
}

// Lines and an optional input field, with the size the box must have after they are added and
// before it is shown.
struct Geometry {
    const char *name;
    std::vector<std::string> lines;
    int input_max, input_col; // 0: no input field
    int width, height;
};

// Width is the larger of the longest line and the field's last column, plus 4; height is the
// number of lines plus 2. A field of 10 at column 5 ends at column 5 + 10 - 1 = 14, which gives
// 18; a field of 5 at column 1 ends inside a line of 30, which gives 34.
const Geometry geometries[] = {
    {"the help line", {HELP_LINE}, 0, 0, 36, 3},
    {"two help lines", {HELP_LINE, "for option Statistics."}, 0, 0, 36, 4},
    {"an empty line", {""}, 0, 0, 4, 3},
    {"the widest line counts", {"ab", "0123456789", "abc"}, 0, 0, 14, 5},
    {"76 characters on 80 columns", {repeat('x', 76)}, 0, 0, 80, 3},
    {"23 lines", std::vector<std::string>(23, "x"), 0, 0, 5, 25},
    {"input field of 10 at column 5", {"Name:"}, 10, 5, 18, 3},
    {"input field inside the line", {repeat('x', 30)}, 5, 1, 34, 3},
    {"input field up to the last columns", {"x"}, 76, 1, 80, 3},
};

TEST_F(MsgBox, WidthAndHeightFromLinesAndInputField)
{
    for (const Geometry &row : geometries) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(msgbox_begin(FRAME, TEXT, 2), 0);
        for (const std::string &line : row.lines)
            EXPECT_EQ(msgbox_print("%s", line.c_str()), 0);
        // Static because the box holds the pointer until msgbox_end, and 80 bytes long for the
        // field of 76. Only the maximum in byte 0 is set, so the text stays empty.
        static uint8_t s[80];
        s[0] = static_cast<uint8_t>(row.input_max);
        // A maximum of 0 marks a row without a field; passing it on would be refused.
        if (row.input_max != 0) {
            EXPECT_EQ(msgbox_add_input(static_cast<int16_t>(row.input_col), 1, s, 0), 0);
        }
        EXPECT_EQ(message_box.width, row.width);
        EXPECT_EQ(message_box.height, row.height);
        EXPECT_EQ(message_box.line_count, static_cast<int>(row.lines.size()));
        msgbox_end();
    }
}

TEST_F(MsgBox, LinesFormattedAndControlCharactersDropped)
{
    begin_with_lines(0);
    EXPECT_EQ(msgbox_print("for option %d.", 5), 0);
    // Bytes below 32 are dropped, whether they come from the format or from an argument, while
    // 0x7F and 0xB3 stay as characters to draw.
    EXPECT_EQ(msgbox_print("a\tb\nc\x01\x1F%s", "\x7F\xB3"), 0);
    // 76 characters once the tabs are gone.
    EXPECT_EQ(msgbox_print("\t%s\t", repeat('y', 76).c_str()), 0);
    // A NUL in the output ends the line, as it ends a C string; what follows it, even more than
    // the line buffer holds, is not part of the line.
    EXPECT_EQ(msgbox_print("ab%cde", 0), 0);
    // The counterpart in the refusals table is 200 tabs: they overrun the buffer with no NUL
    // before its end, so that line is refused although none of its characters would be kept.
    EXPECT_EQ(msgbox_print("ok%c%s", 0, repeat('x', 200).c_str()), 0);
    // An ASSERT, because the checks below read five line pointers.
    ASSERT_EQ(message_box.line_count, 5);
    EXPECT_STREQ(message_box.lines[0], "for option 5.");
    EXPECT_STREQ(message_box.lines[1], "abc\x7F\xB3");
    EXPECT_EQ(std::strlen(message_box.lines[2]), 76u);
    EXPECT_STREQ(message_box.lines[3], "ab");
    EXPECT_STREQ(message_box.lines[4], "ok");
    EXPECT_EQ(message_box.width, 80);
}

// The box as it waits: the script has no Enter, so the read inside msgbox_show fails the wait
// and leaves the box on the screen to look at.
void show_and_stop_waiting(int16_t col, int16_t row)
{
    // Afterwards the box is still active and drawn, so the caller or TearDown has to end it.
    EXPECT_THROW(msgbox_show(col, row), VirtualKeysExhausted);
}

// The width counts screen cells, not bytes: a frame character is one cell but three bytes in
// UTF-8.
std::string screen_part(int col, int row, int width)
{
    return vconsole_text_utf8(col, row, width);
}

TEST_F(MsgBox, DrawnInPlaceWithFrameAndLines)
{
    ASSERT_EQ(msgbox_begin(FRAME, TEXT, 2), 0);
    msgbox_print("%s", HELP_LINE);
    msgbox_print("for option %s.", "Statistics");
    // The box is 36 x 4, so it covers columns 23 to 58 and rows 20 to 23. The strings below start
    // at column 22 and span 38 cells, which takes in one untouched column on either side.
    show_and_stop_waiting(23, 20);

    // Row r of the screen behind holds the letter 'a' + r % 26.
    EXPECT_EQ(screen_part(22, 19, 38), repeat('t', 38));
    EXPECT_EQ(screen_part(22, 20, 38), "u╔══════════════════════════════════╗u");
    EXPECT_EQ(screen_part(22, 21, 38), "v║ Sorry, no help defined currently ║v");
    EXPECT_EQ(screen_part(22, 22, 38), "w║ for option Statistics.           ║w");
    EXPECT_EQ(screen_part(22, 23, 38), "x╚══════════════════════════════════╝x");
    EXPECT_EQ(screen_part(22, 24, 38), repeat('y', 38));
    for (int col = 23; col <= 58; ++col) {
        SCOPED_TRACE(col);
        // Only the two outer columns have the frame's colour in a text row; the blanks next to
        // them belong to the text.
        bool side = col == 23 || col == 58;
        EXPECT_EQ(vconsole_attr(col, 20), FRAME);
        EXPECT_EQ(vconsole_attr(col, 21), side ? FRAME : TEXT);
        EXPECT_EQ(vconsole_attr(col, 22), side ? FRAME : TEXT);
        EXPECT_EQ(vconsole_attr(col, 23), FRAME);
    }
    EXPECT_EQ(vconsole_cursor_start(), 0x20) << "cursor hidden while the box waits";
}

TEST_F(MsgBox, FrameSets)
{
    const struct {
        FrameStyle style;
        const char *box[3];
    } rows[] = {
        {1, {"┌────┐", "│ ab │", "└────┘"}},
        {2, {"╔════╗", "║ ab ║", "╚════╝"}},
        {3, {"      ", "  ab  ", "      "}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.style);
        ASSERT_EQ(msgbox_begin(FRAME, TEXT, row.style), 0);
        msgbox_print("ab");
        show_and_stop_waiting(2, 3);
        EXPECT_EQ(screen_part(2, 3, 6), row.box[0]);
        EXPECT_EQ(screen_part(2, 4, 6), row.box[1]);
        EXPECT_EQ(screen_part(2, 5, 6), row.box[2]);
        // The wait was broken off, so the box is still active and would make the next msgbox_begin
        // fail. The next box covers the same cells, so what this one leaves there does not matter.
        msgbox_end();
    }
}

TEST_F(MsgBox, LargestBoxFitsOnlyAtTheTopLeft)
{
    // 76 + 4 columns and 23 + 2 rows fill the screen exactly; one column or row further,
    // msgbox_show refuses, as the refusals table checks.
    begin_with_lines(23, repeat('z', 76));
    ASSERT_EQ(message_box.width, 80);
    ASSERT_EQ(message_box.height, 25);
    show_and_stop_waiting(1, 1);
    EXPECT_EQ(screen_part(1, 1, 1), "┌");
    EXPECT_EQ(screen_part(80, 1, 1), "┐");
    EXPECT_EQ(screen_part(1, 25, 1), "└");
    EXPECT_EQ(screen_part(80, 25, 1), "┘");
    EXPECT_EQ(screen_part(1, 24, 80), "│ " + repeat('z', 76) + " │");
}

TEST_F(MsgBox, ScreenAndCallerStateGivenBack)
{
    // A window smaller than the screen, a cursor position and a colour of the caller's own, which
    // the box must put back after drawing at screen position 10,10.
    console_set_window(2, 2, 79, 24);
    console_goto(5, 6);
    console_set_attr(0x4E);
    set_cursor_shape(CS_INSERT);
    TextInfo before, after;
    console_get_info(&before);
    std::vector<ScreenCell> screen = screen_copy();

    begin_with_lines(3);
    // Queued before the call, because msgbox_show returns only once it has read a closing key.
    vconsole_push_key(KC_ENTER);
    EXPECT_EQ(msgbox_show(10, 10), 0);

    EXPECT_TRUE(same_screen(screen_copy(), screen));
    console_get_info(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // The cursor shape is not put back to the caller's: CS_INSERT was set above, and the normal
    // shape, 12 to 13, is expected.
    EXPECT_EQ(vconsole_cursor_start(), 12) << "normal cursor after the box";
    EXPECT_EQ(vconsole_cursor_end(), 13);
    EXPECT_EQ(message_box.active, 1) << "the box stays active until msgbox_end";
    EXPECT_EQ(message_box.line_count, 3);
}

TEST_F(MsgBox, OnlyAnEnterTypedWhileShownClosesIt)
{
    begin_with_lines(1);
    // Keys pushed as waiting were typed before the box appeared and are discarded. Those pushed
    // after them count as typed while it is shown, and only the last one closes it.
    vconsole_push_waiting(KC_ENTER);
    vconsole_push_waiting(key_for_char('x'));
    vconsole_push_key(KC_ESC);
    vconsole_push_key(KC_F1);
    vconsole_push_paste("pasted\r\n"); // text, never an Enter
    vconsole_push_key(key_for_char('y'));
    vconsole_push_key(KC_ENTER);
    EXPECT_EQ(msgbox_show(1, 1), 0);
    EXPECT_EQ(vconsole_keys_left(), 0) << "the typed-ahead Enter closed the box";

    // The opposite check: with a typed-ahead Enter alone the wait finds no key at all and fails.
    vconsole_push_waiting(KC_ENTER);
    show_and_stop_waiting(1, 1);
}

// A click inside the box (the left button released there, frame included) closes it as Enter
// does; a press inside released outside, the other buttons and the wheel do not. A box with an
// input field is left with Enter alone.
TEST_F(MsgBox, AClickInsideClosesItAsEnter)
{
    begin_with_lines(1, HELP_LINE); // columns 25 to 60, rows 20 to 22 at (25, 20)
    // The first release is right of the box and the second above it, so neither closes it, nor do
    // the right button, the wheel or a KC_MOUSE that comes as a plain key. The last click is on
    // the bottom right corner, column 60 and row 22, which still counts as inside.
    push_inputs({mouse_input(MOUSE_PRESS, 30, 21), mouse_input(MOUSE_RELEASE, 70, 21),
                 mouse_input(MOUSE_RELEASE, 40, 5),
                 mouse_input(MOUSE_PRESS, 30, 21, 1, MOUSE_RIGHT),
                 mouse_input(MOUSE_RELEASE, 30, 21, 1, MOUSE_RIGHT),
                 mouse_input(MOUSE_WHEEL_DOWN, 30, 21, 1, 0), key_input(KC_MOUSE),
                 mouse_input(MOUSE_PRESS, 60, 22), mouse_input(MOUSE_RELEASE, 60, 22)});
    EXPECT_EQ(msgbox_show(25, 20), 0);
    EXPECT_EQ(vconsole_keys_left(), 0) << "closed before the click on its corner";
    EXPECT_EQ(msgbox_end(), 0);

    begin_with_lines(1, "Name:");
    ASSERT_EQ(msgbox_add_input(7, 1, edit_string(10, ""), INPUT), 0);
    // The field makes this box 20 columns wide, 25 to 44, so the click at column 27 is inside it.
    // Had it closed the box, the Enter would be left in the queue.
    push_inputs({mouse_input(MOUSE_PRESS, 27, 21), mouse_input(MOUSE_RELEASE, 27, 21),
                 key_input(KC_ENTER)});
    EXPECT_EQ(msgbox_show(25, 20), 0);
    EXPECT_EQ(vconsole_keys_left(), 0) << "a click closed the box with an input field";
}

TEST_F(MsgBox, InputFieldEditedAndReturned)
{
    begin_with_lines(1, "Name:");
    EditString *s = edit_string(8, "abc");
    ASSERT_EQ(msgbox_add_input(7, 1, s, INPUT), 0);
    std::vector<ScreenCell> screen = screen_copy();
    vconsole_push_waiting(KC_ENTER); // typed ahead: the field reads it like any key
    EXPECT_EQ(msgbox_show(10, 10), 0);
    EXPECT_STREQ(edit_text(s), "abc");
    EXPECT_EQ(edit_length(s), 3);

    // The result "xyz" shows that Esc removed both the old text and the typed letter, and that it
    // did not end the input.
    vconsole_push_text("q");
    vconsole_push_key(KC_ESC); // clears the field; the box stays
    vconsole_push_text("xyz");
    vconsole_push_key(KC_ENTER);
    EXPECT_EQ(msgbox_show(10, 10), 0) << "shown again with the same save buffer";
    EXPECT_STREQ(edit_text(s), "xyz");
    EXPECT_EQ(edit_length(s), 3);
    EXPECT_TRUE(same_screen(screen_copy(), screen));
    EXPECT_EQ(vconsole_cursor_start(), 12);
}

TEST_F(MsgBox, PasteOfTwoLinesIntoTheInputFieldKeepsTheBoxOpen)
{
    begin_with_lines(1, "Name:");
    EditString *s = edit_string(20, "");
    ASSERT_EQ(msgbox_add_input(7, 1, s, INPUT), 0);
    // The line break inside the paste becomes a blank in the field. Taken as Enter it would close
    // the box after the first word and leave the rest unread.
    vconsole_push_paste("Hans\nMueller");
    vconsole_push_text("!");
    vconsole_push_key(KC_ENTER);
    EXPECT_EQ(msgbox_show(10, 10), 0);
    EXPECT_STREQ(edit_text(s), "Hans Mueller!");
    EXPECT_EQ(vconsole_keys_left(), 0);
}

TEST_F(MsgBox, InputFieldDrawnInItsPlaceAndColour)
{
    const struct {
        const char *name;
        // attr is what the caller passes and shown is what the cells must have; 0 means that the
        // field takes the frame's colour.
        TextAttr attr, shown;
    } rows[] = {{"own colour", INPUT, INPUT}, {"frame colour", 0, FRAME}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        begin_with_lines(1, "Name:");
        ASSERT_EQ(msgbox_add_input(7, 1, edit_string(8, "abc"), row.attr), 0);
        ASSERT_EQ(message_box.width, 18);
        // Esc clears "abc" first, so the check also shows that the field is blanked to its full 8
        // columns behind the shorter new text.
        vconsole_push_key(KC_ESC);
        vconsole_push_text("pq");
        show_and_stop_waiting(10, 10);
        // Text from column 12; the field from column 10 + 7 + 1 = 18 for 8 columns.
        EXPECT_EQ(screen_part(10, 11, 18), "│ Name: pq       │");
        EXPECT_EQ(vconsole_attr(17, 11), TEXT);
        // The whole field has its colour, the six empty columns after "pq" included.
        for (int col = 18; col <= 25; ++col)
            EXPECT_EQ(vconsole_attr(col, 11), row.shown);
        EXPECT_EQ(vconsole_attr(26, 11), TEXT) << "a blank column before the frame";
        msgbox_end();
    }
}

TEST_F(MsgBox, BoxShownAgainAfterItGrewSavesItsNewSize)
{
    std::vector<ScreenCell> screen = screen_copy();
    begin_with_lines(1, "ab");
    vconsole_push_key(KC_ENTER);
    ASSERT_EQ(msgbox_show(3, 3), 0);
    // The box grows from 6 x 3 to 44 x 8. The save buffer of the first showing is too small for
    // that, and the screen comes back complete only if the new size is saved.
    for (int i = 0; i < 5; ++i)
        msgbox_print("%s", repeat('L', 40).c_str());
    vconsole_push_key(KC_ENTER);
    EXPECT_EQ(msgbox_show(3, 3), 0);
    EXPECT_TRUE(same_screen(screen_copy(), screen));

    msgbox_print("one more");
    show_and_stop_waiting(3, 3);
    EXPECT_EQ(screen_part(3 + 43, 3 + 8, 1), "┘") << "drawn at its new size: 44 x 9";
}

TEST_F(MsgBox, SaveBufferFailureOnRegrowthKeepsTheBox)
{
    begin_with_lines(1, "ab");
    vconsole_push_key(KC_ENTER);
    ASSERT_EQ(msgbox_show(3, 3), 0);
    // Growing from 6 x 3 to 44 x 4 makes the next msgbox_show allocate a larger save buffer, which
    // is the allocation made to fail.
    msgbox_print("%s", repeat('L', 40).c_str());
    std::vector<ScreenCell> screen = screen_copy();
    mem_fail_nth(1);
    EXPECT_EQ(msgbox_show(3, 3), 1);
    EXPECT_TRUE(same_screen(screen_copy(), screen));
    // The armed failure was used up by the refused call, so the same box, its lines still in
    // place, can now be shown without being set up again.
    vconsole_push_key(KC_ENTER);
    EXPECT_EQ(msgbox_show(3, 3), 0);
    EXPECT_TRUE(same_screen(screen_copy(), screen));
}

TEST_F(MsgBox, EndReleasesAndAllowsANewBox)
{
    begin_with_lines(4);
    vconsole_push_key(KC_ENTER);
    // Shown once so that the box holds a save buffer besides its line copies. The check that
    // blocks are in use keeps the later equality from passing for a box that never allocated.
    ASSERT_EQ(msgbox_show(1, 1), 0);
    EXPECT_GT(mem_live_blocks(), blocks_before);
    EXPECT_EQ(msgbox_end(), 0);
    EXPECT_EQ(mem_live_blocks(), blocks_before);
    EXPECT_EQ(message_box.active, 0);
    EXPECT_EQ(message_box.saved_screen, nullptr);
    EXPECT_EQ(msgbox_end(), 0) << "ending twice is harmless";
    // A new box takes over nothing from the old one: no lines, and a width of 4 for the frame and
    // its blanks alone.
    EXPECT_EQ(msgbox_begin(FRAME, TEXT, 3), 0);
    EXPECT_EQ(message_box.line_count, 0);
    EXPECT_EQ(message_box.width, 4);
}

} // namespace
