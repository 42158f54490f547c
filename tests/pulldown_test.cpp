// Pull-down menus on the virtual console: sizing and refusals, the frame and title line, fitting
// at the screen's edges, the highlight, ending keys, help, enabling, hiding and the save buffer.
#include "ui/pulldown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/console_fixture.h"
#include "tests/script_backend.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/virtual_console.h"

namespace
{

// Five different values, so a cell's attribute alone tells which part of the pull-down drew it.
// The colour checks below depend on no two of them being equal.
constexpr TextAttr TITLE = 0x3E, FRAME = 0x31, ITEM = 0x5F, SELECT = 0x1F, DISABLED = 0x57;

// The list ends at the null pointer, which is how the item count is found. The longest text has
// five characters and would need a width of 9, so the title "Menu" decides it: 4 + 8 = 12 columns,
// and 5 + 2 = 7 rows.
const char *five_items[] = {"One", "Two", "Three", "Four", "Five", nullptr};
// As the program's Load/Store: in two items Up and Down both reach the other item.
const char *two_items[] = {"One", "Two", nullptr};

// Holds the shared steps: set up a record, queue keys and run it, and read the colours back from
// the screen. Each test starts on an 80 x 25 console and must use up every key it pushes.
class PullDownTest : public ConsoleFixture
{
  protected:
    void SetUp() override { start(80, 25); }
    void TearDown() override
    {
        // A run that ends too early leaves keys behind, which its result alone may not show. The
        // count is taken before the base class tears the console down.
        EXPECT_EQ(vconsole_keys_left(), 0) << "keys left unread";
        ConsoleFixture::TearDown();
    }

    // Gives back the result of pulldown_init, 0 when accepted and 1 when refused. The defaults
    // make a pull-down with a single-line frame that Esc may end, so a test names only what it
    // varies.
    int init(PullDown *pd, const char *const *items, uint8_t options = PD_END_ESC,
             FrameStyle style = 1, const char *title = "Menu")
    {
        return pulldown_init(pd, title, TITLE, FRAME, ITEM, SELECT, DISABLED, options, style,
                             items);
    }

    // Pushes the keys and then Enter, runs, and gives the chosen item.
    int run_keys(PullDown *pd, std::vector<KeyCode> keys)
    {
        // All keys are queued before the run starts, since the run takes them from the queue. None
        // of them may be an ending key: the Enter pushed last would then stay unread and fail the
        // check in TearDown.
        for (KeyCode k : keys)
            vconsole_push_key(k);
        vconsole_push_key(KC_ENTER);
        return pulldown_run(pd);
    }

    // The attribute of each item line of a shown pull-down, as one letter per item:
    // S highlighted, I enabled, D disabled, ? anything else.
    static std::string item_colours(const PullDown &pd)
    {
        std::string out;
        // The frame takes two of the lines, so height - 2 is the number of items, and item i is on
        // row pd.row + i. The cell sampled is the blank between the frame and the text, which has
        // the item's colour too. Five items with the second disabled and the third highlighted
        // give "IDSII".
        for (int i = 1; i <= pd.height - 2; ++i) {
            TextAttr a = vconsole_attr(pd.col + 1, pd.row + i);
            out += a == SELECT ? 'S' : a == ITEM ? 'I' : a == DISABLED ? 'D' : '?';
        }
        return out;
    }

