// List boxes on the virtual console: the keys and the row they land on at both ends and across
// pages, the frame's indicators, disabled rows, type-ahead, empty and one-row lists, a failing
// source, a refresh that keeps the chosen key, and the scroll the console is told of.
#include "ui/listbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/script_backend.h"
#include "tests/utf8_mode.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "ui/virtual_console.h"

namespace
{

// The seven values differ from each other, so an attribute read back from the screen matches one
// field only and a test can tell the highlight from a plain or a disabled row.
constexpr ListColours colours = {0x31, 0x3E, 0x30, 0x70, 0x1F, 0x78, 0x3F};

// A source by key over rows kept sorted by text, with keys that are not positions; it can be told
// to fail from the n-th fetch on, to search or not, and to count or not.
struct KeyedRows {
    struct Row {
        int64_t key;
        std::string text;
        bool enabled;
    };
    std::vector<Row> rows;
    // Read by source() when it builds the table of callbacks, so a change here reaches a list only
    // through a new source() and a new listbox_init.
    bool counts = true;
    bool searches = true;
    // Counts fetch and find calls together, and only while fail_from is set, since the && in both
    // callbacks skips the increment at 0. Tests put it back to 0 when they choose a new point of
    // failure.
    long fetches = 0;
    // With 3, for example, two calls succeed and the third and those after it fail until the test
    // changes the value. It is read through the context pointer, so it also acts on a list that is
    // already open.
    long fail_from = 0; // 0: never

    // Sorting after each insertion makes the index in rows the row's place in the list, which
    // fetch, count and position rely on. Keys play no part in the order.
    void add(int64_t key, const std::string &text, bool enabled = true)
    {
        rows.push_back({key, text, enabled});
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            // Ordering by the folded text, as find compares it, keeps rows with a common folded
            // prefix next to each other, so the first match in find is the top one of its group.
            char fa[LB_FOLD_MAX], fb[LB_FOLD_MAX];
            listbox_fold(a.text.c_str(), fa, sizeof fa);
            listbox_fold(b.text.c_str(), fb, sizeof fb);
            return std::string(fa) < std::string(fb);
        });
    }
    // A key that no row has leaves the rows as they are.
    void remove(int64_t key)
    {
        std::erase_if(rows, [key](const Row &r) { return r.key == key; });
    }
    int index_of(int64_t key) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].key == key)
                return static_cast<int>(i);
        // Callers build on this value: position() adds 1 and gets 0 for an unknown key, and give()
        // turns it into LS_NONE.
        return -1;
    }
    int give(int i, ListRow *out) const
    {
        // This one check covers a step off either end and the empty list. LF_LAST without rows
        // asks for index -1, and LF_NEXT on the last row asks for index size(); both give LS_NONE
        // and leave out untouched.
        if (i < 0 || i >= static_cast<int>(rows.size()))
            return LS_NONE;
        out->key = rows[static_cast<size_t>(i)].key;
        out->enabled = rows[static_cast<size_t>(i)].enabled ? 1 : 0;
        // A text longer than the row's buffer is cut and still ends in a zero byte.
        std::snprintf(out->text, sizeof out->text, "%s", rows[static_cast<size_t>(i)].text.c_str());
        return LS_OK;
    }

    static int fetch(void *c, ListFetch how, int64_t key, ListRow *row)
    {
        auto *self = static_cast<KeyedRows *>(c);
        // The test for 0 has to come first: it keeps fetches from counting while no failure is
        // wanted.
        if (self->fail_from != 0 && ++self->fetches >= self->fail_from) {
            std::memset(row, 0x55, sizeof *row); // garbage that must never be drawn
            return LS_FAILED;
        }
        // The cast comes before the subtraction, so an empty vector gives -1 and not a wrapped
        // unsigned size.
        int last = static_cast<int>(self->rows.size()) - 1;
        int at = self->index_of(key);
        switch (how) {
        case LF_FIRST:
            return self->give(0, row);
        case LF_LAST:
            return self->give(last, row);
        case LF_NEXT:
            // Without the test for at < 0, a key whose row is gone would yield index -1 + 1 = 0,
            // the first row, in place of LS_NONE.
            return at < 0 ? LS_NONE : self->give(at + 1, row);
        case LF_PREVIOUS:
            return at < 0 ? LS_NONE : self->give(at - 1, row);
        case LF_KEY:
            return self->give(at, row);
        }
        return LS_FAILED;
    }
    // Shares the failure counter with fetch, so type-ahead can be made to fail the same way. Only
    // the row's text is folded here; the prefix is compared as handed in and so must already be
    // folded.
    static int find(void *c, const char *prefix, ListRow *row)
    {
        auto *self = static_cast<KeyedRows *>(c);
        if (self->fail_from != 0 && ++self->fetches >= self->fail_from)
            return LS_FAILED;
        for (size_t i = 0; i < self->rows.size(); ++i) {
            char folded[LB_FOLD_MAX];
            listbox_fold(self->rows[i].text.c_str(), folded, sizeof folded);
            // Comparing just the prefix's length makes an empty prefix match the first row.
            if (std::strncmp(folded, prefix, std::strlen(prefix)) == 0)
                return self->give(static_cast<int>(i), row);
        }
        return LS_NONE;
    }
    static int32_t count(void *c)
    {
        return static_cast<int32_t>(static_cast<KeyedRows *>(c)->rows.size());
    }
    static int32_t position(void *c, int64_t key)
    {
        // Places count from 1: index 3 gives 4, the number the frame shows before the slash, and
        // an unknown key gives 0.
        return static_cast<KeyedRows *>(c)->index_of(key) + 1;
    }
    // The result points back at this object, so the KeyedRows must outlive the list and stay where
    // it is. Changes to rows and fail_from are seen at once through that pointer, while counts and
    // searches are fixed in the result.
    ListSource source()
    {
        ListSource s{};
        s.context = this;
        s.fetch = fetch;
        // A null callback stands for something the source cannot do, which leaves the list to work
        // from fetch alone.
        s.find = searches ? find : nullptr;
        s.count = counts ? count : nullptr;
        s.position = counts ? position : nullptr;
        return s;
    }
};

