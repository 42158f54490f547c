// The entry loop on small forms: per field type, the keys typed and the value stored or the
// reason shown; unchanged values kept exactly; moving, accepting and cancelling; protected and
// hidden fields; the pick list; help; out of memory.
#include "forms/form_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "forms/form.h"
#include "tests/form_bytes.h"
#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/mem.h"
#include "ui/virtual_console.h"
#include "values/date.h"
#include "values/logical.h"

namespace
{

// A backend whose clock says 24 December 2026 and which notes, each time a key is asked for, the
// message line as the user sees it then (the row under the form of the fixture).
class EntryKeys final : public ConsoleBackend
{
  public:
    EntryKeys(int columns, int rows) { console_install(this, columns, rows); }
    ~EntryKeys() override { console_install(nullptr, 0, 0); }
    EntryKeys(const EntryKeys &) = delete;
    EntryKeys &operator=(const EntryKeys &) = delete;

    KeyCode read_key() override
    {
        messages.push_back(vconsole_row_utf8(message_row));
        if (keys.empty())
            throw VirtualKeysExhausted("no key left");
        KeyCode key = keys.front().first;
        paste = keys.front().second;
        keys.pop_front();
        return key;
    }
    const char *paste_text() override { return paste.c_str(); }
    int key_waiting() override { return 0; }
    void speaker_on(unsigned) override { ++beeps; }
    void delay_ms(unsigned) override {}
    void speaker_off() override {}
    void local_date(long offset_seconds, int *day, int *month, int *year) override
    {
        auto d = static_cast<DayNumber>(date_join(2026, 12, 24) + offset_seconds / 86400);
        date_split(d, year, month, day);
        *year -= 1900;
    }

    // Plain characters, <Name> for other keys and <P:text> for a paste.
    void push(const std::string &script)
    {
        static const struct {
            const char *name;
            KeyCode key;
        } names[] = {
            {"Enter", KC_ENTER}, {"Esc", KC_ESC},     {"Tab", KC_TAB},   {"STab", KC_SHIFT_TAB},
            {"Up", KC_UP},       {"Down", KC_DOWN},   {"PgDn", KC_PGDN}, {"PgUp", KC_PGUP},
            {"F1", KC_F1},       {"F2", KC_F2},       {"F10", KC_F10},   {"BS", KC_BACKSPACE},
            {"Del", KC_DEL},     {"Ins", KC_INS},     {"Home", KC_HOME}, {"End", KC_END},
            {"Left", KC_LEFT},   {"Right", KC_RIGHT}, {"F3", KC_F3},     {"^A", 0x1E01},
        };
        for (std::size_t i = 0; i < script.size(); ++i) {
            if (script[i] != '<') {
                keys.emplace_back(key_for_char(static_cast<uint8_t>(script[i])), "");
                continue;
            }
            std::size_t end = script.find('>', i);
            ASSERT_NE(end, std::string::npos) << script;
            std::string name = script.substr(i + 1, end - i - 1);
            i = end;
            if (name.rfind("P:", 0) == 0) {
                keys.emplace_back(KC_PASTE, name.substr(2));
                continue;
            }
            bool found = false;
            for (const auto &n : names)
                if (name == n.name) {
                    keys.emplace_back(n.key, "");
                    found = true;
                }
            ASSERT_TRUE(found) << "unknown key <" << name << ">";
        }
    }

    std::deque<std::pair<KeyCode, std::string>> keys;
    std::string paste;
    std::vector<std::string> messages; // the message row at each key asked for
    int message_row = 0;
    int beeps = 0;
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
// stays in the field, showing the reason.
struct Typed {
    const char *name;
    const char *keys;
    const char *reason; // null: accepted
};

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
        console_install(&keys, 60, 14); // a blank screen: a refused run leaves its message
        FormBytes file(2, FORM_ATTR, 40, 5, 1);
        file.record(label(1, 1, "Label:")).init_text("Label:", 6).record(field);
        if (field.b[9] == FT_TEXT && field.b[17] != 0)
            file.init_text(text, field.b[10]);
        if (field.b[9] == FT_CHOICE)
            file.counted(items);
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
            EXPECT_EQ(result, 0) << "the loop goes on in the refused field";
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
        {{"T is not one word", "t", "not a date"}, 1915, 3, 2},
        {{"a word emptied is no date", "x<BS>", nullptr}, 0, 0, 0},
        {{"plus steps a day from 1915", "+", nullptr}, 1915, 3, 3},
        {{"plus then minus is the day again", "+-", nullptr}, 1915, 3, 2},
        {{"minus over a month's end", "--", nullptr}, 1915, 2, 28},
        {{"a day that is none", "320196", "not a date"}, 1915, 3, 2},
        {{"29 February of an ordinary year", "290297", "not a date"}, 1915, 3, 2},
        {{"an emptied year", "<End><BS><BS>", "not a date"}, 1915, 3, 2},
        {{"Backspace passes the separator", "<Right><Right><Right><BS>4", nullptr}, 1915, 3, 4},
        {{"a paste of a date", "<P:24.12.26\n>", nullptr}, 2026, 12, 24},
        {{"a paste of a full date keeps its century", "<P:1915-06-01>", nullptr}, 1915, 6, 1},
        {{"a paste that is no date", "<P:soon>", nullptr}, 1915, 3, 2},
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
        {{"before the minimum", "010119", "must be between 01.01.20 and 12.31.26"},
         date_join(2021, 5, 6)},
        {{"no date under a minimum", "x<BS>", "must be between 01.01.20 and 12.31.26"},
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
        {{"a letter of no word", "j", nullptr}, LS_YES_NO, 0, "NO "},
        {{"J under ja-nein", "j", nullptr}, LS_JA_NEIN, 1, "JA "},
        {{"1 under on-off", "1", nullptr}, LS_ON_OFF, 1, "ON "},
        {{"T under true-false", "t", nullptr}, LS_TRUE_FALSE, 1, "TRU"},
        {{"a paste of a word", "<P:Yes>", nullptr}, LS_YES_NO, 1, "YES"},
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
        {{"a letter is no step", "x", nullptr}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.name);
        one_field(FieldRecord("c", FT_CHOICE, 6).at(10, 1).attr(FIELD_ATTR).byte(41, 3), "",
                  "Cash^Card^Bank");
        expect_typed(row.typed);
        EXPECT_EQ(value().choice, row.expected);
    }
}

} // namespace
