// The console model on the virtual backend: attributes, cursor types, text placement, rectangles,
// the window, PC-style output, the clock, and the windows of the toolkit: what is drawn under a
// shown window is there when it goes.
#include "ui/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "forms/form.h"
#include "tests/form_bytes.h"
#include "tests/script_backend.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/menubar.h"
#include "ui/msgbox.h"
#include "ui/pulldown.h"
#include "ui/text.h"
#include "ui/virtual_console.h"

using namespace medoffice;

namespace
{

class ConsoleTest : public ::testing::Test
{
  protected:
    void SetUp() override { vconsole_start(80, 25); }
    void TearDown() override { vconsole_stop(); }
};

TextInfo info()
{
    TextInfo t;
    console_get_info(&t);
    return t;
}

TEST(MakeAttr, PacksForegroundAndBackgroundWithoutBlink)
{
    struct Row {
        int fg, bg;
        TextAttr expected;
    } rows[] = {
        {7, 5, 0x57}, {14, 4, 0x4E}, {0, 9, 0x10}, {15, 1, 0x1F}, {31, 15, 0x7F}, {15, 8, 0x0F},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.fg) + " on " + std::to_string(r.bg));
        EXPECT_EQ(make_attr(r.fg, r.bg), r.expected);
    }
}

TEST_F(ConsoleTest, CursorShapesSetTheirScanLines)
{
    struct Row {
        int shape, start, end;
    } rows[] = {
        {CS_INSERT, 10, 13}, {CS_HIDDEN, 0x20, 13}, {CS_NORMAL, 12, 13}, {5, 12, 13}, {-1, 12, 13}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.shape);
        set_cursor_shape(CS_HIDDEN == r.shape ? CS_INSERT : CS_HIDDEN); // start from another type
        set_cursor_shape(r.shape);
        EXPECT_EQ(vconsole_cursor_start(), r.start);
        EXPECT_EQ(vconsole_cursor_end(), r.end);
    }
}

TEST_F(ConsoleTest, StartsBlankWithWholeScreenWindow)
{
    TextInfo t = info();
    EXPECT_EQ(t.win_left, 1);
    EXPECT_EQ(t.win_top, 1);
    EXPECT_EQ(t.win_right, 80);
    EXPECT_EQ(t.win_bottom, 25);
    EXPECT_EQ(t.screen_width, 80);
    EXPECT_EQ(t.screen_height, 25);
    EXPECT_EQ(t.attribute, 0x07);
    EXPECT_EQ(t.cursor_x, 1);
    EXPECT_EQ(t.cursor_y, 1);
    EXPECT_EQ(vconsole_row(25), std::string(80, ' '));
    EXPECT_EQ(vconsole_attr(80, 25), 0x07);
}

TEST_F(ConsoleTest, PutTextAtIsRelativeToTheWindowAndLeavesTheCursor)
{
    console_set_window(11, 6, 20, 10);
    console_goto(3, 2);
    console_set_attr(0x1E);
    put_text_at(2, 3, "abc");
    EXPECT_EQ(vconsole_row(8).substr(10, 5), " abc ");
    EXPECT_EQ(vconsole_attr(12, 8), 0x1E);
    EXPECT_EQ(vconsole_attr(15, 8), 0x07);
    EXPECT_EQ(console_cursor_col(), 3);
    EXPECT_EQ(console_cursor_row(), 2);
}