// Each test gets a fresh 40 by 16 virtual console and one ListBox. Keys are queued first,
// listbox_run consumes them, and the test then reads the screen and the box's fields; TearDown
// checks that no key and no memory block is left over.
class ListBoxTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vconsole_start(40, 16);
        // Taken after the console has started, so blocks the console itself holds are part of the
        // baseline. TearDown for the same reason compares before it stops the console.
        blocks_before = mem_live_blocks();
    }
    void TearDown() override
    {
        EXPECT_EQ(vconsole_keys_left(), 0) << "keys left unread";
        EXPECT_EQ(mem_live_blocks(), blocks_before) << "a buffer is still held";
        vconsole_stop();
        // Switches off a failure that a test armed and did not reach or clear, so it cannot hit
        // the next test.
        mem_fail_nth(0);
    }

    // Numbered rows "Row 001".."Row n" as an array source.
    void numbered(int n, std::vector<uint8_t> disabled = {})
    {
        // The list's array points into texts, pointers and flags, so a source from an earlier call
        // must not be used after this one has rebuilt them.
        texts.clear();
        for (int i = 1; i <= n; ++i) {
            char t[16];
            std::snprintf(t, sizeof t, "Row %03d", i);
            texts.emplace_back(t);
        }
        // The pointers are collected only when texts is complete: while the vector still grows it
        // may move its strings, and the c_str() of a short one would then dangle.
        pointers.clear();
        for (const std::string &t : texts)
            pointers.push_back(t.c_str());
        flags = std::move(disabled);
        // Flags the caller left out become 0, enabled, and flags beyond n are dropped. {0, 0, 0,
        // 0, 0, 0, 1} with n = 100 disables row 7 alone.
        flags.resize(static_cast<size_t>(n), 0);
        array = {pointers.data(), n, flags.data()};
    }

    // The list of `source` with a page of 10 rows at (3, 2).
    void open(const ListSource &source, const char *title = "Patients")
    {
        // Of the 12 rows the frame takes two, which leaves the page of 10 on screen rows 3 to 12
        // with the bottom frame on row 13. A failed ASSERT here returns from this helper only; the
        // calling test goes on.
        ASSERT_EQ(listbox_init(&lb, title, &colours, 1, 24, 12, &source), LB_OK);
        ASSERT_EQ(listbox_show(&lb, 3, 2), LB_OK);
    }

    // Runs with the keys and then Esc; the key of the highlighted row after them.
    int64_t after(const std::vector<KeyCode> &keys)
    {
        for (KeyCode k : keys)
            vconsole_push_key(k);
        // Keys queued before the call are read first, so a test may push text itself and then call
        // after({}), which adds just the Esc that ends the run.
        vconsole_push_key(KC_ESC);
        int64_t chosen = -1;
        EXPECT_EQ(listbox_run(&lb, &chosen), LB_ENDED);
        // Stays -1 if there is no highlighted row to report.
        int64_t key = -1;
        listbox_current(&lb, &key);
        return key;
    }

    // The text drawn on page row i (0-based), trimmed.
    static std::string page_row(int i)
    {
        // Column 5 is where a row's text starts, two to the right of the frame's left edge at
        // column 3.
        std::string s = vconsole_text_utf8(5, 3 + i, 20);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
        // the empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // The page row drawn in the highlight's colour, or -1.
    static int highlighted_row()
    {
        // One cell in the text's first column stands for the whole row.
        for (int i = 0; i < 10; ++i)
            if (vconsole_attr(5, 3 + i) == colours.select)
                return i;
        return -1;
    }

    // Used again and again within a test; each open() runs listbox_init on it, and listbox_hide at
    // the end of a round lets go of its buffers before the next.
    ListBox lb{};
    std::vector<std::string> texts;
    std::vector<const char *> pointers;
    std::vector<uint8_t> flags;
    ListArray array{};
    long blocks_before = 0;
};

