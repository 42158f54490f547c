// Typed text read into field values (the texts that formtool's --set gives as well as the ones
// the entry loop's fields hold), the one store of them, the characters typing can enter from
// UTF-8, and the reasons for refused values.
#include "forms/field_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/field_type.h"
#include "forms/form.h"
#include "ui/text.h"
#include "ui/virtual_console.h"
#include "values/date.h"
#include "values/logical.h"
#include "values/validate.h"

namespace
{

// Every member not set here keeps the value that `FormField f{}` gives it, so a test states only
// the members it is about and alters its own copy. Style 1 suits the date tests, whose reasons
// then show the day first, as in 31.12.1930; the logical rows put their own style in its place.
FormField field_of(FieldType type, uint8_t width)
{
    FormField f{};
    f.type = type;
    f.width = width;
    f.style = 1;
    return f;
}

// Each test that uses this fixture gets a virtual console with a fixed date, so words such as
// "tomorrow" give the same day whenever the tests run.
class FieldEntry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vconsole_start(80, 25);
        // Takes day, month, year, the reverse of the order that date_join uses below.
        vconsole_set_date(24, 12, 2026);
    }
    void TearDown() override { vconsole_stop(); }
};

// Reads the text; "" when it was read (the value in *value), else the reason.
std::string read(const FormField &field, const char *text, FieldValue *value)
{
    // The "?" stands out in a failed comparison when a refusal writes no reason at all.
    char reason[FIELD_ENTRY_REASON_SIZE] = "?";
    // Only a result of exactly 1 counts as read. The reason is copied into the returned string, so
    // it outlives the local buffer.
    return field_entry_read(&field, text, value, reason, sizeof reason) == 1 ? "" : reason;
}

// Each row's text read into the field: the reason it gives ("" when read), and the value it
// leaves in `member`.
template <typename Rows, typename Member>
void expect_reads(const FormField &field, const Rows &rows, Member FieldValue::*member)
{
    // The member pointer lets one loop check the number, decimal and date tables. A row type needs
    // only text, expected and reason.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        // A new value for each row: refused rows expect 0, so a refusal that leaves a half-read
        // value in the member fails, and nothing carries over from the row before.
        FieldValue v{};
        EXPECT_EQ(read(field, row.text, &v), row.reason);
        // The comparison is exact, also for doubles. The decimals expected below (12.5, -0.25,
        // 0.5, 7) have exact binary forms, so no tolerance is needed.
        EXPECT_EQ(v.*member, row.expected);
    }
}

// The entry loop and --set read every editable type through its row's reader.
TEST(FieldTypes, EveryEditableTypeHasAReader)
{
    for (const FieldTypeInfo &info : field_types) {
        SCOPED_TRACE(info.name);
        // Comparing the two conditions catches both mistakes: a type that can be edited but has no
        // reader, and a reader on a type that has no entry kind.
        EXPECT_EQ(info.entry != EntryKind::NONE, info.read != nullptr);
        // A type may go without an accept function, but one that has it must be entered as a line.
        EXPECT_TRUE(info.accept == nullptr || info.entry == EntryKind::LINE);
    }
}