    // A reference and not a copy, because members are initialised before SetUp runs; each use
    // reads the value that live_ has at that moment.
    const long &blocks_before = live_; // a save buffer held is a block
};

// The count is in screen cells and not in bytes: a frame character is one cell but three bytes of
// UTF-8, so the length of the returned string can exceed count.
std::string cells(int col, int row, int count)
{
    return vconsole_text_utf8(col, row, count);
}

// Fills the screen with a pattern in varied colours, so that restoring can be told from blanking.
void fill_pattern()
{
    // Row r gets the attribute r and 80 copies of the letter 'A' + r, so row 2 is all C, row 5 all
    // F and row 25 all Z. A row restored in the wrong place or colour therefore shows.
    for (int row = 1; row <= 25; ++row) {
        console_set_attr(static_cast<TextAttr>(row));
        put_text_at(1, row, std::string(80, static_cast<char>('A' + row % 26)).c_str());
    }
    console_set_attr(0x07);
}

// The width is the larger of the title's length + 8 and the longest item's length + 4; the height
// is the number of items + 2. Sizes are checked against the 80 x 25 screen, and fewer than two
// items or a frame style outside 1 to 3 is refused as well.
TEST_F(PullDownTest, InitSizesAndRefuses)
{
    const char *one[] = {"Only", nullptr};
    const char *two[] = {"A", "B", nullptr};
    const char *long_item[] = {"A much longer item", "B", nullptr};
    const char *too_wide[] = {"This item text is far too wide for a screen of eighty columns, "
                              "it has well over seventy-six characters",
                              "B", nullptr};
    // All entries may point to the same literal, since only their number matters here. The null
    // pointer has to be added by hand, as a vector brings no terminator of its own.
    std::vector<const char *> tall(24, "x");
    tall.push_back(nullptr); // 24 items: height 26 on 25 rows
    std::vector<const char *> fits(23, "x");
    fits.push_back(nullptr); // 23 items: height 25
    struct Row {
        const char *name;
        const char *const *items;
        const char *title;
        FrameStyle style;
        int result, width, height;
    } rows[] = {
        {"one item refused", one, "Menu", 1, 1, 12, 3},
        {"two items accepted", two, "Menu", 1, 0, 12, 4},
        {"short items: title + 8", two, "Records", 2, 0, 15, 4},
        {"long item: its length + 4", long_item, "Menu", 3, 0, 22, 4},
        {"null title counts as empty", two, nullptr, 1, 0, 8, 4},
        {"wider than the screen", too_wide, "Menu", 1, 1, 106, 4},
        {"taller than the screen", tall.data(), "Menu", 1, 1, 12, 26},
        {"exactly the screen's height", fits.data(), "Menu", 1, 0, 12, 25},
        {"frame style 0", two, "Menu", 0, 1, 12, 4},
        {"frame style 4", two, "Menu", 4, 1, 12, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        PullDown pd;
        EXPECT_EQ(init(&pd, r.items, PD_END_ESC, r.style, r.title), r.result);
        // A refused record is filled in just as an accepted one: the 102-character item is
        // refused, yet its width reads 102 + 4 = 106. The fields below are therefore checked
        // whatever the result.
        EXPECT_EQ(pd.width, r.width);
        EXPECT_EQ(pd.height, r.height);
        EXPECT_EQ(pd.col, 0);
        EXPECT_EQ(pd.row, 0);
        EXPECT_EQ(pd.current, 1);
        // Bits 0 to 30 are set, one for each of the items 1 to 31, however few items the list has.
        EXPECT_EQ(pd.enabled, 0x7FFFFFFFu);
        EXPECT_EQ(pd.help, nullptr);
        EXPECT_EQ(pd.saved_screen, nullptr);
        EXPECT_EQ(pd.items, r.items);
        EXPECT_EQ(pd.frame_style, r.style);
    }
}

// The colours all have one type, so a swapped pair would compile without complaint. Naming them in
// the set and comparing the record's fields one by one catches such a swap.
TEST_F(PullDownTest, TheColourSetGivesEachColourItsPlace)
{
    PullDown pd;
    const PullDownColours colours{
        .title = TITLE, .frame = FRAME, .item = ITEM, .select = SELECT, .disabled = DISABLED};
    ASSERT_EQ(pulldown_init(&pd, "Menu", colours, PD_END_ESC, FRAME_SINGLE, five_items), MENU_OK);
    const TextAttr got[] = {pd.title_attr, pd.frame_attr, pd.item_attr, pd.select_attr,
                            pd.disabled_attr};
    const TextAttr want[] = {TITLE, FRAME, ITEM, SELECT, DISABLED};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
}

// Title and items ask for the same width here: "Records" 7 + 8 and "Appointment" 11 + 4 both give
// 15. The title line and the longest item are thus each drawn with no filling.
TEST_F(PullDownTest, DrawsFrameTitleAndItemsCellByCell)
{
    const char *items[] = {"Appointment", "Staff", nullptr};
    PullDown pd;
    ASSERT_EQ(init(&pd, items, PD_END_ESC, 1, "Records"), 0);
    ASSERT_EQ(pd.width, 15);
    ASSERT_EQ(pulldown_show(&pd, 3, 2), 0);

    EXPECT_EQ(cells(3, 2, 15), "┌─┤ Records ├─┐");
    for (int col = 3; col <= 17; ++col) {
        SCOPED_TRACE(col);
        // The title's text starts four cells into the frame line, after the corner, a line, the
        // tee and a blank: 3 + 4 = 7, and seven letters end at column 13. The blanks around it
        // keep the frame's colour.
        bool title = col >= 7 && col <= 13;
        EXPECT_EQ(vconsole_attr(col, 2), title ? TITLE : FRAME);
    }
    EXPECT_EQ(cells(3, 3, 15), "│ Appointment │");
    EXPECT_EQ(cells(3, 4, 15), "│ Staff       │");
    EXPECT_EQ(cells(3, 5, 15), "└─────────────┘");
    // Columns 4 to 16 are all the cells between the side lines. The highlight and the item colour
    // fill the whole line, blanks included, and not just the text.
    for (int col = 4; col <= 16; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(vconsole_attr(col, 3), SELECT);
        EXPECT_EQ(vconsole_attr(col, 4), ITEM);
        EXPECT_EQ(vconsole_attr(col, 5), FRAME);
    }
    EXPECT_EQ(vconsole_attr(3, 3), FRAME);
    EXPECT_EQ(vconsole_attr(17, 4), FRAME);
    EXPECT_EQ(cells(1, 3, 2), "  ") << "nothing drawn left of the frame";
    EXPECT_EQ(cells(18, 3, 2), "  ") << "nothing drawn right of the frame";
    EXPECT_EQ(pd.col, 3);
    EXPECT_EQ(pd.row, 2);
    pulldown_hide(&pd);
}

// The title "T" gives a width of 1 + 8 = 9, more than the items' 2 + 4. Style 3 draws blanks in
// place of lines but takes up the same cells, so the layout stays the same for every style.
TEST_F(PullDownTest, FrameStylesAndTheirTees)
{
    const char *items[] = {"ab", "cd", nullptr};
    struct Row {
        const char *name;
        FrameStyle style;
        std::string top, side, bottom;
    } rows[] = {
        {"double", 2, "╔═╡ T ╞═╗", "║", "╚═══════╝"},
        {"blanks", 3, "    T    ", " ", "         "},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        PullDown pd;
        ASSERT_EQ(init(&pd, items, PD_END_ESC, r.style, "T"), 0);
        ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
        EXPECT_EQ(cells(1, 1, 9), r.top);
        EXPECT_EQ(cells(1, 2, 1), r.side);
        EXPECT_EQ(cells(9, 3, 1), r.side);
        EXPECT_EQ(cells(1, 4, 9), r.bottom);
        EXPECT_EQ(pulldown_hide(&pd), 0);
    }
}

TEST_F(PullDownTest, FitsExactlyAtTheLastColumnAndRow)
{
    PullDown pd;
    // Starting at column 69 and row 19 the last cell is at 69 + 11 = 80 and 19 + 6 = 25, the
    // screen's corner; one step further in either direction is refused.
    ASSERT_EQ(init(&pd, five_items), 0); // 12 x 7
    struct Row {
        const char *name;
        int col, row, result;
    } rows[] = {
        {"last column and row", 69, 19, 0},
        {"one column further", 70, 19, 1},
        {"one row further", 69, 20, 1},
        {"column 0", 0, 1, 1},
        {"row 0", 1, 0, 1},
        {"top-left corner", 1, 1, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string before = vconsole_screen();
        EXPECT_EQ(pulldown_show(&pd, r.col, r.row), r.result);
        if (r.result == 0) {
            EXPECT_EQ(pd.col, r.col);
            EXPECT_EQ(cells(r.col + 11, r.row + 6, 1), "┘");
            EXPECT_EQ(pulldown_hide(&pd), 0);
        } else {
            EXPECT_EQ(vconsole_screen(), before);
            // Column 0 marks a pull-down that is not shown. The rows share one record, so this
            // also relies on the hide of an earlier row having cleared the position.
            EXPECT_EQ(pd.col, 0);
            EXPECT_EQ(pd.saved_screen, nullptr);
        }
        EXPECT_EQ(mem_live_blocks(), blocks_before);
    }
}

TEST_F(PullDownTest, ShowKeepsCallersAttributeAndCursor)
{
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items), 0);
    // Neither the attribute nor the cursor position is one that drawing the pull-down would leave
    // behind, so finding them afterwards means that they were put back.
    console_set_attr(0x42);
    console_goto(40, 20);
    ASSERT_EQ(pulldown_show(&pd, 5, 5), 0);
    TextInfo info;
    console_get_info(&info);
    EXPECT_EQ(info.attribute, 0x42);
    EXPECT_EQ(info.cursor_x, 40);
    EXPECT_EQ(info.cursor_y, 20);
    pulldown_hide(&pd);
}

// The highlight starts on the first enabled item, and each step looks for the next enabled one,
// going round at the ends. With item 1 disabled it starts on 2, and four Downs pass 3, 4 and 5 and
// come back to 2. With items 5 and 1 disabled, Up from 2 lands on 4.
TEST_F(PullDownTest, HighlightStepsOverDisabledItemsAndWraps)
{
    struct Row {
        const char *name;
        std::vector<int> disabled;
        std::vector<KeyCode> keys;
        int chosen;
        // The default lets the rows for five items leave this field out; only the rows for two
        // items name their list.
        const char *const *items = five_items;
    } rows[] = {
        {"Up from item 1 wraps to item 5", {}, {KC_UP}, 5},
        {"Down from item 5 wraps to item 1", {}, {KC_UP, KC_DOWN}, 1},
        {"Down steps over a disabled item", {2, 3}, {KC_DOWN}, 4},
        {"Up steps over a disabled item", {4}, {KC_UP, KC_UP}, 3},
        {"Down wraps over disabled items", {1}, {KC_DOWN, KC_DOWN, KC_DOWN, KC_DOWN}, 2},
        {"Up wraps over disabled items", {5, 1}, {KC_UP}, 4},
        {"first item disabled: starts on the next", {1}, {}, 2},
        {"a single enabled item stays", {1, 2, 4, 5}, {KC_DOWN, KC_UP, KC_DOWN}, 3},
        // ---- Two items
        {"two items: Up from item 1 wraps to item 2", {}, {KC_UP}, 2, two_items},
        {"two items: Up from item 2 goes back to item 1", {}, {KC_UP, KC_UP}, 1, two_items},
        {"two items: Up and Down in turn", {}, {KC_DOWN, KC_UP, KC_UP}, 2, two_items},
        {"two items, the second disabled: Up stays", {2}, {KC_UP}, 1, two_items},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        PullDown pd;
        ASSERT_EQ(init(&pd, r.items), 0);
        // Items are disabled before the pull-down is shown, so it is pulldown_show that has to
        // move the highlight off a disabled first item.
        for (int item : r.disabled)
            ASSERT_EQ(pulldown_enable_item(&pd, item, 0), 0);
        ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
        EXPECT_EQ(run_keys(&pd, r.keys), r.chosen);
        std::string colours = item_colours(pd);
        EXPECT_EQ(colours[static_cast<size_t>(r.chosen - 1)], 'S') << colours;
        // Exactly one S proves that every step also took the highlight off the item it left.
        EXPECT_EQ(std::count(colours.begin(), colours.end(), 'S'), 1) << colours;
        for (int item : r.disabled)
            EXPECT_EQ(colours[static_cast<size_t>(item - 1)], 'D') << colours;
        EXPECT_EQ(pd.current, r.chosen);
        EXPECT_EQ(vconsole_cursor_start(), 12) << "cursor normal after a run";
        pulldown_hide(&pd);
    }
}

// The current item outlives a hide. The first run leaves it at 5, and the items disabled while
// hidden include 5, so the next show searches onward from there: past the end to 1, which is
// disabled, and then to 2.
TEST_F(PullDownTest, SearchFromCurrentWrapsPastTheLastItem)
{
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items), 0);
    ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
    EXPECT_EQ(run_keys(&pd, {KC_UP}), 5);
    pulldown_hide(&pd);
    for (int item : {1, 3, 4, 5})
        pulldown_enable_item(&pd, item, 0);
    ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
    EXPECT_EQ(pd.current, 2);
    EXPECT_EQ(item_colours(pd), "DSDDD");
    pulldown_hide(&pd);
}