TEST_F(ConsoleTest, PutTextAtPlacement)
{
    struct Row {
        const char *name;
        int left, col, row;
        std::string text;
        int first_col, count; // cells expected written, absolute
    } rows[] = {
        {"empty text writes nothing", 1, 5, 1, "", 5, 0},
        {"not clipped at the window's right edge", 71, 8, 1, "abcdef", 78, 3},
        {"cut at the screen's right edge", 1, 78, 1, "abcdef", 78, 3},
        {"cut after 132 characters", 1, 1, 1, std::string(200, 'x'), 1, 80},
        {"row below the screen writes nothing", 1, 1, 26, "abc", 1, 0},
        {"columns left of the screen are cut", 1, -1, 1, "abcd", 1, 2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        vconsole_start(80, 25);
        console_set_window(r.left, 1, r.left == 1 ? 80 : r.left + 4, 25);
        console_set_attr(0x4E);
        put_text_at(r.col, r.row, r.text.c_str());
        int written = 0;
        for (int c = 1; c <= 80; ++c)
            if (vconsole_attr(c, 1) == 0x4E) {
                EXPECT_GE(c, r.first_col);
                ++written;
            }
        EXPECT_EQ(written, r.count);
    }
}

TEST_F(ConsoleTest, PutTextStopsAt132CharactersOnAWideScreen)
{
    vconsole_start(132, 5);
    put_text_at(1, 1, std::string(140, 'y').c_str());
    EXPECT_EQ(vconsole_row(1), std::string(132, 'y'));
    vconsole_start(132, 5);
    put_text_at(5, 1, std::string(140, 'y').c_str());
    EXPECT_EQ(vconsole_row(1), std::string(4, ' ') + std::string(128, 'y'));
}

TEST_F(ConsoleTest, SaveAndRestoreRectRoundTripExactly)
{
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            console_set_attr(static_cast<TextAttr>((col * 7 + row) & 0x7F));
            char ch[2] = {static_cast<char>(32 + (col + row) % 200), 0};
            put_text_at(col, row, ch);
        }
    std::vector<ConsoleCell> before(80 * 25), saved(10 * 4), after(80 * 25);
    ASSERT_EQ(console_save_rect(1, 1, 80, 25, before.data()), 1);
    console_set_window(5, 5, 30, 20);
    console_goto(4, 3);
    ASSERT_EQ(console_save_rect(71, 22, 80, 25, saved.data()), 1);
    EXPECT_EQ(saved[0].ch, before[21 * 80 + 70].ch);
    EXPECT_EQ(saved[39].attr, before[24 * 80 + 79].attr);
    console_set_attr(0x70);
    console_set_window(1, 1, 80, 25);
    console_clear();
    console_set_window(5, 5, 30, 20);
    console_goto(4, 3);
    ASSERT_EQ(console_restore_rect(71, 22, 80, 25, saved.data()), 1);
    TextInfo t = info();
    EXPECT_EQ(t.win_left, 5);
    EXPECT_EQ(t.win_bottom, 20);
    EXPECT_EQ(t.cursor_x, 4);
    EXPECT_EQ(t.cursor_y, 3);
    ASSERT_EQ(console_save_rect(1, 1, 80, 25, after.data()), 1);
    for (int row = 22; row <= 25; ++row)
        for (int col = 71; col <= 80; ++col) {
            size_t i = static_cast<size_t>((row - 1) * 80 + col - 1);
            EXPECT_EQ(after[i].ch, before[i].ch);
            EXPECT_EQ(after[i].attr, before[i].attr);
        }
    EXPECT_EQ(after[0].ch, ' ');
    EXPECT_EQ(after[0].attr, 0x70);
}

TEST_F(ConsoleTest, RectanglesOffTheScreenAreRefusedUntouched)
{
    ConsoleCell buffer[4] = {{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4}};
    EXPECT_EQ(console_save_rect(80, 25, 81, 25, buffer), 0);
    EXPECT_EQ(console_save_rect(0, 1, 1, 1, buffer), 0);
    EXPECT_EQ(console_save_rect(3, 1, 2, 1, buffer), 0);
    EXPECT_EQ(buffer[0].ch, 'a');
    EXPECT_EQ(console_restore_rect(79, 26, 80, 26, buffer), 0);
    EXPECT_EQ(vconsole_char(79, 25), ' ');
}