TEST_F(FieldEntry, NumbersAndDecimals)
{
    // The longest text of a 32-bit number, -2147483648, takes 11 characters, so a width of 12
    // holds the whole range.
    FormField number = field_of(FT_NUMBER, 12);
    // Blanks around a number are ignored but not inside it, and an empty text reads as 0. Both
    // ends of the 32-bit range are read and one past the top is refused. The row of twenty nines
    // exceeds 64 bits too, and must still be reported as out of range instead of wrapping to some
    // other number.
    const struct {
        const char *text;
        int32_t expected;
        const char *reason;
    } numbers[] = {
        {" -42 ", -42, ""},
        {"", 0, ""},
        {"2147483647", 2147483647, ""},
        {"-2147483648", INT32_MIN, ""},
        {"2147483648", 0, "must be between -2147483648 and 2147483647"},
        {"99999999999999999999", 0, "must be between -2147483648 and 2147483647"},
        {"4 2", 0, "not a whole number"},
        {"+4", 0, "not a whole number"},
        {"0x10", 0, "not a whole number"},
        {"1e2", 0, "not a whole number"},
        {"12-5", 0, "not a whole number"},
    };
    expect_reads(number, numbers, &FieldValue::number);

    FormField decimal = field_of(FT_DECIMAL, 10);
    decimal.decimals = 2;
    // Point and comma both serve as the decimal mark. A single mark is taken as decimal, so 1.234
    // has three places and is refused, not read as 1234. When both marks occur, or one repeats,
    // the digits must form groups of three to earn the hint with the plain number: 1.234,50
    // suggests 1234.50, while 12,34.5 and 1.2.3 are simply not numbers.
    const struct {
        const char *text;
        double expected;
        const char *reason;
    } decimals[] = {
        {"12.5", 12.5, ""},
        {"-0,25", -0.25, ""},
        {".5", 0.5, ""},
        {"7.", 7, ""},
        {"", 0, ""},
        {"1.234", 0, "at most 2 decimal places"},
        {"1e3", 0, "not a number"},
        {"2.5e-1", 0, "not a number"},
        {"nan", 0, "not a number"},
        {"1.2.3", 0, "not a number"},
        // thousands separators
        {"1.234,50", 0, "type it without thousands separators: 1234.50"},
        {"1,234.5", 0, "type it without thousands separators: 1234.5"},
        {"-1.234.567", 0, "type it without thousands separators: -1234567"},
        {"12,34.5", 0, "not a number"},
    };
    expect_reads(decimal, decimals, &FieldValue::decimal);
    // With no decimals allowed the reason has its own wording, in place of "at most 0 decimal
    // places".
    decimal.decimals = 0;
    FieldValue v{};
    EXPECT_EQ(read(decimal, "1.5", &v), "must be a whole number");
}

// Dates read as typing them into an empty date gives them, with the reasons in the calendar's
// terms; the clock says 24 December 2026.
TEST_F(FieldEntry, Dates)
{
    FormField date = field_of(FT_DATE, 8);
    // Day numbers start with 1 for 01.01.1900 and end with 65535 for 05.06.2079, which leaves 0
    // for an empty date. Digits without separators are split by count: six give a two-digit year,
    // eight a four-digit one, seven leave a year of three digits and nine are no date. A word may
    // be shortened while it fits one day only, so YESTER is read but "to" fits both TODAY and
    // TOMORROW.
    const struct {
        const char *text;
        DayNumber expected;
        const char *reason;
    } dates[] = {
        {"150396", date_join(1996, 3, 15), ""},
        {"15.03.96", date_join(1996, 3, 15), ""},
        {"15/03/96", date_join(1996, 3, 15), ""},
        {"1.3.96", date_join(1996, 3, 1), ""},
        {"2.3.15", date_join(2015, 3, 2), ""},
        {"15031931", date_join(1931, 3, 15), ""},
        {"15.03.1931", date_join(1931, 3, 15), ""},
        {"1.3.1996", date_join(1996, 3, 1), ""},
        {"15.03.31", date_join(2031, 3, 15), ""},
        {"1915-03-02", date_join(1915, 3, 2), ""},
        {"2079-06-05", 65535, ""},
        {"01.01.1900", 1, ""},
        {"tomorrow", date_join(2026, 12, 25), ""},
        {"YESTER", date_join(2026, 12, 23), ""},
        {"", 0, ""},
        {"  .  .  ", 0, ""},
        // refused
        {"2079-06-06", 0, "dates run from 01.01.1900 to 05.06.2079"},
        {"31.12.1899", 0, "dates run from 01.01.1900 to 05.06.2079"},
        {"290225", 0, "February 2025 has 28 days"},
        {"310496", 0, "April has 30 days"},
        {"311396", 0, "there is no month 13"},
        {"000196", 0, "there is no day 0"},
        {"01.03.5", 0, "the year needs two or four digits"},
        {"0103199", 0, "the year needs two or four digits"},
        {"150319960", 0, "not a date"},
        {"15.3", 0, "not a complete date"},
        {"t", 0, "T: TODAY or TOMORROW?"},
        {"to", 0, "TO: TODAY or TOMORROW?"},
        {"soon", 0, "not a date"},
        {"+1", 0, "not a date"},
        {"24.12.26x", 0, "not a date"},
    };
    expect_reads(date, dates, &FieldValue::date);
}