// A run ended by a key gives the negative of that key's option bit: PgDn has bit 4 and gives -4.
// Each "not allowed" row sets all seven bits except the one for its key, for instance 0x7B without
// the 4, so no other option can be what ends the run.
TEST_F(PullDownTest, EndingKeysWithAndWithoutTheirOption)
{
    struct Row {
        const char *name;
        KeyCode key;
        uint8_t options;
        int result; // 1 when ignored (the Enter that follows picks item 1)
        int fkey;
    } rows[] = {
        {"Esc allowed", KC_ESC, PD_END_ESC, -1, 0},
        {"Esc not allowed", KC_ESC, 0x7E, 1, 0},
        {"PgUp allowed", KC_PGUP, PD_END_PGUP, -2, 0},
        {"PgUp not allowed", KC_PGUP, 0x7D, 1, 0},
        {"PgDn allowed", KC_PGDN, PD_END_PGDN, -4, 0},
        {"PgDn not allowed", KC_PGDN, 0x7B, 1, 0},
        {"Left allowed", KC_LEFT, PD_END_LEFT, -8, 0},
        {"Left not allowed", KC_LEFT, 0x77, 1, 0},
        {"Right allowed", KC_RIGHT, PD_END_RIGHT, -16, 0},
        {"Right not allowed", KC_RIGHT, 0x6F, 1, 0},
        {"F2 allowed", KC_F2, PD_END_FKEY, -32, 2},
        {"F5 allowed", KC_F5, PD_END_FKEY, -32, 5},
        {"F10 allowed", KC_F10, PD_END_FKEY, -32, 10},
        {"F5 not allowed", KC_F5, 0x5F, 1, 0},
        {"Ctrl-C allowed", KC_CTRL_C, PD_END_CTRLC, -64, 0},
        {"Ctrl-C not allowed", KC_CTRL_C, 0x3F, 1, 0},
        {"Esc told by its character alone", 0x0A1B, PD_END_ESC, -1, 0},
        {"a letter is ignored", 0x1E61, 0x7F, 1, 0},
        {"Home is ignored", KC_HOME, 0x7F, 1, 0},
        {"bit 0x80 ends nothing", KC_INS, 0x80, 1, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        PullDown pd;
        ASSERT_EQ(init(&pd, five_items, r.options), 0);
        ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
        vconsole_push_key(r.key);
        // An ignored key leaves the run waiting, so Enter is needed to end it, with item 1. After
        // an ending key the same Enter would stay in the queue.
        if (r.result == 1)
            vconsole_push_key(KC_ENTER);
        EXPECT_EQ(pulldown_run(&pd), r.result);
        EXPECT_EQ(pulldown_last_fkey(), r.fkey);
        EXPECT_EQ(pd.col, 1) << "stays shown";
        pulldown_hide(&pd);
    }
}

// The number of the function key is kept outside the record, as the call that reads it takes no
// argument. A caller has to read it before the next key is handled, here the Esc of the second
// run.
TEST_F(PullDownTest, LastFkeyIsClearedByTheNextKey)
{
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items, PD_END_FKEY | PD_END_ESC), 0);
    ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
    vconsole_push_key(KC_F5);
    EXPECT_EQ(pulldown_run(&pd), -32);
    EXPECT_EQ(pulldown_last_fkey(), 5);
    vconsole_push_key(KC_ESC);
    EXPECT_EQ(pulldown_run(&pd), -1);
    EXPECT_EQ(pulldown_last_fkey(), 0);
    pulldown_hide(&pd);
}

