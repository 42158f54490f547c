// The menu bar on a scripted console: layout, moving over titles and between open pull-downs,
// Esc at both levels, titles without pull-down, re-entry after a choice, pull-downs near the right
// edge or too large, refusals, help, and the pull-downs' own options back after every run.
#include "ui/menubar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/script_backend.h"
#include "ui/keys.h"
#include "ui/mem.h"

namespace
{

// Drives a whole menu bar with queued keys and mouse inputs and compares the choices it returns
// and what stands on the virtual screen. A typical test builds a Bench, queues input, calls run
// once per expected choice and ends with close_and_check, which also demands that no input is left
// over. A choice pairs a title with an item, both counted from 1; item 0 means that no pull-down
// could open there, and 0 with -1 means Esc. A check pushed together with a key runs while the bar
// waits for that key, so it sees the state before the key acts.
constexpr TextAttr BAR = 0x1F, TITLE = 0x1E, SELECT = 0x4E, ITEM_SELECT = 0x1F;
// Has to differ from MENUBAR_RUN_OPTIONS, or run() could not tell options put back from options
// left over from the run.
constexpr uint8_t OWN_OPTIONS = 99;

// The closing null counts in the array's size: menubar_init takes a title table one entry longer
// than its pull-down table, here 7 over 6.
const char *titles[] = {"Records",    "Finance", "Load/Store", "Invoices",
                        "Statistics", "LOGOUT",  nullptr};
const char *items_a[] = {"Patient", "Staff", "Doctors", nullptr};
const char *items_b[] = {"Credits", "Debits", "Insurances", "Unpaid", nullptr};
const char *items_c[] = {"Remote data load", "Send data to remote", nullptr};

using Choice = std::pair<int, int>;

// A bar of the six titles on 80 x 25 over a screen pattern; titles 1 to 5 with pull-downs.
struct Bench {
    explicit Bench(int columns = 80, int rows = 25) : console(columns, rows)
    {
        // Gives each row its own attribute and, up to 26 rows, its own letter, so that a row left
        // covered or put back in the wrong place differs from the snapshot.
        for (int row = 1; row <= rows; ++row) {
            console_set_attr(static_cast<TextAttr>(row));
            put_text_at(1, row,
                        std::string(static_cast<size_t>(columns), static_cast<char>('a' + row % 26))
                            .c_str());
        }
        console_set_attr(0x07);
        screen_before = vconsole_screen();
        const char *const *item_sets[] = {items_a, items_b, items_c, items_a, items_b};
        for (int i = 0; i < 5; ++i) {
            // The 2 before the items gives a double frame, which later checks look for as ╔ and ║;
            // the wide LOGOUT pull-down passes 1 and gets ┌.
            pulldown_init(&pd[i], titles[i], 0x3E, 0x31, 0x5F, ITEM_SELECT, 0x57, OWN_OPTIONS, 2,
                          item_sets[i]);
            menus[i] = &pd[i];
        }
        menus[5] = nullptr;
        // The bar keeps pointers to both tables, not copies. Tests can therefore swap an entry of
        // menus after this call, and a replacement has to live until the bar is closed.
        menubar_init(&bar, BAR, TITLE, SELECT, titles, menus);
        // Counted after the inits, so that close_and_check measures only what the runs took and
        // did not give back.
        blocks_before = mem_live_blocks();
    }

    void keys(std::vector<KeyCode> list)
    {
        for (KeyCode k : list)
            console.push(k);
    }

