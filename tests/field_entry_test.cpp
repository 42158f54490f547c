// Typed text read into field values (the forms that formtool's --set gives as well as the ones
// the entry loop's fields hold) and the reasons for refused values.
#include "forms/field_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ui/virtual_console.h"
#include "values/date.h"
#include "values/logical.h"
#include "values/validate.h"

namespace
{

FormField field_of(FieldType type, uint8_t width)
{
    FormField f{};
    f.type = type;
    f.width = width;
    f.style = 1;
    return f;
}

class FieldEntry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vconsole_start(80, 25);
        vconsole_set_date(24, 12, 2026);
    }
    void TearDown() override { vconsole_stop(); }
};

// Reads the text; "" when it was read (the value in *value), else the reason.
std::string read(const FormField &field, const char *text, FieldValue *value)
{
    char reason[FIELD_ENTRY_REASON_SIZE] = "?";
    return field_entry_read(&field, text, value, reason, sizeof reason) == 1 ? "" : reason;
}

// Each row's text read into the field: the reason it gives ("" when read), and the value it
// leaves in `member`.
template <typename Rows, typename Member>
void expect_reads(const FormField &field, const Rows &rows, Member FieldValue::*member)
{
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        FieldValue v{};
        EXPECT_EQ(read(field, row.text, &v), row.reason);
        EXPECT_EQ(v.*member, row.expected);
    }
}

TEST_F(FieldEntry, NumbersAndDecimals)
{
    FormField number = field_of(FT_NUMBER, 12);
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
    };
    expect_reads(number, numbers, &FieldValue::number);

    FormField decimal = field_of(FT_DECIMAL, 10);
    decimal.decimals = 2;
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
        {"nan", 0, "not a number"},
        {"1.2.3", 0, "not a number"},
    };
    expect_reads(decimal, decimals, &FieldValue::decimal);
    decimal.decimals = 0;
    FieldValue v{};
    EXPECT_EQ(read(decimal, "1.5", &v), "must be a whole number");
}

TEST_F(FieldEntry, DatesLogicalValuesAndChoices)
{
    FormField date = field_of(FT_DATE, 8);
    const struct {
        const char *text;
        DayNumber expected;
        const char *reason;
    } dates[] = {
        {"02.03.15", date_join(2015, 3, 2), ""},
        {"1915-03-02", date_join(1915, 3, 2), ""},
        {"2079-06-05", 65535, ""},
        {"2079-06-06", 0, "not a date"},
        {"tomorrow", date_join(2026, 12, 25), ""},
        {"YESTER", date_join(2026, 12, 23), ""},
        {"TO", 0, "not a date"},
        {"", 0, ""},
        {"  .  .  ", 0, ""},
        {"2.3.15", 0, "not a date"},
    };
    expect_reads(date, dates, &FieldValue::date);

    FormField logical = field_of(FT_LOGICAL, 3);
    logical.style = LS_JA_NEIN;
    const struct {
        uint8_t style;
        const char *text;
        uint8_t expected;
        const char *reason;
    } words[] = {
        {LS_JA_NEIN, "ja", 1, ""},
        {LS_JA_NEIN, "Nein", 0, ""},
        {LS_JA_NEIN, "true", 1, ""},
        {LS_JA_NEIN, "yes", 9, "must be JA or NEIN"},
        {LS_ON_OFF, "0", 0, ""},
        {7, "FALSE", 0, ""},
        {7, "+", 9, "must be true or false"},
    };
    for (const auto &row : words) {
        SCOPED_TRACE(row.text);
        logical.style = row.style;
        FieldValue v{};
        v.logical = 9;
        EXPECT_EQ(read(logical, row.text, &v), row.reason);
        EXPECT_EQ(v.logical, row.expected);
    }

    FormField choice = field_of(FT_CHOICE, 8);
    char list[] = "Cash^card^CARD";
    choice.choice_list = list;
    choice.choice_count = 3;
    FieldValue v{};
    EXPECT_EQ(read(choice, "CARD", &v), "");
    EXPECT_EQ(v.choice, 3) << "an item of the very text first";
    EXPECT_EQ(read(choice, "cash", &v), "");
    EXPECT_EQ(v.choice, 1);
    EXPECT_EQ(read(choice, "Bank", &v), "not one of the items");
    choice.choice_count = 1;
    EXPECT_EQ(read(choice, "card", &v), "not one of the items") << "only counted items";
}

// Reasons for values that field_validate refuses.
TEST_F(FieldEntry, Refusals)
{
    auto refusal = [](const FormField &f, FieldValue v) {
        EXPECT_EQ(field_validate(&v, &f), 0);
        char reason[FIELD_ENTRY_REASON_SIZE];
        field_entry_refusal(&f, &v, reason, sizeof reason);
        return std::string(reason);
    };
    FormField n = field_of(FT_NUMBER, 3);
    FieldValue v{};
    v.number = 1000;
    EXPECT_EQ(refusal(n, v), "must be between -99 and 999");
    n.has_min = 1;
    n.min.number = 5;
    v.number = 4;
    EXPECT_EQ(refusal(n, v), "must be between 5 and 999");
    n.width = 0;
    EXPECT_EQ(refusal(n, v), "no number fits this field");

    FormField d = field_of(FT_DECIMAL, 5);
    d.decimals = 2;
    v.decimal = 101;
    EXPECT_EQ(refusal(d, v), "too large for the field");
    v.decimal = -11;
    EXPECT_EQ(refusal(d, v), "too small for the field");
    d.has_min = 1;
    d.min.decimal = 1.5;
    v.decimal = 1;
    EXPECT_EQ(refusal(d, v), "must be at least 1.50");
    d.has_max = 1;
    d.max.decimal = 20;
    EXPECT_EQ(refusal(d, v), "must be between 1.50 and 20.00");

    FormField date = field_of(FT_DATE, 8);
    date.has_max = 1;
    date.max.date = date_join(2026, 12, 24);
    v.date = date_join(2026, 12, 25);
    EXPECT_EQ(refusal(date, v), "must be 24.12.26 or earlier");
    date.has_max = 0;
    date.has_min = 1;
    date.min.date = date_join(2000, 1, 1);
    v.date = 0;
    EXPECT_EQ(refusal(date, v), "must be 01.01.00 or later");

    FormField text = field_of(FT_TEXT, 3);
    v.text = "abcd";
    EXPECT_EQ(refusal(text, v), "at most 3 characters");
    FormField choice = field_of(FT_CHOICE, 3);
    v.choice = 0;
    EXPECT_EQ(refusal(choice, v), "choose one of the items");
}

} // namespace