// The help function gets only an item number and no pointer to the caller's data, so what it
// records has to live outside the test. The test clears both lists before it starts.
std::vector<int> help_calls;
std::vector<int> help_cursor_starts;

int record_help(int16_t number)
{
    help_calls.push_back(number);
    // The shape is noted before it is changed below. The second F1 can thus find the hidden
    // cursor, 0x20, only if the run hid it again after the first call returned.
    help_cursor_starts.push_back(vconsole_cursor_start());
    set_cursor_shape(CS_NORMAL); // as a message box leaves it
    return 0;
}

TEST_F(PullDownTest, F1CallsHelpWithTheHighlightedItemOrBeeps)
{
    help_calls.clear();
    help_cursor_starts.clear();
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items), 0);
    ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);

    // F1 does not end a run: after the beep the Enter that follows still chooses item 1.
    EXPECT_EQ(run_keys(&pd, {KC_F1}), 1);
    EXPECT_EQ(vconsole_beeps(), 1) << "no help: beep";
    EXPECT_TRUE(help_calls.empty());

    ASSERT_EQ(pulldown_set_help(&pd, record_help), 0);
    EXPECT_EQ(run_keys(&pd, {KC_DOWN, KC_DOWN, KC_F1, KC_F1}), 3);
    EXPECT_EQ(help_calls, (std::vector<int>{3, 3}));
    EXPECT_EQ(help_cursor_starts, (std::vector<int>{0x20, 0x20}))
        << "cursor hidden again after help";
    EXPECT_EQ(vconsole_beeps(), 1);
    EXPECT_EQ(vconsole_cursor_start(), 12);

    ASSERT_EQ(pulldown_set_help(&pd, nullptr), 0);
    // Item 3 is still the highlighted one from the run before, since a new run goes on from the
    // current item.
    EXPECT_EQ(run_keys(&pd, {KC_F1}), 3);
    EXPECT_EQ(vconsole_beeps(), 2);
    pulldown_hide(&pd);
}