TEST_F(ListBoxTest, KeysLandOnTheirRowAtBothEndsAndAcrossPages)
{
    // With 100 rows and a page of 10 the last page begins at 91. Twelve Downs: nine reach row 10
    // at offset 9, and the other three move the top from 1 to 4. Eleven Page Downs: nine reach row
    // 91, the tenth goes to row 100, and the eleventh has nowhere to go.
    struct Row {
        const char *name;
        std::vector<KeyCode> keys;
        // Array rows have their number, from 1, as key, so the same value serves for the key, the
        // text "Row 013" and the position in the frame.
        int64_t row; // the highlighted row's key
        int64_t top; // the key of the page's first row
        int offset;  // the highlight's row on the page
    } rows[] = {
        // Up and Down, and the one-row scroll at the page's bottom and top.
        {"three down", {KC_DOWN, KC_DOWN, KC_DOWN}, 4, 1, 3},
        {"up at the first row stays", {KC_UP}, 1, 1, 0},
        {"down past the page scrolls by one", std::vector<KeyCode>(12, KC_DOWN), 13, 4, 9},
        {"up past the page scrolls back",
         {KC_END, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP, KC_UP},
         90,
         90,
         0},
        {"down at the last row stays", {KC_END, KC_DOWN}, 100, 91, 9},
        // A page at a time, the highlight's place on the page kept, stopping at the ends.
        {"page down", {KC_PGDN}, 11, 11, 0},
        {"page down keeps the offset", {KC_DOWN, KC_DOWN, KC_DOWN, KC_PGDN}, 14, 11, 3},
        {"page down to the last page",
         {KC_DOWN, KC_DOWN, KC_DOWN, KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN,
          KC_PGDN, KC_PGDN},
         94,
         91,
         3},
        {"page down on the last page: the last row", std::vector<KeyCode>(11, KC_PGDN), 100, 91, 9},
        {"page down over the end: as far as there are rows",
         {KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN, KC_PGDN, KC_DOWN, KC_DOWN,
          KC_DOWN, KC_DOWN, KC_DOWN, KC_PGDN},
         96,
         91,
         5},
        {"page up keeps the offset", {KC_END, KC_PGUP}, 90, 81, 9},
        {"page up at the first page: the first row", {KC_DOWN, KC_DOWN, KC_PGUP}, 1, 1, 0},
        {"page up near the top", {KC_PGDN, KC_DOWN, KC_UP, KC_UP, KC_UP, KC_PGUP}, 1, 1, 0},
        // The ends of the list and of the page.
        {"end", {KC_END}, 100, 91, 9},
        {"home after end", {KC_END, KC_HOME}, 1, 1, 0},
        {"ctrl-end: the page's last row", {KC_CTRL_END}, 10, 1, 9},
        {"ctrl-home: the page's first row", {KC_PGDN, KC_DOWN, KC_DOWN, KC_CTRL_HOME}, 11, 11, 0},
        {"keys no list uses change nothing", {KC_LEFT, KC_F5, KC_INS, KC_PASTE}, 1, 1, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        numbered(100);
        ListSource source = listbox_array_source(&array);
        open(source);
        EXPECT_EQ(after(r.keys), r.row);
        // The box's own idea of the page and what was really drawn are checked separately, since a
        // drawing error would leave lb.rows correct.
        EXPECT_EQ(lb.rows[0].key, r.top);
        EXPECT_EQ(highlighted_row(), r.offset);
        char top[16];
        std::snprintf(top, sizeof top, "Row %03d", static_cast<int>(r.top));
        EXPECT_EQ(page_row(0), top) << "the screen shows the page";
        char where[32];
        // The frame pieces on both sides are part of the search, so "1/100" cannot be found inside
        // "91/100".
        std::snprintf(where, sizeof where, "┤ %d/100 ├", static_cast<int>(r.row));
        EXPECT_NE(vconsole_row_utf8(13).find(where), std::string::npos) << vconsole_row_utf8(13);
        listbox_hide(&lb);
    }
}

TEST_F(ListBoxTest, FrameShowsTitleHeadingColumnsArrowsAndPosition)
{
    KeyedRows people;
    const char *names[] = {"Bauer\tKarl\t1950", "Dubois\tAnne\t1961", "Eriksson\tSven\t1977",
                           "M\x81ller\tJ\x81rgen\t1948", "Nielsen\tIda\t1990"};
    // The names are in sorted order already, so key 100 + i is the row at position i + 1.
    for (int i = 0; i < 5; ++i)
        people.add(100 + i, names[i]);
    ListSource source = people.source();
    // In the picture below the second column starts 9 + 1 characters after the first, and the
    // third 7 + 1 after the second: one blank separates neighbours.
    const uint8_t widths[] = {9, 7, 0};
    // A height of 6 less two frame rows and the heading leaves a page of three for five people, so
    // the third Down scrolls by one and rows remain both above and below: both arrows show.
    ASSERT_EQ(listbox_init(&lb, "Patients", &colours, 1, 28, 6, &source), LB_OK);
    lb.heading = "Surname\tName\tBorn";
    lb.columns = widths;
    ASSERT_EQ(listbox_show(&lb, 2, 2), LB_OK);
    EXPECT_EQ(after({KC_DOWN, KC_DOWN, KC_DOWN}), 103);
    const char *picture[] = {
        "┌───────┤ Patients ├──────▲┐", "│ Surname   Name    Born   │",
        "│ Dubois    Anne    1961   │", "│ Eriksson  Sven    1977   │",
        "│ Müller    Jürgen  1948   │", "└──────────────────┤ 4/5 ├▼┘",
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(vconsole_text_utf8(2, 2 + i, 28), picture[i]) << "row " << i;
    // Screen row 2 is the frame and row 3 the heading, so the page covers rows 4 to 6 and its last
    // row holds the highlight.
    EXPECT_EQ(vconsole_attr(3, 6), colours.select);
    EXPECT_EQ(vconsole_attr(3, 3), colours.heading);
    // The arrows sit one column left of the frame's corner: 2 + 28 - 1 is column 29, the arrow
    // column 28.
    EXPECT_EQ(vconsole_attr(28, 2), colours.indicator);
    EXPECT_EQ(vconsole_attr(28, 7), colours.indicator);
    listbox_hide(&lb);

    // Without a count the position is the row's alone; the arrows stay.
    people.counts = false;
    // The source is built anew because source() picks its callbacks at the moment it is called.
    source = people.source();
    ASSERT_EQ(listbox_init(&lb, "Patients", &colours, 1, 28, 6, &source), LB_OK);
    ASSERT_EQ(listbox_show(&lb, 2, 2), LB_OK);
    // The down arrow is expected although no total is known, so it cannot depend on the count.
    EXPECT_EQ(vconsole_text_utf8(2, 7, 28), "└────────────────────┤ 1 ├▼┘");
    EXPECT_EQ(vconsole_text_utf8(28, 2, 1), "─");
    listbox_hide(&lb);

    // A count without positions: after a jump the place is not known until Home.
    people.counts = true;
    source = people.source();
    // Taken out by hand, because KeyedRows offers count and position only together.
    source.position = nullptr;
    ASSERT_EQ(listbox_init(&lb, "Patients", &colours, 1, 28, 6, &source), LB_OK);
    ASSERT_EQ(listbox_show(&lb, 2, 2), LB_OK);
    // The "n" jumps to Nielsen, and without a position callback the list cannot tell how far that
    // was, hence the "?".
    vconsole_push_text("n");
    EXPECT_EQ(after({}), 104);
    EXPECT_EQ(vconsole_text_utf8(2, 7, 28), "└┤ n ├─────────────┤ ?/5 ├─┘");
    // Home lands on a row whose place is 1 by definition, so the number is known again. The prefix
    // is gone from the frame as well.
    EXPECT_EQ(after({KC_HOME}), 100);
    EXPECT_EQ(vconsole_text_utf8(2, 7, 28), "└──────────────────┤ 1/5 ├▼┘");
    listbox_hide(&lb);
}

// The mouse on the list at (3, 2): page row i on screen row 3 + i, columns 4 to 25 inside the
// frame; row 7 disabled.
TEST_F(ListBoxTest, TheMouseHighlightsChoosesScrollsAndCloses)
{
    // Lists of ending keys stop at a 0, and the array must live as long as the list may read it.
    const KeyCode f10_ends[] = {KC_F10, 0};
    auto press = [](int col, int row, uint8_t clicks = 1) {
        return mouse_input(MOUSE_PRESS, col, row, clicks);
    };
    const ScriptInput esc = key_input(KC_ESC);
    // The fields with defaults let a row name only what it checks: page top 1, and null for the
    // ending keys means that Esc ends the list.
    struct Row {
        const char *name;
        // A press on screen row r hits the row with key r - 2 while the page is at the top: row 5
        // gives key 3. The wheel is different in that the place does not matter: the last turn at
        // (30, 15) lies outside the list and still moves the highlight.
        std::vector<ScriptInput> inputs;
        int result;
        int64_t key;         // chosen (LB_CHOSEN), or the highlighted row's
        KeyCode end_key = 0; // LB_ENDED
        int64_t top = 1;     // the page's first row
        const KeyCode *end_keys = nullptr;
    } rows[] = {
        {"a click highlights",
         {press(10, 5), mouse_input(MOUSE_RELEASE, 10, 5), esc},
         LB_ENDED,
         3,
         KC_ESC},
        {"a double click chooses",
         {press(10, 6), mouse_input(MOUSE_RELEASE, 10, 6), press(10, 6, 2)},
         LB_CHOSEN,
         4},
        {"the second click of a double click on another row only highlights it",
         {press(10, 5, 2), esc},
         LB_ENDED,
         3,
         KC_ESC},
        {"a press dragged over the rows highlights each",
         {press(10, 3), mouse_input(MOUSE_DRAG, 12, 7), esc},
         LB_ENDED,
         5,
         KC_ESC},
        {"the wheel moves the highlight, the page scrolling at its edge",
         {mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0), mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0),
          mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0), mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0),
          mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0), mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0),
          mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0), mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0),
          mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0), mouse_input(MOUSE_WHEEL_DOWN, 10, 5, 1, 0),
          mouse_input(MOUSE_WHEEL_UP, 30, 15, 1, 0), esc},
         LB_ENDED,
         11, // 7 passed over: down to 12, the page from 3, then up
         KC_ESC,
         3},
        {"a press outside is Esc", {press(35, 5)}, LB_ENDED, 1, KC_ESC},
        {"and nothing where Esc does not end the list",
         {press(35, 5), key_input(KC_F10)},
         LB_ENDED,
         1,
         KC_F10,
         1,
         f10_ends},
        {"a disabled row, the frame, releases and the other buttons do nothing",
         {press(10, 9), press(3, 5), press(10, 2), press(26, 6), press(10, 13),
          mouse_input(MOUSE_RELEASE, 10, 6), mouse_input(MOUSE_PRESS, 10, 6, 1, MOUSE_RIGHT),
          key_input(KC_MOUSE), esc},
         LB_ENDED,
         1,
         KC_ESC},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        numbered(100, {0, 0, 0, 0, 0, 0, 1});
        ListSource source = listbox_array_source(&array);
        open(source);
        // Set after open(), since listbox_init prepares the box, and before the run that reads it.
        lb.end_keys = r.end_keys;
        push_inputs(r.inputs);
        int64_t chosen = -1;
        EXPECT_EQ(listbox_run(&lb, &chosen), r.result);
        int64_t highlighted = -1;
        listbox_current(&lb, &highlighted);
        // end_key is compared only for a run that a key or a press outside ended.
        if (r.result == LB_CHOSEN) {
            EXPECT_EQ(chosen, r.key);
        } else {
            EXPECT_EQ(lb.end_key, r.end_key);
        }
        // Holds for both results, because the row a double click chooses is the highlighted one
        // too.
        EXPECT_EQ(highlighted, r.key);
        EXPECT_EQ(lb.rows[0].key, r.top);
        listbox_hide(&lb);
    }
}