// Scrolling a rectangle moves its cells, blanks the rows it leaves and tells the backend of the
// one scroll since it last asked; scrolls that do not add up to one tell it of none.
TEST_F(ConsoleTest, ScrollRectMovesCellsAndTellsTheBackendOfTheScroll)
{
    auto fill = [] {
        for (int row = 1; row <= 6; ++row)
            put_text_at(1, row, std::string(10, static_cast<char>('0' + row)).c_str());
    };
    struct Scroll {
        int top, bottom, lines;
    };
    const struct {
        const char *name;
        std::vector<Scroll> scrolls;
        int result;           // of the last scroll
        const char *column_5; // rows 1-6 at column 5 afterwards
        int top, bottom, lines;
    } rows[] = {
        {"up by one", {{2, 5, 1}}, 1, "1345 6", 2, 5, 1},
        {"down by two", {{2, 5, -2}}, 1, "1  236", 2, 5, -2},
        {"two that add up", {{2, 5, 1}, {2, 5, 1}}, 1, "145  6", 2, 5, 2},
        {"two that cancel", {{2, 5, 1}, {2, 5, -1}}, 1, "1 3456", 2, 5, 0},
        {"different rows: no hint", {{2, 5, 1}, {1, 6, 1}}, 1, "345 6 ", 0, 0, 0},
        {"the whole height is refused", {{2, 5, 4}}, 0, "123456", 0, 0, 0},
        {"no lines is refused", {{2, 5, 0}}, 0, "123456", 0, 0, 0},
        {"off the screen is refused", {{20, 26, 1}}, 0, "123456", 0, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fill();
        int top = 0, bottom = 0, lines = 0;
        console_take_scroll(&top, &bottom, &lines);
        console_set_attr(0x1E);
        int result = -1;
        for (const Scroll &s : row.scrolls)
            result = console_scroll_rect(3, s.top, 7, s.bottom, s.lines);
        console_set_attr(0x07);
        EXPECT_EQ(result, row.result);
        std::string column;
        for (int r = 1; r <= 6; ++r)
            column += static_cast<char>(vconsole_char(5, r));
        EXPECT_EQ(column, row.column_5);
        EXPECT_EQ(vconsole_char(2, 3), '3') << "outside the rectangle nothing moves";
        console_take_scroll(&top, &bottom, &lines);
        EXPECT_EQ(lines, row.lines);
        if (lines != 0) {
            EXPECT_EQ(top, row.top);
            EXPECT_EQ(bottom, row.bottom);
        }
        console_take_scroll(&top, &bottom, &lines);
        EXPECT_EQ(lines, 0) << "told once";
    }
    // The rows left behind are blank in the attribute of the scroll.
    fill();
    console_set_attr(0x1E);
    console_scroll_rect(3, 2, 7, 5, 1);
    EXPECT_EQ(vconsole_char(5, 5), ' ');
    EXPECT_EQ(vconsole_attr(5, 5), 0x1E);
    EXPECT_EQ(vconsole_attr(5, 4), 0x07);
}

TEST_F(ConsoleTest, ClearFillsOnlyTheWindowAndHomesTheCursor)
{
    console_set_window(3, 2, 6, 3);
    console_set_attr(0x2F);
    console_goto(2, 2);
    console_clear();
    EXPECT_EQ(console_cursor_col(), 1);
    EXPECT_EQ(console_cursor_row(), 1);
    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= 8; ++col) {
            bool inside = col >= 3 && col <= 6 && row >= 2 && row <= 3;
            EXPECT_EQ(vconsole_attr(col, row), inside ? 0x2F : 0x07) << col << "," << row;
        }
}

TEST_F(ConsoleTest, CursorPositionsAreWindowRelativeAndOutsidePositionsIgnored)
{
    console_set_window(10, 5, 19, 9);
    EXPECT_EQ(console_cursor_col(), 1);
    console_goto(10, 5);
    EXPECT_EQ(console_cursor_col(), 10);
    EXPECT_EQ(console_cursor_row(), 5);
    console_goto(11, 1);
    console_goto(1, 6);
    console_goto(0, 1);
    EXPECT_EQ(console_cursor_col(), 10);
    EXPECT_EQ(console_cursor_row(), 5);
    console_printf("Z"); // the last cell of the window: the window scrolls at once, as a PC's does
    EXPECT_EQ(vconsole_char(19, 8), 'Z');
    EXPECT_EQ(vconsole_char(19, 9), ' ');
    EXPECT_EQ(console_cursor_col(), 1);
    int col, row, start, end;
    console_set_window(1, 1, 80, 25);
    console_goto(5, 6);
    console_cursor_state(&col, &row, &start, &end);
    EXPECT_EQ(col, 5);
    EXPECT_EQ(row, 6);
}