TEST_F(PullDownTest, AllDisabledShowsNoHighlightAndLeavesOnlyByAnEndingKey)
{
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items, PD_END_ESC | PD_END_PGDN), 0);
    for (int item = 1; item <= 5; ++item)
        pulldown_enable_item(&pd, item, 0);
    ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
    EXPECT_EQ(item_colours(pd), "DDDDD");
    // The first Enter meets the highlight where it started and the last one comes after the
    // arrows, so neither may choose an item. Left is not among the options given here and is
    // ignored too.
    for (KeyCode k : {KC_ENTER, KC_UP, KC_DOWN, KC_LEFT, KC_ENTER})
        vconsole_push_key(k);
    vconsole_push_key(KC_PGDN);
    EXPECT_EQ(pulldown_run(&pd), -4);
    EXPECT_EQ(item_colours(pd), "DDDDD");
    EXPECT_EQ(pd.current, 1);
    EXPECT_EQ(vconsole_cursor_start(), 12);
    pulldown_hide(&pd);
}

// pulldown_init refuses a record of no items, but pulldown_show draws any record that fits: the
// frame of two lines, no highlight. The keys that move or choose do nothing (no step may divide
// by the item count or search for ever), an ending key leaves, and no item can be enabled.
TEST_F(PullDownTest, ARecordOfNoItemsIsShownAndLeftOnlyByAnEndingKey)
{
    const char *none[] = {nullptr};
    PullDown pd;
    // The refusal still leaves a usable record: with no items the height is the two frame lines,
    // and the width is the title's 4 + 8 = 12.
    ASSERT_EQ(init(&pd, none, PD_END_ESC), 1);
    ASSERT_EQ(pd.height, 2);
    ASSERT_EQ(pd.width, 12);
    fill_pattern();
    ASSERT_EQ(pulldown_show(&pd, 3, 2), 0);
    EXPECT_EQ(cells(3, 2, 12), "┌─┤ Menu ├─┐");
    EXPECT_EQ(cells(3, 3, 12), "└──────────┘");
    EXPECT_EQ(cells(3, 4, 12), std::string(12, 'E')) << "nothing drawn below the frame";
    for (KeyCode k : {KC_DOWN, KC_UP, KC_ENTER, KC_DOWN})
        vconsole_push_key(k);
    vconsole_push_key(KC_ESC);
    EXPECT_EQ(pulldown_run(&pd), -1);
    EXPECT_EQ(pd.current, 1);
    EXPECT_EQ(pulldown_enable_item(&pd, 1, 1), 1);
    EXPECT_EQ(pulldown_show(&pd, 3, 2), 0) << "shown again in place";
    EXPECT_EQ(pulldown_hide(&pd), 0);
    // Rows 2 and 3 show the letters of the pattern again. The second show in place must not have
    // saved the frame as if it were the screen behind it, or the frame would come back here.
    EXPECT_EQ(cells(3, 2, 12), std::string(12, 'C'));
    EXPECT_EQ(cells(3, 3, 12), std::string(12, 'D'));
}