TEST_F(FieldEntry, LogicalWordsAndChoices)
{
    FormField logical = field_of(FT_LOGICAL, 3);
    // The accepted words depend on the style: "ja" belongs to JA/NEIN and "yes" is refused there,
    // while "true" is read in that style as well. Shortened words work until they fit both sides,
    // as "o" does for ON and OFF. Style 7 is treated as TRUE/FALSE.
    const struct {
        uint8_t style;
        const char *text;
        uint8_t expected;
        const char *reason;
    } words[] = {
        {LS_JA_NEIN, "ja", 1, ""},
        {LS_JA_NEIN, "Nein", 0, ""},
        {LS_JA_NEIN, "nei", 0, ""},
        {LS_JA_NEIN, "true", 1, ""},
        {LS_JA_NEIN, "yes", 9, "must be JA or NEIN"},
        {LS_ON_OFF, "on", 1, ""},
        {LS_ON_OFF, "of", 0, ""},
        {LS_ON_OFF, "0", 0, ""},
        {LS_ON_OFF, "o", 9, "must be ON or OFF"},
        {LS_YES_NO, "t", 1, ""},
        {LS_YES_NO, "F", 0, ""},
        {LS_YES_NO, "ye", 1, ""},
        {LS_YES_NO, " n ", 0, ""},
        {LS_YES_NO, "j", 9, "must be YES or NO"},
        {LS_TRUE_FALSE, "tr", 1, ""},
        {7, "FALSE", 0, ""},
        {7, "+", 9, "must be TRUE or FALSE"},
    };
    for (const auto &row : words) {
        SCOPED_TRACE(row.text);
        logical.style = row.style;
        FieldValue v{};
        // Starts at 9, which is neither logical value, so a refused row shows that nothing was
        // stored; starting at 0 would look the same as a stored "no".
        v.logical = 9;
        EXPECT_EQ(read(logical, row.text, &v), row.reason);
        EXPECT_EQ(v.logical, row.expected);
    }

    FormField choice = field_of(FT_CHOICE, 8);
    // Items are separated by ^ and numbered from 1. "CARD" equals item 2 when case is ignored, but
    // the identical item 3 wins; "cash" has no identical item and falls back to item 1.
    char list[] = "Cash^card^CARD";
    choice.choice_list = list;
    choice.choice_count = 3;
    FieldValue v{};
    EXPECT_EQ(read(choice, "CARD", &v), "");
    EXPECT_EQ(v.choice, 3) << "an item of the very text first";
    EXPECT_EQ(read(choice, "cash", &v), "");
    EXPECT_EQ(v.choice, 1);
    EXPECT_EQ(read(choice, "", &v), "");
    EXPECT_EQ(v.choice, 0) << "nothing is none";
    EXPECT_EQ(read(choice, "Bank", &v), "not one of the items");
    // The list text still holds three items, but the count now ends the search after "Cash".
    choice.choice_count = 1;
    EXPECT_EQ(read(choice, "card", &v), "not one of the items") << "only counted items";
}

