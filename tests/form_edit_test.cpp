// The entry loop on small forms: per field type, the keys typed and the value stored or the
// reason shown; unchanged values kept exactly; moving, accepting and cancelling; protected and
// hidden fields; the pick list; help; out of memory.
#include "forms/form_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/calendar.h"
#include "forms/field_addition.h"
#include "forms/field_entry.h"
#include "forms/form.h"
#include "tests/form_bytes.h"
#include "tests/script_backend.h"
#include "tests/utf8_mode.h"
#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "ui/virtual_console.h"
#include "values/date.h"
#include "values/logical.h"

using namespace medoffice;

namespace
{

// The virtual console with its clock at 24 December 2026, noting each time a key is asked for
// the message line as the user sees it then (the row under the form of the fixture).
class EntryKeys final
{
  public:
    EntryKeys(int columns, int rows) { blank(columns, rows); }
    ~EntryKeys() { vconsole_stop(); }
    EntryKeys(const EntryKeys &) = delete;
    EntryKeys &operator=(const EntryKeys &) = delete;

    // A blank screen, no keys, no beeps.
    void blank(int columns, int rows)
    {
        vconsole_start(columns, rows);
        vconsole_set_date(24, 12, 2026);
        vconsole_on_read([this] {
            messages.push_back(vconsole_row_utf8(message_row));
            if (on_read)
                on_read();
        });
    }

    // Plain characters, <Name> for other keys, <P:text> for a paste and <T:text> for text typed
    // as vconsole_push_text types it; the keys between <Ahead> and <Now> were typed ahead,
    // waiting before they are read. The mouse at a screen cell: <C:col,row> a click of the left
    // button, <D:col,row> a double click, <R:col,row> a click of the right button, <WU:col,row>
    // and <WD:col,row> a step of the wheel up and down.
    void push(const std::string &script)
    {
        bool typed_ahead = false;
        auto add = [&](KeyCode key) {
            if (typed_ahead)
                vconsole_push_waiting(key);
            else
                vconsole_push_key(key);
        };
        static const struct {
            const char *name;
            KeyCode key;
        } names[] = {
            {"Enter", KC_ENTER},
            {"Esc", KC_ESC},
            {"Tab", KC_TAB},
            {"STab", KC_SHIFT_TAB},
            {"Up", KC_UP},
            {"Down", KC_DOWN},
            {"PgDn", KC_PGDN},
            {"PgUp", KC_PGUP},
            {"F1", KC_F1},
            {"F2", KC_F2},
            {"F10", KC_F10},
            {"BS", KC_BACKSPACE},
            {"Del", KC_DEL},
            {"Ins", KC_INS},
            {"Home", KC_HOME},
            {"End", KC_END},
            {"Left", KC_LEFT},
            {"Right", KC_RIGHT},
            {"F3", KC_F3},
            {"^A", 0x1E01},
            {"^Y", KC_CTRL_Y},
            {"^U", KC_CTRL_U},
            {"^_", KC_CTRL_UNDERSCORE},
            {"^W", KC_CTRL_W},
            {"^K", KC_CTRL_K},
            {"CLeft", KC_CTRL_LEFT},
            {"CRight", KC_CTRL_RIGHT},
        };
        for (std::size_t i = 0; i < script.size(); ++i) {
            if (script[i] != '<') {
                add(key_for_char(static_cast<uint8_t>(script[i])));
                continue;
            }
            std::size_t end = script.find('>', i);
            ASSERT_NE(end, std::string::npos) << script;
            std::string name = script.substr(i + 1, end - i - 1);
            i = end;
            if (name.rfind("P:", 0) == 0) {
                vconsole_push_paste(name.substr(2).c_str());
                continue;
            }
            if (name.rfind("T:", 0) == 0) {
                vconsole_push_text(name.substr(2).c_str()); // in TEXT_UTF8 as KC_TEXT
                continue;
            }
            if (int col = 0, row = 0; std::sscanf(name.c_str(), "%*[A-Z]:%d,%d", &col, &row) == 2) {
                std::string what = name.substr(0, name.find(':'));
                if (what == "C" || what == "D")
                    vconsole_push_click(col, row, what == "D" ? 2 : 1);
                for (uint8_t kind : {MOUSE_PRESS, MOUSE_RELEASE})
                    if (what == "R")
                        push_inputs({mouse_input(kind, col, row, 1, MOUSE_RIGHT)});
                if (what == "WU" || what == "WD")
                    push_inputs({mouse_input(what == "WU" ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN, col,
                                             row, 1, 0)});
                ASSERT_TRUE(what == "C" || what == "D" || what == "R" || what == "WU" ||
                            what == "WD")
                    << "unknown mouse report <" << name << ">";
                continue;
            }
            if (name == "Ahead" || name == "Now") {
                typed_ahead = name == "Ahead";
                continue;
            }
            bool found = false;
            for (const auto &n : names)
                if (name == n.name) {
                    add(n.key);
                    found = true;
                }
            ASSERT_TRUE(found) << "unknown key <" << name << ">";
        }
    }

    std::function<void()> on_read;     // called at each key asked for, after noting the message
    std::vector<std::string> messages; // the message row at each key asked for
    int message_row = 0;
    ConsoleBeeps beeps;
};

// The form of one field under test: a protected label "Label:" at (1,1) and the field at (10,1),
// in a single frame of 40 x 5 opened at column 3, row 2, so that the field's first cell is at
// column 13, row 3 and the message line is row 7.
constexpr int FORM_COL = 3, FORM_ROW = 2, FIELD_COL = 13, FIELD_ROW = 3, MESSAGE_ROW = 7;
constexpr TextAttr FORM_ATTR = 0x1F, FIELD_ATTR = 0x30;

FieldRecord label(uint8_t col, uint8_t row, const char *text)
{
    return FieldRecord("", FT_TEXT, static_cast<uint8_t>(std::strlen(text)))
        .at(col, row)
        .flags(FF_PROTECTED)
        .byte(17, 1)
        .attr(FORM_ATTR);
}

// A row of a type's table: the keys, then F10. Without a reason the loop accepts; with one it
// stays in the field, showing the reason, unless the reason is a key's, refused with a beep, and
// F10 then accepts what the field holds.
struct Typed {
    const char *name;
    const char *keys;
    const char *reason;       // null: accepted
    bool key_refused = false; // the reason shows when F10 is read; F10 accepts
};

// The number of the field whose help F1 asked for last.
int16_t help_field = 0;
int help_at(int16_t number)
{
    help_field = number;
    return 0;
}

class FormEdit : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        keys.message_row = MESSAGE_ROW;
        live = mem_live_blocks();
    }
    void TearDown() override
    {
        if (form.state != FS_EMPTY)
            form_free(&form);
        mem_fail_nth(0);
        EXPECT_EQ(mem_live_blocks(), live);
    }

    // Loads and opens the one-field form; `trailing` is the field's trailing data (a text's
    // initial text, a choice's item list).
    void one_field(const FieldRecord &field, const std::string &text = "", const char *items = "")
    {
        if (form.state != FS_EMPTY)
            form_free(&form);
        keys.blank(60, 14); // a blank screen: a refused run leaves its message
        FormBytes file(2, FORM_ATTR, 40, 5, 1);
        file.record(label(1, 1, "Label:")).init_text("Label:", 6).record(field);
        if (field.b[9] == FT_TEXT && field.b[17] != 0)
            file.init_text(text, field.b[10]);
        if (field.b[9] == FT_CHOICE)
            file.counted(items);
        ASSERT_EQ(read_form(file, &form), 1);
        ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
    }
    // The same form in the second version, with a text field's initial text in UTF-8.
    void one_field_v2(const FieldRecord &field, const std::string &text,
                      const std::vector<FormBytes::Addition> &additions = {})
    {
        if (form.state != FS_EMPTY)
            form_free(&form);
        keys.blank(60, 14);
        FormBytes file = FormBytes::v2(2, FORM_ATTR, 40, 5, 1);
        file.additions({}).record(label(1, 1, "Label:")).text2("Label:").additions({});
        file.record(field).text2(text).additions(additions);
        ASSERT_EQ(read_form(file, &form), 1);
        ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
    }

    // The same form in the second version with the field's additions (and a text field's
    // initial text); the test holds the UTF-8 mode.
    void one_field_added(const FieldRecord &field, const std::vector<FormBytes::Addition> &list,
                         const std::string &text = "")
    {
        if (form.state != FS_EMPTY)
            form_free(&form);
        keys.blank(60, 14);
        FormBytes file = FormBytes::v2(2, FORM_ATTR, 40, 5, 1);
        file.additions({}).record(label(1, 1, "Label:")).text2("Label:").additions({});
        file.record(field);
        if (field.b[9] == FT_TEXT && field.b[17] != 0)
            file.text2(text);
        file.additions(list);
        ASSERT_EQ(read_form(file, &form), 1);
        ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
    }

    // A second-version form of the one field whose form names the language (0: none); the test
    // holds the UTF-8 mode.
    void load_in_language(uint8_t language, const FieldRecord &field)
    {
        if (form.state != FS_EMPTY)
            form_free(&form);
        keys.blank(60, 14);
        FormBytes file = FormBytes::v2(2, FORM_ATTR, 40, 5, 1);
        if (language != 0)
            file.additions({{ADD_LANGUAGE, std::string(1, char(language))}});
        else
            file.additions({});
        file.record(label(1, 1, "Label:")).text2("Label:").additions({});
        file.record(field).additions({});
        ASSERT_EQ(read_form(file, &form), 1);
        ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
    }

    // Runs the loop on the keys; the result, or 0 when the keys ran out first.
    int run(const std::string &script, HelpProc help = nullptr)
    {
        keys.messages.clear();
        keys.push(script);
        number = 0;
        try {
            return form_edit(&form, &number, help);
        } catch (const VirtualKeysExhausted &) {
            return 0;
        }
    }
    // The message line when the last key was asked for, without the blanks around it.
    std::string last_message() const
    {
        if (keys.messages.empty())
            return "";
        std::string m = keys.messages.back();
        std::size_t first = m.find_first_not_of(' ');
        return first == std::string::npos ? ""
                                          : m.substr(first, m.find_last_not_of(' ') - first + 1);
    }
    FieldValue value(int16_t n = 2) const { return form.fields[n - 1]->value; }
    // Types the row's keys and F10: accepted with no message, or refused with its reason and a
    // beep, the loop waiting in the field.
    void expect_typed(const Typed &row)
    {
        int beeps = keys.beeps;
        int result = run(std::string(row.keys) + "<F10>");
        if (row.reason == nullptr) {
            EXPECT_EQ(result, FORM_EDIT_ACCEPTED);
            EXPECT_EQ(last_message(), "");
        } else {
            if (row.key_refused) {
                EXPECT_EQ(result, FORM_EDIT_ACCEPTED);
            } else {
                EXPECT_EQ(result, 0) << "the loop goes on in the refused field";
            }
            EXPECT_EQ(last_message(), row.reason);
            EXPECT_GT(keys.beeps, beeps);
        }
    }
    std::string field_text(int width) const
    {
        return vconsole_text_utf8(FIELD_COL, FIELD_ROW, width);
    }

    EntryKeys keys{60, 14};
    Form form{};
    int16_t number = 0;
    long live = 0;
};

// ---- Texts of any script --------------------------------------------------------------------

TEST_F(FormEdit, TextsOfAnyScriptInColumns)
{
    Utf8Mode utf8;
    const struct {
        Typed typed;
        const char *expected; // stored, and shown in the field's 10 columns
    } rows[] = {
        {{"unchanged", "", nullptr}, "Łukasz"},
        {{"typed over, a character at a time", "<T:Ørsted>", nullptr}, "Ørsted"},
        {{"Backspace takes a whole character", "<End><BS><BS>", nullptr}, "Łuka"},
        {{"five wide characters fill ten columns", "<Del><Del><Del><Del><Del><Del><T:山田太郎花>",
          nullptr},
         "山田太郎花"},
        {{"a sixth finds no room", "<Del><Del><Del><Del><Del><Del><T:山田太郎花子>",
          "at most 10 columns", true},
         "山田太郎花"},
        {{"one that would end past the last column is refused", "<T:abcdefghi山>",
          "at most 10 columns", true},
         "abcdefghi"},
        {{"a decomposed paste goes in composed", "<Del><Del><Del><Del><Del><Del><P:Mu\xCC\x88ller>",
          nullptr},
         "Müller"},
        {{"a paste is cut at the last column", "<Del><Del><Del><Del><Del><Del><P:Łukasz 山田>", "",
          true},
         "Łukasz 山"},
        {{"what may not be shown is left out of a paste",
          "<Del><Del><Del><Del><Del><Del><P:Zo\xE2\x80\xAE\xC3\xAB>",
          "U+202E (byte 3) is refused: a bidirectional control", true},
         "Zoë"},
    };
    FieldRecord field = FieldRecord("t", FT_TEXT, 10).at(10, 1).attr(FIELD_ATTR).byte(17, 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field_v2(field, "Łukasz");
        expect_typed(row.typed);
        EXPECT_STREQ(value().text, row.expected);
        const std::string shown = vconsole_text_utf8(FIELD_COL, FIELD_ROW, 10);
        EXPECT_EQ(shown.substr(0, std::strlen(row.expected)), row.expected) << shown;
        char text[FORM_TEXT_SIZE];
        EXPECT_EQ(form_get_text(&form, 2, text, sizeof text), 1);
        EXPECT_STREQ(text, row.expected);
    }
    one_field_v2(field, "Łukasz");
    EXPECT_EQ(run("<T:山田><Esc>"), FORM_EDIT_CANCELLED);
    EXPECT_STREQ(value().text, "Łukasz");
    EXPECT_EQ(vconsole_text_utf8(FIELD_COL, FIELD_ROW, 10), "Łukasz    ");
}