TEST_F(PullDownTest, EnablingOnAShownMenuRedrawsAndMovesTheHighlight)
{
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items), 0);
    ASSERT_EQ(pulldown_show(&pd, 10, 5), 0);
    EXPECT_EQ(run_keys(&pd, {KC_DOWN}), 2);

    // Disabling the highlighted item moves the highlight on to the next enabled one at once,
    // without a key. Item 2 is bit 1, so the mask loses the value 2 and ends in D.
    EXPECT_EQ(pulldown_enable_item(&pd, 2, 0), 0);
    EXPECT_EQ(item_colours(pd), "IDSII");
    EXPECT_EQ(pd.current, 3);
    EXPECT_EQ(pd.enabled, 0x7FFFFFFDu);

    // Enabling the item again does not bring the highlight back; it stays on item 3.
    EXPECT_EQ(pulldown_enable_item(&pd, 2, 1), 0);
    EXPECT_EQ(item_colours(pd), "IISII");
    EXPECT_EQ(pd.enabled, 0x7FFFFFFFu);

    for (int item : {0, 6, -1}) {
        SCOPED_TRACE(item);
        std::string before = vconsole_screen();
        EXPECT_EQ(pulldown_enable_item(&pd, item, 0), 1);
        EXPECT_EQ(pd.enabled, 0x7FFFFFFFu);
        EXPECT_EQ(vconsole_screen(), before);
    }
    EXPECT_EQ(mem_live_blocks(), blocks_before + 1) << "redraw saves nothing again";
    pulldown_hide(&pd);
}

TEST_F(PullDownTest, HideRestoresTheScreenOnceAndASecondHideIsRefused)
{
    fill_pattern();
    std::string before = vconsole_screen();
    std::vector<TextAttr> attrs;
    // Row 8 crosses the box, which covers rows 5 to 11 and columns 20 to 31. Its attributes are
    // kept for all 80 columns, so the cells beside the box are compared as well.
    for (int col = 1; col <= 80; ++col)
        attrs.push_back(vconsole_attr(col, 8));
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items), 0);
    ASSERT_EQ(pulldown_show(&pd, 20, 5), 0);
    EXPECT_NE(vconsole_screen(), before);
    ASSERT_EQ(pulldown_show(&pd, 20, 5), 0) << "redraw in place";
    EXPECT_EQ(mem_live_blocks(), blocks_before + 1);

    EXPECT_EQ(pulldown_hide(&pd), 0);
    EXPECT_EQ(vconsole_screen(), before);
    for (int col = 1; col <= 80; ++col)
        EXPECT_EQ(vconsole_attr(col, 8), attrs[static_cast<size_t>(col - 1)]);
    EXPECT_EQ(pd.col, 0);
    EXPECT_EQ(pd.row, 0);
    EXPECT_EQ(pd.saved_screen, nullptr);
    EXPECT_EQ(mem_live_blocks(), blocks_before);

    // The screen is changed where the box had been, so that a second restore from old contents
    // would overwrite the text and be noticed.
    console_set_attr(0x07);
    put_text_at(20, 5, "changed");
    std::string changed = vconsole_screen();
    EXPECT_EQ(pulldown_hide(&pd), 1);
    EXPECT_EQ(vconsole_screen(), changed);
}

TEST_F(PullDownTest, RunOnAMenuNotShownReadsNoKey)
{
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items), 0);
    // The result 0 is neither an item nor an ending key. The test reads the waiting Enter itself
    // at the end, or TearDown would report it as unread.
    vconsole_push_key(KC_ENTER);
    EXPECT_EQ(pulldown_run(&pd), 0);
    EXPECT_EQ(vconsole_keys_left(), 1);
    EXPECT_EQ(key_read(), KC_ENTER);
}

TEST_F(PullDownTest, ShowWithoutMemoryDrawsNothing)
{
    PullDown pd;
    ASSERT_EQ(init(&pd, five_items), 0);
    std::string before = vconsole_screen();
    // The first allocation of the show is its save buffer, and it comes before any drawing: when
    // it fails the screen is still untouched. Only that one allocation fails, so the later show
    // succeeds with no reset.
    mem_fail_nth(1);
    EXPECT_EQ(pulldown_show(&pd, 1, 1), 1);
    EXPECT_EQ(vconsole_screen(), before);
    EXPECT_EQ(pd.col, 0);
    EXPECT_EQ(pd.saved_screen, nullptr);
    EXPECT_EQ(mem_live_blocks(), blocks_before);
    EXPECT_EQ(pulldown_show(&pd, 1, 1), 0) << "the next allocation succeeds";
    pulldown_hide(&pd);
}