// Reasons for values that field_validate refuses, or that the width cannot show.
TEST_F(FieldEntry, Refusals)
{
    // The refusal is given no value, only the field, so the reason must come from the field's
    // type, width, decimals and limits.
    auto refusal = [](const FormField &f) {
        char reason[FIELD_ENTRY_REASON_SIZE];
        field_entry_refusal(&f, reason, sizeof reason);
        return std::string(reason);
    };
    // The minus sign takes one of the three columns, so the range is lopsided: -99 at the bottom,
    // 999 at the top.
    FormField n = field_of(FT_NUMBER, 3);
    EXPECT_EQ(refusal(n), "must be between -99 and 999");
    n.has_min = 1;
    // A limit of the field replaces only its own end of the range; the top still comes from the
    // width.
    n.min.number = 5;
    EXPECT_EQ(refusal(n), "must be between 5 and 999");
    n.width = 0;
    EXPECT_EQ(refusal(n), "no number fits this field");

    // What the width shows, with its decimals: 99.99 in 5 columns, -9.99 too.
    FormField d = field_of(FT_DECIMAL, 5);
    d.decimals = 2;
    EXPECT_EQ(refusal(d), "must be between -9.99 and 99.99");
    // In 4 columns 9.99 just fits, while any negative value with two decimals needs at least 5, so
    // the range starts at 0.00. In 3 columns not even 0.00 fits.
    d.width = 4;
    EXPECT_EQ(refusal(d), "must be between 0.00 and 9.99");
    d.width = 3;
    EXPECT_EQ(refusal(d), "no number fits this field");
    d.width = 5;
    // Without decimals the point's column is free for a digit as well, which gives 99999 and -9999
    // in 5 columns.
    d.decimals = 0;
    EXPECT_EQ(refusal(d), "must be between -9999 and 99999");
    d.decimals = 2;
    // The steps build on each other: the minimum set here still holds when the maximum is added.
    // Both lie inside what the width shows, and are written with the field's two decimals.
    d.has_min = 1;
    d.min.decimal = 1.5;
    EXPECT_EQ(refusal(d), "must be between 1.50 and 99.99");
    d.has_max = 1;
    d.max.decimal = 20;
    EXPECT_EQ(refusal(d), "must be between 1.50 and 20.00");

    FormField date = field_of(FT_DATE, 8);
    // With one limit the reason is open-ended ("or earlier"); once both are set it names a range.
    date.has_max = 1;
    date.max.date = date_join(1930, 12, 31);
    EXPECT_EQ(refusal(date), "must be 31.12.1930 or earlier");
    // The style changes how dates are written in the reason, not their values: the same maximum
    // now reads 12.31.1930.
    date.style = DO_MONTH_FIRST;
    date.has_min = 1;
    date.min.date = date_join(1900, 1, 1);
    EXPECT_EQ(refusal(date), "must be between 01.01.1900 and 12.31.1930");

    FormField text = field_of(FT_TEXT, 3);
    EXPECT_EQ(refusal(text), "at most 3 characters");
    FormField choice = field_of(FT_CHOICE, 3);
    EXPECT_EQ(refusal(choice), "choose one of the items");
}