TEST_F(ConsoleTest, WindowsThatLeaveTheScreenAreIgnored)
{
    console_set_window(2, 2, 81, 10);
    console_set_window(5, 5, 4, 10);
    console_set_window(0, 1, 10, 10);
    TextInfo t = info();
    EXPECT_EQ(t.win_left, 1);
    EXPECT_EQ(t.win_right, 80);
    EXPECT_EQ(t.win_bottom, 25);
}

TEST_F(ConsoleTest, PrintfWrapsAtTheWindowEdgeAndScrollsTheWindow)
{
    console_set_window(3, 2, 6, 3); // 4 x 2
    console_set_attr(0x1F);
    console_clear();
    put_text_at(1, 0, "keep"); // row 1, above the window
    EXPECT_EQ(console_printf("abcdefgh"), 8);
    // The window filled and scrolled once as the last cell was written.
    EXPECT_EQ(vconsole_row(2).substr(2, 4), "efgh");
    EXPECT_EQ(vconsole_row(3).substr(2, 4), "    ");
    EXPECT_EQ(vconsole_attr(3, 3), 0x1F);
    EXPECT_EQ(console_cursor_col(), 1);
    EXPECT_EQ(console_cursor_row(), 2);
    EXPECT_EQ(vconsole_row(1).substr(2, 4), "keep");
    EXPECT_EQ(vconsole_row(4).substr(2, 4), "    ");
    EXPECT_EQ(vconsole_attr(3, 4), 0x07);
}

TEST_F(ConsoleTest, ControlBytesInOutput)
{
    console_printf("ab\rX");
    EXPECT_EQ(vconsole_row(1).substr(0, 3), "Xb ");
    console_printf("\nnext");
    EXPECT_EQ(vconsole_row(2).substr(0, 4), "next");
    console_printf("\b\bYZ");
    EXPECT_EQ(vconsole_row(2).substr(0, 4), "neYZ");
    console_printf("\a");
    EXPECT_EQ(vconsole_beeps(), 1);
    console_printf("\t\x1b[2J");
    EXPECT_EQ(vconsole_text_utf8(5, 2, 5), "○←[2J");
    console_put_char(0xC9);
    EXPECT_EQ(vconsole_text_utf8(10, 2, 1), "╔");
    // Control bytes other than BEL, BS, LF and CR are glyphs: the tab a circle, ESC an arrow.
    EXPECT_EQ(vconsole_text_utf8(1, 2, 10), "neYZ○←[2J╔");
}

TEST_F(ConsoleTest, BeepPlaysThroughTheSpeaker)
{
    beep();
    beep();
    EXPECT_EQ(vconsole_beeps(), 2);
}

// ---- The clock ----