// Items 16 to 31 have their own bits; items past 31 are always enabled, reachable, and their
// enable calls are refused.
TEST_F(PullDownTest, ItemsPastTheMaskAreAlwaysEnabledAndReachable)
{
    // The console is started again with 40 rows, because 35 items need 35 + 2 = 37 lines.
    vconsole_start(80, 40);
    std::vector<std::string> texts;
    for (int i = 1; i <= 35; ++i)
        texts.push_back("Item " + std::to_string(i));
    // The pointers are taken only once all the texts are in place. A vector that grows moves its
    // strings, and pointers taken earlier could be left dangling.
    std::vector<const char *> items;
    for (const std::string &t : texts)
        items.push_back(t.c_str());
    items.push_back(nullptr);
    PullDown pd;
    ASSERT_EQ(init(&pd, items.data()), 0);
    ASSERT_EQ(pd.height, 37);

    EXPECT_EQ(pulldown_enable_item(&pd, 20, 0), 0);
    EXPECT_EQ(pd.enabled, 0x7FFFFFFFu & ~(1u << 19));
    // Item n has bit n - 1, so item 31 is bit 30, the highest one set at the start. Item 32 and
    // those after it have no bit, and 36 is past the end of the list; all of these calls are
    // refused and leave the mask alone.
    EXPECT_EQ(pulldown_enable_item(&pd, 31, 0), 0);
    EXPECT_EQ(pd.enabled, 0x3FFFFFFFu & ~(1u << 19));
    for (int item : {32, 35, 36}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(pulldown_enable_item(&pd, item, 0), 1);
    }
    EXPECT_EQ(pd.enabled, 0x3FFFFFFFu & ~(1u << 19));

    ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
    EXPECT_EQ(run_keys(&pd, {KC_UP}), 35) << "Up from item 1 wraps to item 35";
    // Each run goes on from where the last one ended: from 35 up to 34, 33 and 32, then over 31 to
    // 30. The ten Ups that follow pass 29 down to 21 and step over 20 to 19.
    EXPECT_EQ(run_keys(&pd, {KC_UP, KC_UP, KC_UP, KC_UP}), 30) << "31 disabled, 32 to 34 not";
    EXPECT_EQ(run_keys(&pd, {KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP}),
              19)
        << "20 stepped over";
    EXPECT_EQ(vconsole_attr(2, 1 + 20), DISABLED);
    EXPECT_EQ(vconsole_attr(2, 1 + 31), DISABLED);
    EXPECT_EQ(vconsole_attr(2, 1 + 32), ITEM);
    pulldown_hide(&pd);
}

// On the widest screen a pull-down may be up to 132 columns wide; every line is drawn whole.
TEST_F(PullDownTest, WidePullDownOnTheWidestScreen)
{
    vconsole_start(132, 25);
    // The text needs 128 + 4 = 132 columns, the full width of this screen. The short second item
    // has to be filled with blanks up to the right-hand side line.
    std::string wide(128, 'w');
    const char *items[] = {wide.c_str(), "B", nullptr};
    PullDown pd;
    ASSERT_EQ(init(&pd, items, PD_END_ESC, 2, "Wide"), 0);
    ASSERT_EQ(pd.width, 132);
    ASSERT_EQ(pulldown_show(&pd, 1, 1), 0);
    EXPECT_EQ(cells(1, 1, 1), "╔");
    EXPECT_EQ(cells(132, 1, 1), "╗");
    EXPECT_EQ(vconsole_row_utf8(2), "║ " + wide + " ║");
    EXPECT_EQ(vconsole_row_utf8(3), "║ B" + std::string(128, ' ') + "║");
    EXPECT_EQ(cells(132, 4, 1), "╝");
    pulldown_hide(&pd);

    std::string wider(129, 'w');
    const char *too_wide[] = {wider.c_str(), "B", nullptr};
    // One character more makes 133 columns. The refused call fills the record with the new size,
    // and pulldown_show then refuses it by its own check.
    EXPECT_EQ(init(&pd, too_wide), 1);
    EXPECT_EQ(pulldown_show(&pd, 1, 1), 1);
}

// ---- The mouse ---------------------------------------------------------------------------------