TEST_F(ListBoxTest, DisabledRowsAreSkipped)
{
    // Flags are indexed from 0 and rows numbered from 1, so index 4 is row 5.
    std::vector<uint8_t> off(30, 0);
    for (int i : {0, 4, 9, 10, 11, 29})
        off[static_cast<size_t>(i)] = 1; // rows 1, 5, 10-12 and 30
    // Ctrl-End aims at row 10, which is disabled, and settles on 9. Down from there passes 10, 11
    // and 12 and reaches 13, one step of the key over four rows, with the page scrolling along.
    struct Row {
        const char *name;
        std::vector<KeyCode> keys;
        int64_t row;
    } rows[] = {
        {"the first enabled row is highlighted", {}, 2},
        {"up over a disabled first row stays", {KC_UP}, 2},
        {"down steps over one", {KC_DOWN, KC_DOWN, KC_DOWN}, 6},
        {"down steps over three past the page", {KC_CTRL_END, KC_DOWN}, 13},
        {"up steps back over them", {KC_CTRL_END, KC_DOWN, KC_UP}, 9},
        {"end on a disabled last row: the one before", {KC_END}, 29},
        {"home on a disabled first row: the one after", {KC_END, KC_HOME}, 2},
        {"ctrl-end on a disabled row: the one above", {KC_CTRL_END}, 9},
        {"page down onto a disabled row: the next one", {KC_DOWN, KC_DOWN, KC_DOWN, KC_PGDN}, 16},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        numbered(30, off);
        ListSource source = listbox_array_source(&array);
        open(source);
        EXPECT_EQ(after(r.keys), r.row);
        EXPECT_NE(highlighted_row(), -1);
        // Checks the colour of each row on the page, the highlight before the enabled flag, so a
        // stray second highlight or a disabled row in the normal colour is caught.
        for (int i = 0; i < lb.shown; ++i)
            EXPECT_EQ(vconsole_attr(5, 3 + i), i == lb.current           ? colours.select
                                               : lb.rows[i].enabled != 0 ? colours.item
                                                                         : colours.disabled);
        listbox_hide(&lb);
    }
    // Enter never chooses a disabled row: with every row disabled it beeps.
    numbered(3, {1, 1, 1});
    ListSource source = listbox_array_source(&array);
    open(source);
    // Enter has to leave the list running, otherwise the Esc after it would stay in the queue.
    vconsole_push_key(KC_ENTER);
    vconsole_push_key(KC_ESC);
    int64_t key = -1;
    EXPECT_EQ(listbox_run(&lb, &key), LB_ENDED);
    // The caller's variable keeps its -1 when nothing was chosen.
    EXPECT_EQ(key, -1);
    EXPECT_EQ(vconsole_beeps(), 1);
    listbox_hide(&lb);
}