struct ScopedTimeZone {
    std::string old;
    bool had;
    explicit ScopedTimeZone(const char *zone)
    {
        const char *o = std::getenv("TZ");
        had = o != nullptr;
        if (had)
            old = o;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

std::time_t utc(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

TEST(Clock, LocalDatesAcrossDaylightSavingChanges)
{
    ScopedTimeZone zone("Europe/Berlin");
    struct Row {
        const char *name;
        std::time_t instant;
        long offset;
        int day, month, year;
    } rows[] = {
        {"ordinary day, today", utc(1996, 3, 1, 11, 0), 0, 1, 3, 96},
        {"ordinary day, tomorrow over a year end", utc(1999, 12, 31, 12, 0), 86400, 1, 1, 100},
        {"leap day, yesterday", utc(2000, 3, 1, 8, 0), -86400, 29, 2, 100},
        {"local date differs from UTC", utc(2026, 6, 30, 22, 30), 0, 1, 7, 126},
        // 25-hour day: 00:30 CEST on 25 October 2026; 86400 s later it is still the 25th.
        {"tomorrow on a 25-hour day", utc(2026, 10, 24, 22, 30), 86400, 26, 10, 126},
        {"yesterday after a 25-hour day", utc(2026, 10, 25, 23, 30), -86400, 25, 10, 126},
        // 23:30 CET on 28 March 2026; 86400 s later it is already the 30th.
        {"tomorrow before a 23-hour day", utc(2026, 3, 28, 22, 30), 86400, 29, 3, 126},
        {"yesterday after a 23-hour day", utc(2026, 3, 30, 0, 30), -86400, 29, 3, 126},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        int day = 0, month = 0, year = 0;
        clock_local_date(r.instant, r.offset, &day, &month, &year);
        EXPECT_EQ(day, r.day);
        EXPECT_EQ(month, r.month);
        EXPECT_EQ(year, r.year);
    }
}

TEST_F(ConsoleTest, CurrentDateFollowsTheVirtualClock)
{
    vconsole_set_date(31, 12, 1999);
    int day, month, year;
    current_date(0, &day, &month, &year);
    EXPECT_EQ(day, 31);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(year, 99);
    current_date(86400, &day, &month, &year);
    EXPECT_EQ(day, 1);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(year, 100);
    vconsole_set_date(1, 3, 2000);
    current_date(-86400, &day, &month, &year);
    EXPECT_EQ(day, 29);
    EXPECT_EQ(month, 2);
}

// ---- Windows of the toolkit ----------------------------------------------------------------

// The row's text from a column on.
std::string text_at(int col, int row, int count)
{
    return vconsole_row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(count));
}

void put_at(int col, int row, const char *text)
{
    put_text_at(col, row, text);
}

// Windows stack in the order they open; drawing into one goes under the windows above it, into
// the cells they keep, and a window closed out of order gives back what it kept under the others.
TEST_F(ConsoleTest, DrawingUnderWindowsIsThereWhenTheyGo)
{
    const struct {
        const char *name;
        // Opens windows, draws, closes some; the row 1 text from column 1 is then expected.
        void (*run)();
        const char *while_shown; // row 1 while the upper windows are still open
        const char *after;       // row 1 once every window has gone
    } rows[] = {
        {"drawing into a window that another covers",
         [] {
             ConsoleWindow *low = console_window_open(1, 1, 10, 1);
             put_at(1, 1, "low-------");
             ConsoleWindow *high = console_window_open(4, 1, 6, 1);
             put_at(4, 1, "HHH");
             ConsoleDrawing d;
             console_draw_begin(&d, low);
             put_at(1, 1, "0123456789");
             console_draw_end(&d);
             EXPECT_EQ(text_at(1, 1, 10), "012HHH6789");
             console_window_release(high);
             EXPECT_EQ(text_at(1, 1, 10), "0123456789");
             console_window_release(low);
         },
         "012HHH6789", "          "},
        {"the lowest window above it that covers a cell keeps it",
         [] {
             ConsoleWindow *low = console_window_open(1, 1, 10, 1);
             ConsoleWindow *mid = console_window_open(2, 1, 5, 1);
             put_at(2, 1, "MMMM");
             ConsoleWindow *top = console_window_open(4, 1, 8, 1);
             put_at(4, 1, "TTTTT");
             ConsoleDrawing d;
             console_draw_begin(&d, low);
             put_at(1, 1, "abcdefghij");
             console_draw_end(&d);
             console_window_release(top);
             EXPECT_EQ(text_at(1, 1, 10), "aMMMMfghij") << "under mid still";
             console_window_release(mid);
             EXPECT_EQ(text_at(1, 1, 10), "abcdefghij");
             console_window_release(low);
         },
         "aMMMMfghij", "          "},
        {"a window closed under another",
         [] {
             put_at(1, 1, "screen....");
             ConsoleWindow *low = console_window_open(1, 1, 10, 1);
             put_at(1, 1, "LLLLLLLLLL");
             ConsoleWindow *high = console_window_open(5, 1, 7, 1);
             put_at(5, 1, "HHH");
             console_window_release(low);
             EXPECT_EQ(text_at(1, 1, 10), "screHHH...");
             console_window_release(high);
         },
         "screHHH...", "screen...."},
        {"drawing that names no window goes on top",
         [] {
             ConsoleWindow *w = console_window_open(1, 1, 10, 1);
             put_at(1, 1, "on top");
             console_window_release(w);
         },
         "on top    ", "          "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        vconsole_start(80, 25);
        row.run();
        EXPECT_EQ(text_at(1, 1, 10), row.after);
        EXPECT_EQ(mem_live_blocks(), 0);
    }
}

// A window of an earlier install of the console is no longer on the screen: closing it puts
// nothing back; a held window serves again when it is large enough.
TEST_F(ConsoleTest, WindowsOfAnEarlierScreenAndHeldWindows)
{
    ConsoleWindow *old = console_window_open(1, 1, 4, 1);
    vconsole_start(80, 25);
    put_at(1, 1, "new");
    console_window_release(old);
    EXPECT_EQ(text_at(1, 1, 3), "new");

    ConsoleWindow *w = console_window_open(1, 1, 10, 2);
    console_window_close(w);
    EXPECT_EQ(console_window_open(2, 2, 5, 3, w), w) << "large enough";
    console_window_close(w);
    ConsoleWindow *larger = console_window_open(1, 1, 20, 2, w);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(mem_live_blocks(), 1) << "the smaller one released";
    console_window_close(larger);
    mem_fail_nth(1);
    EXPECT_EQ(console_window_open(1, 1, 40, 2, larger), nullptr);
    EXPECT_EQ(console_window_open(1, 1, 81, 1), nullptr) << "off the screen";
    console_window_release(larger);
    EXPECT_EQ(mem_live_blocks(), 0);
}

// Every window of the toolkit over a form field that the program sets while the window is
// shown (the status form's numbers under an open pull-down): when the window goes, the field
// shows its last value, not the one saved when the window came.
TEST(ToolkitWindows, AFieldSetUnderAShownWindowShowsItsValueWhenTheWindowGoes)
{
    static Form form;
    static const char *const items[] = {"One", "Two", nullptr};
    static PullDown pd;
    static MenuBar bar;
    static PullDown *const menus[] = {nullptr, nullptr};
    static const char *const titles[] = {"A", "B", nullptr};
    auto set_menu = [](int32_t n) {
        FieldValue v{};
        v.number = n;
        EXPECT_EQ(form_set_field(&form, 1, &v), 1);
    };
    const struct {
        const char *name;
        int form_row, field_row; // where the form opens, its field's row in it (0: the frame's)
        void (*run)(ScriptBackend &, void (*set)(int32_t));
    } rows[] = {
        {"pull-down", 2, 1,
         [](ScriptBackend &, void (*set)(int32_t)) {
             pulldown_init(&pd, "T", 0x3E, 0x31, 0x5F, 0x1F, 0x57, PD_END_ESC, 2, items);
             ASSERT_EQ(pulldown_show(&pd, 1, 2), 0);
             set(7);
             EXPECT_NE(text_at(2, 3, 2), " 7") << "the pull-down covers the field";
             pulldown_hide(&pd);
         }},
        {"message box", 2, 1,
         [](ScriptBackend &console, void (*set)(int32_t)) {
             msgbox_begin(0x79, 0x71, 1);
             msgbox_print("a box over the field");
             console.push(KC_ENTER, [set] { set(7); });
             EXPECT_EQ(msgbox_show(1, 2), 0);
             msgbox_end();
         }},
        {"menu bar row", 1, 0,
         [](ScriptBackend &console, void (*set)(int32_t)) {
             menubar_init(&bar, 0x1F, 0x1E, 0x4E, titles, menus);
             int16_t title = 0, item = 0;
             console.push(KC_ESC, [set] { set(7); });
             EXPECT_EQ(menubar_run(&bar, &title, &item), 0);
             menubar_close(&bar);
         }},
        {"form window", 2, 1,
         [](ScriptBackend &, void (*set)(int32_t)) {
             static Form cover;
             ASSERT_EQ(read_form(FormBytes(0, 0x4F, 8, 4, 1), &cover), 1);
             ASSERT_EQ(form_open(&cover, 1, 1), 1);
             set(7);
             form_close(&cover);
             form_free(&cover);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptBackend console(80, 25);
        FormBytes file(1, 0x1F, 12, 3, 1);
        file.record(FieldRecord("menu", FT_NUMBER, 2)
                        .at(1, static_cast<uint8_t>(row.field_row))
                        .attr(0x1E));
        ASSERT_EQ(read_form(file, &form), 1);
        ASSERT_EQ(form_open(&form, 1, static_cast<int16_t>(row.form_row)), 1);
        set_menu(3);
        row.run(console, set_menu);
        EXPECT_EQ(text_at(2, row.form_row + row.field_row, 2), " 7");
        form_close(&form);
        form_free(&form);
        EXPECT_EQ(mem_live_blocks(), 0);
    }
}

// ---- Cells of any character ---------------------------------------------------------------

// The UTF-8 text mode for one test.
class Utf8Console : public ConsoleTest
{
  protected:
    void SetUp() override
    {
        text_set_mode(TEXT_UTF8);
        ConsoleTest::SetUp();
    }
    void TearDown() override
    {
        ConsoleTest::TearDown();
        text_set_mode(TEXT_CP437);
    }
};

std::string utf8_at(int col, int row, int count)
{
    return vconsole_text_utf8(col, row, count);
}

// A wide character takes two cells and is never split: a write over either half blanks both, and
// an edge that would cut one leaves a blank.
TEST_F(Utf8Console, WideCharactersAreTwoCellsNeverSplit)
{
    const struct {
        const char *name;
        void (*draw)();
        int col;              // of the six cells looked at on row 1
        const char *expected; // as UTF-8, the picture a person sees
    } rows[] = {
        {"two wide characters", [] { put_text_at(1, 1, "山田"); }, 1, "山田  "},
        {"a write over the second half blanks the first",
         [] {
             put_text_at(1, 1, "山田");
             put_text_at(2, 1, "x");
         },
         1, " x田  "},
        {"a write over the first half blanks the second",
         [] {
             put_text_at(1, 1, "山田");
             put_text_at(3, 1, "x");
         },
         1, "山x   "},
        {"a code page 437 byte over half of one",
         [] {
             put_text_at(1, 1, "山");
             put_cp437_at(2, 1, "\xCD");
         },
         1, " ═    "},
        {"the screen's edge that would cut one leaves a blank", [] { put_text_at(78, 1, "ab山"); },
         75, "   ab "},
        {"printf wraps one that the window's edge would cut, its column blank",
         [] {
             put_text_at(1, 1, "......");
             console_set_window(1, 1, 5, 3);
             console_goto(5, 1);
             console_printf("山");
             console_set_window(1, 1, 80, 25);
         },
         1, ".... ."},
        {"a character refused for the screen shows as U+FFFD",
         [] { put_text_at(1, 1, "a\u202Eb\xFF"); }, 1, "a\uFFFDb\uFFFD  "},
        {"a decomposed letter is its composed character", [] { put_text_at(1, 1, "Mu\u0308ller"); },
         1, "Müller"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        console_clear();
        row.draw();
        EXPECT_EQ(utf8_at(row.col, 1, 6), row.expected);
    }
    console_clear();
    console_set_window(1, 1, 5, 3);
    console_goto(5, 1);
    console_printf("山");
    console_set_window(1, 1, 80, 25);
    EXPECT_EQ(utf8_at(1, 2, 2), "山") << "on the next line";
    EXPECT_EQ(console_cells()[80].part, CELL_WIDE);
    EXPECT_EQ(console_cells()[81].part, CELL_TRAIL);
}

TEST_F(Utf8Console, Cp437CallsAndByteOutputKeepTheirMeaning)
{
    put_cp437_at(1, 1, "M\x81ller");
    EXPECT_EQ(utf8_at(1, 1, 6), "Müller");
    // console_put_char takes a character's bytes one at a time and draws it whole.
    console_goto(1, 2);
    for (char c : std::string("Łukasz"))
        console_put_char(static_cast<uint8_t>(c));
    EXPECT_EQ(utf8_at(1, 2, 6), "Łukasz");
    EXPECT_EQ(console_cursor_col(), 7);

    vconsole_stop();
    text_set_mode(TEXT_CP437);
    vconsole_start(80, 25);
    put_text_at(1, 1, "Müller");
    EXPECT_EQ(utf8_at(1, 1, 7), "M├╝ller") << "a code page 437 program's bytes are glyphs";
    text_set_mode(TEXT_UTF8);
}

// Saved rectangles of 2-byte cells lose what code page 437 lacks; whole cells keep everything,
// also a wide character cut by the rectangle's edge.
TEST_F(Utf8Console, SavedCellsKeepEveryCharacterTwoByteCellsLoseWhatCodePage437Lacks)
{
    put_text_at(1, 1, "Łukasz 山田 Zoë");
    const std::string before = utf8_at(1, 1, 16);

    ConsoleCell two[16];
    ASSERT_EQ(console_save_rect(1, 1, 16, 1, two), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(two), 4), std::string("?\x07u\x07"));
    EXPECT_EQ(two[7].ch, '?');
    EXPECT_EQ(two[8].ch, ' ');
    EXPECT_EQ(two[14].ch, 0x89) << "ë is a glyph of the code page";
    console_clear();
    ASSERT_EQ(console_restore_rect(1, 1, 16, 1, two), 1);
    EXPECT_EQ(utf8_at(1, 1, 16), "?ukasz ? ?  Zoë ");

    ScreenCell whole[16];
    console_clear();
    put_text_at(1, 1, "Łukasz 山田 Zoë");
    ASSERT_EQ(console_save_cells(1, 1, 16, 1, whole), 1);
    console_clear();
    ASSERT_EQ(console_restore_cells(1, 1, 16, 1, whole), 1);
    EXPECT_EQ(utf8_at(1, 1, 16), before);

    // Columns 9 to 11 hold the second half of 山 and all of 田.
    ScreenCell part[3];
    ASSERT_EQ(console_save_cells(9, 1, 11, 1, part), 1);
    put_text_at(8, 1, "xxxx");
    ASSERT_EQ(console_restore_cells(9, 1, 11, 1, part), 1);
    EXPECT_EQ(utf8_at(1, 1, 16), before);
}

// A window whose edge cuts a wide character shows a blank for the half outside while it draws
// over the other, and gives the character back whole.
TEST_F(Utf8Console, AWindowOverHalfOfAWideCharacterGivesItBackWhole)
{
    put_text_at(1, 1, "a山田b");
    const std::string before = utf8_at(1, 1, 6);
    ConsoleWindow *w = console_window_open(3, 1, 4, 1); // the second half of 山, the first of 田
    ASSERT_NE(w, nullptr);
    ConsoleDrawing d;
    console_draw_begin(&d, w);
    put_text_at(3, 1, "==");
    console_draw_end(&d);
    EXPECT_EQ(utf8_at(1, 1, 6), "a == b");
    console_window_release(w);
    EXPECT_EQ(utf8_at(1, 1, 6), before);
}

// The toolkit's windows keep every character under them: a pull-down and a message box over a
// field of "Łukasz 山田", the pull-down's edge cutting 山, leave it exact, and show their own
// texts of any script measured in columns.
TEST_F(Utf8Console, APullDownAndAMessageBoxOverAnyScriptLeaveItExact)
{
    console_set_attr(0x1E);
    put_text_at(1, 3, "Łukasz 山田 Nguyễn");
    auto cells = [] {
        return std::string(reinterpret_cast<const char *>(console_cells()),
                           80 * 25 * sizeof(ScreenCell));
    };
    const std::string before = cells();

    static const char *const items[] = {"Łukasz", "山田太郎", nullptr};
    PullDown pd;
    ASSERT_EQ(pulldown_init(&pd, "Ärzte", 0x3E, 0x31, 0x5F, 0x1F, 0x57, PD_END_ESC, 1, items), 0);
    EXPECT_EQ(pd.width, 13) << "the title's 5 columns and 4, and 4";
    ASSERT_EQ(pulldown_show(&pd, 9, 2), 0); // its left edge on the second half of 山
    EXPECT_EQ(utf8_at(9, 2, 13), "┌─┤ Ärzte ├─┐");
    EXPECT_EQ(utf8_at(9, 4, 13), "│ 山田太郎  │");
    EXPECT_EQ(utf8_at(1, 3, 9), "Łukasz  │") << "the half of 山 outside shows a blank";
    pulldown_hide(&pd);
    EXPECT_EQ(cells(), before);

    msgbox_begin(0x79, 0x71, 1);
    msgbox_print("Zoë 山田");
    vconsole_push_key(KC_ENTER, [] { EXPECT_EQ(utf8_at(5, 3, 12), "│ Zoë 山田 │"); });
    EXPECT_EQ(msgbox_show(5, 2), 0);
    msgbox_end();
    EXPECT_EQ(cells(), before);
}

} // namespace