// The five items at column 10, row 5 (frame columns 10 to 21, item n on row 5 + n), item 4
// disabled: what clicks, drags, the wheel and presses elsewhere do. Every run ends with a choice
// or an ending key; the keys after a run's end are the next run's.
TEST_F(PullDownTest, TheMouseChoosesHighlightsAndClosesAsItsKeysDo)
{
    const ScriptInput enter = key_input(KC_ENTER), down = key_input(KC_DOWN);
    // All inputs of a row are queued at once, and one run is made for each expected result. In the
    // wheel row the highlight goes from 1 to 2, 3 and, past the disabled 4, to 5; a further step
    // down wraps to 1, and a step up returns to 5.
    const struct {
        const char *name;
        uint8_t options;
        std::vector<ScriptInput> inputs;
        std::vector<int> results; // of the runs in turn
        int highlighted;          // after the last run
    } rows[] = {
        {"a click on an item chooses it",
         PD_END_ESC,
         {mouse_input(MOUSE_PRESS, 12, 8), mouse_input(MOUSE_RELEASE, 12, 8)},
         {3},
         3},
        {"a press dragged over the items highlights them, the release chooses",
         PD_END_ESC,
         {mouse_input(MOUSE_PRESS, 11, 7), mouse_input(MOUSE_DRAG, 12, 8),
          mouse_input(MOUSE_DRAG, 20, 10), mouse_input(MOUSE_RELEASE, 20, 10)},
         {5},
         5},
        {"a press elsewhere released on an item chooses it",
         PD_END_ESC,
         {mouse_input(MOUSE_RELEASE, 15, 6)},
         {1},
         1},
        {"a disabled item, the frame and the other buttons do nothing",
         PD_END_ESC,
         {mouse_input(MOUSE_PRESS, 12, 9), mouse_input(MOUSE_RELEASE, 12, 9),
          mouse_input(MOUSE_PRESS, 10, 7), mouse_input(MOUSE_RELEASE, 10, 7),
          mouse_input(MOUSE_PRESS, 21, 8), mouse_input(MOUSE_RELEASE, 15, 5),
          mouse_input(MOUSE_PRESS, 12, 8, 1, MOUSE_RIGHT),
          mouse_input(MOUSE_RELEASE, 12, 8, 1, MOUSE_RIGHT), key_input(KC_MOUSE), enter},
         {1},
         1},
        {"the wheel moves the highlight over the enabled items, round at the ends",
         PD_END_ESC,
         {mouse_input(MOUSE_WHEEL_DOWN, 40, 20, 1, 0), mouse_input(MOUSE_WHEEL_DOWN, 40, 20, 1, 0),
          mouse_input(MOUSE_WHEEL_DOWN, 40, 20, 1, 0), enter,
          mouse_input(MOUSE_WHEEL_DOWN, 15, 8, 1, 0), enter,
          mouse_input(MOUSE_WHEEL_UP, 15, 8, 1, 0), enter},
         {5, 1, 5},
         5},
        {"a press outside is Esc where Esc ends the run",
         PD_END_ESC,
         {mouse_input(MOUSE_PRESS, 30, 8)},
         {-PD_END_ESC},
         1},
        {"and nothing where it does not",
         PD_END_LEFT,
         {mouse_input(MOUSE_PRESS, 30, 8), mouse_input(MOUSE_RELEASE, 30, 8), enter},
         {1},
         1},
        {"a double click chooses once: its second click only highlights",
         PD_END_ESC,
         {mouse_input(MOUSE_PRESS, 12, 7), mouse_input(MOUSE_RELEASE, 12, 7),
          mouse_input(MOUSE_PRESS, 12, 7, 2), mouse_input(MOUSE_RELEASE, 12, 7, 2), down, enter},
         {2, 3},
         3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PullDown pd;
        ASSERT_EQ(init(&pd, five_items, row.options), 0);
        pulldown_enable_item(&pd, 4, 0);
        ASSERT_EQ(pulldown_show(&pd, 10, 5), 0);
        push_inputs(row.inputs);
        for (int expected : row.results)
            EXPECT_EQ(pulldown_run(&pd), expected);
        // The last run may have ended without a choice, as a press outside does, so the highlight
        // is checked apart from the results, in the record and on the screen.
        EXPECT_EQ(pd.current, row.highlighted);
        EXPECT_EQ(vconsole_attr(11, 5 + row.highlighted), SELECT) << vconsole_screen();
        pulldown_hide(&pd);
    }
}

// While a run waits, the hidden cursor is on the first character of the highlighted item (on the
// title when no item is enabled), where tools that follow the cursor read the selection; the
// caller's cursor is back afterwards.
TEST(PullDownCursor, RestsOnTheHighlightedItemWhileWaiting)
{
    // This test uses a scripted console in place of the fixture's, as each key here comes with the
    // cursor position and character expected while the run waits for it.
    ScriptBackend console(80, 25);
    const char *items[] = {"Patient", "Staff", "Doctors", nullptr};
    PullDown pd;
    ASSERT_EQ(
        pulldown_init(&pd, "Records", TITLE, FRAME, ITEM, SELECT, DISABLED, PD_END_ESC, 2, items),
        0);
    ASSERT_EQ(pulldown_show(&pd, 7, 2), 0);
    console_goto(40, 20);
    // The item texts start two cells in from the frame, at 7 + 2 = 9, with item 1 on row 2 + 1 =
    // 3. The second wait comes after Down has been handled, so the cursor must already have moved
    // to the S of "Staff".
    console.push(KC_DOWN, hidden_cursor_on(9, 3, 'P'));
    console.push(KC_ENTER, hidden_cursor_on(9, 4, 'S'));
    EXPECT_EQ(pulldown_run(&pd), 2);
    EXPECT_EQ(console_cursor_col(), 40);
    EXPECT_EQ(console_cursor_row(), 20);

    for (int item = 1; item <= 3; ++item)
        pulldown_enable_item(&pd, item, 0);
    // With nothing enabled the cursor goes to the title's first letter, four cells into the top
    // line: 7 + 4 = 11 on row 2.
    console.push(KC_ESC, hidden_cursor_on(11, 2, 'R'));
    EXPECT_EQ(pulldown_run(&pd), -PD_END_ESC);
    pulldown_hide(&pd);
}

} // namespace