// What typing can enter of a UTF-8 text: in a field of code page 437 each character as its byte
// (or in TEXT_UTF8 as its UTF-8), in a field of any script the text in NFC; or a refusal naming
// what was given.
TEST_F(FieldEntry, TextsFromUtf8AsTypingEntersThem)
{
    enum Field { CP437, CP437_IN_UTF8, ANY };
    // Byte positions in the reasons count from 1 in the given UTF-8, not in characters. Some
    // literals are split in two because a \x escape takes every hex digit that follows: "\xe9cd"
    // in one piece would be a single escape, not a byte and two letters.
    const struct {
        Field field;
        const char *utf8;
        const char *typed; // null: refused
        const char *reason;
    } rows[] = {
        // A first-version field in TEXT_CP437: code page 437 bytes.
        {CP437, "M\xC3\xBCller", "M\x81ller", ""},
        {CP437, "Mu\xCC\x88ller", "M\x81ller", ""}, // decomposed: the same ü
        {CP437, "\xC2\xB5g", "\xE6g", ""},          // the micro sign is byte 0xE6
        {CP437, "\xE2\x8C\x82", "\x7F", ""},
        {CP437, "", "", ""},
        {CP437, "S\xC3\xB8ren", nullptr, "\xC3\xB8 (U+00F8) is not a character of code page 437"},
        {CP437, "\xCE\xBC", nullptr, "\xCE\xBC (U+03BC) is not a character of code page 437"},
        {CP437, "x\xCC\x81", nullptr, "x\xCC\x81 (U+0301) is not a character of code page 437"},
        {CP437, "a\tb", nullptr, "a tab (byte 2) cannot be typed into a field"},
        {CP437, "a\nb", nullptr, "a line break (byte 2) cannot be typed into a field"},
        {CP437, "a\x1b[2Jb", nullptr, "Esc (byte 2) cannot be typed into a field"},
        {CP437, "\x7f", nullptr,
         "the control character U+007F (byte 1) cannot be typed into a field"},
        {CP437, "\xC2\x85", nullptr,
         "the control character U+0085 (byte 1) cannot be typed into a field"},
        {CP437, "\xE2\x98\xBA", nullptr, "\xE2\x98\xBA (U+263A) cannot be typed into a field"},
        {CP437, "\xff", nullptr, "not UTF-8: byte 1 is 0xFF"},
        {CP437, "ab\xc3", nullptr, "not UTF-8: byte 3 is 0xC3"},
        {CP437, "\xc0\xaf", nullptr, "not UTF-8: byte 1 is 0xC0"},
        {CP437,
         "ab\xe9"
         "cd",
         nullptr, "not UTF-8: byte 3 is 0xE9"},
        {CP437, "\xED\xA0\x80", nullptr, "not UTF-8: byte 1 is 0xED"},
        // A first-version field in TEXT_UTF8: the same characters, as UTF-8.
        {CP437_IN_UTF8, "Mu\xCC\x88ller \xE2\x95\x9B", "M\xC3\xBCller \xE2\x95\x9B", ""},
        {CP437_IN_UTF8, "\xC3\x86r\xC3\xB8", nullptr,
         "\xC3\xB8 (U+00F8) is not a character of code page 437"},
        // A second-version field: any script, in NFC; what would garble the screen refused.
        {ANY,
         "S\xC3\xB8ren 5\xCE\xBC"
         "g \xE5\xB1\xB1\xE7\x94\xB0",
         "S\xC3\xB8ren 5\xCE\xBC"
         "g \xE5\xB1\xB1\xE7\x94\xB0",
         ""},
        {ANY, "Nguye\xCC\x82\xCC\x83n", "Nguy\xE1\xBB\x85n", ""}, // decomposed: the same ễ
        {ANY, "\xE2\x98\xBA", "\xE2\x98\xBA", ""},
        {ANY,
         "ab\xE2\x80\xAE"
         "cd",
         nullptr, "U+202E (byte 3) is refused: "},
        {ANY, "a\xE2\x80\x8B", nullptr, "U+200B (byte 2) is refused: "},
        {ANY,
         "\xCC\x81"
         "a",
         nullptr, "U+0301 (byte 1) is refused: "},
        {ANY, "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", nullptr,
         "U+1F468 (byte 1) is refused: "},
        {ANY, "a\tb", nullptr, "a tab (byte 2) cannot be typed into a field"},
        {ANY, "\xc0\xaf", nullptr, "not UTF-8: byte 1 is 0xC0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.utf8);
        // The console's text mode and the field's text kind are set together for each row, since
        // the expected bytes depend on both: ü comes out as 0x81 in the first combination and as
        // C3 BC in the second.
        text_set_mode(row.field == CP437 ? TEXT_CP437 : TEXT_UTF8);
        FormField field = field_of(FT_TEXT, 20);
        field.text_kind = row.field == CP437 ? FIELD_TEXT_CP437
                          : row.field == ANY ? FIELD_TEXT_UTF8
                                             : FIELD_TEXT_UTF8_CP437;
        char out[64] = "?";
        char reason[FIELD_ENTRY_REASON_SIZE] = "";
        int done = field_entry_typed(&field, row.utf8, out, sizeof out, reason, sizeof reason);
        EXPECT_EQ(done, row.typed != nullptr ? 1 : 0);
        // The output is compared only for accepted rows; a refusal is judged by its result and
        // reason.
        if (row.typed != nullptr) {
            EXPECT_STREQ(out, row.typed);
        }
        // Only the start of the reason has to match, so rows ending in "refused: " leave the
        // explanation after it open.
        EXPECT_EQ(std::string(reason).rfind(row.reason, 0), 0u) << reason;
        if (std::string(row.reason).ends_with("refused: ")) {
            EXPECT_GT(std::strlen(reason), std::strlen("U+0000 (byte 1) is refused: ")) << reason;
        }
    }
    // The last row left the mode at TEXT_UTF8, so it is put back for the case below and for tests
    // that run later in the same process.
    text_set_mode(TEXT_CP437);
    FormField field = field_of(FT_TEXT, 20);
    // Room for three characters and the terminating zero. "abcd" needs five bytes and must be
    // refused, not cut short.
    char small[4];
    char reason[FIELD_ENTRY_REASON_SIZE];
    EXPECT_EQ(field_entry_typed(&field, "abcd", small, sizeof small, reason, sizeof reason), 0);
}

// A loaded form of a text, a decimal, a choice and a date: the store of texts as leaving a
// field with them typed does it.
class FieldEntryStore : public FieldEntry
{
  protected:
    void SetUp() override
    {
        // The base fixture's console and date are needed here too, and overriding SetUp would
        // otherwise skip them.
        FieldEntry::SetUp();
        text = field_of(FT_TEXT, 8);
        // field_of replaces the whole field, so the value can only be attached after it. The
        // buffer's nine bytes are the width of 8 plus the terminating zero.
        text.value.text = text_buffer;
        fee = field_of(FT_DECIMAL, 5);
        fee.decimals = 2;
        pay = field_of(FT_CHOICE, 6);
        pay.choice_list = items;
        pay.choice_count = 2;
        // Starts on the second item, so that setting none, or refusing to, shows as a difference.
        pay.value.choice = 2;
        born = field_of(FT_DATE, 8);
        // The form holds pointers to the fixture's own fields, so tests can change a field or look
        // at its value directly after a store.
        FormField *fields[] = {&text, &fee, &pay, &born};
        form.state = FS_LOADED;
        form.field_count = 4;
        for (int i = 0; i < 4; ++i)
            form.fields[i] = fields[i];
    }
    // Sets field n from the text: "" when stored, else the reason.
    std::string set(int16_t n, const char *typed)
    {
        // Field numbers count from 1 while form.fields counts from 0: set(1, ...) reaches
        // fields[0], the text.
        char reason[FIELD_ENTRY_REASON_SIZE] = "?";
        return field_entry_set_text(&form, n, typed, reason, sizeof reason) == 1 ? "" : reason;
    }

    char text_buffer[9] = "abc";
    char items[10] = "Cash^Card";
    FormField text{}, fee{}, pay{}, born{};
    Form form{};
};

TEST_F(FieldEntryStore, TextsAreStoredAsTypedAndLeft)
{
    // Leading blanks are part of the text and stay.
    EXPECT_EQ(set(1, "  Smith   "), "");
    EXPECT_STREQ(text.value.text, "  Smith") << "trailing blanks go, as a typed field loses them";
    // Eleven characters for a width of 8 are refused whole, not cut, and the stored text stays as
    // it was.
    EXPECT_EQ(set(1, "Smithsonian"), "at most 8 characters");
    EXPECT_STREQ(text.value.text, "  Smith");

    EXPECT_EQ(set(2, "99.99"), "");
    EXPECT_EQ(fee.value.decimal, 99.99);
    // Two of these are too wide once written with two decimals, 100.00 and -10.00 taking 6 columns
    // each; the third has a decimal place too many.
    for (const char *too_wide : {"100", "-10", "99.999"}) {
        SCOPED_TRACE(too_wide);
        EXPECT_NE(set(2, too_wide), "");
    }
    EXPECT_EQ(set(2, "100"), "must be between -9.99 and 99.99") << "100.00 would take 6 columns";
    EXPECT_EQ(set(2, "-9.99"), "");

    EXPECT_EQ(set(3, ""), "");
    EXPECT_EQ(pay.value.choice, 0) << "a choice set back to none";
    EXPECT_EQ(set(3, "card"), "");
    EXPECT_EQ(pay.value.choice, 2);

    EXPECT_EQ(set(4, "150396"), "");
    EXPECT_EQ(born.value.date, date_join(1996, 3, 15));
    // A refused date leaves the earlier one in the field.
    EXPECT_EQ(set(4, "290225"), "February 2025 has 28 days");
    EXPECT_EQ(born.value.date, date_join(1996, 3, 15));
    // The form has four fields, so number 9 names none of them and gets a reason instead of an
    // access past the fields.
    EXPECT_EQ(set(9, "x"), "cannot be changed");
}

// A change callback sees the candidate before it is stored: 1 lets it through, 0 refuses it. The
// reason has to be handed over before returning 0, as the return value carries none.
int16_t refuse_none(int16_t, FieldValue *candidate)
{
    if (candidate->choice != 0)
        return 1;
    field_entry_set_callback_reason("an insurer is needed");
    return 0;
}

TEST_F(FieldEntryStore, TheChangeCallbackDecidesAlsoForNone)
{
    // An empty text makes a candidate of 0, which the callback refuses, so the choice stays at 2;
    // "cash" gives 1 and passes.
    pay.on_change = refuse_none;
    EXPECT_EQ(set(3, ""), "an insurer is needed");
    EXPECT_EQ(pay.value.choice, 2);
    EXPECT_EQ(set(3, "cash"), "");
    EXPECT_EQ(pay.value.choice, 1);
}

} // namespace