TEST_F(FormEdit, FirstVersionTextsKeepToCodePage437InUtf8)
{
    Utf8Mode utf8;
    const struct {
        Typed typed;
        const char *expected;
    } rows[] = {
        {{"a letter of code page 437", "<T:ü>", nullptr}, "übc"},
        {{"a decomposed one is the same", "<T:u\xCC\x88>", nullptr}, "übc"},
        {{"a letter it lacks beeps and says why", "<T:ø>",
          "ø (U+00F8) is not a character of code page 437", true},
         "abc"},
        {{"a look-alike is no glyph", "<T:μ>", "μ (U+03BC) is not a character of code page 437",
          true},
         "abc"},
        {{"a paste leaves out what it lacks", "<P:Søren>",
          "ø (U+00F8) is not a character of code page 437", true},
         "Sren"},
    };
    FieldRecord field = FieldRecord("t", FT_TEXT, 8).at(10, 1).attr(FIELD_ATTR).byte(17, 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(field, "abc");
        expect_typed(row.typed);
        EXPECT_STREQ(value().text, row.expected);
    }
}

// ---- Numbers ------------------------------------------------------------------------------

TEST_F(FormEdit, Numbers)
{
    const struct {
        Typed typed;
        int32_t expected;
    } rows[] = {
        {{"unchanged keeps its value", "", nullptr}, 42},
        {{"typing replaces the number", "123", nullptr}, 123},
        {{"editing keys keep the rest", "<End><BS>7", nullptr}, 47},
        {{"a letter is refused", "1a2", nullptr}, 12},
        {{"the lower limit", "5", nullptr}, 5},
        {{"the upper limit", "500", nullptr}, 500},
        {{"below the minimum", "4", "must be between 5 and 500"}, 42},
        {{"above the maximum", "501", "must be between 5 and 500"}, 42},
        {{"a minus at the start", "-5", "must be between 5 and 500"}, 42},
        {{"a minus alone", "-", "not a whole number"}, 42},
        {{"a minus inside is refused", "1-2", nullptr}, 12},
        {{"emptied is 0", "<Del><Del>", "must be between 5 and 500"}, 42},
        {{"a blank inside", "<Right><Right><Right>5", "not a whole number"}, 42},
        // keys that change nothing leave the number to be replaced
        {{"Backspace at its start, then a digit", "<BS>7", nullptr}, 7},
        {{"Ins, then a digit", "<Ins>7<Ins>", nullptr}, 7},
        {{"Home, then a digit", "<Home>9", nullptr}, 9},
        // a click in it puts the cursor there: inside, the number is edited, at its start replaced
        {{"a click inside, then a digit", "<C:14,3>7", nullptr}, 47},
        {{"a click at its start, then a digit", "<C:13,3>7", nullptr}, 7},
        // a paste is one value
        {{"a paste read whole", "<P:45\n>", nullptr}, 45},
        {{"a paste of 1e2", "<P:1e2>", "not a whole number", true}, 42},
        {{"a paste of 12-5", "<P:12-5>", "not a whole number", true}, 42},
        {{"a paste of 0x1F", "<P:0x1F>", "not a whole number", true}, 42},
    };
    FieldRecord field =
        FieldRecord("n", FT_NUMBER, 4).at(10, 1).attr(FIELD_ATTR).byte(15, 1).byte(16, 1);
    field.int32(20, 5).int32(24, 500).int32(40, 42);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(field);
        expect_typed(row.typed);
        EXPECT_EQ(value().number, row.expected);
    }
}

// ---- Decimals -----------------------------------------------------------------------------

TEST_F(FormEdit, Decimals)
{
    const struct {
        Typed typed;
        double expected;
        const char *shown; // the field after the keys, as left
    } rows[] = {
        {{"unchanged keeps its value exactly", "", nullptr}, 35.125, "  35.12"},
        {{"typed with a point", "45.5", nullptr}, 45.5, "  45.50"},
        {{"a comma is the point", "45,5", nullptr}, 45.5, "  45.50"},
        {{"a second point is refused", "1.2.3", nullptr}, 1.23, "   1.23"},
        {{"a minus only at the start", "1-2", nullptr}, 12, "  12.00"},
        {{"the upper limit", "500", nullptr}, 500, " 500.00"},
        {{"too many decimals", "1.234", "at most 2 decimal places"}, 35.125, nullptr},
        {{"above the maximum", "600", "must be between 0.00 and 500.00"}, 35.125, nullptr},
        {{"below the minimum", "-1", "must be between 0.00 and 500.00"}, 35.125, nullptr},
        {{"a point alone", ".", "not a number"}, 35.125, nullptr},
        {{"a letter is refused", "7x", nullptr}, 7, "   7.00"},
        {{"Backspace at its start, then a digit", "<BS>7", nullptr}, 7, "   7.00"},
        {{"Ins, then a digit", "<Ins>7<Ins>", nullptr}, 7, "   7.00"},
        {{"a second point typed in insert mode on the first", "<Ins><Right><Right>.<Ins>", "",
          true},
         35.125,
         "  35.12"},
        {{"a paste read whole", "<P:12,5>", nullptr}, 12.5, "  12.50"},
        {{"a paste of 2.5e-1", "<P:2.5e-1>", "not a number", true}, 35.125, "  35.12"},
        {{"a paste with thousands separators", "<P:1.234,50>",
          "type it without thousands separators: 1234.50", true},
         35.125,
         "  35.12"},
    };
    FieldRecord field = FieldRecord("d", FT_DECIMAL, 7)
                            .at(10, 1)
                            .attr(FIELD_ATTR)
                            .byte(11, 2)
                            .byte(15, 1)
                            .byte(16, 1)
                            .real(20, 0)
                            .real(28, 500)
                            .real(40, 35.125);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(field);
        expect_typed(row.typed);
        EXPECT_EQ(value().decimal, row.expected);
        if (row.shown != nullptr) {
            EXPECT_EQ(field_text(7), row.shown);
        }
    }
}

// ---- Texts --------------------------------------------------------------------------------

TEST_F(FormEdit, Texts)
{
    const struct {
        Typed typed;
        bool insert;
        const char *expected;
    } rows[] = {
        {{"unchanged", "", nullptr}, false, "abc"},
        {{"typed over", "XY", nullptr}, false, "XYc"},
        {{"typed in insert mode", "XY", nullptr}, true, "XYabc"},
        {{"added at the end", "<End>de", nullptr}, false, "abcde"},
        {{"emptied", "<Del><Del><Del>", nullptr}, false, ""},
        {{"any code page 437 character", "\x82\xB3\xE1", nullptr}, false, "\x82\xB3\xE1"},
        {{"control characters are no text", "<^A>z", nullptr}, false, "zbc"},
        {{"a paste of two lines stays in the field", "<P:Hans\nMueller>", nullptr},
         false,
         "Hans Mue"},
        {{"a paste in insert mode, cut at the width", "<P:Mr >", nullptr}, true, "Mr abc"},
        {{"a letter on a full field in insert mode beeps", "XYZABCD", "at most 8 characters", true},
         true,
         "XYZABabc"},
        {{"letters past the width beep", "ABCDEFGHIJKL", "at most 8 characters", true},
         false,
         "ABCDEFGH"},
        // the mouse: a click puts the cursor at its column, the wheel changes nothing
        {{"a click in the text", "<C:14,3>X", nullptr}, false, "aXc"},
        {{"a click past the text", "<C:18,3>de", nullptr}, false, "abc  de"},
        {{"a click past the field is none of it", "<C:21,3>X", nullptr}, false, "Xbc"},
        {{"the wheel and the right button", "<WD:14,3><WU:14,3><R:16,3>", nullptr}, false, "abc"},
    };
    FieldRecord field = FieldRecord("t", FT_TEXT, 8).at(10, 1).attr(FIELD_ATTR).byte(17, 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(field, "abc");
        insert_mode = row.insert ? 1 : 0;
        expect_typed(row.typed);
        insert_mode = 0;
        EXPECT_STREQ(value().text, row.expected);
    }
}

// ---- Dates --------------------------------------------------------------------------------

TEST_F(FormEdit, Dates)
{
    const DayNumber start = date_join(1915, 3, 2); // shown 02.03.15
    const struct {
        Typed typed;
        int year, month, day; // 0: no date
    } rows[] = {
        {{"unchanged keeps 1915", "", nullptr}, 1915, 3, 2},
        {{"typed over, the separators passed", "150396", nullptr}, 1996, 3, 15},
        {{"a two-digit year near today", "010126", nullptr}, 2026, 1, 1},
        {{"eleven years ahead is a century back", "010137", nullptr}, 1937, 1, 1},
        {{"a separator ends a part of one digit", "1.3.96", nullptr}, 1996, 3, 1},
        {{"TODAY in small letters", "today", nullptr}, 2026, 12, 24},
        {{"the beginning of TOMORROW", "tom", nullptr}, 2026, 12, 25},
        {{"Y for YESTERDAY", "y", nullptr}, 2026, 12, 23},
        {{"T begins two words", "t", "T: TODAY or TOMORROW?"}, 1915, 3, 2},
        {{"a word emptied is no date", "x<BS>", nullptr}, 0, 0, 0},
        {{"plus steps a day from 1915", "+", nullptr}, 1915, 3, 3},
        {{"plus then minus is the day again", "+-", nullptr}, 1915, 3, 2},
        {{"minus over a month's end", "--", nullptr}, 1915, 2, 28},
        {{"a day that is none", "320196", "January has 31 days"}, 1915, 3, 2},
        {{"29 February of an ordinary year", "290297", "February 1997 has 28 days"}, 1915, 3, 2},
        {{"an emptied year", "<End><BS><BS>", "the year needs two or four digits"}, 1915, 3, 2},
        {{"Backspace passes the separator", "<Right><Right><BS>4", nullptr}, 1915, 3, 4},
        {{"a paste of a date", "<P:24.12.26\n>", nullptr}, 2026, 12, 24},
        {{"a paste of a full date keeps its century", "<P:1915-06-01>", nullptr}, 1915, 6, 1},
        {{"a paste that is no date is refused", "<P:soon>", "not a date", true}, 1915, 3, 2},
        // years of four digits, separators typed, the century of a year edited
        {{"a year of four digits", "15031931", nullptr}, 1931, 3, 15},
        {{"a year of four digits after separators", "1.3.1996", nullptr}, 1996, 3, 1},
        {{"typed with its separators", "15.03.96", nullptr}, 1996, 3, 15},
        {{"a ninth digit is refused", "150319960", "", true}, 1996, 3, 15},
        {{"a year of three digits", "0103193", "the year needs two or four digits"}, 1915, 3, 2},
        {{"one digit of the year retyped keeps its century", "<End><BS>6", nullptr}, 1916, 3, 2},
        // a click puts the cursor on the place clicked, or after the separator clicked
        {{"a click on the day's second digit", "<C:14,3>5", nullptr}, 1915, 3, 5},
        {{"a click on a separator", "<C:18,3>6", nullptr}, 1965, 3, 2},
        // emptying
        {{"Del empties the date place by place", "<Del><Del><Del><Del><Del><Del><Del><Del>",
          nullptr},
         0,
         0,
         0},
        {{"a date partly emptied is no other date", "<Del>", "not a complete date"}, 1915, 3, 2},
        {{"a stray letter keeps the date typed", "150396<Home>n",
          "type YESTERDAY, TODAY or TOMORROW into an empty date", true},
         1996,
         3,
         15},
        // the reasons in the calendar's words
        {{"29 February 2025", "290225", "February 2025 has 28 days"}, 1915, 3, 2},
        {{"31 April", "310496", "April has 30 days"}, 1915, 3, 2},
        {{"month 13", "311396", "there is no month 13"}, 1915, 3, 2},
        {{"TO begins two words", "to", "TO: TODAY or TOMORROW?"}, 1915, 3, 2},
    };
    FieldRecord field = FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
    field.word(40, start);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(field);
        expect_typed(row.typed);
        DayNumber expected = row.year == 0 ? 0 : date_join(row.year, row.month, row.day);
        EXPECT_EQ(value().date, expected);
    }
}

TEST_F(FormEdit, DateLimitsAndTheMonthFirstOrder)
{
    FieldRecord field =
        FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 2).byte(15, 1).byte(16, 1);
    field.word(20, date_join(2020, 1, 1)).word(22, date_join(2026, 12, 31));
    field.word(40, date_join(2021, 5, 6));
    const struct {
        Typed typed;
        DayNumber expected;
    } rows[] = {
        {{"month first", "123125", nullptr}, date_join(2025, 12, 31)},
        {{"month first with its separators", "12/31/25", nullptr}, date_join(2025, 12, 31)},
        {{"before the minimum", "010119", "must be between 01.01.2020 and 12.31.2026"},
         date_join(2021, 5, 6)},
        {{"no date under a minimum", "x<BS>", "must be between 01.01.2020 and 12.31.2026"},
         date_join(2021, 5, 6)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(field);
        expect_typed(row.typed);
        EXPECT_EQ(value().date, row.expected);
    }
}

// Every day that a date field can hold comes back from the loop as itself: left unchanged, and
// stepped a day forward and back, whatever century its two-digit year would suggest.
TEST_F(FormEdit, UnchangedDatesKeepEveryDayOfTheRange)
{
    one_field(FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1));
    FormField *field = form.fields[1];
    int failures = 0;
    for (long day = 1; day <= 65535 && failures < 5; ++day) {
        field->value.date = static_cast<DayNumber>(day);
        form_draw_field(&form, 1);
        std::string script = "<Tab><Tab>";
        if (day > 1 && day < 65535)
            script += "+-";
        if (run(script + "<F10>") != FORM_EDIT_ACCEPTED || field->value.date != day) {
            ++failures;
            ADD_FAILURE() << "day " << day << " came back as " << field->value.date;
        }
    }
}