TEST_F(ListBoxTest, TypeAheadFindsByPrefixIgnoringCaseAndAccents)
{
    // Texts are in code page 437. Literals are split after an escape where the next letter is a
    // hex digit, as the b in "berg", which the compiler would otherwise take into the escape. The
    // order here is not the list's: "aberg" sorts before "andersen", so that row comes first.
    const char *names[] = {"Andersen",
                           "\x8f"
                           "berg",
                           "Bauer",
                           "Dubois",
                           "Eriksson",
                           "Fischer",
                           "Garc\xa1"
                           "a",
                           "Hansen",
                           "Jensen",
                           "Keller",
                           "Lefebvre",
                           "Moreau",
                           "M\x81ller",
                           "Mustermann",
                           "Nielsen",
                           "Stra\xe1"
                           "er",
                           "Strand",
                           "Weber"};
    struct Row {
        const char *name;
        const char *typed;
        const char *row;    // the highlighted row's text
        // The prefix is kept as typed, capitals and accents included, and folded only for the
        // comparison. After "mux" it is "mu": the x matched no row, beeped and was not added.
        const char *prefix; // shown in the frame
        int beeps;
    } rows[] = {
        {"a prefix", "mo", "Moreau", "mo", 0},
        {"without the accent", "mul", "M\x81ller", "mul", 0},
        {"in capitals, with the accent", "M\x9aL", "M\x81ller", "M\x9aL", 0},
        {"one letter: the first row of it", "m", "Moreau", "m", 0},
        {"another letter, another row", "mus", "Mustermann", "mus", 0},
        {"a letter no row goes on with beeps and is not taken", "mux", "M\x81ller", "mu", 1},
        {"\xe1 is ss", "strass",
         "Stra\xe1"
         "er",
         "strass", 0},
        {"\x8f is a", "ab",
         "\x8f"
         "berg",
         "ab", 0},
        {"backspace shortens the prefix", "mul\b", "M\x81ller", "mu", 0},
        {"nothing at all", "q",
         "\x8f"
         "berg",
         "", 1},
    };
    // The same table runs with the source's own find and without it, where the list must read rows
    // through fetch; both ways have to land on the same row.
    for (bool searches : {true, false})
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(searches ? "source searches: " : "rows read: ") + r.name);
            KeyedRows people;
            people.searches = searches;
            for (int i = 0; i < 18; ++i)
                people.add(500 + i, names[i]);
            ListSource source = people.source();
            open(source);
            vconsole_push_text(r.typed);
            vconsole_push_key(KC_ESC);
            int64_t key = 0;
            ASSERT_EQ(listbox_run(&lb, &key), LB_ENDED);
            ASSERT_EQ(listbox_current(&lb, &key), LB_OK);
            // Keys follow the order of names while rows is sorted, so the key is looked up again
            // to get the text.
            EXPECT_EQ(people.rows[static_cast<size_t>(people.index_of(key))].text, r.row);
            EXPECT_STREQ(lb.prefix, r.prefix);
            // Raw console bytes are searched, so the prefix can be compared in code page 437 as
            // typed; 0xb4 and 0xc3 are the frame pieces around it.
            std::string bottom = vconsole_row(13);
            if (r.prefix[0] != 0) {
                EXPECT_NE(bottom.find(std::string("\xb4 ") + r.prefix + " \xc3"), std::string::npos)
                    << vconsole_row_utf8(13);
            }
            EXPECT_EQ(vconsole_beeps(), r.beeps);
            listbox_hide(&lb);
            // The expected number of beeps is for one row of the table alone, so each starts on a
            // new console.
            vconsole_stop();
            vconsole_start(40, 16);
        }
}

TEST_F(ListBoxTest, TypeAheadInUtf8FindsNamesOfEveryScript)
{
    // The UTF-8 mode lasts as long as this object, here to the end of the test.
    Utf8Mode utf8;
    const char *names[] = {"Ivanov", "Müller", "Nguyễn", "Ørsted", "Şahin",
                           "Straße", "Ελένη",  "Иванов", "山田",   "山田山田子"};
    struct Row {
        const char *name;
        const char *typed;
        const char *row;    // the highlighted row's text
        const char *prefix; // as typed
        // Differs from prefix in the last row only: four characters of two columns each make 8
        // columns, the frame shows the last three, and the stored prefix stays whole.
        const char *shown;  // in the frame
        // Counts refused characters, not bytes: the Latin x after four Cyrillic letters beeps
        // once.
        int beeps;
    } rows[] = {
        {"Cyrillic", "иван", "Иванов", "иван", "иван", 0},
        {"Cyrillic in capitals", "ИВАН", "Иванов", "ИВАН", "ИВАН", 0},
        {"Latin letters find Latin names only", "ivan", "Ivanov", "ivan", "ivan", 0},
        {"a letter no row goes on with", "иванx", "Иванов", "иван", "иван", 1},
        {"backspace takes a whole character", "ива\b", "Иванов", "ив", "ив", 0},
        {"a cedilla", "sah", "Şahin", "sah", "sah", 0},
        {"a stroke", "ors", "Ørsted", "ors", "ors", 0},
        {"decomposed, typed as one character", "Nguye\u0302\u0303", "Nguyễn", "Nguyễ", "Nguyễ", 0},
        {"ß is ss", "strass", "Straße", "strass", "strass", 0},
        {"Greek without its accent", "ελεν", "Ελένη", "ελεν", "ελεν", 0},
        {"wide characters, the prefix cut at its start in columns", "山田山田", "山田山田子",
         "山田山田", "田山田", 0},
    };
    for (bool searches : {true, false})
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(searches ? "source searches: " : "rows read: ") + r.name);
            KeyedRows people;
            people.searches = searches;
            for (int i = 0; i < 10; ++i)
                people.add(700 + i, names[i]);
            ListSource source = people.source();
            open(source);
            // Backspace in the typed text must remove a letter of two bytes as one; taking a
            // single byte would leave a broken sequence in the prefix.
            vconsole_push_text(r.typed);
            vconsole_push_key(KC_ESC);
            int64_t key = 0;
            ASSERT_EQ(listbox_run(&lb, &key), LB_ENDED);
            ASSERT_EQ(listbox_current(&lb, &key), LB_OK);
            EXPECT_EQ(people.rows[static_cast<size_t>(people.index_of(key))].text, r.row);
            EXPECT_STREQ(lb.prefix, r.prefix);
            EXPECT_NE(vconsole_row_utf8(13).find(std::string("┤ ") + r.shown + " ├"),
                      std::string::npos)
                << vconsole_row_utf8(13);
            EXPECT_EQ(vconsole_beeps(), r.beeps);
            listbox_hide(&lb);
            vconsole_stop();
            vconsole_start(40, 16);
        }
}

TEST_F(ListBoxTest, AMoveEndsThePrefixAndEnterGivesTheKey)
{
    KeyedRows people;
    // The size is read before the row goes in, so the keys are 7, 17, 27, 37 and 47 in this order.
    // Brandt, added last with key 47, sorts before Braun with 37, so a position or the order of
    // adding cannot pass for the key.
    for (const char *n : {"Bauer", "Becker", "Berg", "Braun", "Brandt"})
        people.add(static_cast<int64_t>(people.rows.size()) * 10 + 7, n);
    ListSource source = people.source();
    open(source);
    vconsole_push_text("be");
    // Down moves from Becker to Berg and drops "be". Were the prefix kept, the next letters would
    // make "bebr", which no name begins with.
    vconsole_push_key(KC_DOWN);
    vconsole_push_text("br");
    vconsole_push_key(KC_ENTER);
    int64_t key = 0;
    ASSERT_EQ(listbox_run(&lb, &key), LB_CHOSEN);
    EXPECT_EQ(people.rows[static_cast<size_t>(people.index_of(key))].text, "Brandt");
    EXPECT_EQ(lb.prefix[0], 0);
    listbox_hide(&lb);
}

