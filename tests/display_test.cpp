// Display texts of fields of every type: numbers to the right, texts, words and choices cut and
// filled to the width, dates as 8 characters, and texts that would pass the buffer cut at its end.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "values/display.h"
#include "values/logical.h"

namespace
{

// Checks the text that field_display_text gives for a form field of each type. Small builders
// start from a zeroed field, set its type and width and add one value, and the tables pair such
// fields with the expected text. Expected texts include the filling blanks, since the comparison
// covers the whole string. A second table uses widths and values whose full text is longer than
// the buffer and checks the length and the start of what remains.
FormField field_of(FieldType type, uint8_t width, uint8_t decimals = 0, uint8_t style = 0)
{
    FormField field{};
    field.type = type;
    field.width = width;
    field.decimals = decimals;
    field.style = style;
    return field;
}

FormField number(uint8_t width, int32_t v)
{
    FormField f = field_of(FT_NUMBER, width);
    f.value.number = v;
    return f;
}

FormField decimal(uint8_t width, uint8_t decimals, double v)
{
    FormField f = field_of(FT_DECIMAL, width, decimals);
    f.value.decimal = v;
    return f;
}

// The field holds only the pointer, so the characters must outlive it; a null pointer stands for a
// field without text.
FormField text(uint8_t width, const char *t)
{
    FormField f = field_of(FT_TEXT, width);
    f.value.text = t;
    return f;
}

// The width of 3 is deliberately unlike the eight characters of a date, so a text cut to the width
// would fail. The style carries the order of day and month.
FormField date(uint8_t style, DayNumber day)
{
    FormField f = field_of(FT_DATE, 3, 0, style);
    f.value.date = day;
    return f;
}

FormField logical(uint8_t width, uint8_t style, uint8_t v)
{
    FormField f = field_of(FT_LOGICAL, width, 0, style);
    f.value.logical = v;
    return f;
}

// The value counts items from 1, and 0 means none chosen. Items in the list are separated by '^',
// and the count is 2 whatever list is passed. The cast is needed because the field's pointer is
// not const.
FormField choice(uint8_t width, uint8_t v, const char *list)
{
    FormField f = field_of(FT_CHOICE, width);
    f.value.choice = v;
    f.choice_list = const_cast<char *>(list);
    f.choice_count = 2;
    return f;
}

FormField other(FieldType type, uint8_t width)
{
    return field_of(type, width);
}

TEST(FieldDisplayText, EveryType)
{
    struct Row {
        const char *name;
        FormField field;
        const char *expected;
    };
    // Numbers and decimals are shown whole when the width is too small, while texts, words and
    // items are cut. Exact halves round to the even digit, so 2.5 without decimals gives 2 and
    // -10.25 with one decimal gives -10.2. At width 1 the on/off style shows a digit, because ON
    // and OFF share their first letter.
    const Row rows[] = {
        // numbers stand to the right
        {"number -42 width 6", number(6, -42), "   -42"},
        {"number longer than its width", number(3, 123456), "123456"},
        {"number width 0", number(0, 42), "42"},
        {"number int32 min", number(11, std::numeric_limits<int32_t>::min()), "-2147483648"},
        // decimals
        {"decimal rounded", decimal(8, 2, 3.14159), "    3.14"},
        {"decimal needing width + 1", decimal(5, 2, 100.5), "100.50"},
        {"decimal width 0", decimal(0, 2, 3.14159), "3.14"},
        {"decimal no decimals", decimal(4, 0, 2.5), "   2"},
        {"decimal negative", decimal(7, 1, -10.25), "  -10.2"},
        // texts are cut and filled
        {"text filled", text(5, "abc"), "abc  "},
        {"text cut", text(3, "abcdef"), "abc"},
        {"text width 0", text(0, "abc"), ""},
        {"no text", text(4, nullptr), "    "},
        // dates ignore the width
        {"date day first", date(1, 36525), "01.01.00"},
        {"date month first", date(2, 36524), "12.31.99"},
        {"date other order", date(7, 36524), "31.12.99"},
        {"no date", date(1, 0), "        "},
        // logical words
        {"true width 1", logical(1, LS_TRUE_FALSE, 1), "T"},
        {"no width 3", logical(3, LS_YES_NO, 0), "NO "},
        {"on/off width 1", logical(1, LS_ON_OFF, 1), "1"},
        {"on/off width 2", logical(2, LS_ON_OFF, 0), "OF"},
        {"byte 2 is true", logical(5, LS_JA_NEIN, 2), "JA   "},
        {"unknown style", logical(6, 0, 0), "----- "},
        // choices
        {"second item", choice(6, 2, "Cash^Card"), "Card  "},
        {"first item cut", choice(2, 1, "Cash^Card"), "Ca"},
        {"choice 0", choice(6, 0, "Cash^Card"), "      "},
        {"choice past the list", choice(6, 3, "Cash^Card"), "      "},
        {"no list", choice(3, 1, nullptr), "   "},
        // types outside 1..6
        {"type 9 width 5", other(9, 5), "?INTE"},
        {"type 9 width 20", other(9, 20), "?INTERNAL ERROR     "},
        {"type 0 width 0", other(0, 0), ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(field_display_text(&row.field), row.expected);
    }
}

// Texts that would pass DISPLAY_TEXT_MAX characters end there.
TEST(FieldDisplayText, LongTextsAreCutAtTheBufferEnd)
{
    // These strings are named variables because the rows below keep pointers to their characters.
    const std::string long_text(255, 't');
    const std::string long_item(255, 'i');
    struct Row {
        const char *name;
        FormField field;
        std::string expected_start;
    };
    // Right-aligned values can lose their digits altogether: 1.0 with 100 decimals takes 102
    // characters, so 153 blanks precede it in a width of 255 and the cut leaves blanks only. With
    // 255 decimals the text takes 257 characters, needs no filling and begins with its digits.
    const Row rows[] = {
        {"text width 255", text(255, long_text.c_str()), std::string(131, 't')},
        {"blank-filled text width 200", text(200, "ab"), "ab" + std::string(129, ' ')},
        {"number width 255", number(255, 7), std::string(130, ' ')},
        {"decimal width 255 filled", decimal(255, 100, 1.0), std::string(131, ' ')},
        {"decimal 255 decimals in width 255", decimal(255, 255, 1.0), "1." + std::string(129, '0')},
        {"decimal 255 decimals", decimal(5, 255, 1.0), "1.000"},
        {"huge decimal never validated", decimal(8, 2, 1e300),
         "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371"
         "3750804478640437044438328838781769425232353"},
        {"choice item longer than the buffer", choice(255, 1, long_item.c_str()),
         std::string(131, 'i')},
        {"type 9 width 255", other(9, 255), "?INTERNAL ERROR"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const char *shown = field_display_text(&row.field);
        // Every row's full text is longer than the buffer allows, so the length must be exactly
        // DISPLAY_TEXT_MAX.
        EXPECT_EQ(std::strlen(shown), size_t{DISPLAY_TEXT_MAX});
        // The expected start is limited to the same maximum, so it never asks for more characters
        // than a full text has.
        std::string prefix = row.expected_start.substr(0, DISPLAY_TEXT_MAX);
        EXPECT_EQ(std::string(shown, prefix.size()), prefix);
    }
}

TEST(FieldDisplayText, NoField)
{
    // The result for a null field is an empty string, not a null pointer.
    EXPECT_STREQ(field_display_text(nullptr), "");
}

} // namespace