// ---- Logical values and choices -----------------------------------------------------------

TEST_F(FormEdit, LogicalValues)
{
    const struct {
        Typed typed;
        uint8_t style;
        uint8_t expected;
        const char *shown;
    } rows[] = {
        {{"unchanged", "", nullptr}, LS_YES_NO, 0, "NO "},
        {{"Space toggles", " ", nullptr}, LS_YES_NO, 1, "YES"},
        {{"Space twice", "  ", nullptr}, LS_YES_NO, 0, "NO "},
        {{"the first letter of yes", "y", nullptr}, LS_YES_NO, 1, "YES"},
        {{"a letter of no word", "j", "must be YES or NO", true}, LS_YES_NO, 0, "NO "},
        {{"J under ja-nein", "j", nullptr}, LS_JA_NEIN, 1, "JA "},
        {{"1 under on-off", "1", nullptr}, LS_ON_OFF, 1, "ON "},
        {{"T under true-false", "t", nullptr}, LS_TRUE_FALSE, 1, "TRU"},
        {{"a paste of a word", "<P:Yes>", nullptr}, LS_YES_NO, 1, "YES"},
        {{"the word typed whole", "yes", nullptr}, LS_YES_NO, 1, "YES"},
        {{"T and F in every style", "t", nullptr}, LS_YES_NO, 1, "YES"},
        {{"F after Space", " f", nullptr}, LS_YES_NO, 0, "NO "},
        {{"on under on-off", "on", nullptr}, LS_ON_OFF, 1, "ON "},
        {{"of under on-off", "of", nullptr}, LS_ON_OFF, 0, "OFF"},
        {{"O alone begins both words", "o", "must be ON or OFF"}, LS_ON_OFF, 0, "O  "},
        {{"a letter that ends no word begins one", "jn", nullptr}, LS_JA_NEIN, 0, "NEI"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(FieldRecord("l", FT_LOGICAL, 3).at(10, 1).attr(FIELD_ATTR).byte(12, row.style));
        expect_typed(row.typed);
        EXPECT_EQ(value().logical, row.expected);
        EXPECT_EQ(field_text(3), row.shown);
    }
}

TEST_F(FormEdit, Choices)
{
    const struct {
        Typed typed;
        uint8_t expected;
    } rows[] = {
        {{"none chosen stays none", "", nullptr}, 0},
        {{"Space picks the first", " ", nullptr}, 1},
        {{"Space steps on", "   ", nullptr}, 3},
        {{"plus goes round", "++++", nullptr}, 1},
        {{"minus from none is the last", "-", nullptr}, 3},
        {{"the pick list", "<F2><Down><Enter>", nullptr}, 2},
        {{"Esc leaves the pick list only", "<F2><Down><Esc>", nullptr}, 0},
        {{"a paste of an item", "<P:card>", nullptr}, 2},
        {{"a letter is no step", "x", "", true}, 0},
        {{"Del sets none again", " <Del>", nullptr}, 0},
        {{"Backspace sets none again", "  <BS>", nullptr}, 0},
        {{"a paste of no item", "<P:cheque>", "not one of the items", true}, 0},
        {{"a double click opens the pick list", "<D:13,3><Down><Enter>", nullptr}, 2},
        {{"a click and the wheel pick nothing", "<C:13,3><WD:13,3><WU:13,3>", nullptr}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(FieldRecord("c", FT_CHOICE, 6).at(10, 1).attr(FIELD_ATTR).byte(41, 3), "",
                  "Cash^Card^Bank");
        expect_typed(row.typed);
        EXPECT_EQ(value().choice, row.expected);
    }
}

// First letters pick the first item that begins with the letters typed, without regard to case
// or accents, in the field and in its pick list; a letter that goes on with no item begins anew.
TEST_F(FormEdit, ChoicesTakeFirstLetters)
{
    const struct {
        Typed typed;
        uint8_t expected;
    } rows[] = {
        {{"a first letter", "c", nullptr}, 1},
        {{"further letters as a prefix", "car", nullptr}, 2},
        {{"a capital is the same", "CAR", nullptr}, 2},
        {{"a letter that goes on with none begins anew", "cb", nullptr}, 3},
        {{"a letter of no item beeps and keeps the choice", "bx", "", true}, 3},
        {{"Space after letters steps on from the item", "c ", nullptr}, 2},
        {{"the pick list takes letters too", "<F2>b<Enter>", nullptr}, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(FieldRecord("c", FT_CHOICE, 6).at(10, 1).attr(FIELD_ATTR).byte(41, 3), "",
                  "Cash^Card^Bank");
        expect_typed(row.typed);
        EXPECT_EQ(value().choice, row.expected);
    }
}

TEST_F(FormEdit, ChoicesOfAnyScriptTakeLettersWithoutAccents)
{
    Utf8Mode utf8;
    const struct {
        Typed typed;
        uint8_t expected;
        const char *shown;
    } rows[] = {
        {{"P picks Private", "P", nullptr}, 2, "Private   "},
        {{"p too", "p", nullptr}, 2, "Private   "},
        {{"se picks Self-pay", "se", nullptr}, 3, "Self-pay  "},
        {{"a picks Ärztekasse", "a", nullptr}, 4, "Ärztekasse"},
        {{"ä typed picks it too", "<T:ä>", nullptr}, 4, "Ärztekasse"},
        {{"Ö is no item", "<T:Ö>", "", true}, 1, "Statutory "},
        {{"the pick list folds accents", "<F2>a<Enter>", nullptr}, 4, "Ärztekasse"},
        {{"and takes letters of any script", "<F2><T:ä><Enter>", nullptr}, 4, "Ärztekasse"},
    };
    FieldRecord field = FieldRecord("c", FT_CHOICE, 10).at(10, 1).attr(FIELD_ATTR).byte(40, 1);
    field.byte(41, 4);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field_v2(field, "Statutory^Private^Self-pay^Ärztekasse");
        expect_typed(row.typed);
        EXPECT_EQ(value().choice, row.expected);
        EXPECT_EQ(field_text(10), row.shown);
    }
}

// Ctrl-Y clears a field, Ctrl-U and Ctrl-_ give it back as it was when the cursor came into it;
// the word keys act in every field typed as a text.
TEST_F(FormEdit, ClearUndoAndWordKeys)
{
    const struct {
        Typed typed;
        const char *expected;
    } texts[] = {
        {{"Ctrl-W after the text deletes its last word", "<End><^W>", nullptr}, "abc"},
        {{"Ctrl-Left then Ctrl-K", "<End><CLeft><^K>", nullptr}, "abc"},
        {{"Ctrl-Y clears", "<^Y>", nullptr}, ""},
        {{"Ctrl-Y then typing", "<End><^Y>xy", nullptr}, "xy"},
        {{"Ctrl-U gives back the text on entry", "<End>ghi<^U>", nullptr}, "abc def"},
        {{"Ctrl-_ after a clear", "<^Y><^_>", nullptr}, "abc def"},
    };
    for (const auto &row : texts) {
        SCOPED_TRACE(row.typed.name);
        one_field(FieldRecord("t", FT_TEXT, 12).at(10, 1).attr(FIELD_ATTR).byte(17, 1), "abc def");
        expect_typed(row.typed);
        EXPECT_STREQ(value().text, row.expected);
    }
    const struct {
        Typed typed;
        int32_t expected;
    } numbers[] = {
        {{"an undone number is replaced by typing again", "5<^U>7", nullptr}, 7},
        {{"Ctrl-Y empties a number: 0", "<^Y>", nullptr}, 0},
        {{"Ctrl-W in a number", "<End><^W>12", nullptr}, 12},
    };
    for (const auto &row : numbers) {
        SCOPED_TRACE(row.typed.name);
        one_field(FieldRecord("n", FT_NUMBER, 3).at(10, 1).attr(FIELD_ATTR).int32(40, 30));
        expect_typed(row.typed);
        EXPECT_EQ(value().number, row.expected);
    }
    const DayNumber start = date_join(1915, 3, 2);
    const struct {
        Typed typed;
        DayNumber expected;
    } dates[] = {
        {{"Ctrl-Y empties a date: no date", "<^Y>", nullptr}, 0},
        {{"a date typed into the emptied mask", "<End><^Y>010126", nullptr}, date_join(2026, 1, 1)},
        {{"Ctrl-U gives back the date on entry", "150396<^U>", nullptr}, start},
    };
    FieldRecord date = FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
    date.word(40, start);
    for (const auto &row : dates) {
        SCOPED_TRACE(row.typed.name);
        one_field(date);
        expect_typed(row.typed);
        EXPECT_EQ(value().date, row.expected);
    }
    const struct {
        Typed typed;
        uint8_t expected;
    } choices[] = {
        {{"Ctrl-Y chooses none", "<^Y>", nullptr}, 0},
        {{"Ctrl-U the item on entry", "  <^U>", nullptr}, 2},
    };
    for (const auto &row : choices) {
        SCOPED_TRACE(row.typed.name);
        one_field(FieldRecord("c", FT_CHOICE, 6).at(10, 1).attr(FIELD_ATTR).byte(40, 2).byte(41, 3),
                  "", "Cash^Card^Bank");
        expect_typed(row.typed);
        EXPECT_EQ(value().choice, row.expected);
        EXPECT_EQ(field_text(6), row.expected == 0 ? "      " : "Card  ");
    }
    const struct {
        Typed typed;
        uint8_t expected;
    } logicals[] = {
        {{"a logical field cannot be empty: Ctrl-Y beeps", "<^Y>", "", true}, 1},
        {{"Ctrl-U the word on entry", " <^U>", nullptr}, 1},
    };
    for (const auto &row : logicals) {
        SCOPED_TRACE(row.typed.name);
        one_field(FieldRecord("l", FT_LOGICAL, 3)
                      .at(10, 1)
                      .attr(FIELD_ATTR)
                      .byte(12, LS_YES_NO)
                      .byte(40, 1));
        expect_typed(row.typed);
        EXPECT_EQ(value().logical, row.expected);
        EXPECT_EQ(field_text(3), "YES");
    }
}

// A text longer than the columns it shows scrolls in them, with a marker at each end that cuts
// it: the field's row (noted at each key asked for) while it is edited, and at rest.
TEST_F(FormEdit, ATextScrollsInItsColumnsWithMarkers)
{
    Utf8Mode utf8;
    const struct {
        Typed typed;
        const char *editing; // the field's six columns and the one after them at the last key
        int cursor;          // the cursor's column in them
        const char *stored;
        const char *at_rest;
    } rows[] = {
        {{"on entry", "", nullptr}, "Łukas► ", 0, "Łukasz Nguyễn", "Łukas► "},
        {{"at the end", "<End>", nullptr}, "◄guyễn ", 6, "Łukasz Nguyễn", "Łukas► "},
        {{"a word back: never on a marker", "<End><CLeft>", nullptr},
         "◄Nguy► ",
         1,
         "Łukasz Nguyễn",
         "Łukas► "},
        {{"typed at the end", "<End> V<T:ă>n", nullptr},
         "◄n Văn ",
         6,
         "Łukasz Nguyễn Văn",
         "Łukas► "},
        {{"Home again", "<End><Home>", nullptr}, "Łukas► ", 0, "Łukasz Nguyễn", "Łukas► "},
        {{"a text that fits shows no marker", "<^Y>Anna", nullptr},
         "Anna   ",
         4,
         "Anna",
         "Anna   "},
        {{"typed up to the width", "<^Y>abcdefghijklmnopqrstu", "at most 20 columns", true},
         "◄pqrst ",
         6,
         "abcdefghijklmnopqrst",
         "abcde► "},
    };
    FieldRecord field = FieldRecord("t", FT_TEXT, 20).at(10, 1).attr(FIELD_ATTR).byte(17, 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field_v2(field, "Łukasz Nguyễn", {{ADD_COLUMNS, "\x06"}});
        std::string editing;
        int cursor = -1;
        keys.on_read = [&] {
            editing = vconsole_text_utf8(FIELD_COL, FIELD_ROW, 7);
            cursor = console_cursor_col() - FIELD_COL;
        };
        expect_typed(row.typed);
        keys.on_read = nullptr;
        EXPECT_EQ(editing, row.editing);
        EXPECT_EQ(cursor, row.cursor);
        EXPECT_STREQ(value().text, row.stored);
        form_draw_field(&form, 1);
        EXPECT_EQ(vconsole_text_utf8(FIELD_COL, FIELD_ROW, 7), row.at_rest);
    }
}

// A masked text shows a '*' for each column its text takes while edited and at rest, the cursor
// where it would be over the text; the value is what was typed.
TEST_F(FormEdit, MaskedTextShowsAsterisks)
{
    Utf8Mode utf8;
    const struct {
        Typed typed;
        const char *editing; // the field's columns when the last key was read
        int cursor;          // its column then
        const char *stored;
    } rows[] = {
        {{"unchanged", "", nullptr}, "**        ", 0, "pw"},
        {{"typed over", "<T:secret>", nullptr}, "******    ", 6, "secret"},
        {{"the cursor moves over the text", "<T:abc><Left><Left>", nullptr},
         "***       ",
         1,
         "abc"},
        {{"Backspace at the end", "<End><BS>", nullptr}, "*         ", 1, "p"},
        {{"a blank inside is a character", "<^Y>a b", nullptr}, "***       ", 3, "a b"},
        {{"a blank left at the end shows none", "<^Y>ab c<BS>", nullptr}, "**        ", 3, "ab"},
        {{"a wide character over two columns", "<^Y><T:山田>", nullptr}, "****      ", 4, "山田"},
        {{"a paste goes in as typed", "<^Y><P:a'b $(x)>", nullptr}, "********  ", 8, "a'b $(x)"},
        {{"full", "<^Y>abcdefghijk", "at most 10 columns", true}, "**********", 10, "abcdefghij"},
    };
    FieldRecord field = FieldRecord("t", FT_TEXT, 10).at(10, 1).attr(FIELD_ATTR).byte(17, 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field_v2(field, "pw", {{ADD_MASKED, ""}});
        EXPECT_EQ(field_text(10), "**        ") << "at rest before the loop";
        std::string editing;
        int cursor = -1;
        keys.on_read = [&] {
            editing = field_text(10);
            cursor = console_cursor_col() - FIELD_COL;
        };
        expect_typed(row.typed);
        keys.on_read = nullptr;
        EXPECT_EQ(editing, row.editing);
        EXPECT_EQ(cursor, row.cursor);
        EXPECT_STREQ(value().text, row.stored);
        form_draw_field(&form, 1);
        const std::string at_rest =
            std::string(static_cast<std::size_t>(text_columns(row.stored)), '*');
        EXPECT_EQ(field_text(10), at_rest + std::string(10 - at_rest.size(), ' '));
    }
}

// A note of three rows of ten columns: Enter breaks the line, its text is word-wrapped, Up and
// Down move by row, a click puts the cursor at the row and column clicked, and what would need a
// fourth row or more than its width is refused.
TEST_F(FormEdit, NotesOfSeveralRows)
{
    Utf8Mode utf8;
    const struct {
        Typed typed;
        uint8_t width;
        const char *expected;
        const char *rows[3]; // the note's rows at rest
    } rows[] = {
        {{"three lines", "<^Y>ab<Enter>cd<Enter>ef", nullptr},
         30,
         "ab\ncd\nef",
         {"ab        ", "cd        ", "ef        "}},
        {{"unchanged", "", nullptr}, 30, "old\ntext", {"old       ", "text      ", "          "}},
        {{"word-wrapped at a blank", "<^Y>one two three four", nullptr},
         30,
         "one two three four",
         {"one two   ", "three four", "          "}},
        {{"a word longer than a row is cut", "<^Y>abcdefghijklm", nullptr},
         30,
         "abcdefghijklm",
         {"abcdefghij", "klm       ", "          "}},
        {{"a fourth line is refused", "<^Y>a<Enter>b<Enter>c<Enter>", "at most 3 lines", true},
         30,
         "a\nb\nc",
         {"a         ", "b         ", "c         "}},
        {{"the width bounds it, a line break one", "<^Y>abcdefghij<Enter>kl", "at most 12 columns",
          true},
         12,
         "abcdefghij\nk",
         {"abcdefghij", "k         ", "          "}},
        {{"Up keeps the column", "<^Y>abc<Enter>de<Up>X", nullptr},
         30,
         "abXc\nde",
         {"abXc      ", "de        ", "          "}},
        {{"Down to a shorter row stops at its end", "<^Y>abcdef<Enter>g<Up><Down>h", nullptr},
         30,
         "abcdef\ngh",
         {"abcdef    ", "gh        ", "          "}},
        {{"Up on the first row leaves the note", "<^Y>ab<Up>c", nullptr},
         30,
         "cab",
         {"cab       ", "          ", "          "}},
        {{"Backspace joins two lines", "<^Y>ab<Enter><BS>c", nullptr},
         30,
         "abc",
         {"abc       ", "          ", "          "}},
        {{"End of a row and Home", "<Down><End>s<Home>T", nullptr},
         30,
         "old\nTtexts",
         {"old       ", "Ttexts    ", "          "}},
        {{"Ctrl-U gives the note back", "<^Y>x<^U>", nullptr},
         30,
         "old\ntext",
         {"old       ", "text      ", "          "}},
        {{"a paste keeps its line breaks", "<^Y><P:one\r\ntwo\nthree\n>", nullptr},
         30,
         "one\ntwo\nthree",
         {"one       ", "two       ", "three     "}},
        {{"a paste past the last row is cut", "<^Y><P:a\nb\nc\nd>", "at most 3 lines", true},
         30,
         "a\nb\nc",
         {"a         ", "b         ", "c         "}},
        {{"letters of any script", "<^Y><T:Łukasz> <T:山田>", nullptr},
         30,
         "Łukasz 山田",
         {"Łukasz    ", "山田      ", "          "}},
        {{"a click on a row puts the cursor there", "<C:15,4>X<C:13,3>Y", nullptr},
         30,
         "Yold\nteXxt",
         {"Yold      ", "teXxt     ", "          "}},
        {{"a click past a row's end or below the text goes to its end", "<C:20,3>X<C:13,5>Y",
          nullptr},
         30,
         "oldX\ntextY",
         {"oldX      ", "textY     ", "          "}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        FieldRecord field =
            FieldRecord("n", FT_TEXT, row.width).at(10, 1).attr(FIELD_ATTR).byte(17, 1);
        one_field_v2(field, "old\ntext", {{ADD_COLUMNS, "\x0a"}, {ADD_LINES, "\x03"}});
        expect_typed(row.typed);
        EXPECT_STREQ(value().text, row.expected);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(vconsole_text_utf8(FIELD_COL, FIELD_ROW + r, 10), row.rows[r]) << r;
    }
    // A note with autoskip is left by its own keys only, whatever field came before it: here a
    // full text, after which typing into the note stays there.
    keys.blank(60, 14);
    form_free(&form);
    FormBytes file = FormBytes::v2(2, FORM_ATTR, 40, 6, 1);
    file.additions({});
    file.record(FieldRecord("n", FT_TEXT, 20).at(1, 1).attr(FIELD_ATTR).byte(17, 1))
        .text2("")
        .additions({{ADD_AUTOSKIP, ""}, {ADD_LINES, "\x02"}});
    file.record(FieldRecord("t", FT_TEXT, 2).at(1, 4).attr(FIELD_ATTR).byte(17, 1))
        .text2("ab")
        .additions({});
    ASSERT_EQ(read_form(file, &form), 1);
    ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
    EXPECT_EQ(run("<Tab><End><STab>xy<F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_STREQ(value(1).text, "xy");
    EXPECT_STREQ(value(2).text, "ab");

    one_field_v2(FieldRecord("n", FT_TEXT, 30).at(10, 1).attr(FIELD_ATTR).byte(17, 1), "old",
                 {{ADD_LINES, "\x03"}});
    EXPECT_EQ(run("ab<Enter>cd<Esc>"), FORM_EDIT_CANCELLED);
    EXPECT_STREQ(value().text, "old");
    EXPECT_EQ(vconsole_text_utf8(FIELD_COL, FIELD_ROW + 1, 10), "          ");
}

// ---- Moving, accepting, cancelling --------------------------------------------------------

// A form of every kind of field: labels and a protected value are never entered, the hidden
// field is.
class FormEditFields : public FormEdit
{
  protected:
    void SetUp() override
    {
        FormEdit::SetUp();
        FormBytes file(8, FORM_ATTR, 40, 8, 2);
        file.record(label(1, 1, "Name:")).init_text("Name:", 5);
        file.record(FieldRecord("name", FT_TEXT, 10).at(10, 1).attr(FIELD_ATTR).byte(17, 1))
            .init_text("Ann", 10);
        file.record(FieldRecord("pin", FT_TEXT, 6).at(10, 2).attr(0x1E).flags(FF_HIDDEN));
        file.record(FieldRecord("id", FT_NUMBER, 4)
                        .at(10, 3)
                        .attr(FIELD_ATTR)
                        .flags(FF_PROTECTED)
                        .int32(40, 77));
        file.record(FieldRecord("age", FT_NUMBER, 3).at(10, 4).attr(FIELD_ATTR).int32(40, 30));
        file.record(FieldRecord("paid", FT_LOGICAL, 3).at(10, 5).attr(FIELD_ATTR).byte(12, 2));
        file.record(FieldRecord("odd", 9, 3).at(20, 5).attr(FIELD_ATTR));
        file.record(FieldRecord("pay", FT_CHOICE, 6).at(10, 6).attr(FIELD_ATTR).byte(41, 2))
            .counted("Cash^Card");
        ASSERT_EQ(read_form(file, &form), 1);
        ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
        keys.message_row = FORM_ROW + 8;
    }
    // The field the cursor stands in, by its row inside the form.
    int cursor_row() const { return console_cursor_row() - FORM_ROW; }
};

TEST_F(FormEditFields, KeysMoveOverTheEditableFieldsOnly)
{
    const struct {
        const char *name;
        const char *keys;
        int16_t start;
        int result;
        int16_t ended; // the field number the loop ended in
    } rows[] = {
        {"Tab goes over the protected field", "<Tab><Tab><F10>", 2, FORM_EDIT_ACCEPTED, 5},
        {"Tab goes round at the end", "<Tab><Tab><Tab><Tab><Tab><F10>", 2, FORM_EDIT_ACCEPTED, 2},
        {"Shift-Tab goes round at the start", "<STab><F10>", 2, FORM_EDIT_ACCEPTED, 8},
        {"Shift-Tab back over the protected field", "<STab><PgDn>", 5, FORM_EDIT_ACCEPTED, 3},
        {"Up stays at the first field", "<Up><F10>", 2, FORM_EDIT_ACCEPTED, 2},
        {"Down stays at the last field", "<Down><F10>", 8, FORM_EDIT_ACCEPTED, 8},
        {"Enter moves on", "<Enter><Enter><F10>", 2, FORM_EDIT_ACCEPTED, 5},
        {"Enter on the last field accepts", "<Enter>", 8, FORM_EDIT_ACCEPTED, 8},
        {"a protected start is the first field", "<F10>", 4, FORM_EDIT_ACCEPTED, 2},
        {"a field of no type is never entered", "<Down><F10>", 6, FORM_EDIT_ACCEPTED, 8},
        {"Esc cancels where it is", "<Tab><Esc>", 2, FORM_EDIT_CANCELLED, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        keys.push(row.keys);
        int16_t at = row.start;
        EXPECT_EQ(form_edit(&form, &at, nullptr), row.result);
        EXPECT_EQ(at, row.ended);
        EXPECT_EQ(vconsole_cursor_start(), 12) << "the cursor is left normal";
    }
}

// A click on an editable field moves there as Tab does (screen cells: name 13-22 on row 3, pin
// on row 4, the protected id on row 5, age 13-15 on row 6, paid 13-15 on row 7, the field of no
// type at 23 on row 7, pay 13-18 on row 8); what is no editable field takes no click.
TEST_F(FormEditFields, AClickMovesToAFieldAsTabDoes)
{
    const struct {
        const char *name;
        const char *keys;
        int16_t start, ended;
    } rows[] = {
        {"a click on another field", "<C:14,6><F10>", 2, 5},
        {"a click on the hidden field", "<C:18,4><F10>", 2, 3},
        {"and back to the first", "<C:15,8><C:22,3><F10>", 2, 2},
        {"a label, the protected field, the field of no type, the frame and past a field",
         "<C:5,3><C:13,5><C:23,7><C:3,2><C:16,6><F10>", 2, 2},
        {"the wheel and the right button move nowhere", "<WD:13,8><WU:13,8><R:13,8><F10>", 2, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        keys.push(row.keys);
        int16_t at = row.start;
        EXPECT_EQ(form_edit(&form, &at, nullptr), FORM_EDIT_ACCEPTED);
        EXPECT_EQ(at, row.ended);
    }
    EXPECT_EQ(form.fields[4]->value.number, 30) << "no click changed a value";
    EXPECT_EQ(form.fields[7]->value.choice, 0);
}

// A click away from a refused value keeps the cursor in its field and shows the reason until a
// key comes (the click's release and the second click of a double click leave it there and
// beep no more); once the value is mended a click moves on.
TEST_F(FormEditFields, AClickAwayFromARefusedValueKeepsTheCursorAndTheReason)
{
    form.fields[4]->has_max = 1;
    form.fields[4]->max.number = 120;
    keys.push("<C:13,6>150<D:13,3><End><BS><BS>2<C:13,3><F10>");
    int beeps = keys.beeps;
    int16_t at = 2;
    EXPECT_EQ(form_edit(&form, &at, nullptr), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(keys.beeps - beeps, 1) << "the double click was refused once";
    EXPECT_EQ(form.fields[4]->value.number, 12);
    // Asked for: the click's press and release (0, 1), 1, 5, 0, the double click (5 to 8), End.
    for (std::size_t read : {6u, 7u, 8u, 9u})
        EXPECT_NE(keys.messages[read].find("must be between -99 and 120"), std::string::npos)
            << "at read " << read << ": " << keys.messages[read];
    EXPECT_EQ(keys.messages.back().find("must"), std::string::npos) << "gone once stored";
    EXPECT_EQ(at, 2);
}

TEST_F(FormEditFields, EscPutsEveryFieldAndTheScreenBack)
{
    std::vector<std::string> before;
    for (int row = 1; row <= 14; ++row)
        before.push_back(vconsole_row_utf8(row));
    const std::vector<uint8_t> attrs_before = [] {
        std::vector<uint8_t> a;
        for (int row = 1; row <= 14; ++row)
            for (int col = 1; col <= 60; ++col)
                a.push_back(vconsole_attr(col, row));
        return a;
    }();
    keys.push("Bob<Tab>secret<Tab>99<Tab> <Tab> <Tab>x<Esc>");
    int16_t at = 2;
    EXPECT_EQ(form_edit(&form, &at, nullptr), FORM_EDIT_CANCELLED);
    EXPECT_STREQ(form.fields[1]->value.text, "Ann");
    EXPECT_STREQ(form.fields[2]->value.text, "");
    EXPECT_EQ(form.fields[4]->value.number, 30);
    EXPECT_EQ(form.fields[5]->value.logical, 0);
    EXPECT_EQ(form.fields[7]->value.choice, 0);
    for (int row = 1; row <= 14; ++row)
        EXPECT_EQ(vconsole_row_utf8(row), before[static_cast<std::size_t>(row - 1)])
            << "row " << row;
    for (int row = 1; row <= 14; ++row)
        for (int col = 1; col <= 60; ++col)
            EXPECT_EQ(vconsole_attr(col, row),
                      attrs_before[static_cast<std::size_t>((row - 1) * 60 + col - 1)])
                << col << "," << row;
}

TEST_F(FormEditFields, AcceptStoresEveryFieldAndLeavesTheProtectedOne)
{
    keys.push("Bob<Tab>secret<Tab>99<Tab>y<Tab><F2><Down><Enter><F10>");
    int16_t at = 2;
    EXPECT_EQ(form_edit(&form, &at, nullptr), FORM_EDIT_ACCEPTED);
    EXPECT_STREQ(form.fields[1]->value.text, "Bob");
    EXPECT_STREQ(form.fields[2]->value.text, "secret");
    EXPECT_EQ(form.fields[3]->value.number, 77);
    EXPECT_EQ(form.fields[4]->value.number, 99);
    EXPECT_EQ(form.fields[5]->value.logical, 1);
    EXPECT_EQ(form.fields[7]->value.choice, 2);
    EXPECT_EQ(vconsole_text_utf8(FORM_COL + 10, FORM_ROW + 6, 6), "Card  ");
}

// A refused value keeps the cursor in its field with the typed text; F10 waits for it too.
TEST_F(FormEditFields, AcceptWaitsForARefusedField)
{
    form.fields[4]->has_max = 1;
    form.fields[4]->max.number = 120;
    int beeps = keys.beeps;
    keys.push("<Tab><Tab>150<F10><Tab><End><BS><BS>2<F10>");
    int16_t at = 2;
    EXPECT_EQ(form_edit(&form, &at, nullptr), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(form.fields[4]->value.number, 12);
    EXPECT_EQ(keys.beeps - beeps, 2) << "F10 and Tab were refused";
    // The message at the key after the refused F10 and after the refused Tab.
    EXPECT_NE(keys.messages[6].find("must be between -99 and 120"), std::string::npos)
        << keys.messages[6];
    EXPECT_NE(keys.messages[7].find("must be between -99 and 120"), std::string::npos);
    EXPECT_EQ(keys.messages.back().find("must"), std::string::npos) << "gone once stored";
    EXPECT_EQ(at, 5);
}

// What is typed into a hidden field takes the colour of its background throughout.
TEST_F(FormEditFields, AHiddenFieldNeverShowsATypedCharacter)
{
    EXPECT_EQ(run("<Tab>s3cr<BS>et<P:!!>"), 0) << "the keys ran out in the field";
    EXPECT_EQ(vconsole_text_utf8(FORM_COL + 10, FORM_ROW + 2, 6), "s3cet!");
    for (int col = FORM_COL + 10; col < FORM_COL + 16; ++col)
        EXPECT_EQ(vconsole_attr(col, FORM_ROW + 2), 0x11) << "column " << col;
    EXPECT_EQ(run("<Tab>abc<F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_STREQ(form.fields[2]->value.text, "abc");
    for (int col = FORM_COL + 10; col < FORM_COL + 16; ++col)
        EXPECT_EQ(vconsole_attr(col, FORM_ROW + 2), 0x11) << "column " << col;
}

// Typing into a field changes nothing of a protected one, on the screen or in the form.
TEST_F(FormEditFields, ProtectedFieldsAreNeverTypedInto)
{
    std::string label_before = vconsole_text_utf8(FORM_COL + 1, FORM_ROW + 1, 5);
    EXPECT_EQ(run("<Down><Down>1234567<Up>abc<Down><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(form.fields[3]->value.number, 77);
    EXPECT_EQ(vconsole_text_utf8(FORM_COL + 10, FORM_ROW + 3, 4), "  77");
    EXPECT_EQ(vconsole_text_utf8(FORM_COL + 1, FORM_ROW + 1, 5), label_before);
    EXPECT_EQ(form.fields[4]->value.number, 123) << "the number field took its width";
}

// A refusal drops the keys typed ahead of it, which were meant for fields that the user has not
// reached, and its reason stays until the next key typed after it.
TEST_F(FormEditFields, ARefusalClearsTheKeysTypedAhead)
{
    form.fields[4]->has_max = 1;
    form.fields[4]->max.number = 120;
    int beeps = keys.beeps;
    // The message line when the key after the refusal and the one after that are asked for.
    std::string after_refusal, after_that;
    keys.push("<Tab><Tab>150<Ahead><Tab>y<Tab><Now>");
    vconsole_push_key(KC_BACKSPACE, [&] { after_refusal = vconsole_row_utf8(keys.message_row); });
    vconsole_push_key(KC_BACKSPACE, [&] { after_that = vconsole_row_utf8(keys.message_row); });
    keys.push("2<F10>");
    int16_t at = 2;
    EXPECT_EQ(form_edit(&form, &at, nullptr), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(keys.beeps - beeps, 1) << "the keys typed ahead never reached the field";
    EXPECT_EQ(form.fields[4]->value.number, 12);
    EXPECT_EQ(form.fields[5]->value.logical, 0) << "the y typed ahead was dropped";
    EXPECT_NE(after_refusal.find("must be between -99 and 120"), std::string::npos)
        << after_refusal;
    EXPECT_EQ(after_that.find("must"), std::string::npos) << "gone at the next key";
}

int16_t help_number = 0;
int help_called(int16_t number)
{
    help_number = number;
    return 0;
}

TEST_F(FormEditFields, F1CallsTheHelpWithTheFieldNumberOrBeeps)
{
    help_number = 0;
    EXPECT_EQ(run("<Tab><Tab><F1><F10>", help_called), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(help_number, 5);
    int beeps = keys.beeps;
    EXPECT_EQ(run("<F1><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(keys.beeps - beeps, 1);
}

// The insert mode and its cursor shape are the line editor's, in the fields typed as text.
TEST_F(FormEditFields, InsAndTheCursorShape)
{
    insert_mode = 0;
    EXPECT_EQ(run("<Ins>"), 0);
    EXPECT_EQ(vconsole_cursor_start(), 10) << "the insert cursor in a text field";
    EXPECT_EQ(run("<Tab><Tab><Tab>"), 0);
    EXPECT_EQ(vconsole_cursor_start(), 12) << "the normal cursor in a logical field";
    EXPECT_EQ(run("X<Ins><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(insert_mode, 0);
    EXPECT_STREQ(form.fields[1]->value.text, "XAnn") << "typed in insert mode";
}

int16_t refuse_bob(int16_t, FieldValue *candidate)
{
    if (std::strcmp(candidate->text, "Bob") != 0)
        return 1;
    form_edit_refusal("Bob is on holiday");
    return 0;
}
int16_t refuse_quietly(int16_t, FieldValue *)
{
    return 0;
}

TEST_F(FormEditFields, AChangeCallbackRefusesWithItsOwnReason)
{
    form.fields[1]->on_change = refuse_bob;
    EXPECT_EQ(run("Bob<Tab>"), 0);
    EXPECT_EQ(last_message(), "Bob is on holiday");
    EXPECT_STREQ(form.fields[1]->value.text, "Ann");
    EXPECT_EQ(vconsole_text_utf8(FORM_COL + 10, FORM_ROW + 1, 4), "Bob ") << "the typed text stays";

    keys.blank(60, 14);
    form_free(&form);
    SetUp();
    form.fields[1]->on_change = refuse_quietly;
    EXPECT_EQ(run("Bob<Tab>"), 0);
    EXPECT_EQ(last_message(), "not accepted");
}

// The message line goes below the form; on a form at the bottom of the screen, into a row of the
// form that holds no field.
TEST_F(FormEdit, TheMessageLineCoversNoField)
{
    FieldRecord field =
        FieldRecord("n", FT_NUMBER, 2).at(10, 1).attr(FIELD_ATTR).byte(16, 1).int32(24, 9);
    one_field(field);
    EXPECT_EQ(run("10<Tab>"), 0);
    EXPECT_EQ(keys.messages.back().substr(FORM_COL - 1, 24), " must be between -9 and ");
    for (int col = FORM_COL; col < FORM_COL + 40; ++col)
        EXPECT_EQ(vconsole_attr(col, MESSAGE_ROW), 0x4F);

    form_free(&form);
    keys.blank(60, 14);
    FormBytes file(2, FORM_ATTR, 40, 5, 1);
    file.record(label(1, 1, "Label:")).init_text("Label:", 6).record(field);
    ASSERT_EQ(read_form(file, &form), 1);
    ASSERT_EQ(form_open(&form, 1, 10), 1); // rows 10 to 14, the last of the screen
    keys.message_row = 10 + 3;             // the inside's third row, which holds no field
    EXPECT_EQ(run("10<Tab>"), 0);
    EXPECT_EQ(last_message(), "\u2502 must be between -9 and 9             \u2502");

    // A form that leaves one row below it has the message line there.
    form_free(&form);
    keys.blank(60, 14);
    ASSERT_EQ(read_form(file, &form), 1);
    ASSERT_EQ(form_open(&form, 1, 9), 1); // rows 9 to 13
    keys.message_row = 14;
    EXPECT_EQ(run("10<Tab>"), 0);
    EXPECT_EQ(last_message(), "must be between -9 and 9");
}

// Whatever way the loop ends, the caller's text window, attribute and cursor are as they were.
TEST_F(FormEdit, TheCallersWindowAttributeAndCursorAreKept)
{
    one_field(FieldRecord("n", FT_NUMBER, 4).at(10, 1).attr(FIELD_ATTR));
    for (const char *script : {"12<F10>", "12<Esc>", "<Tab>12<Enter>"}) {
        SCOPED_TRACE(script);
        console_set_window(2, 3, 50, 12);
        console_set_attr(0x2E);
        console_goto(4, 5);
        EXPECT_NE(run(script), 0);
        TextInfo info;
        console_get_info(&info);
        EXPECT_EQ(info.win_left, 2);
        EXPECT_EQ(info.win_top, 3);
        EXPECT_EQ(info.win_right, 50);
        EXPECT_EQ(info.win_bottom, 12);
        EXPECT_EQ(info.attribute, 0x2E);
        EXPECT_EQ(info.cursor_x, 4);
        EXPECT_EQ(info.cursor_y, 5);
        console_set_window(1, 1, 60, 14);
    }
}

// Typing into a date always overwrites: no insert cursor there, and Ins is no key of it.
TEST_F(FormEdit, ADateShowsNoInsertCursor)
{
    one_field(FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1));
    insert_mode = 1;
    EXPECT_EQ(run("1"), 0);
    EXPECT_EQ(vconsole_cursor_start(), 12) << "the normal cursor";
    EXPECT_EQ(run("<Ins>15"), 0);
    EXPECT_EQ(insert_mode, 1);
    EXPECT_EQ(field_text(8), "15.  .  ");
    insert_mode = 0;
}

// A two-digit year read by the window into another century than the field showed before (or
// into a field that showed none): the message line says the date taken in full, without a beep.
TEST_F(FormEdit, ADateReadByTheWindowShowsItsYearInFull)
{
    FieldRecord field = FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
    const struct {
        const char *name;
        DayNumber start;
        const char *keys;
        int year;
        const char *note;
    } rows[] = {
        {"an empty date read as 2031", 0, "150331", 2031, "read as 15.03.2031"},
        {"an empty date read as 1945", 0, "150345", 1945, "read as 15.03.1945"},
        {"a year of four digits needs no word", 0, "15031931", 1931, ""},
        {"the century shown before", date_join(2026, 1, 1), "150331", 2031, ""},
        {"another century than shown", date_join(1990, 1, 1), "150331", 2031, "read as 15.03.2031"},
        {"a year digit kept keeps its century", date_join(1931, 3, 15), "<End><BS>2", 1932, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        one_field(field.word(40, row.start));
        int beeps = keys.beeps;
        EXPECT_EQ(run(std::string(row.keys) + "<Tab>"), 0) << "Tab goes round to the field";
        int year = 0, month = 0, day = 0;
        date_split(value().date, &year, &month, &day);
        EXPECT_EQ(year, row.year);
        EXPECT_EQ(last_message(), row.note);
        EXPECT_EQ(keys.beeps, beeps);
    }
    one_field(field.word(40, 0));
    expect_typed({"a year of one digit", "01.03.5", "the year needs two or four digits"});
    EXPECT_EQ(value().date, 0);
}

// Date fields of a four-digit year in the three layouts: shown and typed with the year in full
// (two digits are not enough), '-' a separator of YYYY-MM-DD while a date is typed, messages in
// the field's own layout.
TEST_F(FormEdit, DatesOfFourDigitYears)
{
    Utf8Mode utf8;
    const DayNumber start = date_join(1915, 3, 2);
    const struct {
        Typed typed;
        DateFormat format;
        int year, month, day; // 0: no date
    } rows[] = {
        // DD.MM.YYYY
        {{"unchanged", "", nullptr}, DATE_FORMAT_DMY, 1915, 3, 2},
        {{"digits only", "15031931", nullptr}, DATE_FORMAT_DMY, 1931, 3, 15},
        {{"with separators", "15.03.1931", nullptr}, DATE_FORMAT_DMY, 1931, 3, 15},
        {{"parts of one digit", "1.3.1931", nullptr}, DATE_FORMAT_DMY, 1931, 3, 1},
        {{"two digits of a year are not enough", "150331", "the year needs four digits"},
         DATE_FORMAT_DMY,
         1915,
         3,
         2},
        {{"the last digit of the year retyped", "<End><BS>6", nullptr},
         DATE_FORMAT_DMY,
         1916,
         3,
         2},
        {{"a day the month lacks", "31042020", "April has 30 days"}, DATE_FORMAT_DMY, 1915, 3, 2},
        {{"a word", "today", nullptr}, DATE_FORMAT_DMY, 2026, 12, 24},
        {{"a paste in full", "<P:1931-03-15>", nullptr}, DATE_FORMAT_DMY, 1931, 3, 15},
        {{"emptied", "<Del><Del><Del><Del><Del><Del><Del><Del>", nullptr},
         DATE_FORMAT_DMY,
         0,
         0,
         0},
        // MM.DD.YYYY
        {{"month first", "03151931", nullptr}, DATE_FORMAT_MDY, 1931, 3, 15},
        {{"a day where the month goes", "15031931", "there is no month 15"},
         DATE_FORMAT_MDY,
         1915,
         3,
         2},
        // YYYY-MM-DD
        {{"year first", "19310315", nullptr}, DATE_FORMAT_ISO, 1931, 3, 15},
        {{"'-' separates while typing", "1931-3-15", nullptr}, DATE_FORMAT_ISO, 1931, 3, 15},
        {{"'.' separates as well", "1931.03.15", nullptr}, DATE_FORMAT_ISO, 1931, 3, 15},
        {{"'-' on the date shown steps a day", "-", nullptr}, DATE_FORMAT_ISO, 1915, 3, 1},
        {{"'+' steps a day", "+", nullptr}, DATE_FORMAT_ISO, 1915, 3, 3},
        {{"29 February of an ordinary year", "2021-02-29", "February 2021 has 28 days"},
         DATE_FORMAT_ISO,
         1915,
         3,
         2},
        {{"a year of three digits", "193", "the year needs four digits"},
         DATE_FORMAT_ISO,
         1915,
         3,
         2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        FieldRecord field = FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
        field.word(40, start);
        one_field_added(field, {{ADD_DATE_FORMAT, std::string(1, char(row.format))}});
        expect_typed(row.typed);
        DayNumber expected = row.year == 0 ? 0 : date_join(row.year, row.month, row.day);
        EXPECT_EQ(value().date, expected);
    }

    // Shown in ten columns, the empty mask with the layout's separators.
    const struct {
        DateFormat format;
        const char *shown, *empty;
    } shown[] = {
        {DATE_FORMAT_DMY, "02.03.1915", "  .  .    "},
        {DATE_FORMAT_MDY, "03.02.1915", "  .  .    "},
        {DATE_FORMAT_ISO, "1915-03-02", "    -  -  "},
    };
    for (const auto &row : shown) {
        SCOPED_TRACE(row.shown);
        FieldRecord field = FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
        one_field_added(field.word(40, start),
                        {{ADD_DATE_FORMAT, std::string(1, char(row.format))}});
        EXPECT_EQ(field_text(11), std::string(row.shown) + " ");
        EXPECT_EQ(run("<Del><Del><Del><Del><Del><Del><Del><Del><Del><Del>"), 0);
        EXPECT_EQ(field_text(10), row.empty);
    }

    // Limits are told in the field's layout.
    FieldRecord limited = FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
    limited.byte(15, 1).word(20, date_join(2020, 1, 1)).word(40, date_join(2020, 6, 1));
    one_field_added(limited, {{ADD_DATE_FORMAT, std::string(1, char(DATE_FORMAT_ISO))}});
    expect_typed({"before the minimum", "20191231", "must be 2020-01-01 or later"});
}

// A field that must be filled in may not be left empty, by any move, nor the form accepted; the
// accept takes the cursor to the first one that is empty. Esc still cancels.
TEST_F(FormEdit, RequiredFields)
{
    Utf8Mode utf8;
    const std::vector<FormBytes::Addition> required = {{ADD_REQUIRED, ""}};
    const FieldRecord text = FieldRecord("t", FT_TEXT, 8).at(10, 1).attr(FIELD_ATTR);
    const FieldRecord date = FieldRecord("d", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
    const FieldRecord choice =
        FieldRecord("c", FT_CHOICE, 6).at(10, 1).attr(FIELD_ATTR).byte(40, 1).byte(41, 2);
    const struct {
        Typed typed;
        const FieldRecord &field;
        const char *initial; // a text's initial text, or a choice's items
    } rows[] = {
        {{"an empty text accepted", "", "must be filled in"}, text, nullptr},
        {{"an empty text left by Tab", "<Tab>", "must be filled in"}, text, nullptr},
        {{"left by Shift-Tab", "<STab>", "must be filled in"}, text, nullptr},
        {{"blanks are no text", "   ", "must be filled in"}, text, nullptr},
        {{"a text typed", "Smith", nullptr}, text, nullptr},
        {{"a text given kept", "", nullptr}, text, "Jones"},
        {{"a text given emptied", "<End><BS><BS><BS><BS><BS>", "must be filled in"}, text, "Jones"},
        {{"no date", "", "must be filled in"}, date, nullptr},
        {{"a date typed", "15031996", nullptr}, date, nullptr},
        {{"a choice of none", "<Del>", "must be filled in"}, choice, "Cash^Card"},
        {{"a choice kept", "", nullptr}, choice, "Cash^Card"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        FieldRecord field = row.field;
        if (row.initial != nullptr && field.b[9] == FT_TEXT)
            field.byte(17, 1);
        if (field.b[9] == FT_CHOICE) {
            if (form.state != FS_EMPTY)
                form_free(&form);
            keys.blank(60, 14);
            FormBytes file = FormBytes::v2(2, FORM_ATTR, 40, 5, 1);
            file.additions({}).record(label(1, 1, "Label:")).text2("Label:").additions({});
            file.record(field).text2(row.initial).additions(required);
            ASSERT_EQ(read_form(file, &form), 1);
            ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
        } else {
            one_field_added(field, required, row.initial != nullptr ? row.initial : "");
        }
        expect_typed(row.typed);
    }

    // The accept goes to the first empty field that must be filled in: the date typed next goes
    // there. Esc leaves a form whose fields are empty.
    if (form.state != FS_EMPTY)
        form_free(&form);
    keys.blank(60, 14);
    FormBytes file = FormBytes::v2(3, FORM_ATTR, 40, 5, 1);
    file.additions({}).record(FieldRecord("free", FT_TEXT, 8).at(10, 1)).additions({});
    file.record(FieldRecord("d", FT_DATE, 8).at(10, 2).byte(12, 1)).additions(required);
    file.record(FieldRecord("last", FT_TEXT, 8).at(10, 3)).additions({});
    ASSERT_EQ(read_form(file, &form), 1);
    ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
    EXPECT_EQ(run("<Esc>"), FORM_EDIT_CANCELLED);
    EXPECT_EQ(run("x<F10>01022003<F10>"), FORM_EDIT_ACCEPTED);
    ASSERT_EQ(keys.messages.size(), 11u);
    EXPECT_NE(keys.messages[2].find("must be filled in"), std::string::npos)
        << "said when the key after F10 is read";
    EXPECT_EQ(number, 2);
    EXPECT_EQ(form.fields[1]->value.date, date_join(2003, 2, 1));
    EXPECT_STREQ(form.fields[0]->value.text, "x");

    // Set from a program's text (formtool's --set) on the same path.
    char reason[FIELD_ENTRY_REASON_SIZE];
    EXPECT_EQ(field_entry_set_text(&form, 2, "", reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "must be filled in");
}

// Pictures: each character typed is checked by its place's code (and upper-cased where it
// says), literals are shown in place and passed over, typed literals are taken as passed; the
// value is stored with or without them, and a value that fills only some places is refused.
TEST_F(FormEdit, Pictures)
{
    Utf8Mode utf8;
    const struct {
        const char *name;
        const char *picture;
        bool keep_literals;
        const char *initial;
        const char *keys;
        const char *stored; // null: refused on F10, the loop staying in the field
        const char *said;   // a message seen after some key, "" none
    } rows[] = {
        {"digits over the literals", "(999) 999", false, "", "089123", "089123", ""},
        {"the literals kept", "(999) 999", true, "", "089123", "(089) 123", ""},
        {"literals typed are passed", "(999) 999", false, "", "(089) 123", "089123", ""},
        {"a paste with its literals", "(999) 999", false, "", "<P:(089) 123>", "089123", ""},
        {"upper-cased letters", "U999", false, "", "a123", "A123", ""},
        {"a digit where a letter goes", "U999", false, "", "1b123", "B123", "a letter goes here"},
        {"letters of any script", "AAAA", false, "", "<T:Łódź>", "Łódź", ""},
        {"any character upper-cased", "!!!", false, "", "<T:ész>", "ÉSZ", ""},
        {"letters or digits", "NNN", false, "", "a-b1", "ab1", "a letter or a digit goes here"},
        {"a wide character", "XX", false, "", "<T:山>ab", "ab",
         "a character of one column goes here"},
        {"places left empty", "99 99", false, "", "12", nullptr, "fill in every place"},
        {"nothing typed is empty", "99 99", false, "", "", "", ""},
        {"Backspace over a literal", "99 99", false, "", "1234<BS><BS>56", "1256", ""},
        {"no place left", "99 99", false, "", "12345", "1234", ""},
        {"End and Backspace", "99 99", false, "1234", "<End><BS>0", "1230", ""},
        {"a value kept with its literals", "99-99", true, "12-34", "<Home>9", "92-34", ""},
        {"Del empties a place", "99 99", false, "1234", "<Del>", nullptr, "fill in every place"},
        {"Ctrl-Y empties every place", "(999) 999", false, "089123", "<End><^Y>", "", ""},
        {"Ctrl-Y then typing", "(999) 999", false, "089123", "<^Y>030456", "030456", ""},
        {"Ctrl-Left to a run's first place", "(999) 999", false, "089123", "<End><CLeft>7",
         "089723", ""},
        {"Ctrl-Left twice, from a run's start to the one before", "(999) 999", false, "089123",
         "<End><CLeft><CLeft>7", "789123", ""},
        {"Ctrl-Right to the next run", "(999) 999", false, "089123", "<CRight>7", "089723", ""},
        {"Ctrl-W empties the run before the cursor", "(999) 999", false, "089123", "<End><^W>777",
         "089777", ""},
        {"Ctrl-K empties the places from the cursor", "(999) 999", false, "089123", "<CRight><^K>",
         nullptr, "fill in every place"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const uint8_t width = static_cast<uint8_t>(text_columns(row.picture));
        FieldRecord field = FieldRecord("p", FT_TEXT, width).at(10, 1).attr(FIELD_ATTR);
        if (row.initial[0] != 0)
            field.byte(17, 1);
        std::vector<FormBytes::Addition> list = {{ADD_PICTURE, row.picture}};
        if (row.keep_literals)
            list.push_back({ADD_KEEP_LITERALS, ""});
        one_field_added(field, list, row.initial);
        int result = run(std::string(row.keys) + "<F10>");
        bool said = row.said[0] == 0;
        for (const std::string &m : keys.messages)
            said = said || m.find(row.said) != std::string::npos;
        EXPECT_TRUE(said) << row.said;
        if (row.stored == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(last_message(), row.said);
        } else {
            EXPECT_EQ(result, FORM_EDIT_ACCEPTED);
            EXPECT_STREQ(value().text, row.stored);
        }
    }

    // Shown in place, before and after typing; set from a program's text on the same path.
    FieldRecord field = FieldRecord("p", FT_TEXT, 9).at(10, 1).attr(FIELD_ATTR);
    one_field_added(field, {{ADD_PICTURE, "(999) 999"}});
    EXPECT_EQ(field_text(10), "(   )     ");
    EXPECT_EQ(run("0891<F10>"), 0);
    EXPECT_EQ(field_text(10), "(089) 1   ");
    char reason[FIELD_ENTRY_REASON_SIZE];
    EXPECT_EQ(field_entry_set_text(&form, 2, "089 123", reason, sizeof reason), 1);
    EXPECT_STREQ(value().text, "089123");
    EXPECT_EQ(field_text(10), "(089) 123 ");
    EXPECT_EQ(field_entry_set_text(&form, 2, "08x123", reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "a digit goes here");
    EXPECT_EQ(field_entry_set_text(&form, 2, "08", reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "fill in every place");
    EXPECT_EQ(field_entry_set_text(&form, 2, "0891234", reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "longer than the picture");
}

// A field's prompt is on the message line while the field is current and nothing else is said
// there; F1 shows a field's help text in a message box, word-wrapped, and the program's help only
// for a field without one.
TEST_F(FormEdit, PromptsAndHelpTexts)
{
    Utf8Mode utf8;
    if (form.state != FS_EMPTY)
        form_free(&form);
    keys.blank(60, 14);
    FormBytes file = FormBytes::v2(2, FORM_ATTR, 40, 5, 1);
    file.additions({}).record(FieldRecord("name", FT_TEXT, 8).at(10, 1));
    file.additions({{ADD_PROMPT, "Surname as on the card — Nachname"},
                    {ADD_HELP, "Type the surname exactly as the insurance card writes it, "
                               "with its accents: Łukasz, Müller, 山田."},
                    {ADD_REQUIRED, ""}});
    file.record(FieldRecord("fee", FT_NUMBER, 4).at(10, 2)).additions({});
    ASSERT_EQ(read_form(file, &form), 1);
    ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);

    std::vector<std::string> screens;
    keys.on_read = [&] { screens.push_back(vconsole_screen()); };
    help_field = 0;
    EXPECT_EQ(run("<Tab>Kim<Tab><F1><STab><F1><Enter><F10>", help_at), FORM_EDIT_ACCEPTED);
    keys.on_read = nullptr;
    const std::string prompt = "Surname as on the card — Nachname";
    ASSERT_EQ(keys.messages.size(), 10u);
    EXPECT_EQ(keys.messages[0].find(prompt), 3u) << "on entry: " << keys.messages[0];
    EXPECT_NE(keys.messages[1].find("must be filled in"), std::string::npos) << "a refusal first";
    EXPECT_EQ(keys.messages[2].find(prompt), 3u) << "the prompt after the refusal";
    EXPECT_EQ(keys.messages[5], std::string(60, ' ')) << "the fee has no prompt";
    EXPECT_EQ(help_field, 2) << "the program's help for the fee";
    const std::string &box = screens[8]; // the Enter that closes the box is read
    EXPECT_NE(box.find("Type the surname exactly as the insurance card writes"), std::string::npos)
        << box;
    EXPECT_NE(box.find("it, with its accents: Łukasz, Müller, 山田."), std::string::npos) << box;
    EXPECT_EQ(screens[9].find("Type the surname"), std::string::npos) << "the box is gone";
    EXPECT_STREQ(value(1).text, "Kim");
    EXPECT_EQ(run("<F1><Esc><F10>"), FORM_EDIT_ACCEPTED) << "Esc closes the box, not the form";
}

// The program's check on accept: refuses once, for the fee, with its reason.
int accept_calls = 0;
int16_t refuse_once(Form *, int16_t *field)
{
    if (accept_calls++ > 0)
        return 1;
    *field = 5;
    form_edit_refusal("a fee needs a receipt");
    return 0;
}

// Rules across fields are checked on accept, in the order of the fields, after the required
// ones; each refuses with its reason and takes the cursor to the field that breaks it, and so
// does the program's own check.
TEST_F(FormEdit, RulesAcrossFieldsOnAccept)
{
    Utf8Mode utf8;
    auto load = [&] {
        if (form.state != FS_EMPTY)
            form_free(&form);
        keys.blank(60, 14);
        FormBytes file = FormBytes::v2(6, FORM_ATTR, 40, 6, 1);
        file.additions({}).record(FieldRecord("insured", FT_LOGICAL, 3).at(10, 1).byte(12, 2));
        file.additions({});
        file.record(FieldRecord("insurer", FT_CHOICE, 6).at(10, 2).byte(41, 2)).text2("AOK^TK");
        file.additions({{ADD_REQUIRED_IF, "INSURED"}});
        file.record(
            FieldRecord("born", FT_DATE, 8).at(10, 3).byte(12, 1).word(40, date_join(1931, 3, 15)));
        file.additions({});
        file.record(FieldRecord("visit", FT_DATE, 8).at(20, 3).byte(12, 1))
            .additions({{ADD_NOT_BEFORE, "born"}});
        file.record(FieldRecord("fee", FT_NUMBER, 4).at(10, 4)).additions({{ADD_NOT_ABOVE, "max"}});
        file.record(FieldRecord("max", FT_NUMBER, 4).at(20, 4).int32(40, 100)).additions({});
        ASSERT_EQ(read_form(file, &form), 1);
        ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
        keys.message_row = MESSAGE_ROW + 1;
    };
    auto said = [&](const std::string &reason) {
        for (const std::string &m : keys.messages)
            if (m.find(reason) != std::string::npos)
                return true;
        return false;
    };
    const struct {
        const char *name;
        const char *keys;   // ends accepted once the rule is kept
        const char *reason; // said on the first accept
        int16_t field;      // where the loop ends
    } rows[] = {
        {"required when insured is YES", " <F10>+<F10>", "must be filled in when insured is YES",
         2},
        {"not required when insured is NO", "<F10>", nullptr, 1},
        {"a visit before the birth, told from the fee",
         "<Tab><Tab><Tab>01011930<Tab>50<F10>01011940<F10>", "may not lie before born (15.03.1931)",
         4},
        {"a fee above the most", "<Tab><Tab><Tab><Tab>150<F10><End><BS><BS>0<F10>",
         "may not be above max (100)", 5},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        load();
        EXPECT_EQ(run(row.keys), FORM_EDIT_ACCEPTED);
        EXPECT_EQ(number, row.field);
        EXPECT_TRUE(row.reason == nullptr || said(row.reason)) << row.reason;
    }
    EXPECT_EQ(form.fields[4]->value.number, 10);
    load();
    run(" <F10>+<F10>");
    EXPECT_EQ(form.fields[1]->value.choice, 1) << "the cursor went to the insurer";
    load();
    run("<Tab><Tab><Tab>01011930<Tab>50<F10>01011940<F10>");
    EXPECT_EQ(form.fields[3]->value.date, date_join(1940, 1, 1)) << "the cursor went to the visit";

    // The program's check comes last and sends the cursor where it says.
    load();
    accept_calls = 0;
    keys.messages.clear();
    keys.push("<F10>7<F10>");
    int16_t at = 0;
    EXPECT_EQ(form_edit(&form, &at, nullptr, refuse_once), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(at, 5);
    EXPECT_TRUE(said("a fee needs a receipt"));
    EXPECT_EQ(form.fields[4]->value.number, 7);
    keys.message_row = MESSAGE_ROW;
}

// F2 on a date opens the month: arrows by day and week, PgUp and PgDn by month, Home and End to
// the month's ends, Enter takes the day into the field (stored when the field is left, as typed),
// Esc leaves the field as it was.
TEST_F(FormEdit, TheCalendarPicksADate)
{
    Utf8Mode utf8;
    const struct {
        const char *name;
        int year, month, day; // the field's date; 0: none
        const char *keys;
        int to_year, to_month, to_day;
    } rows[] = {
        {"a day on and a week down", 1931, 3, 15, "<F2><Right><Down><Enter>", 1931, 3, 23},
        {"a month on", 1931, 3, 15, "<F2><PgDn><Enter>", 1931, 4, 15},
        {"a month back, to its end", 1931, 3, 15, "<F2><PgUp><End><Enter>", 1931, 2, 28},
        {"the first of the month, a week back", 1931, 3, 15, "<F2><Home><Up><Enter>", 1931, 2, 22},
        {"into a shorter month", 2020, 1, 31, "<F2><PgDn><Enter>", 2020, 2, 29},
        {"Esc leaves the date", 1931, 3, 15, "<F2><Left><Esc>", 1931, 3, 15},
        {"an empty date starts today", 0, 0, 0, "<F2><Enter>", 2026, 12, 24},
        {"from the date typed", 1931, 3, 15, "01012000<F2><Right><Enter>", 2000, 1, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FieldRecord field = FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
        field.word(40, row.year == 0 ? 0 : date_join(row.year, row.month, row.day));
        one_field_added(field, {{ADD_DATE_FORMAT, std::string(1, char(DATE_FORMAT_DMY))}});
        EXPECT_EQ(run(std::string(row.keys) + "<F10>"), FORM_EDIT_ACCEPTED);
        EXPECT_EQ(value().date, date_join(row.to_year, row.to_month, row.to_day));
    }

    // The month as a person sees it, Monday first, under the field; gone once a day is taken.
    FieldRecord field = FieldRecord("b", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1);
    one_field_added(field.word(40, date_join(1931, 3, 15)),
                    {{ADD_DATE_FORMAT, std::string(1, char(DATE_FORMAT_DMY))}});
    std::vector<std::string> rows_seen;
    keys.on_read = [&] {
        if (rows_seen.empty() &&
            vconsole_row_utf8(FIELD_ROW + 2).find("March") != std::string::npos)
            for (int r = FIELD_ROW + 1; r <= FIELD_ROW + CALENDAR_HEIGHT; ++r)
                rows_seen.push_back(vconsole_text_utf8(FIELD_COL - 1, r, CALENDAR_WIDTH));
    };
    EXPECT_EQ(run("<F2><Enter><F10>"), FORM_EDIT_ACCEPTED);
    keys.on_read = nullptr;
    const std::vector<std::string> month = {
        "┌────────────────────┐", "│     March 1931     │", "│Mo Tu We Th Fr Sa Su│",
        "│                   1│", "│ 2  3  4  5  6  7  8│", "│ 9 10 11 12 13 14 15│",
        "│16 17 18 19 20 21 22│", "│23 24 25 26 27 28 29│", "│30 31               │",
        "└────────────────────┘",
    };
    EXPECT_EQ(rows_seen, month);
    EXPECT_EQ(vconsole_text_utf8(FIELD_COL - 1, FIELD_ROW + 4, CALENDAR_WIDTH).find("Mo Tu"),
              std::string::npos)
        << "the screen under it is back";
}

// Autoskip: the character that fills a field's last place moves on to the next field, in a
// text, a picture and a date of four-digit years; a date of two-digit years waits, since a year
// may go on to four digits, and a field without autoskip waits too.
TEST_F(FormEdit, AutoskipMovesOnWhenAFieldIsFull)
{
    Utf8Mode utf8;
    if (form.state != FS_EMPTY)
        form_free(&form);
    keys.blank(60, 14);
    const std::vector<FormBytes::Addition> skip = {{ADD_AUTOSKIP, ""}};
    FormBytes file = FormBytes::v2(5, FORM_ATTR, 40, 5, 1);
    file.additions({}).record(FieldRecord("t", FT_TEXT, 3).at(1, 1)).additions(skip);
    file.record(FieldRecord("p", FT_TEXT, 2).at(5, 1))
        .additions({{ADD_PICTURE, "99"}, {ADD_AUTOSKIP, ""}});
    file.record(FieldRecord("d", FT_DATE, 8).at(8, 1).byte(12, 1))
        .additions({{ADD_DATE_FORMAT, "\x01"}, {ADD_AUTOSKIP, ""}});
    file.record(FieldRecord("d2", FT_DATE, 8).at(1, 2).byte(12, 1)).additions(skip);
    file.record(FieldRecord("last", FT_TEXT, 3).at(10, 2)).additions({});
    ASSERT_EQ(read_form(file, &form), 1);
    ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
    EXPECT_EQ(run("abc1215031931010120<Tab>xyz<F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_STREQ(form.fields[0]->value.text, "abc");
    EXPECT_STREQ(form.fields[1]->value.text, "12");
    EXPECT_EQ(form.fields[2]->value.date, date_join(1931, 3, 15));
    EXPECT_EQ(form.fields[3]->value.date, date_join(2020, 1, 1)) << "two-digit years wait";
    EXPECT_STREQ(form.fields[4]->value.text, "xyz");
    EXPECT_EQ(number, 5) << "the last field waits: it has no autoskip";
}

// Numbers and decimals that may be empty: nothing typed is no value (blank on the screen, not
// 0, and no limit concerns it), told from 0 by form_get_empty; a value stored clears it, Esc
// puts it back.
TEST_F(FormEdit, EmptyNumbersAreNotZero)
{
    Utf8Mode utf8;
    const std::vector<FormBytes::Addition> empty = {{ADD_MAY_BE_EMPTY, ""}};
    const struct {
        const char *name;
        uint8_t type;
        int32_t initial; // a number's; a decimal's is 0
        bool required;
        const char *keys;
        bool accepted, is_empty;
        int32_t number;
    } rows[] = {
        {"starts empty and stays so", FT_NUMBER, 0, false, "", true, true, 0},
        {"a number typed", FT_NUMBER, 0, false, "12", true, false, 12},
        {"a number emptied", FT_NUMBER, 5, false, "<End><BS>", true, true, 0},
        {"below the minimum, yet empty", FT_NUMBER, 0, false, "<Tab>", true, true, 0},
        {"required and empty", FT_NUMBER, 0, true, "", false, true, 0},
        {"a decimal left empty", FT_DECIMAL, 0, false, "", true, true, 0},
        {"a decimal of 0", FT_DECIMAL, 0, false, "0", true, false, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FieldRecord field = FieldRecord("n", row.type, 6).at(10, 1).attr(FIELD_ATTR);
        field.byte(15, 1).int32(20, 5).int32(40, row.initial); // min 5 for numbers
        if (row.type == FT_DECIMAL)
            field.byte(11, 2).byte(15, 0);
        std::vector<FormBytes::Addition> list = empty;
        if (row.required)
            list.push_back({ADD_REQUIRED, ""});
        one_field_added(field, list);
        int result = run(std::string(row.keys) + "<F10>");
        EXPECT_EQ(result, row.accepted ? FORM_EDIT_ACCEPTED : 0);
        uint8_t is_empty = 9;
        EXPECT_EQ(form_get_empty(&form, 2, &is_empty), 1);
        EXPECT_EQ(is_empty, row.is_empty ? 1 : 0);
        if (row.type == FT_NUMBER) {
            EXPECT_EQ(value().number, row.number);
        }
        if (row.is_empty) {
            EXPECT_EQ(field_text(6), "      ");
        }
    }

    FieldRecord field = FieldRecord("n", FT_NUMBER, 6).at(10, 1).attr(FIELD_ATTR);
    one_field_added(field, empty);
    EXPECT_EQ(run("7<Tab><Esc>"), FORM_EDIT_CANCELLED);
    uint8_t is_empty = 0;
    EXPECT_EQ(form_get_empty(&form, 2, &is_empty), 1);
    EXPECT_EQ(is_empty, 1) << "Esc gives the emptiness back";
    EXPECT_EQ(form_set_number(&form, 2, 0), 1);
    EXPECT_EQ(form_get_empty(&form, 2, &is_empty), 1);
    EXPECT_EQ(is_empty, 0) << "a value stored, 0 too";
    EXPECT_EQ(field_text(6), "     0");
    EXPECT_EQ(form_get_empty(&form, 1, &is_empty), 2) << "the protected label";
    char reason[FIELD_ENTRY_REASON_SIZE];
    EXPECT_EQ(field_entry_set_text(&form, 2, "  ", reason, sizeof reason), 1) << "--set n=";
    EXPECT_EQ(form_get_empty(&form, 2, &is_empty), 1);
    EXPECT_EQ(is_empty, 1);
}

// A form that asks before Esc discards its changes: Y discards them, N goes back to the field
// with what was typed; a form left as it was, or one that does not ask, ends at once.
TEST_F(FormEdit, EscAsksBeforeItDiscardsAChangedForm)
{
    Utf8Mode utf8;
    auto load = [&](uint8_t confirm) {
        if (form.state != FS_EMPTY)
            form_free(&form);
        keys.blank(60, 14);
        FormBytes file = FormBytes::v2(2, FORM_ATTR, 40, 5, 1);
        if (confirm != 0)
            file.additions({{ADD_CONFIRM_CANCEL, std::string(1, char(confirm))}});
        else
            file.additions({});
        file.record(label(1, 1, "Label:")).text2("Label:").additions({});
        file.record(FieldRecord("t", FT_TEXT, 8).at(10, 1).attr(FIELD_ATTR)).additions({});
        ASSERT_EQ(read_form(file, &form), 1);
        ASSERT_EQ(form_open(&form, FORM_COL, FORM_ROW), 1);
    };
    std::string asked;
    keys.on_read = [&] {
        if (vconsole_screen().find("Discard the changes?") != std::string::npos)
            asked = "asked";
    };
    const struct {
        const char *name;
        uint8_t confirm;
        const char *keys;
        int result;
        bool asks;
        const char *text; // the field's text after the run
    } rows[] = {
        {"Y discards", FORM_CONFIRM_ASK, "ab<Esc>y", FORM_EDIT_CANCELLED, true, ""},
        {"N goes back to the field", FORM_CONFIRM_ASK, "ab<Esc>nc<F10>", FORM_EDIT_ACCEPTED, true,
         "abc"},
        {"a field changed and left", FORM_CONFIRM_ASK, "ab<Tab><Esc>Y", FORM_EDIT_CANCELLED, true,
         ""},
        {"nothing changed", FORM_CONFIRM_ASK, "<Esc>", FORM_EDIT_CANCELLED, false, ""},
        {"a form that does not ask", FORM_CONFIRM_NEVER, "ab<Esc>", FORM_EDIT_CANCELLED, false, ""},
        {"the program's choice: no", 0, "ab<Esc>", FORM_EDIT_CANCELLED, false, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        load(row.confirm);
        asked.clear();
        EXPECT_EQ(run(row.keys), row.result);
        EXPECT_EQ(asked, row.asks ? "asked" : "");
        EXPECT_STREQ(value().text, row.text);
        EXPECT_EQ(vconsole_screen().find("Discard"), std::string::npos);
    }
    keys.on_read = nullptr;
}

// The date words of the form's language beside the English ones, which every form takes.
TEST_F(FormEdit, DateWordsOfTheFormsLanguage)
{
    Utf8Mode utf8;
    const struct {
        const char *name;
        uint8_t language;
        const char *keys;
        int days;           // from today (24 December 2026)
        const char *reason; // null: accepted
    } rows[] = {
        {"HEUTE", FORM_LANGUAGE_DE, "heute", 0, nullptr},
        {"the beginning of MORGEN", FORM_LANGUAGE_DE, "mo", 1, nullptr},
        {"G for GESTERN", FORM_LANGUAGE_DE, "g", -1, nullptr},
        {"TODAY in a German form", FORM_LANGUAGE_DE, "today", 0, nullptr},
        {"T still begins two words", FORM_LANGUAGE_DE, "t", 0, "T: TODAY or TOMORROW?"},
        {"HEUTE in an English form", FORM_LANGUAGE_EN, "heute", 0, "not a date"},
        {"HEUTE where no language is named", 0, "heute", 0, "not a date"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        load_in_language(row.language,
                         FieldRecord("d", FT_DATE, 8).at(10, 1).attr(FIELD_ATTR).byte(12, 1));
        expect_typed({row.name, row.keys, row.reason});
        EXPECT_EQ(value().date, row.reason != nullptr ? 0 : date_join(2026, 12, 24 + row.days));
    }
}

// The logical words of the form's language, typed or set, beside the style's own and TRUE and
// FALSE; the field shows its value in its own style.
TEST_F(FormEdit, LogicalWordsOfTheFormsLanguage)
{
    Utf8Mode utf8;
    const struct {
        Typed typed;
        uint8_t language;
        uint8_t style;
        uint8_t expected;
        const char *shown;
    } rows[] = {
        {{"J under yes-no", "j", nullptr}, FORM_LANGUAGE_DE, LS_YES_NO, 1, "YES"},
        {{"JA typed whole", "ja", nullptr}, FORM_LANGUAGE_DE, LS_YES_NO, 1, "YES"},
        {{"NEIN after Space", " nein", nullptr}, FORM_LANGUAGE_DE, LS_YES_NO, 0, "NO "},
        {{"NE begins NEIN alone", " ne", nullptr}, FORM_LANGUAGE_DE, LS_TRUE_FALSE, 0, "FAL"},
        {{"JA under on-off", "ja", nullptr}, FORM_LANGUAGE_DE, LS_ON_OFF, 1, "ON "},
        {{"O still begins ON and OFF", "o", "must be ON or OFF"},
         FORM_LANGUAGE_DE,
         LS_ON_OFF,
         0,
         "O  "},
        {{"YES in a German form", "yes", nullptr}, FORM_LANGUAGE_DE, LS_YES_NO, 1, "YES"},
        {{"J in an English form", "j", "must be YES or NO", true},
         FORM_LANGUAGE_EN,
         LS_YES_NO,
         0,
         "NO "},
        {{"J where no language is named", "j", "must be YES or NO", true}, 0, LS_YES_NO, 0, "NO "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        load_in_language(
            row.language,
            FieldRecord("l", FT_LOGICAL, 3).at(10, 1).attr(FIELD_ATTR).byte(12, row.style));
        expect_typed(row.typed);
        EXPECT_EQ(value().logical, row.expected);
        EXPECT_EQ(field_text(3), row.shown);
    }
    // Set as --set and --values set it.
    const struct {
        const char *text;
        uint8_t language;
        int result;
        uint8_t expected;
    } sets[] = {
        {"ja", FORM_LANGUAGE_DE, 1, 1},
        {" Nein ", FORM_LANGUAGE_DE, 1, 0},
        {"true", FORM_LANGUAGE_DE, 1, 1},
        {"ja", FORM_LANGUAGE_EN, 0, 0},
    };
    for (const auto &set : sets) {
        SCOPED_TRACE(set.text);
        load_in_language(set.language,
                         FieldRecord("l", FT_LOGICAL, 3).at(10, 1).attr(FIELD_ATTR).byte(12, 2));
        char reason[80] = "";
        EXPECT_EQ(field_entry_set_text(&form, 2, set.text, reason, sizeof reason), set.result);
        EXPECT_STREQ(reason, set.result == 1 ? "" : "must be YES or NO");
        EXPECT_EQ(value().logical, set.expected);
    }
}

// A value whose text the width cannot show is refused, with the values it can: 100.00 would take
// six columns of a field of five, over what stands beside it.
TEST_F(FormEdit, AValueIsNeverDrawnPastItsField)
{
    FieldRecord field = FieldRecord("d", FT_DECIMAL, 5).at(10, 1).attr(FIELD_ATTR).byte(11, 2);
    const Typed rows[] = {
        {"100", "100", "must be between -9.99 and 99.99"},
        {"-10", "-10", "must be between -9.99 and 99.99"},
        {"99.99", "99.99", nullptr},
        {"-9.99", "-9.99", nullptr},
    };
    for (const Typed &row : rows) {
        SCOPED_TRACE(row.name);
        one_field(field);
        expect_typed(row);
        EXPECT_EQ(vconsole_attr(FIELD_COL + 5, FIELD_ROW), FORM_ATTR) << "nothing drawn past it";
    }
}

// A field wider than its room in the form keeps its whole value: the part shown follows the
// cursor, and an edit changes only what it touches.
TEST_F(FormEdit, AFieldWiderThanItsRoomKeepsItsWholeValue)
{
    // A note of 30 characters at column 29 of a form 40 wide: 11 columns up to the frame's.
    FieldRecord note = FieldRecord("t", FT_TEXT, 30).at(29, 1).attr(FIELD_ATTR).byte(17, 1);
    const std::string text = "0123456789abcdefghijklmnopqrst";
    one_field(note, text);
    EXPECT_EQ(run("<Right><BS><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().text, text.substr(1));
    one_field(note, text);
    EXPECT_EQ(run("<End>"), 0);
    EXPECT_EQ(vconsole_text_utf8(FORM_COL + 29, FIELD_ROW, 11), "jklmnopqrst");
    EXPECT_EQ(console_cursor_col(), FORM_COL + 40) << "after the note's last character";
    EXPECT_EQ(run("<Home>X<F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().text, "X" + text.substr(1));
    EXPECT_EQ(vconsole_text_utf8(FORM_COL + 29, FIELD_ROW, 11), "X123456789a");

    // A fee of 123456.78 in 9 columns, 7 of them in the form.
    FieldRecord fee = FieldRecord("d", FT_DECIMAL, 9).at(33, 1).attr(FIELD_ATTR).byte(11, 2);
    one_field(fee.real(40, 123456.78));
    EXPECT_EQ(run("<End><BS>9<F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().decimal, 123456.79);
}

// A hidden choice's pick list starts on its first item, whatever the field holds; a shown one on
// the item chosen.
TEST_F(FormEdit, AHiddenChoicesPickListTellsNothing)
{
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        FieldRecord field = FieldRecord("c", FT_CHOICE, 6)
                                .at(10, 1)
                                .attr(FIELD_ATTR)
                                .flags(hidden ? FF_HIDDEN : 0)
                                .byte(40, 3)
                                .byte(41, 3);
        one_field(field, "", "Cash^Card^Bank");
        std::string highlighted;
        keys.on_read = [&] {
            for (int row = 1; row <= 14; ++row)
                for (const char *item : {"Cash", "Card", "Bank"}) {
                    std::size_t col = vconsole_row(row).find(item);
                    if (col != std::string::npos &&
                        vconsole_attr(static_cast<int>(col) + 1, row) == FIELD_ATTR)
                        highlighted = item;
                }
        };
        EXPECT_EQ(run("<F2><Esc><F10>"), FORM_EDIT_ACCEPTED);
        keys.on_read = nullptr;
        EXPECT_EQ(highlighted, hidden ? "Cash" : "Bank");
        EXPECT_EQ(value().choice, 3);
    }
}

// A list longer than the screen is shown a page at a time, stops at its ends, takes first
// letters and shows its arrows and the highlighted item's place; lists of one or no items need
// none.
TEST_F(FormEdit, ThePickListOfLongAndShortLists)
{
    std::string items;
    for (int i = 1; i <= 30; ++i)
        items += (i > 1 ? "^" : "") + std::string(i == 17 ? "Bank " : "item ") + std::to_string(i);
    FieldRecord field = FieldRecord("c", FT_CHOICE, 8).at(10, 1).attr(FIELD_ATTR).byte(41, 30);
    one_field(field, "", items.c_str());
    EXPECT_EQ(run("<F2><PgDn><Down><Enter><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().choice, 14) << "a page of 12 items on a screen of 14 rows";
    EXPECT_EQ(run("<F2><PgUp><Enter><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().choice, 2) << "item 14 first at the top; a page up from it";
    EXPECT_EQ(run("<F2><PgUp><Up><Enter><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().choice, 1) << "it stops at the first item";
    EXPECT_EQ(run("<F2><End><Down><Enter><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().choice, 30) << "and at the last";
    EXPECT_EQ(run("<F2>ba<Enter><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().choice, 17) << "first letters select, without regard to case";
    std::string frame;
    keys.on_read = [&] {
        std::string screen = vconsole_screen();
        if (screen.find("/30") != std::string::npos)
            frame = screen; // while the list is shown
    };
    EXPECT_EQ(run("<F2><Down><Esc><F10>"), FORM_EDIT_ACCEPTED);
    keys.on_read = nullptr;
    EXPECT_NE(frame.find("18/30"), std::string::npos) << frame;
    EXPECT_NE(frame.find("▲"), std::string::npos) << "rows above";
    EXPECT_NE(frame.find("▼"), std::string::npos) << "rows below";

    one_field(field.byte(41, 1), "", "only");
    EXPECT_EQ(run("<F2><F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().choice, 1);
    one_field(field.byte(41, 0), "", "");
    int beeps = keys.beeps;
    EXPECT_EQ(run("<F2> <F10>"), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(value().choice, 0);
    EXPECT_EQ(keys.beeps - beeps, 2);
}

// No memory for the values kept for Esc: the loop refuses before it draws anything. No memory for
// the pick list: a beep, and the loop goes on.
TEST_F(FormEditFields, OutOfMemoryRefusesCleanly)
{
    std::string screen = vconsole_screen();
    mem_fail_nth(1);
    keys.push("<F10>");
    int16_t at = 2;
    EXPECT_EQ(form_edit(&form, &at, nullptr), FORM_EDIT_REFUSED);
    EXPECT_EQ(at, 2) << "nothing changed";
    EXPECT_EQ(vconsole_keys_left(), 1) << "no key read";
    EXPECT_EQ(vconsole_screen(), screen);
    key_read(); // the F10 left unread

    int beeps = keys.beeps;
    keys.push("<STab><F2>");
    vconsole_push_key(KC_F2); // the second F2 finds memory again
    keys.push("<Enter><F10>");
    mem_fail_nth(2); // the values kept for Esc, then the pick list's screen
    EXPECT_EQ(form_edit(&form, &at, nullptr), FORM_EDIT_ACCEPTED);
    EXPECT_EQ(keys.beeps - beeps, 1);
    EXPECT_EQ(form.fields[7]->value.choice, 1);
    EXPECT_EQ(vconsole_text_utf8(FORM_COL + 10, FORM_ROW + 6, 6), "Cash  ");
    for (int row = FORM_ROW + 8; row <= 14; ++row)
        EXPECT_EQ(vconsole_row_utf8(row), std::string(60, ' ')) << "the pick list was put back";
}

} // namespace