    // Runs the bar once; checks the run's result and that every pull-down has its own options.
    Choice run()
    {
        // 99 is no valid title or item here, so a run that reports success without setting its
        // outputs is noticed.
        int16_t title = 99, item = 99;
        EXPECT_EQ(menubar_run(&bar, &title, &item), 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(pd[i].options, OWN_OPTIONS) << "pull-down " << i + 1;
        EXPECT_EQ(vconsole_cursor_start(), 12) << "cursor normal after a run";
        return {title, item};
    }

    // Closes the bar and checks that the screen is as it was and nothing is held.
    void close_and_check()
    {
        // Closing succeeds only once, so a test that calls this must not have closed the bar
        // before.
        EXPECT_EQ(menubar_close(&bar), 0);
        EXPECT_EQ(vconsole_screen(), screen_before);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(pd[i].col, 0);
        EXPECT_EQ(mem_live_blocks(), blocks_before);
        // A run that ended earlier than the test meant leaves its remaining keys here.
        EXPECT_TRUE(console.steps.empty()) << "keys left unread";
    }

    ScriptBackend console;
    std::string screen_before;
    PullDown pd[5];
    // Entries point into pd of the same object, so a Bench must stay where it was built and not be
    // copied.
    PullDown *menus[6];
    MenuBar bar;
    long blocks_before = 0;
};

TEST(MenuBar, LaysOutTheSixTitlesOn80Columns)
{
    Bench b;
    b.console.push(KC_ESC, [] {
        EXPECT_EQ(vconsole_row(1),
                  "      Records    Finance    Load/Store    Invoices    Statistics"
                  "    LOGOUT      ");
        // Title starts 7, 18, 29, 43, 55 and 69; the first highlighted, the rest of the row bar.
        const int starts[] = {7, 18, 29, 43, 55, 69};
        // The titles take 48 of the 80 columns. The 32 left make gaps of 32 / 7 = 4 between
        // titles, 20 in all, and the other 12 are split into 6 at each end, hence the first start
        // at 7. Index 0 is unused so that columns can count from 1.
        std::vector<TextAttr> expected(81, BAR);
        for (int t = 0; t < 6; ++t)
            for (size_t i = 0; i < std::strlen(titles[t]); ++i)
                expected[static_cast<size_t>(starts[t]) + i] = t == 0 ? SELECT : TITLE;
        for (int col = 1; col <= 80; ++col) {
            SCOPED_TRACE(col);
            EXPECT_EQ(vconsole_attr(col, 1), expected[static_cast<size_t>(col)]);
        }
        EXPECT_EQ(vconsole_cursor_start(), 0x20) << "cursor hidden while the bar waits";
    });
    EXPECT_EQ(b.run(), Choice(0, -1));
    EXPECT_EQ(b.bar.last, 0);
    b.close_and_check();
}

TEST(MenuBar, KeyScriptsEndWithTheExpectedChoice)
{
    const KeyCode x = 0x2D78; // the letter x
    // last is what bar.last must hold after the run: the chosen title, or 0 when Esc ended it, as
    // each row starts with a fresh bar.
    struct Row {
        const char *name;
        std::vector<KeyCode> keys;
        Choice expected;
        int last;
    } rows[] = {
        // On the bar
        {"Esc on the bar", {KC_ESC}, {0, -1}, 0},
        {"Left on title 1 wraps to the last", {KC_LEFT, KC_ENTER}, {6, 0}, 6},
        {"Right on the last wraps to title 1", {KC_LEFT, KC_RIGHT, KC_ENTER, KC_ENTER}, {1, 1}, 1},
        {"Right moves on", {KC_RIGHT, KC_RIGHT, KC_ENTER, KC_ENTER}, {3, 1}, 3},
        {"Up, letters, Alt keys and a paste are ignored",
         {KC_UP, x, KC_ALT_R, KC_ALT_F4, KC_PASTE, KC_ENTER, KC_ENTER},
         {1, 1},
         1},
        {"Down opens a pull-down", {KC_RIGHT, KC_DOWN, KC_DOWN, KC_ENTER}, {2, 2}, 2},
        {"Down on a title without pull-down is ignored", {KC_LEFT, KC_DOWN, KC_ENTER}, {6, 0}, 6},
        // Between open pull-downs
        {"Left from an open pull-down opens the previous",
         {KC_RIGHT, KC_ENTER, KC_LEFT, KC_ENTER},
         {1, 1},
         1},
        {"Right from an open pull-down opens the next",
         {KC_ENTER, KC_RIGHT, KC_DOWN, KC_ENTER},
         {2, 2},
         2},
        {"Right wraps from the last title to title 1",
         {KC_LEFT, KC_LEFT, KC_ENTER, KC_RIGHT, KC_RIGHT, KC_DOWN, KC_ENTER},
         {1, 2},
         1},
        {"Left from title 1 reaches the title without pull-down",
         {KC_ENTER, KC_LEFT, KC_ENTER},
         {6, 0},
         6},
        {"Down is ignored on a title without pull-down reached from a menu",
         {KC_ENTER, KC_LEFT, KC_DOWN, KC_UP, KC_ENTER},
         {6, 0},
         6},
        {"Esc on a title without pull-down reached from a menu",
         {KC_ENTER, KC_LEFT, KC_ESC},
         {0, -1},
         0},
        // Esc inside a pull-down
        {"Esc in a pull-down goes back to the bar",
         {KC_ENTER, KC_ESC, KC_RIGHT, KC_ENTER, KC_ENTER},
         {2, 1},
         2},
        {"Esc in a pull-down then Esc on the bar", {KC_ENTER, KC_ESC, KC_ESC}, {0, -1}, 0},
        {"other pull-down keys do not end it",
         {KC_ENTER, KC_PGUP, KC_F5, KC_CTRL_C, KC_ALT_X, KC_ALT_LEFT, KC_PASTE, KC_ENTER},
         {1, 1},
         1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Bench b;
        b.keys(r.keys);
        EXPECT_EQ(b.run(), r.expected);
        EXPECT_EQ(b.bar.last, r.last);
        // A column of 0 means hidden. A chosen pull-down stays on the screen after the run until
        // the next run or the close, while choice {6, 0} leaves none shown.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(b.pd[i].col != 0, r.expected.first == i + 1 && r.expected.second > 0)
                << "only a chosen pull-down stays shown: " << i + 1;
        b.close_and_check();
    }
}

// While the bar waits, the hidden cursor is on the first character of the highlighted title, and
// in an open pull-down on its highlighted item; the caller's cursor is back after the run.
TEST(MenuBar, TheHiddenCursorRestsOnTheHighlightedTitleOrItem)
{
    Bench b;
    console_goto(30, 20);
    // Positions belong to the moment before each key: Right is read with the cursor still on
    // Records at column 7. Items start two columns right of their title, after the frame and a
    // blank, so Finance at 18 has its items at 20.
    b.console.push(KC_RIGHT, hidden_cursor_on(7, 1, 'R'));
    b.console.push(KC_DOWN, hidden_cursor_on(18, 1, 'F'));
    b.console.push(KC_DOWN, hidden_cursor_on(20, 3, 'C'));
    b.console.push(KC_RIGHT, hidden_cursor_on(20, 4, 'D'));
    b.console.push(KC_LEFT, hidden_cursor_on(31, 3, 'R'));
    // Finance was left with its second item highlighted and opens again on it, so Enter chooses
    // item 2 without another Down.
    b.console.push(KC_ENTER, hidden_cursor_on(20, 4, 'D'));
    EXPECT_EQ(b.run(), Choice(2, 2));
    EXPECT_EQ(console_cursor_col(), 30);
    EXPECT_EQ(console_cursor_row(), 20);
    b.close_and_check();
}

TEST(MenuBar, EscInsidePutsTheScreenBackAndKeepsTheBar)
{
    Bench b;
    std::string row2 = vconsole_row(2);
    b.console.push(KC_ENTER);
    // The pull-down's frame takes row 2, so its first item is on row 3. While the bar runs, the
    // pull-down works with options lent by the bar; run() checks that its own are back afterwards.
    b.console.push(KC_ESC, [&] {
        EXPECT_EQ(vconsole_text_utf8(7, 2, 1), "╔") << "Records opened below its title";
        EXPECT_EQ(vconsole_attr(8, 3), ITEM_SELECT);
        EXPECT_EQ(b.pd[0].options, MENUBAR_RUN_OPTIONS);
    });
    // The first Esc only closed the pull-down, so a second one is needed to end the run.
    b.console.push(KC_ESC, [&] {
        EXPECT_EQ(b.pd[0].col, 0);
        EXPECT_EQ(vconsole_row(2), row2);
        EXPECT_EQ(vconsole_attr(7, 1), SELECT) << "title still highlighted";
        EXPECT_EQ(vconsole_cursor_start(), 0x20);
    });
    EXPECT_EQ(b.run(), Choice(0, -1));
    b.close_and_check();
}

TEST(MenuBar, TitleWithoutPullDownFromAnOpenMenu)
{
    Bench b;
    b.console.push(KC_ENTER);
    b.console.push(KC_LEFT);
    // Moving left from title 1 wraps to LOGOUT. With nothing to open there, the old pull-down must
    // still go and the highlight must move.
    b.console.push(KC_ENTER, [&] {
        EXPECT_EQ(b.pd[0].col, 0) << "Records hidden";
        EXPECT_EQ(vconsole_attr(69, 1), SELECT);
        EXPECT_EQ(vconsole_attr(7, 1), TITLE);
        EXPECT_EQ(vconsole_cursor_start(), 0x20);
    });
    EXPECT_EQ(b.run(), Choice(6, 0));
    EXPECT_EQ(b.bar.last, 6);

    // The next run starts on that title in the bar state; Esc there keeps the last choice.
    b.console.push(KC_ESC, [] { EXPECT_EQ(vconsole_attr(69, 1), SELECT); });
    EXPECT_EQ(b.run(), Choice(0, -1));
    EXPECT_EQ(b.bar.last, 6);
    b.console.push(KC_ENTER);
    EXPECT_EQ(b.run(), Choice(6, 0));

    // Esc there after moving from a re-entered pull-down forgets the choice.
    b.keys({KC_RIGHT, KC_ENTER, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(1, 1));
    // This run starts inside the Records pull-down, so Left hides the shown choice. That is why
    // Esc clears last here, though Esc on the same title kept it above.
    b.keys({KC_LEFT, KC_ESC});
    EXPECT_EQ(b.run(), Choice(0, -1));
    EXPECT_EQ(b.bar.last, 0);
    EXPECT_EQ(b.pd[0].col, 0);
    b.close_and_check();
}

TEST(MenuBar, ReentersTheChosenPullDownWithItsItemHighlighted)
{
    Bench b;
    b.keys({KC_RIGHT, KC_ENTER, KC_DOWN, KC_DOWN, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(2, 3));
    EXPECT_EQ(b.bar.last, 2);
    // The chosen pull-down is still shown at its title's column. Its frame starts on row 2, which
    // puts item 3 on row 2 + 3 = 5.
    EXPECT_EQ(b.pd[1].col, 18);
    EXPECT_EQ(b.pd[1].row, 2);
    EXPECT_EQ(vconsole_attr(19, 5), ITEM_SELECT);

    // Meanwhile the caller draws over the pull-down; re-entry redraws it in place.
    console_set_attr(0x07);
    put_text_at(18, 3, "caller's text");
    // One Enter is enough because the run begins inside the pull-down on the item chosen before,
    // not on the bar.
    b.console.push(KC_ENTER, [&] {
        EXPECT_EQ(vconsole_attr(18, 1), SELECT);
        EXPECT_EQ(vconsole_text_utf8(18, 3, 1), "║");
        EXPECT_EQ(vconsole_attr(19, 5), ITEM_SELECT);
        EXPECT_EQ(b.pd[1].current, 3);
    });
    EXPECT_EQ(b.run(), Choice(2, 3));

    // Esc in the re-entered pull-down forgets the choice.
    b.keys({KC_ESC, KC_ESC});
    EXPECT_EQ(b.run(), Choice(0, -1));
    EXPECT_EQ(b.bar.last, 0);
    EXPECT_EQ(b.pd[1].col, 0);
    b.close_and_check();
}

TEST(MenuBar, CloseHidesTheLastChoiceAndRestoresRowOne)
{
    Bench b;
    // Two Lefts wrap from title 1 over 6 to 5, and Up wraps from the first item to the fourth.
    b.keys({KC_LEFT, KC_LEFT, KC_ENTER, KC_UP, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(5, 4));
    EXPECT_EQ(b.pd[4].col, 55);
    b.close_and_check();
    EXPECT_EQ(b.bar.active, 0);
    EXPECT_EQ(b.bar.saved_screen, nullptr);
    EXPECT_EQ(b.bar.last, 5);
    // A closed bar refuses both another close and a run, and the refused run leaves the caller's
    // outputs untouched.
    EXPECT_EQ(menubar_close(&b.bar), 1);
    int16_t title = 77, item = 77;
    EXPECT_EQ(menubar_run(&b.bar, &title, &item), 1);
    EXPECT_EQ(title, 77);
    EXPECT_EQ(item, 77);
}

TEST(MenuBar, PullDownTooWideForTheRoomRightOfItsTitle)
{
    Bench b;
    // The longest item has 18 characters; a blank and a frame column on each side make 22. Only 12
    // columns remain from LOGOUT's start at 69, so the pull-down moves left to 80 - 22 + 1 = 59.
    const char *wide[] = {"A rather long item", "Two", nullptr}; // width 22
    PullDown logout;
    pulldown_init(&logout, "LOGOUT", 0x3E, 0x31, 0x5F, ITEM_SELECT, 0x57, OWN_OPTIONS, 1, wide);
    b.menus[5] = &logout;
    b.keys({KC_LEFT, KC_ENTER, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(6, 1));
    EXPECT_EQ(logout.col, 59);
    EXPECT_EQ(vconsole_text_utf8(59, 2, 1), "┌");
    EXPECT_EQ(vconsole_text_utf8(80, 2, 1), "┐");
    EXPECT_EQ(logout.options, OWN_OPTIONS);
    b.close_and_check();
}

TEST(MenuBar, PullDownThatDoesNotFitEndsWithItemZero)
{
    Bench b(80, 6);
    // Five items need 7 rows below row 1; only 5 are there.
    const char *tall[] = {"1", "2", "3", "4", "5", nullptr};
    PullDown big;
    // Initialising already reports 1 for a pull-down too tall for the screen, yet it is put under
    // a title anyway to see how the bar copes.
    EXPECT_EQ(pulldown_init(&big, "Big", 0x3E, 0x31, 0x5F, ITEM_SELECT, 0x57, OWN_OPTIONS, 1, tall),
              1);
    b.menus[1] = &big;
    std::string below = vconsole_row(2);
    b.keys({KC_RIGHT, KC_ENTER});
    // Enter ends the run with item 0, as for a title without pull-down, so the caller still learns
    // which title was picked.
    EXPECT_EQ(b.run(), Choice(2, 0));
    EXPECT_EQ(big.col, 0);
    EXPECT_EQ(vconsole_row(2), below);
    EXPECT_EQ(b.bar.last, 2);
    EXPECT_EQ(big.options, OWN_OPTIONS);
    // The next run re-enters nothing: the bar state on that title.
    b.keys({KC_LEFT, KC_ENTER, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(1, 1));
    b.close_and_check();
}

TEST(MenuBar, RefusesOneOrTwentyOneTitlesAndAMissingRowBuffer)
{
    std::vector<const char *> one = {"Only", nullptr};
    std::vector<const char *> many(21, "T");
    many.push_back(nullptr);
    std::vector<const char *> twenty(20, "T");
    twenty.push_back(nullptr);
    // Long enough for the largest title table, so that no count tried here reads past its end.
    std::vector<PullDown *> none(21, nullptr);
    struct Row {
        const char *name;
        const char *const *titles;
        bool fail_alloc;
    } rows[] = {
        {"one title", one.data(), false},
        {"21 titles", many.data(), false},
        {"no memory for the row", titles, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Bench b;
        // Sets the tables in the bar directly, past menubar_init and its check of the table sizes,
        // so that the refusal comes from menubar_run.
        b.bar.titles = r.titles;
        b.bar.menus = none.data();
        if (r.fail_alloc)
            mem_fail_nth(1);
        int16_t title = 77, item = 77;
        EXPECT_EQ(menubar_run(&b.bar, &title, &item), 1);
        mem_fail_nth(0);
        EXPECT_EQ(title, 77);
        EXPECT_EQ(item, 77);
        EXPECT_EQ(vconsole_screen(), b.screen_before);
        EXPECT_EQ(b.bar.saved_screen, nullptr);
        // A refused run does not deactivate the bar, which is why close_and_check still gets its
        // 0.
        EXPECT_EQ(b.bar.active, 1);
        b.close_and_check();
    }

    Bench b;
    b.bar.titles = twenty.data();
    b.bar.menus = none.data();
    b.keys({KC_LEFT, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(20, 0)) << "20 titles are served";
    b.close_and_check();
}

// A seventh title given to menubar_init with both tables: laid out with the others and reached
// from the bar and from an open pull-down, although it has no pull-down.
TEST(MenuBar, SeventhTitleWithoutPullDown)
{
    Bench b;
    const char *seven[] = {"Records",    "Finance", "Load/Store", "Invoices",
                           "Statistics", "LOGOUT",  "Help",       nullptr};
    PullDown *menus[] = {&b.pd[0], &b.pd[1], &b.pd[2], &b.pd[3], &b.pd[4], nullptr, nullptr};
    ASSERT_EQ(menubar_init(&b.bar, BAR, TITLE, SELECT, seven, menus), 0);
    b.console.push(KC_LEFT);
    b.console.push(KC_ENTER, [] {
        EXPECT_EQ(vconsole_row(1), "     Records   Finance   Load/Store   Invoices   Statistics"
                                   "   LOGOUT   Help     ");
        // With seven titles 28 columns are free: gaps of 28 / 8 = 3 and 5 at each end, which puts
        // Help at 72.
        EXPECT_EQ(vconsole_attr(72, 1), SELECT);
    });
    EXPECT_EQ(b.run(), Choice(7, 0));
    // The run starts on Help, so Right wraps to title 1, and Left from its open pull-down wraps
    // back to Help.
    b.keys({KC_RIGHT, KC_ENTER, KC_LEFT, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(7, 0));
    b.close_and_check();
}

// Tables of matching lengths whose titles do not end where they should: refused, and the bar
// stays inactive, so that it never runs.
TEST(MenuBar, RefusesTitlesThatDoNotEndWithTheirNull)
{
    // All three entries are titles, so nothing marks the end; in the next table the null comes one
    // entry too early for two pull-downs.
    const char *unended[] = {"Records", "Finance", "LOGOUT"};
    const char *short_titles[] = {"Records", nullptr, nullptr};
    PullDown *menus[2] = {};
    // Takes the table by reference to an array of 3, because menubar_init needs its size and a
    // plain pointer would lose it.
    auto refused = [&](const char *name, const char *const(&table)[3]) {
        SCOPED_TRACE(name);
        Bench b;
        EXPECT_EQ(menubar_init(&b.bar, BAR, TITLE, SELECT, table, menus), 1);
        // The Bench had already initialised this bar with success, so the refusal has to clear
        // active and not merely leave it alone.
        EXPECT_EQ(b.bar.active, 0);
        int16_t title = 77, item = 77;
        EXPECT_EQ(menubar_run(&b.bar, &title, &item), 1);
        EXPECT_EQ(title, 77);
        EXPECT_EQ(item, 77);
        EXPECT_EQ(menubar_close(&b.bar), 1);
        EXPECT_EQ(vconsole_screen(), b.screen_before);
        EXPECT_EQ(mem_live_blocks(), b.blocks_before);
    };
    refused("no null after the last title", unended);
    refused("a title missing", short_titles);
}

TEST(MenuBar, PullDownUnderTwoTitlesGetsItsOwnOptionsBack)
{
    Bench b;
    // The same pull-down now hangs under titles 1 and 6. Saving and replacing options title by
    // title would take the lent options for its own the second time; run() would then not find 99
    // again.
    b.menus[5] = &b.pd[0];
    b.keys({KC_ENTER, KC_LEFT, KC_DOWN, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(6, 2));
    b.close_and_check();
}

// Lives outside the test because record_help is a plain function and cannot capture a local; the
// test clears it first.
std::vector<int> help_calls;

int record_help(int16_t number)
{
    help_calls.push_back(number);
    // Shows the cursor on purpose, so that the test can see the bar hide it again after help
    // returns.
    set_cursor_shape(CS_NORMAL);
    return 0;
}

TEST(MenuBar, F1CallsTheBarsHelpWithTheTitleOrBeeps)
{
    help_calls.clear();
    Bench b;
    b.keys({KC_RIGHT, KC_F1, KC_ESC});
    EXPECT_EQ(b.run(), Choice(0, -1));
    EXPECT_EQ(b.console.beeps, 1);

    menubar_set_help(&b.bar, record_help);
    // The last run ended with Esc on title 2 but chose nothing, so this one starts on title 1 and
    // two Rights reach title 3.
    b.keys({KC_RIGHT, KC_RIGHT, KC_F1});
    b.console.push(KC_ENTER, [] { EXPECT_EQ(vconsole_cursor_start(), 0x20); });
    // Enter opened title 3, so the Lefts pass through the pull-downs of 2 and 1 to title 6.
    // Nothing is open there, and F1 goes to the bar's help once more, with 6.
    b.keys({KC_LEFT, KC_LEFT, KC_LEFT, KC_F1, KC_ESC});
    EXPECT_EQ(b.run(), Choice(0, -1));
    EXPECT_EQ(help_calls, (std::vector<int>{3, 6}));
    EXPECT_EQ(b.console.beeps, 1);

    // F1 inside a pull-down is the pull-down's own: none here, so it beeps.
    b.keys({KC_ENTER, KC_F1, KC_ENTER});
    EXPECT_EQ(b.run(), Choice(1, 1));
    EXPECT_EQ(b.console.beeps, 2);
    EXPECT_EQ(help_calls.size(), 2u);
    b.close_and_check();
}

// The mouse on the bar and its pull-downs (titles at columns 7, 18, 29, 43, 55 and 69 of row 1;
// Records' items on rows 3 to 5 from column 8, Finance's from column 19). Each row's inputs make
// the runs give its choices in turn; a run that waits for more keys than the row has fails it.
TEST(MenuBar, TheMouseOpensClosesAndChoosesAsTheKeysDo)
{
    const ScriptInput enter = key_input(KC_ENTER), esc = key_input(KC_ESC);
    auto press = [](int col, int row, uint8_t clicks = 1) {
        return mouse_input(MOUSE_PRESS, col, row, clicks);
    };
    auto release = [](int col, int row, uint8_t clicks = 1) {
        return mouse_input(MOUSE_RELEASE, col, row, clicks);
    };
    // Inputs form one queue for all runs of a row. After a choice from a pull-down the next run
    // starts inside it, which is why such rows end with two Escs: one to close it and one to leave
    // the bar.
    const struct {
        const char *name;
        std::vector<ScriptInput> inputs;
        std::vector<Choice> choices;
    } rows[] = {
        {"a click on a title opens its pull-down, a click on an item chooses it",
         {press(8, 1), release(8, 1), press(9, 4), release(9, 4), esc, esc},
         {{1, 2}, {0, -1}}},
        {"a press on a title dragged onto an item chooses it where it is released",
         {press(19, 1), mouse_input(MOUSE_DRAG, 19, 2), mouse_input(MOUSE_DRAG, 20, 4),
          release(20, 4), esc, esc},
         {{2, 2}, {0, -1}}},
        {"a press on the open pull-down's title closes it, and the bar goes on",
         {press(8, 1), release(8, 1), press(8, 1), release(8, 1), esc},
         {{0, -1}}},
        {"a double click on a title keeps its pull-down open",
         {press(8, 1), release(8, 1), press(8, 1, 2), release(8, 1, 2), enter},
         {{1, 1}}},
        {"a press outside the open pull-down closes it back to the bar",
         {enter, press(60, 20), release(60, 20), key_input(KC_RIGHT), enter, enter},
         {{2, 1}}},
        {"a press on another title from an open pull-down opens that one",
         {enter, press(44, 1), release(44, 1), key_input(KC_DOWN), enter},
         {{4, 2}}},
        {"a click on a title without pull-down chooses it, from the bar or a pull-down",
         {press(70, 1), release(70, 1), key_input(KC_LEFT), enter, press(69, 1), release(69, 1),
          esc},
         {{6, 0}, {6, 0}, {0, -1}}},
        {"from a title without pull-down reached from a pull-down, a click opens another",
         {enter, key_input(KC_LEFT), press(8, 1), release(8, 1), enter},
         {{1, 1}}},
        {"the second click of a double click on it chooses nothing more",
         {press(70, 1), release(70, 1), press(70, 1, 2), release(70, 1, 2), esc},
         {{6, 0}, {0, -1}}},
        {"presses between the titles, releases, drags, the wheel and other buttons do nothing",
         {press(3, 1), release(3, 1), press(16, 1), mouse_input(MOUSE_DRAG, 8, 1), release(8, 1),
          mouse_input(MOUSE_WHEEL_DOWN, 8, 1, 1, 0), mouse_input(MOUSE_PRESS, 8, 1, 1, MOUSE_RIGHT),
          press(40, 12), esc},
         {{0, -1}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Bench b;
        push_inputs(row.inputs);
        // The runs share one bar, so each starts from the title or pull-down the one before it
        // left.
        for (const Choice &choice : row.choices)
            EXPECT_EQ(b.run(), choice);
        b.close_and_check();
    }
}

// Titles longer than the screen start in column 1 without gaps and are cut at the last column;
// a pull-down under a title past the edge opens against the right edge.
TEST(MenuBar, TitlesLongerThanTheScreen)
{
    Bench b(20, 10);
    // Three titles of 10 characters on 20 columns: the first two fill row 1 and the third would
    // start in column 21, outside the screen.
    const char *long_titles[] = {"Alpha12345", "Beta123456", "Gamma12345", nullptr};
    PullDown *menus[] = {nullptr, nullptr, &b.pd[0]};
    b.bar.titles = long_titles;
    b.bar.menus = menus;
    b.console.push(KC_LEFT, [] {
        EXPECT_EQ(vconsole_row(1), "Alpha12345Beta123456");
        EXPECT_EQ(vconsole_attr(1, 1), SELECT);
        EXPECT_EQ(vconsole_attr(11, 1), TITLE);
    });
    // Left wrapped to the third title, which cannot be seen, so the last visible column keeps the
    // plain title attribute.
    b.console.push(KC_ENTER, [] { EXPECT_EQ(vconsole_attr(20, 1), TITLE); });
    b.console.push(KC_ENTER);
    EXPECT_EQ(b.run(), Choice(3, 1));
    // The right frame edge lands on column 20, the same placement as for the wide pull-down under
    // LOGOUT.
    EXPECT_EQ(b.pd[0].col, 20 - b.pd[0].width + 1);
    EXPECT_EQ(vconsole_text_utf8(20, 2, 1), "╗");
    b.close_and_check();
}

} // namespace