TEST_F(ListBoxTest, EmptyAndOneRowLists)
{
    struct Row {
        const char *name;
        int rows;
        int64_t chosen; // -1: Enter chooses nothing
    } rows[] = {{"empty", 0, -1}, {"one row", 1, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        numbered(r.rows);
        ListSource source = listbox_array_source(&array);
        open(source);
        // Moves in a list without rows, or with a single one, must pass silently: the beeps
        // counted below come from the letter and Enter alone.
        for (KeyCode k : {KC_DOWN, KC_UP, KC_PGDN, KC_PGUP, KC_END, KC_HOME, KC_CTRL_END})
            vconsole_push_key(k);
        vconsole_push_text("r");
        vconsole_push_key(KC_ENTER);
        // Enter ends the run on the one-row list, so an Esc there would be left unread.
        if (r.chosen < 0)
            vconsole_push_key(KC_ESC);
        int64_t key = -1;
        EXPECT_EQ(listbox_run(&lb, &key), r.chosen < 0 ? LB_ENDED : LB_CHOSEN);
        EXPECT_EQ(key, r.chosen);
        EXPECT_EQ(vconsole_text_utf8(25, 2, 1), "─") << "no arrows";
        EXPECT_EQ(vconsole_text_utf8(25, 13, 1), "─");
        std::string bottom = vconsole_row_utf8(13);
        // An empty list shows no position at all, so not even a slash may appear in the bottom
        // frame.
        EXPECT_EQ(bottom.find(r.rows == 0 ? "/" : "1/1") != std::string::npos, r.rows != 0);
        EXPECT_EQ(vconsole_beeps(), r.rows == 0 ? 2 : 0) << "the letter and Enter on nothing";
        listbox_hide(&lb);
        vconsole_stop();
        vconsole_start(40, 16);
    }
}

// A source that fails is refused cleanly: nothing drawn, nothing changed, nothing held.
TEST_F(ListBoxTest, AFailingSourceChangesNothing)
{
    KeyedRows people;
    // The numbers 100 to 139 have three digits each, so text order is key order and key k is the
    // k-th row.
    for (int i = 0; i < 40; ++i)
        people.add(i + 1, "Name " + std::to_string(100 + i));
    std::string before = vconsole_screen();

    // Every fetch of the first page in turn.
    for (long n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        people.fail_from = n;
        people.fetches = 0;
        ListSource source = people.source();
        ASSERT_EQ(listbox_init(&lb, "Patients", &colours, 1, 24, 12, &source), LB_OK);
        EXPECT_EQ(listbox_show(&lb, 3, 2), LB_FAILED);
        // A column of 0 is how the box looks while it is not shown.
        EXPECT_EQ(lb.col, 0);
        EXPECT_EQ(vconsole_screen(), before);
    }

    // While running: each key that needs the source beeps and leaves the page as it was.
    struct Row {
        const char *name;
        std::vector<KeyCode> keys; // before the source fails
        KeyCode failing;
    } rows[] = {
        {"down past the page", {KC_CTRL_END}, KC_DOWN},
        {"up past the page", {KC_PGDN}, KC_UP},
        {"page down", {}, KC_PGDN},
        {"end", {}, KC_END},
        {"home", {KC_PGDN}, KC_HOME},
        {"type-ahead", {}, 'N'},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        people.fail_from = 0;
        ListSource source = people.source();
        open(source);
        after(r.keys);
        std::string shown = vconsole_screen();
        // A plain copy to compare fields with. It shares whatever lb points to, so it must not be
        // hidden or run.
        ListBox kept = lb;
        people.fail_from = 1;
        people.fetches = 0;
        // The console runs on through the whole table, so beeps are measured as a difference.
        int beeps = vconsole_beeps();
        vconsole_push_key(r.failing);
        after({});
        // Exactly one more: the failing key beeps and the Esc that after({}) adds does not.
        EXPECT_EQ(vconsole_beeps(), beeps + 1);
        EXPECT_EQ(vconsole_screen(), shown);
        EXPECT_EQ(lb.current, kept.current);
        EXPECT_EQ(lb.rows[0].key, kept.rows[0].key);
        // The source back: the same key works.
        people.fail_from = 0;
        // Proves the failed attempt left nothing behind, a half-moved page or a refused letter in
        // the prefix, that would spoil the same key now. The beep count stays where it was.
        vconsole_push_key(r.failing);
        after({});
        EXPECT_EQ(vconsole_beeps(), beeps + 1);
        listbox_hide(&lb);
    }
    // A refresh or a select that fails changes nothing either.
    open(people.source());
    after({KC_DOWN, KC_DOWN});
    std::string shown = vconsole_screen();
    people.fail_from = 1;
    people.fetches = 0;
    EXPECT_EQ(listbox_refresh(&lb), LB_FAILED);
    people.fetches = 0;
    // Key 30 is not among rows 1 to 10 on the page, so the select has to ask the source.
    EXPECT_EQ(listbox_select(&lb, 30), LB_FAILED);
    EXPECT_EQ(vconsole_screen(), shown);
    int64_t key = 0;
    EXPECT_EQ(listbox_current(&lb, &key), LB_OK);
    EXPECT_EQ(key, 3);
    listbox_hide(&lb);
}

TEST_F(ListBoxTest, RefreshKeepsTheChosenKey)
{
    KeyedRows people;
    for (int i = 0; i < 40; ++i)
        people.add(1000 + i, "Name " + std::to_string(100 + i));
    open(people.source());
    // Page Down goes from 1000 to 1010 and three Downs to 1013, at offset 3 on the page.
    EXPECT_EQ(after({KC_PGDN, KC_DOWN, KC_DOWN, KC_DOWN}), 1013);
    ASSERT_EQ(lb.current, 3);

    // The changes add up from row to row. 1013 is the 14th of 40, and two rows before it make it
    // 16/42. Without it 1014 takes place 16 of 41. Removing the 26 rows from 1014 on leaves 15,
    // the last being 1012.
    struct Row {
        const char *name;
        void (*change)(KeyedRows &);
        int64_t expected;
        const char *where;
    } rows[] = {
        {"rows added before it",
         [](KeyedRows &p) {
             p.add(1, "Name 000");
             p.add(2, "Name 001");
         },
         1013, "16/42"},
        {"the row gone: the one after it", [](KeyedRows &p) { p.remove(1013); }, 1014, "16/41"},
        {"it and those after it gone: the one before",
         [](KeyedRows &p) {
             for (int64_t k = 1014; k < 1040; ++k)
                 p.remove(k);
         },
         1012, "15/15"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        r.change(people);
        ASSERT_EQ(listbox_refresh(&lb), LB_OK);
        int64_t key = 0;
        ASSERT_EQ(listbox_current(&lb, &key), LB_OK);
        EXPECT_EQ(key, r.expected);
        // Compares the drawn line at lb.current with the source's text, so a refresh that updates
        // the box and not the screen fails here.
        EXPECT_EQ(page_row(lb.current),
                  people.rows[static_cast<size_t>(people.index_of(key))].text);
        EXPECT_NE(vconsole_row_utf8(13).find(r.where), std::string::npos) << vconsole_screen();
    }
    // Every row gone: the empty list.
    people.rows.clear();
    ASSERT_EQ(listbox_refresh(&lb), LB_OK);
    int64_t key = 0;
    // With no rows there is no current key, and the refresh itself still succeeds.
    EXPECT_EQ(listbox_current(&lb, &key), LB_REFUSED);
    EXPECT_EQ(page_row(0), "");

    // select: the row of a key at the highlight's place; a key no row has is refused.
    for (int i = 0; i < 40; ++i)
        people.add(1000 + i, "Name " + std::to_string(100 + i));
    // The same shown list fills again after it was empty, without a new init or show.
    ASSERT_EQ(listbox_refresh(&lb), LB_OK);
    // Puts the highlight at offset 2, which the select below must keep while the page under it
    // changes to the one around 1030.
    after({KC_DOWN, KC_DOWN});
    EXPECT_EQ(listbox_select(&lb, 1030), LB_OK);
    EXPECT_EQ(after({}), 1030);
    EXPECT_EQ(lb.current, 2);
    // The refusal must leave the highlight on 1030.
    EXPECT_EQ(listbox_select(&lb, 77), LB_REFUSED);
    EXPECT_EQ(after({}), 1030);
    listbox_hide(&lb);
}

// A move within the page scrolls nothing; one past it scrolls the console's rows by one (so that
// the terminal may scroll) and draws the rows that came in. The highlighted edge row stays out of
// the scroll, since the row that takes its place differs from it in a few characters.
TEST_F(ListBoxTest, OneRowScrollsTellTheConsole)
{
    numbered(50);
    open(listbox_array_source(&array));
    // Each step starts where the one before ended. Ctrl-End goes to row 10, and two Downs make the
    // top 3, each scrolling screen rows 3 to 11 and sparing row 12 with the highlight. Ctrl-Home
    // goes to row 3, and Up scrolls rows 4 to 12 the other way, sparing row 3. Page Down moves ten
    // rows and tells of no scroll.
    struct Row {
        KeyCode key;
        int lines;       // the scroll told, 0 none
        int top, bottom; // its rows
    } rows[] = {
        {KC_DOWN, 0, 0, 0},      {KC_CTRL_END, 0, 0, 0}, {KC_DOWN, 1, 3, 11}, {KC_DOWN, 1, 3, 11},
        {KC_CTRL_HOME, 0, 0, 0}, {KC_UP, -1, 4, 12},     {KC_PGDN, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(key_name(r.key));
        int top = 0, bottom = 0, lines = 0;
        // Takes away what earlier drawing left pending, so that the call after the key reports
        // that key's scroll alone.
        console_take_scroll(&top, &bottom, &lines);
        std::vector<std::string> before;
        for (int i = 0; i < 10; ++i)
            before.push_back(page_row(i));
        vconsole_push_key(r.key);
        after({});
        console_take_scroll(&top, &bottom, &lines);
        EXPECT_EQ(lines, r.lines);
        if (lines != 0) {
            EXPECT_EQ(top, r.top);
            EXPECT_EQ(bottom, r.bottom);
        }
        char first[16];
        // A scroll told with rows drawn wrongly would show here: the top line must carry the text
        // of the box's first key.
        std::snprintf(first, sizeof first, "Row %03d", static_cast<int>(lb.rows[0].key));
        EXPECT_EQ(page_row(0), first);
        EXPECT_EQ(highlighted_row(), lb.current);
    }
    listbox_hide(&lb);
}

// A window shown over the list keeps what the list draws under it, scrolls included, and the
// terminal is told of no scroll of rows that window covers.
TEST_F(ListBoxTest, AWindowOverTheListKeepsWhatItDrawsUnderIt)
{
    numbered(50);
    open(listbox_array_source(&array));
    ConsoleWindow *over = console_window_open(4, 5, 12, 8);
    ASSERT_NE(over, nullptr);
    console_set_attr(0x4F);
    put_text_at(4, 5, "[covering]");
    // Remembers part of the window below its written line, cells the list would overwrite if it
    // drew straight to the screen.
    std::string covered = vconsole_text_utf8(4, 6, 9);
    int top = 0, bottom = 0, lines = 0;
    console_take_scroll(&top, &bottom, &lines);
    // Nine Downs stay on the page and three scroll it, so both kinds of drawing happen while the
    // window is open. The page ends up at rows 4 to 13.
    std::vector<KeyCode> downs(12, KC_DOWN);
    EXPECT_EQ(after(downs), 13);
    console_take_scroll(&top, &bottom, &lines);
    EXPECT_EQ(lines, 0) << "rows under the window did not move on the screen";
    EXPECT_EQ(vconsole_text_utf8(4, 6, 9), covered) << "the window is left as it was";
    // From here on the rows that were covered are visible again and must show the scrolled page,
    // not the one from before the window.
    console_window_release(over);
    for (int i = 0; i < 10; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "Row %03d", i + 4);
        EXPECT_EQ(page_row(i), text) << "row " << i;
    }
    EXPECT_EQ(highlighted_row(), 9);
    listbox_hide(&lb);
}

TEST_F(ListBoxTest, EndingKeysHelpAndHide)
{
    // Each screen row gets its own letter, b to q, so a row that hide puts back in the wrong place
    // or not at all changes the picture.
    for (int row = 1; row <= 16; ++row) {
        console_set_attr(static_cast<TextAttr>(row));
        put_text_at(1, row, std::string(40, static_cast<char>('a' + row)).c_str());
    }
    std::string before = vconsole_screen();
    numbered(20);
    open(listbox_array_source(&array));
    // Static, so that the lambda can reach it without a capture; with one it would not convert to
    // a plain function pointer.
    static int helped = 0;
    lb.help = [](int16_t n) {
        helped = n;
        return 0;
    };
    // Once a list of ending keys is given, Esc counts only if it is in it, so it is named here
    // with the others.
    const KeyCode ends[] = {KC_ESC, KC_INS, KC_DEL, KC_F2, 0};
    lb.end_keys = ends;
    struct Row {
        KeyCode key;
    } rows[] = {{KC_INS}, {KC_DEL}, {KC_F2}, {KC_ESC}};
    for (const Row &r : rows) {
        SCOPED_TRACE(key_name(r.key));
        vconsole_push_key(KC_DOWN);
        vconsole_push_key(KC_F1);
        vconsole_push_key(r.key);
        int64_t key = -1;
        EXPECT_EQ(listbox_run(&lb, &key), LB_ENDED);
        EXPECT_EQ(lb.end_key, r.key);
        EXPECT_EQ(key, -1);
        // The highlight carries over from run to run and the page stays at the top, so the help
        // number goes from 2 in the first round to 5 in the last.
        EXPECT_EQ(helped, lb.current + 1);
        EXPECT_EQ(vconsole_cursor_start(), 12) << "the cursor left normal";
    }
    // The list is up at (3, 2), and a second show at another place must not move it. The hide that
    // follows still restores the screen from the first.
    EXPECT_EQ(listbox_show(&lb, 4, 2), LB_REFUSED) << "shown elsewhere";
    EXPECT_EQ(listbox_hide(&lb), LB_OK);
    EXPECT_EQ(vconsole_screen(), before);
    EXPECT_EQ(listbox_hide(&lb), LB_REFUSED);
    int64_t key = 0;
    EXPECT_EQ(listbox_run(&lb, &key), LB_NOT_SHOWN);
}

TEST_F(ListBoxTest, InitAndShowRefuse)
{
    numbered(5);
    ListSource source = listbox_array_source(&array);
    ListSource none{};
    // On the 40 by 16 screen a box of 20 by 5 at (21, 12) ends exactly in column 40 and row 16, so
    // one more column or row is the first that does not fit.
    struct Row {
        const char *name;
        int width, height;
        FrameStyle style;
        const ListSource *source;
        int init, col, row, show;
    } rows[] = {
        {"fits at the screen's corner", 20, 5, 2, &source, LB_OK, 21, 12, LB_OK},
        {"a column further", 20, 5, 2, &source, LB_OK, 22, 12, LB_REFUSED},
        {"a row further", 20, 5, 2, &source, LB_OK, 21, 13, LB_REFUSED},
        {"column 0", 20, 5, 2, &source, LB_OK, 0, 1, LB_REFUSED},
        {"too narrow", 7, 5, 1, &source, LB_REFUSED, 1, 1, LB_REFUSED},
        {"too low", 20, 2, 1, &source, LB_REFUSED, 1, 1, LB_REFUSED},
        {"wider than the screen", 41, 5, 1, &source, LB_REFUSED, 1, 1, LB_REFUSED},
        {"frame style 4", 20, 5, 4, &source, LB_REFUSED, 1, 1, LB_OK},
        {"no fetch", 20, 5, 1, &none, LB_REFUSED, 1, 1, LB_REFUSED},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(listbox_init(&lb, "T", &colours, r.style, r.width, r.height, r.source), r.init);
        EXPECT_EQ(listbox_show(&lb, r.col, r.row), r.show);
        // The result is not checked: where show was refused there is nothing to hide.
        listbox_hide(&lb);
    }
    // A heading that leaves no row, and no memory for the buffers.
    ASSERT_EQ(listbox_init(&lb, "T", &colours, 1, 20, 3, &source), LB_OK);
    lb.heading = "Name";
    EXPECT_EQ(listbox_show(&lb, 1, 1), LB_REFUSED);
    // Lets the first and then the second allocation of show fail. With n = 2 the first buffer has
    // already been obtained, and TearDown's block count shows whether it was given back.
    for (long n = 1; n <= 2; ++n) {
        ASSERT_EQ(listbox_init(&lb, "T", &colours, 1, 20, 8, &source), LB_OK);
        // Armed after listbox_init, so the counting starts with show.
        mem_fail_nth(n);
        EXPECT_EQ(listbox_show(&lb, 1, 1), LB_REFUSED);
        mem_fail_nth(0);
    }
}

TEST(ListBoxFold, LettersWithoutCaseOrAccents)
{
    struct Row {
        const char *text, *folded;
    } rows[] = {
        {"M\x81ller", "muller"},
        {"\x9a"
         "BERALL",
         "uberall"},
        {"Stra\xe1"
         "e",
         "strasse"},
        {"\x92r\x94", "aero"},
        {"Garc\xa1"
         "a",
         "garcia"},
        {"Fran\x87ois", "francois"},
        {"\x8f"
         "berg",
         "aberg"},
        {"Nu\xa5"
         "ez",
         "nunez"},
        {"O'Brien-2", "o'brien-2"},
        {"\xb3\x01", "\xb3\x01"},
    };
    for (const Row &r : rows) {
        char out[LB_FOLD_MAX];
        // The result is the length written without the closing zero byte. It can exceed the
        // input's, as one byte may become two letters: three bytes fold to "aero".
        EXPECT_EQ(listbox_fold(r.text, out, sizeof out), std::strlen(r.folded));
        EXPECT_STREQ(out, r.folded);
    }
    char small[4];
    // Four bytes hold three letters and the zero byte; the returned length is that of the cut
    // text, not of the full one.
    EXPECT_EQ(listbox_fold("Stra\xe1"
                           "e",
                           small, sizeof small),
              3u);
    EXPECT_STREQ(small, "str");
    char tight[5];
    listbox_fold("Stra\xe1"
                 "e",
                 tight, sizeof tight);
    EXPECT_STREQ(tight, "stra") << "ss is not cut in half";

    // In TEXT_UTF8 every letter of code page 437 folds as it does in code page 437, so that the
    // register's keys of those names stay what they were.
    for (int b = 'A'; b < 0x100; ++b) {
        const char byte[2] = {static_cast<char>(b), 0};
        char in_cp437[8], glyph[8], in_utf8[16];
        // Runs before the Utf8Mode of this round exists and after that of the last round has
        // ended, so this call works in code page 437.
        listbox_fold(byte, in_cp437, sizeof in_cp437);
        if (std::strcmp(in_cp437, byte) == 0)
            continue; // not a letter, or one already folded
        text_from_cp437(byte, 1, glyph, sizeof glyph);
        // Must come after the two calls above and inside the loop body, so the mode ends with each
        // round.
        Utf8Mode utf8;
        listbox_fold(glyph, in_utf8, sizeof in_utf8);
        EXPECT_STREQ(in_utf8, in_cp437) << glyph;
    }
}

} // namespace
