// The form window on the virtual console (frames, the blank inside, fields at their places,
// hidden fields, fitting, narrow forms, the screen put back) and field access by number.
#include "forms/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/form_file.h"
#include "tests/console_fixture.h"
#include "tests/form_bytes.h"
#include "tests/scratch_dir.h"
#include "ui/mem.h"
#include "ui/virtual_console.h"

namespace
{

// The whole screen, cell by cell, to compare before and after.
std::string screen_cells()
{
    // The cells are copied as raw bytes and the length is passed to the string, so zero bytes do
    // not end it early. The copy covers columns times rows times sizeof(ScreenCell), which makes
    // two results equal only when every byte of every cell agrees.
    TextInfo info;
    console_get_info(&info);
    const auto *cells = reinterpret_cast<const char *>(console_cells());
    return std::string(cells,
                       std::size_t{info.screen_width} * info.screen_height * sizeof(ScreenCell));
}

// A screen full of a pattern in attribute 0x02, so that what the form covers is visible.
void fill_screen(char ch)
{
    // The size comes from the running console, so the same helper fills the 10 by 6 screen of one
    // test and the 80 by 25 screen of another.
    TextInfo info;
    console_get_info(&info);
    console_set_attr(0x02);
    std::string row(info.screen_width, ch);
    for (int r = 1; r <= info.screen_height; ++r)
        put_text_at(1, r, row.c_str());
    // The attribute is left at 0x07, not at what it was before the call. A test that needs another
    // caller attribute must set it after filling.
    console_set_attr(0x07);
}

// Besides the attribute and cursor, this checks that the text window still spans the whole screen:
// its left and top are fixed at 1, and the caller passes the screen's width and height as right
// and bottom.
void expect_caller_state(int attr, int col, int row, int right, int bottom)
{
    TextInfo info;
    console_get_info(&info);
    EXPECT_EQ(info.attribute, attr);
    EXPECT_EQ(info.cursor_x, col);
    EXPECT_EQ(info.cursor_y, row);
    EXPECT_EQ(info.win_left, 1);
    EXPECT_EQ(info.win_top, 1);
    EXPECT_EQ(info.win_right, right);
    EXPECT_EQ(info.win_bottom, bottom);
}

class FormWindow : public ConsoleFixture
{
  protected:
    void TearDown() override
    {
        // The form goes before the console does, because freeing an open form writes its saved
        // cells back to the screen. Tests that already freed or released the form leave it
        // FS_EMPTY, and then there is nothing to do here.
        if (form.state != FS_EMPTY)
            form_free(&form);
        ConsoleFixture::TearDown();
    }
    // A failed ASSERT_EQ returns only from load, not from the test that called it, so the test
    // would carry on with whatever the form then holds.
    void load(const FormBytes &file) { ASSERT_EQ(read_form(file, &form), 1); }
    Form form{};
};

// A 6 by 4 form opened at column 2, row 2 covers columns 2 to 7 and rows 2 to 5. Each expected
// string is therefore one dot, six form cells and three dots. Styles other than 1 and 2 still take
// up the frame's cells, but as blanks.
TEST_F(FormWindow, FrameStylesAndTheBlankInside)
{
    struct Row {
        const char *name;
        uint8_t style;
        const char *top, *middle, *bottom;
    };
    const Row rows[] = {
        {"single", 1, ".┌────┐...", ".│    │...", ".└────┘..."},
        {"double", 2, ".╔════╗...", ".║    ║...", ".╚════╝..."},
        {"style 0 blanks", 0, ".      ...", ".      ...", ".      ..."},
        {"style 3 blanks", 3, ".      ...", ".      ...", ".      ..."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each table row gets a console of its own, stopped at the end of the pass. The form is
        // freed before that, so the next load starts with an empty one.
        start(10, 6);
        fill_screen('.');
        load(FormBytes(0, 0x4F, 6, 4, row.style));
        ASSERT_EQ(form_open(&form, 2, 2), 1);
        EXPECT_EQ(form.state, FS_OPEN);
        EXPECT_EQ(form.col, 2);
        EXPECT_EQ(form.row, 2);
        EXPECT_EQ(vconsole_row_utf8(1), "..........");
        EXPECT_EQ(vconsole_row_utf8(2), row.top);
        EXPECT_EQ(vconsole_row_utf8(3), row.middle);
        EXPECT_EQ(vconsole_row_utf8(4), row.middle);
        EXPECT_EQ(vconsole_row_utf8(5), row.bottom);
        EXPECT_EQ(vconsole_row_utf8(6), "..........");
        // The whole rectangle carries the form's attribute, frame and blanks included, and each
        // cell around it keeps the 0x02 of the fill. The column and row are printed on failure
        // because the trace names only the style.
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 10; ++c)
                EXPECT_EQ(vconsole_attr(c, r), c >= 2 && c <= 7 && r >= 2 && r <= 5 ? 0x4F : 0x02)
                    << c << "," << r;
        form_free(&form);
        EXPECT_EQ(mem_live_blocks(), live_);
        vconsole_stop();
    }
}

// Field places count from the form's top left corner, which is 0,0. With the form at 1,1 a field
// at(1, 1) lands on screen column 2, row 2, just inside the frame, and at(6, 3) lands on column 7,
// row 4.
TEST_F(FormWindow, FieldsAtTheirPlacesAndHiddenInTheirBackground)
{
    start(14, 6);
    FormBytes f(5, 0x17, 12, 5, 2);
    // The number is set to the right of its width: 42 in four columns gives two blanks and then
    // 42, in screen columns 2 to 5.
    f.record(FieldRecord("n", FT_NUMBER, 4).at(1, 1).attr(0x1E).int32(40, 42));
    f.record(FieldRecord("t", FT_TEXT, 5).at(3, 2).attr(0x70).byte(17, 1)).init_text("ab", 5);
    // A hidden field is still written to the screen, so its characters show up in the row text.
    // What hides them is the attribute, whose foreground is made equal to its background: 0x1E
    // becomes 0x11 and 0x70 becomes 0x77.
    f.record(FieldRecord("h1", FT_TEXT, 2).at(6, 3).attr(0x1E).flags(FF_HIDDEN).byte(17, 1))
        .init_text("zz", 2);
    f.record(FieldRecord("h2", FT_TEXT, 3).at(1, 3).attr(0x70).flags(FF_HIDDEN).byte(17, 1))
        .init_text("abc", 3);
    // Type 9 is none of the known field types. The form still loads and opens, and the field shows
    // ?INTER in its six columns, screen columns 6 to 11.
    f.record(FieldRecord("odd", 9, 6).at(5, 1).attr(0x17));
    load(f);
    ASSERT_EQ(form_open(&form, 1, 1), 1);
    EXPECT_EQ(vconsole_row_utf8(1), "╔══════════╗  ");
    EXPECT_EQ(vconsole_row_utf8(2), "║  42?INTER║  ");
    EXPECT_EQ(vconsole_row_utf8(3), "║  ab      ║  ");
    EXPECT_EQ(vconsole_row_utf8(4), "║abc  zz   ║  ");
    EXPECT_EQ(vconsole_row_utf8(5), "╚══════════╝  ");
    struct Cell {
        const char *name;
        int col, row, attr;
    };
    // The text field is five wide from column 4, so it ends at column 8 although "ab" fills only
    // two cells. The cell at column 8 shows that the padding takes the field's attribute, and
    // column 9 that the form's own attribute resumes right after it.
    const Cell cells[] = {
        {"frame", 1, 1, 0x17},       {"number", 2, 2, 0x1E},      {"number end", 5, 2, 0x1E},
        {"text", 4, 3, 0x70},        {"text fill", 8, 3, 0x70},   {"inside", 9, 3, 0x17},
        {"hidden 0x1E", 7, 4, 0x11}, {"hidden 0x1E", 8, 4, 0x11}, {"hidden 0x70", 2, 4, 0x77},
        {"hidden 0x70", 4, 4, 0x77}, {"inside", 5, 4, 0x17},      {"outside", 13, 2, 0x07},
    };
    for (const Cell &cell : cells) {
        SCOPED_TRACE(cell.name);
        EXPECT_EQ(vconsole_attr(cell.col, cell.row), cell.attr) << cell.col << "," << cell.row;
    }
}

TEST_F(FormWindow, FittingAtTheEdges)
{
    struct Row {
        const char *name;
        uint8_t width, height;
        int16_t col, row;
        int expected;
    };
    // A form fits when its first column and row are at least 1, its sides are not zero, and its
    // last column and row stay on the screen. Height 24 at row 2 ends on row 25 and is accepted,
    // at row 3 it would end on row 26. A 3 wide form at column 78 ends on column 80, at 79 on 81.
    const Row rows[] = {
        {"80 wide at column 1", 80, 3, 1, 1, 1},
        {"80 wide at column 2", 80, 3, 2, 1, 2},
        {"height 24 at row 2", 10, 24, 1, 2, 1},
        {"height 24 at row 3", 10, 24, 1, 3, 2},
        {"bottom-right corner", 3, 3, 78, 23, 1},
        {"one column past", 3, 3, 79, 23, 2},
        {"column 0", 3, 3, 0, 1, 2},
        {"row 0", 3, 3, 1, 0, 2},
        {"negative column", 3, 3, -5, 1, 2},
        {"width 0", 0, 3, 1, 1, 2},
        {"height 0", 3, 0, 1, 1, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        start(80, 25);
        fill_screen('.');
        load(FormBytes(0, 0x1F, row.width, row.height, 1));
        // Taken after the load and before the open, so it serves both outcomes: a refused open
        // must leave these cells alone, and an accepted one must give them back when the form is
        // freed.
        std::string before = screen_cells();
        ASSERT_EQ(form_open(&form, row.col, row.row), row.expected);
        // A refused open must leave no trace: the form is still loaded and can be opened
        // elsewhere, with no position and no save buffer recorded.
        if (row.expected == 2) {
            EXPECT_EQ(form.state, FS_LOADED);
            EXPECT_EQ(form.col, 0);
            EXPECT_EQ(form.row, 0);
            EXPECT_EQ(form.saved_screen, nullptr);
            EXPECT_EQ(screen_cells(), before);
        } else {
            // Two opposite corners are enough to prove place and size. For the 3 by 3 form at
            // 78,23 they are 78,23 and 80,25.
            EXPECT_EQ(vconsole_text_utf8(row.col, row.row, 1), "┌");
            EXPECT_EQ(vconsole_text_utf8(row.col + row.width - 1, row.row + row.height - 1, 1),
                      "┘");
        }
        // The form may still be open here. Freeing it must restore the screen as closing would,
        // and give back both the save buffer and the form's own blocks.
        form_free(&form);
        EXPECT_EQ(screen_cells(), before);
        EXPECT_EQ(mem_live_blocks(), live_);
        vconsole_stop();
    }
}

// When a side is too short for both corners and a line between them, the left and top parts win:
// width 1 shows only the left edge, height 1 only the top line.
TEST_F(FormWindow, NarrowAndLowFormsDrawWhatFits)
{
    struct Row {
        uint8_t width, height;
        const char *rows[3]; // screen rows 2 to 4
    };
    const Row rows[] = {
        {1, 1, {".┌....", "......", "......"}}, // a corner alone
        {2, 1, {".┌┐...", "......", "......"}}, // the top line's corners
        {3, 1, {".┌─┐..", "......", "......"}}, // the top line alone
        {1, 2, {".┌....", ".└....", "......"}}, // the left corners
        {2, 2, {".┌┐...", ".└┘...", "......"}}, // four corners
        {3, 2, {".┌─┐..", ".└─┘..", "......"}}, // two lines and no sides
        {1, 3, {".┌....", ".│....", ".└...."}}, // the left side
        {2, 3, {".┌┐...", ".││...", ".└┘..."}}, // both sides and no inside
        {3, 3, {".┌─┐..", ".│X│..", ".└─┘.."}}, // the smallest with an inside
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        start(6, 5);
        fill_screen('.');
        std::string before = screen_cells();
        FormBytes f(1, 0x1F, row.width, row.height, 1);
        // The field sits at offset 1,1, which is inside the frame only from 3 by 3 up. In the
        // smaller forms that place falls on the frame or outside the form, and the X must not
        // appear.
        f.record(FieldRecord("x", FT_TEXT, 1).at(1, 1).attr(0x1F).byte(17, 1)).init_text("X", 1);
        load(f);
        ASSERT_EQ(form_open(&form, 2, 2), 1);
        EXPECT_EQ(vconsole_row_utf8(1), "......");
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(vconsole_row_utf8(r + 2), row.rows[r]) << "row " << r + 2;
        EXPECT_EQ(vconsole_row_utf8(5), "......");
        // The redraw takes the same path without the frame being drawn again, so a field that
        // wrongly wrote over a narrow frame would show here. The 0 stands for the form's only
        // field, while the calls that take a field number count from 1.
        form_draw_field(&form, 0);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(vconsole_row_utf8(r + 2), row.rows[r])
                << "row " << r + 2 << " after a redraw";
        ASSERT_EQ(form_close(&form), 1);
        EXPECT_EQ(screen_cells(), before);
        form_free(&form);
        EXPECT_EQ(mem_live_blocks(), live_);
        vconsole_stop();
    }
}

TEST_F(FormWindow, TextPastTheFormIsCutAtItsEdge)
{
    start(30, 4);
    FormBytes f(2, 0x07, 20, 4, 1);
    // Ten characters from offset 15 would reach offset 24, but the form ends at offset 19. Five of
    // them fit, and the fifth replaces the right frame line in screen column 20.
    f.record(FieldRecord("wide", FT_TEXT, 10).at(15, 1).byte(17, 1)).init_text("abcdefghij", 10);
    // Row offset 9 lies below a form of height 4, so nothing of this field is drawn and the bottom
    // frame line stays whole.
    f.record(FieldRecord("low", FT_TEXT, 3).at(1, 9).byte(17, 1)).init_text("low", 3);
    load(f);
    ASSERT_EQ(form_open(&form, 1, 1), 1);
    // Over the right frame line, but not past it: closing puts back only the form's rectangle.
    EXPECT_EQ(vconsole_row_utf8(2), "│              abcde" + std::string(10, ' '));
    EXPECT_EQ(vconsole_row_utf8(4), "└──────────────────┘" + std::string(10, ' '));
}

TEST_F(FormWindow, CloseAndReleasePutTheScreenBackAndKeepTheCallersState)
{
    start(30, 10);
    fill_screen('#');
    FormBytes f(1, 0x1F, 12, 5, 1);
    f.record(FieldRecord("n", FT_NUMBER, 3).at(2, 2).attr(0x1E).int32(40, 7));
    load(f);
    // Attribute and cursor are set to values that neither the fill nor the form uses, so a call
    // that forgot to restore them could not pass by chance.
    console_set_attr(0x4E);
    console_goto(7, 3);
    std::string before = screen_cells();

    ASSERT_EQ(form_open(&form, 4, 3), 1);
    expect_caller_state(0x4E, 7, 3, 30, 10);
    EXPECT_NE(screen_cells(), before);
    // A second open of an open form is refused and does not move it. Had it gone through, the save
    // buffer would have been filled with the form's own cells and the caller's screen lost.
    EXPECT_EQ(form_open(&form, 10, 5), 2);
    EXPECT_EQ(form.col, 4);
    EXPECT_EQ(form.row, 3);
    FieldValue v{};
    v.number = 123;
    ASSERT_EQ(form_set_field(&form, 1, &v), 1);
    // The form is at column 4, row 3 and the field at offset 2,2, so its three digits are in
    // columns 6 to 8 of row 5. The substring counts from 0 and starts at 5. vconsole_row gives one
    // byte per column, so the frame character does not shift the count.
    EXPECT_EQ(vconsole_row(5).substr(5, 3), "123");
    expect_caller_state(0x4E, 7, 3, 30, 10);

    ASSERT_EQ(form_close(&form), 1);
    EXPECT_EQ(form.state, FS_LOADED);
    EXPECT_EQ(form.saved_screen, nullptr);
    EXPECT_EQ(screen_cells(), before);
    expect_caller_state(0x4E, 7, 3, 30, 10);
    // Only an open form can be closed, so the second close returns 2 and must not write the saved
    // cells again.
    EXPECT_EQ(form_close(&form), 2);
    form_draw_field(&form, 0); // not open: nothing happens
    EXPECT_EQ(screen_cells(), before);

    // Opened again elsewhere, it shows the value it holds; released, the screen comes back.
    ASSERT_EQ(form_open(&form, 1, 1), 1);
    // The record was loaded with 7, so seeing 123 proves that closing kept the value set earlier.
    // At 1,1 the field starts in column 3 of row 3.
    EXPECT_EQ(vconsole_row(3).substr(2, 3), "123");
    // Release is called without a close first and has to do both: put the screen back and drop the
    // form. A second release finds nothing and returns 2.
    ASSERT_EQ(form_release(&form), 1);
    EXPECT_EQ(form.state, FS_EMPTY);
    EXPECT_EQ(screen_cells(), before);
    expect_caller_state(0x4E, 7, 3, 30, 10);
    EXPECT_EQ(form_release(&form), 2);
}

TEST_F(FormWindow, NoMemoryForTheSaveBufferRefusesTheOpen)
{
    start(20, 6);
    fill_screen('.');
    load(FormBytes(0, 0x1F, 6, 4, 1));
    std::string before = screen_cells();
    // The failure is armed only after the form is loaded, so that it strikes the first allocation
    // of form_open and not one of the load.
    mem_fail_nth(1);
    EXPECT_EQ(form_open(&form, 1, 1), 2);
    EXPECT_EQ(form.state, FS_LOADED);
    EXPECT_EQ(screen_cells(), before);
    // A form that was never loaded is refused in the same way, with nothing drawn.
    Form empty{};
    EXPECT_EQ(form_open(&empty, 1, 1), 2);
    EXPECT_EQ(screen_cells(), before);
}

// ---- Field access -------------------------------------------------------------------------

// The change callbacks of the tests note the field number and the candidate they were given.
int16_t seen_number = 0;
// Kept only to compare addresses. It points to a local of the calling test, so it must not be
// followed once that candidate is gone.
const FieldValue *seen_candidate = nullptr;

// A result of 0 makes form_set_field return 2 and leaves both the stored value and the screen as
// they were.
int16_t refuse_all(int16_t number, FieldValue *candidate)
{
    seen_number = number;
    seen_candidate = candidate;
    return 0;
}
int16_t accept_all(int16_t number, FieldValue *candidate)
{
    seen_number = number;
    seen_candidate = candidate;
    return 1;
}
// The change is made in the candidate before it is stored, so a candidate of 5 ends up in the
// field as 6.
int16_t add_one(int16_t number, FieldValue *candidate)
{
    seen_number = number;
    seen_candidate = candidate;
    ++candidate->number;
    return 1;
}
// The 27 characters do not fit a field of width 5. Accepting them here must not be enough: the
// value has to be checked after the callback as well as before it.
int16_t lengthen(int16_t number, FieldValue *candidate)
{
    seen_number = number;
    seen_candidate = candidate;
    candidate->text = "much too long for the field";
    return 1;
}

// Field numbers count from 1 in the order of the records in access_form, while form.fields counts
// from 0, hence the "- 1" throughout. A record added or moved there needs the same change here,
// and N_COUNT must stay the last number.
enum {
    N_MENU = 1,
    N_OPTION,
    N_MENU2,
    N_NONAME,
    N_MSG,
    N_PAY,
    N_SECRET,
    N_SECHOICE,
    N_WHEN,
    N_OK,
    N_RATE,
    N_ODD,
    N_FAR,
    N_COUNT = N_FAR,
};

// Several records are there for their edge cases: a name that repeats another in different case,
// an empty name, protected fields, a type outside the known ones, and choices whose loaded value
// names no item.
FormBytes access_form()
{
    FormBytes f(N_COUNT, 0x1F, 30, 10, 1);
    f.record(FieldRecord("menu", FT_NUMBER, 2).at(1, 1).int32(40, 1));
    // The maximum of 20 is below the 99 that two columns could show, so the limit and the width
    // can be tested apart. The value itself is not given and loads as 0.
    f.record(FieldRecord("option", FT_NUMBER, 2).at(4, 1).byte(16, 1).int32(24, 20));
    f.record(FieldRecord("Menu", FT_TEXT, 5).at(1, 2));
    f.record(FieldRecord("", FT_NUMBER, 2).at(1, 3));
    f.record(FieldRecord("msg", FT_TEXT, 5).at(1, 4).byte(17, 1)).init_text("hello", 5);
    f.record(FieldRecord("pay", FT_CHOICE, 6).at(1, 5).byte(41, 2)).counted("Cash^Card");
    f.record(FieldRecord("secret", FT_NUMBER, 2).at(1, 6).flags(FF_PROTECTED).int32(40, 7));
    f.record(FieldRecord("sechoice", FT_CHOICE, 3)
                 .at(10, 6)
                 .flags(FF_PROTECTED)
                 .byte(40, 2)
                 .byte(41, 2))
        .counted("A^B");
    f.record(FieldRecord("when", FT_DATE, 8).at(1, 7).byte(12, 1).word(40, 36525));
    f.record(FieldRecord("ok", FT_LOGICAL, 3).at(10, 7).byte(12, 2));
    f.record(FieldRecord("rate", FT_DECIMAL, 6).at(15, 7).byte(11, 2).real(40, 1.5));
    f.record(FieldRecord("odd", 9, 6).at(1, 8));
    // The loaded value is 5 but there are two items. Loading accepts this, and the choice text is
    // then empty.
    f.record(FieldRecord("far", FT_CHOICE, 2).at(10, 8).byte(40, 5).byte(41, 2)).counted("X^Y");
    return f;
}

class FieldAccess : public FormWindow
{
  protected:
    // The form is loaded but not opened, so tests can look at the difference between the two
    // states and choose where to open it.
    void SetUp() override
    {
        start(40, 12);
        load(access_form());
    }
};

TEST_F(FieldAccess, FindByNameWithoutRegardToCase)
{
    struct Row {
        const char *name;
        int16_t expected;
    };
    // "MENU" and "Menu" both give field 1 even though field 3 is spelled "Menu": the first match
    // in field order wins. The empty name finds nothing although field 4 has one, and neither a
    // shorter nor a longer name counts as a match.
    const Row rows[] = {
        {"menu", N_MENU}, {"MENU", N_MENU}, {"Menu", N_MENU}, {"OpTiOn", N_OPTION}, {"far", N_FAR},
        {"nothing", 0},   {"", 0},          {"men", 0},       {"menus", 0},         {"sechoic", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int16_t number = -1;
        // Finding nothing is not an error: the call returns 1 and stores 0, which is no valid
        // field number. Only a form that is not loaded gives 2, and then the caller's variable is
        // left alone.
        EXPECT_EQ(form_find_field(&form, row.name, &number), 1);
        EXPECT_EQ(number, row.expected);
    }
    Form empty{};
    int16_t number = 99;
    EXPECT_EQ(form_find_field(&empty, "menu", &number), 2);
    EXPECT_EQ(number, 99);
}

TEST_F(FieldAccess, NumbersOutsideTheFormAreRefusedByEveryOperation)
{
    char buffer[300];
    using Op = std::function<int(Form *, int16_t)>;
    const struct {
        const char *name;
        Op op;
    } ops[] = {
        {"get",
         [&](Form *f, int16_t n) {
             FieldValue v{};
             v.text = buffer;
             return form_get_field(f, n, &v);
         }},
        {"set",
         [](Form *f, int16_t n) {
             FieldValue v{};
             v.choice = 1;
             // The in-range calls must succeed, so each field needs a value it accepts: choice 1
             // for the last field, which has two items, and 3 for the menu number. The members of
             // FieldValue share their storage, so the later assignment replaces the choice.
             if (n == N_MENU)
                 v.number = 3;
             return form_set_field(f, n, &v);
         }},
        {"choice text", [&](Form *f, int16_t n) { return form_get_choice_text(f, n, buffer); }},
        {"flag", [](Form *f, int16_t n) { return form_set_field_flag(f, n, 2); }},
    };
    Form empty{};
    for (const auto &op : ops) {
        SCOPED_TRACE(op.name);
        // The refused numbers lie just below and just above the valid 1 to 13, plus a negative one
        // and the largest int16_t.
        for (int16_t n : {int16_t{0}, int16_t{N_COUNT + 1}, int16_t{-1}, int16_t{0x7FFF}})
            EXPECT_EQ(op.op(&form, n), 2) << n;
        EXPECT_EQ(op.op(&empty, 1), 2);
        EXPECT_EQ(op.op(&form, N_COUNT), 1);
        // Field 1 is a number and has no choice text, so that operation is left out here and its
        // refusal is checked after the loop.
        if (std::strcmp(op.name, "choice text") != 0) {
            EXPECT_EQ(op.op(&form, 1), 1);
        }
    }
    EXPECT_EQ(form_get_choice_text(&form, N_MENU, buffer), 2); // not a choice
}

TEST_F(FieldAccess, ValuesByTypeAndTheirChecks)
{
    struct Row {
        const char *name;
        int16_t number;
        FieldValue set;
        int expected; // of form_set_field
    };
    auto number = [](int32_t n) {
        FieldValue v{};
        v.number = n;
        return v;
    };
    auto text = [](const char *t) {
        FieldValue v{};
        v.text = t;
        return v;
    };
    FieldValue decimal{}, date{}, logical{}, choice0{}, choice2{}, choice3{};
    decimal.decimal = 12.25;
    date.date = 36600;
    logical.logical = 255;
    choice0.choice = 0;
    choice2.choice = 2;
    choice3.choice = 3;
    // Width limits a number by its digits: 42 fits two columns, 100 does not. A choice can be set
    // only from 1 to its item count, so 0 is refused although this very field was loaded with 0. A
    // text may fill its width exactly, and a null text is refused.
    const Row rows[] = {
        {"number", N_MENU, number(42), 1},
        {"number too wide", N_MENU, number(100), 2},
        {"number at its maximum", N_OPTION, number(20), 1},
        {"number past its maximum", N_OPTION, number(21), 2},
        {"decimal", N_RATE, decimal, 1},
        {"date", N_WHEN, date, 1},
        {"logical", N_OK, logical, 1},
        {"choice 0", N_PAY, choice0, 2},
        {"choice 2", N_PAY, choice2, 1},
        {"choice past the count", N_PAY, choice3, 2},
        {"text at width", N_MSG, text("abcde"), 1},
        {"text at width + 1", N_MSG, text("abcdef"), 2},
        {"empty text", N_MSG, text(""), 1},
        {"null text", N_MSG, text(nullptr), 2},
        {"protected number", N_SECRET, number(1), 2},
        {"protected choice", N_SECHOICE, choice2, 2},
        {"type outside 1 to 6", N_ODD, number(1), 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Copied anew for each row, since accepted rows change the field for those after them. The
        // copy shares the text pointer with the field, so the characters need a string of their
        // own or they would change along with it.
        const FormField before = *form.fields[row.number - 1];
        const std::string before_text =
            before.type == FT_TEXT ? std::string(before.value.text) : std::string();
        FieldValue candidate = row.set;
        EXPECT_EQ(form_set_field(&form, row.number, &candidate), row.expected);
        const FormField *field = form.fields[row.number - 1];
        if (field->type == FT_TEXT) {
            EXPECT_EQ(field->value.text, before.value.text); // the field keeps its own buffer
            EXPECT_STREQ(field->value.text, row.expected == 1 ? row.set.text : before_text.c_str());
        } else {
            const FieldValue &want = row.expected == 1 ? row.set : before.value;
            // The whole FieldValue is compared, not just the member in use. That is why the
            // candidates start from v{}, and why it also shows that a refused call changed nothing
            // at all.
            EXPECT_EQ(std::memcmp(&field->value, &want, sizeof want), 0);
        }
        // Read back through form_get_field, a text into a buffer of exactly width + 1 bytes.
        char buffer[8];
        // The field is five wide, so its text and NUL take at most six bytes, and the mark at
        // index 6 must survive.
        std::memset(buffer, '#', sizeof buffer);
        FieldValue got{};
        got.text = buffer;
        int get = form_get_field(&form, row.number, &got);
        // Protected fields and fields of an unknown type cannot be read this way either, whatever
        // the set call did.
        if (field->flags & FF_PROTECTED || field->type == 9) {
            EXPECT_EQ(get, 2);
        } else if (field->type == FT_TEXT) {
            ASSERT_EQ(get, 1);
            EXPECT_STREQ(buffer, field->value.text);
            EXPECT_EQ(buffer[field->width + 1], '#');
        } else {
            ASSERT_EQ(get, 1);
            // got held a buffer address before the call, so equality also proves that the entire
            // value was written over it.
            EXPECT_EQ(std::memcmp(&got, &field->value, sizeof got), 0);
        }
    }
}

TEST_F(FieldAccess, ChoiceTexts)
{
    struct Row {
        const char *name;
        int16_t number;
        int choice; // -1: as loaded
        int expected;
        const char *text;
    };
    // The order matters: the first row needs the payment field as loaded, before later rows set
    // it. A value that names no item is a success with an empty text, while a field that is not a
    // choice is refused and the buffer keeps its contents.
    const Row rows[] = {
        {"value 0 as loaded", N_PAY, -1, 1, ""},
        {"value past the count as loaded", N_FAR, -1, 1, ""},
        {"first item", N_PAY, 1, 1, "Cash"},
        {"last item", N_PAY, 2, 1, "Card"},
        {"protected is still read", N_SECHOICE, -1, 1, "B"},
        {"not a choice", N_MSG, -1, 2, "untouched"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.choice >= 0) {
            FieldValue v{};
            v.choice = static_cast<uint8_t>(row.choice);
            ASSERT_EQ(form_set_field(&form, row.number, &v), 1);
        }
        char buffer[16] = "untouched";
        EXPECT_EQ(form_get_choice_text(&form, row.number, buffer), row.expected);
        EXPECT_STREQ(buffer, row.text);
    }
}

TEST_F(FieldAccess, OnChangeRefusesAcceptsAndChangesTheCandidate)
{
    ASSERT_EQ(form_open(&form, 1, 1), 1);
    struct Row {
        const char *name;
        int16_t number;
        FieldChangeProc proc;
        FieldValue set;
        int expected;
        const char *shown; // row 2 from column 2 (the inside's first row)
    };
    FieldValue five{}, long_ok{};
    five.number = 5;
    long_ok.text = "abc";
    // The rows build on each other. The menu starts at 1, a refusal keeps it, then 5 is stored,
    // then 5 becomes 6 in the callback. The last row sets another field, so the menu must still
    // show 6.
    const Row rows[] = {
        {"refused", N_MENU, refuse_all, five, 2, " 1"},
        {"accepted", N_MENU, accept_all, five, 1, " 5"},
        {"changed candidate stored", N_MENU, add_one, five, 1, " 6"},
        {"changed past the width refused", N_MSG, lengthen, long_ok, 2, " 6"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The callback belongs to the single field and is put there directly, replacing the one
        // from the row before.
        form.fields[row.number - 1]->on_change = row.proc;
        // The callback is given the caller's own candidate, and what it leaves there stays.
        FieldValue candidate = row.set;
        seen_candidate = nullptr;
        EXPECT_EQ(form_set_field(&form, row.number, &candidate), row.expected);
        EXPECT_EQ(seen_number, row.number);
        EXPECT_EQ(seen_candidate, &candidate);
        if (row.proc == add_one) {
            EXPECT_EQ(candidate.number, 6);
        }
        EXPECT_EQ(vconsole_row(2).substr(1, 2), row.shown);
    }
    // The text that the callback lengthened was refused, so neither the stored value nor the drawn
    // one may have changed.
    EXPECT_STREQ(form.fields[N_MSG - 1]->value.text, "hello");
    EXPECT_EQ(vconsole_row(5).substr(1, 5), "hello");
}

TEST_F(FieldAccess, SetOnALoadedFormIsShownAtTheNextOpen)
{
    std::string before = screen_cells();
    FieldValue v{};
    v.number = 77;
    ASSERT_EQ(form_set_field(&form, N_MENU, &v), 1);
    // Operation 4 hides the field and 3 shows it again. On a form that is not open they only
    // change the flags, so the screen must stay as it was.
    ASSERT_EQ(form_set_field_flag(&form, N_MENU, 4), 1);
    EXPECT_EQ(screen_cells(), before);
    ASSERT_EQ(form_set_field_flag(&form, N_MENU, 3), 1);
    ASSERT_EQ(form_open(&form, 1, 1), 1);
    EXPECT_EQ(vconsole_row(2).substr(1, 2), "77");
}

TEST_F(FieldAccess, FlagOperations)
{
    struct Row {
        FieldFlagOp op;
        uint8_t before, after;
        int expected;
    };
    // All named flags and the top three bits are set, so an operation that clears more than its
    // own flag is caught.
    const uint8_t all = FF_MARK1 | FF_HIDDEN | FF_PROTECTED | FF_MARK2 | FF_MARK3 | 0xE0;
    // Odd operations clear and even ones set, except for the last pair, where 7 sets FF_MARK3 and
    // 8 clears it. Repeating an operation is no error, and a number outside 1 to 8 returns 2 with
    // the flags unchanged.
    const Row rows[] = {
        {1, all, all & ~FF_MARK1, 1},
        {2, 0, FF_MARK1, 1},
        {3, all, all & ~FF_HIDDEN, 1},
        {4, 0, FF_HIDDEN, 1},
        {5, all, all & ~FF_MARK2, 1},
        {6, 0, FF_MARK2, 1},
        {7, 0, FF_MARK3, 1},
        {8, all, all & ~FF_MARK3, 1},
        {2, all, all, 1},
        {1, 0, 0, 1},
        {0, 0x15, 0x15, 2},
        {9, 0x15, 0x15, 2},
        {-1, 0x15, 0x15, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.op);
        form.fields[0]->flags = row.before;
        EXPECT_EQ(form_set_field_flag(&form, 1, row.op), row.expected);
        EXPECT_EQ(form.fields[0]->flags, row.after);
    }
    // A protected field takes flag operations; the protection itself stays.
    EXPECT_EQ(form_set_field_flag(&form, N_SECRET, 2), 1);
    EXPECT_EQ(form.fields[N_SECRET - 1]->flags, FF_PROTECTED | FF_MARK1);
}

TEST_F(FieldAccess, HidingAnOpenFieldIsDrawnAtOnce)
{
    // The attribute is changed before the open, so the field is drawn with it from the start and
    // hiding turns 0x70 into 0x77.
    form.fields[N_MSG - 1]->attr = 0x70;
    ASSERT_EQ(form_open(&form, 1, 1), 1);
    EXPECT_EQ(vconsole_attr(2, 5), 0x70);
    ASSERT_EQ(form_set_field_flag(&form, N_MSG, 4), 1);
    // The field is five wide at offset 1,4, which puts it in columns 2 to 6 of row 5. Only the
    // attributes change; the characters are the same before and after.
    for (int c = 2; c <= 6; ++c)
        EXPECT_EQ(vconsole_attr(c, 5), 0x77) << c;
    EXPECT_EQ(vconsole_row(5).substr(1, 5), "hello");
    ASSERT_EQ(form_set_field_flag(&form, N_MSG, 3), 1);
    for (int c = 2; c <= 6; ++c)
        EXPECT_EQ(vconsole_attr(c, 5), 0x70) << c;
}

// ---- Typed and sized access ----------------------------------------------------------------

TEST_F(FieldAccess, TypedCallsTakeOnlyAFieldOfTheirType)
{
    struct Row {
        const char *name;
        std::function<int(int16_t)> set; // a value the field of its type accepts
        std::function<int(int16_t)> get; // 1 when the value read back is the one set
        int16_t field;                   // of the call's type
    };
    char text[FORM_TEXT_SIZE];
    // The getters fold two conditions into one result: 1 means that the call succeeded and gave
    // back exactly the value set, 0 that either failed. Variables start with a value other than
    // the expected one, so a call that writes nothing cannot pass.
    const Row rows[] = {
        {"number", [&](int16_t n) { return form_set_number(&form, n, 7); },
         [&](int16_t n) {
             int32_t v = -1;
             return form_get_number(&form, n, &v) == 1 && v == 7;
         },
         N_MENU},
        {"decimal", [&](int16_t n) { return form_set_decimal(&form, n, 2.5); },
         [&](int16_t n) {
             double v = -1;
             return form_get_decimal(&form, n, &v) == 1 && v == 2.5;
         },
         N_RATE},
        {"text", [&](int16_t n) { return form_set_text(&form, n, "abc"); },
         [&](int16_t n) {
             return form_get_text(&form, n, text, sizeof text) == 1 && std::string(text) == "abc";
         },
         N_MSG},
        {"date", [&](int16_t n) { return form_set_date(&form, n, 36600); },
         [&](int16_t n) {
             DayNumber v = 0;
             return form_get_date(&form, n, &v) == 1 && v == 36600;
         },
         N_WHEN},
        {"logical", [&](int16_t n) { return form_set_logical(&form, n, 1); },
         [&](int16_t n) {
             uint8_t v = 9;
             return form_get_logical(&form, n, &v) == 1 && v == 1;
         },
         N_OK},
        {"choice", [&](int16_t n) { return form_set_choice(&form, n, 2); },
         [&](int16_t n) {
             uint8_t v = 9;
             return form_get_choice(&form, n, &v) == 1 && v == 2;
         },
         N_PAY},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Every other type's field refuses the call and keeps its value.
        for (const Row &other : rows) {
            if (&other == &row)
                continue;
            const FormField before = *form.fields[other.field - 1];
            const std::string before_text = before.type == FT_TEXT ? before.value.text : "";
            EXPECT_EQ(row.set(other.field), 2) << other.name;
            EXPECT_EQ(row.get(other.field), 0) << other.name;
            // Text is compared by its characters through the saved string, other types by the
            // bytes of the whole value.
            const FormField *after = form.fields[other.field - 1];
            if (after->type == FT_TEXT) {
                EXPECT_EQ(before_text, after->value.text);
            } else {
                EXPECT_EQ(std::memcmp(&after->value, &before.value, sizeof before.value), 0);
            }
        }
        EXPECT_EQ(row.set(row.field), 1);
        EXPECT_EQ(row.get(row.field), 1);
        EXPECT_EQ(row.set(N_COUNT + 1), 2);
    }
    // They refuse what form_set_field refuses: a protected field, a value the field may not hold.
    EXPECT_EQ(form_set_number(&form, N_SECRET, 1), 2);
    EXPECT_EQ(form_set_number(&form, N_MENU, 100), 2);
    EXPECT_EQ(form_set_text(&form, N_MSG, nullptr), 2);
    int32_t secret = -1;
    EXPECT_EQ(form_get_number(&form, N_SECRET, &secret), 2);
    // A refused read must not touch the caller's variable, so the protected value does not leak
    // into it.
    EXPECT_EQ(secret, -1);
}

TEST_F(FieldAccess, SizedCallsRefuseABufferTheTextDoesNotFit)
{
    ASSERT_EQ(form_set_choice(&form, N_PAY, 1), 1); // "Cash"
    struct Row {
        const char *name;
        std::function<int(char *, std::size_t)> get;
        std::size_t fits; // the text's bytes and its NUL
    };
    // The sizes count the NUL: "hello" needs 6 bytes and "Cash" 5. The last field's value is past
    // its items, so its text is empty and needs only the NUL, 1 byte.
    const Row rows[] = {
        {"form_get_text", [&](char *b, std::size_t n) { return form_get_text(&form, N_MSG, b, n); },
         6},
        {"form_get_field of a text",
         [&](char *b, std::size_t n) {
             FieldValue v{};
             v.text = b;
             return form_get_field(&form, N_MSG, &v, n);
         },
         6},
        {"form_get_choice_text",
         [&](char *b, std::size_t n) { return form_get_choice_text(&form, N_PAY, b, n); }, 5},
        {"form_get_choice_text of no item",
         [&](char *b, std::size_t n) { return form_get_choice_text(&form, N_FAR, b, n); }, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t size : {std::size_t{0}, row.fits - 1, row.fits, row.fits + 1}) {
            // For a text of no characters both 0 and fits - 1 are zero, and both are skipped, so
            // that row runs with sizes 1 and 2 only.
            if (size == 0 && row.fits == 1)
                continue;
            // Four bytes more than the size passed to the call, so that a write past the stated
            // size lands on a mark inside the vector and is seen.
            std::vector<char> buffer(size + 4, '#');
            int result = row.get(buffer.data(), size);
            EXPECT_EQ(result, size >= row.fits ? 1 : 2) << size;
            // With size 7 and "hello", six bytes are written and the seventh must still be a mark,
            // so the call may not pad the buffer. With size 5 the call is refused and not even a
            // shortened text may appear.
            std::size_t written = result == 1 ? row.fits : 0;
            EXPECT_EQ(std::string(buffer.begin() + static_cast<long>(written), buffer.end()),
                      std::string(buffer.size() - written, '#'))
                << "nothing past the text and its NUL, nothing at all when refused; size " << size;
        }
    }
}

TEST_F(FieldAccess, AValueInTheWrongMemberOfATextFieldIsRefused)
{
    FieldValue number{};
    number.number = 42; // meant for a number field; as a text pointer, in the first page
    EXPECT_EQ(form_set_field(&form, N_MSG, &number), 2);
    EXPECT_STREQ(form.fields[N_MSG - 1]->value.text, "hello");
    // Here 42 would be the address to write the text to. The call must refuse it before writing,
    // and the member must come back as it was.
    EXPECT_EQ(form_get_field(&form, N_MSG, &number), 2);
    EXPECT_EQ(number.number, 42);
}

TEST_F(FieldAccess, RedrawTakesTheFieldNumber)
{
    EXPECT_EQ(form_redraw_field(&form, N_MENU), 2) << "not open";
    ASSERT_EQ(form_open(&form, 1, 1), 1);
    // Writing to the field directly bypasses the drawing, so the screen goes on showing the loaded
    // 0 until the redraw is asked for.
    form.fields[N_OPTION - 1]->value.number = 9; // changed behind the engine's back
    EXPECT_EQ(vconsole_row(2).substr(4, 2), " 0");
    EXPECT_EQ(form_redraw_field(&form, N_OPTION), 1);
    EXPECT_EQ(vconsole_row(2).substr(4, 2), " 9");
    EXPECT_EQ(form_redraw_field(&form, 0), 2);
    EXPECT_EQ(form_redraw_field(&form, N_COUNT + 1), 2);
}

TEST_F(FieldAccess, LoadingIntoAFormThatHoldsOneReleasesItFirst)
{
    ScratchDir dir;
    const std::string path = dir.file("access.CFO");
    ASSERT_TRUE(access_form().write(path));
    form_free(&form);
    fill_screen('.');
    const std::string before = screen_cells();
    // Counted after the fixture's form is freed, so it is the level with no form held, to which
    // the failed load at the end must return.
    const long empty = mem_live_blocks();
    ASSERT_EQ(form_load(&form, path.c_str()), 1);
    const long one_form = mem_live_blocks();
    EXPECT_EQ(form_load(&form, path.c_str()), 1);
    // The count is the same after one load and after two, which shows that the first form's blocks
    // were given back and not just overwritten.
    EXPECT_EQ(mem_live_blocks(), one_form);
    ASSERT_EQ(form_open(&form, 2, 2), 1);
    EXPECT_NE(screen_cells(), before);
    // An open form is released as form_release does: its screen put back.
    EXPECT_EQ(form_load(&form, path.c_str()), 1);
    EXPECT_EQ(form.state, FS_LOADED);
    EXPECT_EQ(screen_cells(), before);
    // The open added a save buffer, and the count being back at one form shows that this was freed
    // too.
    EXPECT_EQ(mem_live_blocks(), one_form);
    // With the file gone the next load has to fail while the form still holds the previous one.
    std::remove(path.c_str());
    // A failed load leaves the Form empty, the old form released.
    EXPECT_EQ(form_load(&form, path.c_str()), 2);
    EXPECT_EQ(form.state, FS_EMPTY);
    EXPECT_EQ(mem_live_blocks(), empty);
}

} // namespace
