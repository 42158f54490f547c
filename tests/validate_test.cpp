// Which candidates each field type accepts: digit limits of whole numbers, the limits of
// decimals (with the added 1, also for wide fields), text lengths, date limits, choices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "values/validate.h"

namespace
{

// Everything not set here is zero, above all has_min, has_max and choice_count. A test therefore
// meets just the limits of the type and width until it sets a flag itself.
FormField field_of(FieldType type, uint8_t width, uint8_t decimals = 0)
{
    FormField field{};
    field.type = type;
    field.width = width;
    field.decimals = decimals;
    return field;
}

// The value does not say which of its members was set; the type in the field does. The field must
// therefore be an FT_NUMBER, and one of another type would make the result meaningless.
uint8_t check_number(const FormField &field, int32_t v)
{
    FieldValue value{};
    value.number = v;
    return field_validate(&value, &field);
}

// The same for the decimal member, so the field must be an FT_DECIMAL.
uint8_t check_decimal(const FormField &field, double v)
{
    FieldValue value{};
    value.decimal = v;
    return field_validate(&value, &field);
}

constexpr int32_t I32_MAX = std::numeric_limits<int32_t>::max();
// Ten digits and a minus sign, so it needs width 11, while the largest value fits width 10.
constexpr int32_t I32_MIN = std::numeric_limits<int32_t>::min();

TEST(ValidateNumber, DigitLimitsByWidth)
{
    struct Row {
        const char *name;
        // Counts characters, the minus sign included: width 2 takes -9 to 99 and width 3 takes -99
        // to 999. Width 0 refuses even 0. From width 11 on every int32 fits, so the limit must not
        // be worked out in 32 bits, where a power of ten for such widths would overflow.
        uint8_t width;
        int32_t value;
        uint8_t expected;
    };
    const Row rows[] = {
        {"w0 refuses 0", 0, 0, 0},
        {"w0 refuses 1", 0, 1, 0},
        {"w0 refuses -1", 0, -1, 0},
        {"w1 0", 1, 0, 1},
        {"w1 9", 1, 9, 1},
        {"w1 10", 1, 10, 0},
        {"w1 -1", 1, -1, 0},
        {"w2 99", 2, 99, 1},
        {"w2 100", 2, 100, 0},
        {"w2 -9", 2, -9, 1},
        {"w2 -10", 2, -10, 0},
        {"w3 999", 3, 999, 1},
        {"w3 1000", 3, 1000, 0},
        {"w3 -99", 3, -99, 1},
        {"w3 -100", 3, -100, 0},
        {"w9 999999999", 9, 999999999, 1},
        {"w9 1000000000", 9, 1000000000, 0},
        {"w9 -99999999", 9, -99999999, 1},
        {"w9 -100000000", 9, -100000000, 0},
        {"w10 int32 max", 10, I32_MAX, 1},
        {"w10 -999999999", 10, -999999999, 1},
        {"w10 -1000000000", 10, -1000000000, 0},
        {"w10 int32 min", 10, I32_MIN, 0},
        {"w11 int32 max", 11, I32_MAX, 1},
        {"w11 int32 min", 11, I32_MIN, 1},
        {"w12 int32 max", 12, I32_MAX, 1},
        {"w12 int32 min", 12, I32_MIN, 1},
        {"w255 int32 min", 255, I32_MIN, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(check_number(field_of(FT_NUMBER, row.width), row.value), row.expected);
    }
}

TEST(ValidateNumber, InclusiveLimits)
{
    // Width 5 allows -9999 to 99999, so near 5 the outcome depends on min and max alone.
    FormField low = field_of(FT_NUMBER, 5);
    low.has_min = 1;
    low.min.number = 5;
    FormField high = field_of(FT_NUMBER, 5);
    high.has_max = 1;
    high.max.number = 5;
    // Carries both limits with their flags clear. Accepting 4 and 6 proves that the flags decide,
    // since either limit would refuse one of them.
    FormField unset = field_of(FT_NUMBER, 5);
    unset.min.number = 5; // ignored without has_min
    unset.max.number = 5;
    struct Row {
        const char *name;
        const FormField *field;
        int32_t value;
        uint8_t expected;
    };
    const Row rows[] = {
        {"at min", &low, 5, 1},        {"below min", &low, 4, 0},
        {"at max", &high, 5, 1},       {"above max", &high, 6, 0},
        {"flags clear", &unset, 4, 1}, {"flags clear high", &unset, 6, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(check_number(*row.field, row.value), row.expected);
    }
}

TEST(ValidateDecimal, LimitsWithTheAddedOne)
{
    // Every ordered comparison with NaN is false, so a check that refuses a value for being too
    // large or too small would let it through. The value has to be proven inside the limits
    // instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char *name;
        // The upper limit is 10^(width - decimals - 1) + 1, and the lower one has an exponent
        // smaller by one for the sign: 5 and 2 give 10^2 + 1 = 101 and -(10^1 + 1) = -11. Both
        // limits are exclusive. With more decimals than width the exponent is negative: 2 and 5
        // give 10^-4 + 1 = 1.0001.
        uint8_t width, decimals;
        double value;
        uint8_t expected;
    };
    // Near 10^19 neighbouring doubles are 2048 apart, so 10^19 + 1 rounds to 10^19. A strict
    // comparison with that rounded limit would refuse 1e19, which lies below the true limit and
    // must pass. From 10^23 on the power itself is not exact: the double nearest to 10^30 is above
    // it by far more than 1 and is refused.
    const Row rows[] = {
        // width 5, 2 decimals: limits 101 and -11
        {"5.2 100.99", 5, 2, 100.99, 1},
        {"5.2 101", 5, 2, 101.0, 0},
        {"5.2 -10.99", 5, 2, -10.99, 1},
        {"5.2 -11", 5, 2, -11.0, 0},
        {"5.2 0", 5, 2, 0.0, 1},
        {"5.2 NaN", 5, 2, nan, 0},
        {"5.2 +inf", 5, 2, inf, 0},
        {"5.2 -inf", 5, 2, -inf, 0},
        // width 3, 2 decimals: limits 2 and -1.1
        {"3.2 1.99", 3, 2, 1.99, 1},
        {"3.2 2", 3, 2, 2.0, 0},
        {"3.2 -1.09", 3, 2, -1.09, 1},
        {"3.2 -1.1", 3, 2, -1.1, 0},
        // more decimals than width: fractional powers, limits 1.0001 and -1.00001
        {"2.5 1", 2, 5, 1.0, 1},
        {"2.5 1.001", 2, 5, 1.001, 0},
        {"2.5 -1", 2, 5, -1.0, 1},
        {"2.5 -1.001", 2, 5, -1.001, 0},
        // width 0: limits 1.1 and -1.01
        {"0.0 1", 0, 0, 1.0, 1},
        {"0.0 1.2", 0, 0, 1.2, 0},
        // wide fields keep the added 1 where binary64 cannot hold it
        {"w20 10^19", 20, 0, 1e19, 1},
        {"w20 above 10^19", 20, 0, std::nextafter(1e19, inf), 0},
        {"w23 10^22", 23, 0, 1e22, 1},
        {"w23 above 10^22", 23, 0, std::nextafter(1e22, inf), 0},
        {"w24 nearest to 10^23 is below it", 24, 0, 1e23, 1},
        {"w24 above 10^23", 24, 0, std::nextafter(1e23, inf), 0},
        {"w31 nearest to 10^30 is above it", 31, 0, 1e30, 0},
        {"w31 below 10^30", 31, 0, std::nextafter(1e30, 0.0), 1},
        {"w25 lower limit -10^23", 25, 0, -1e23, 1},
        {"w25 below -10^23", 25, 0, -std::nextafter(1e23, inf), 0},
        {"w32 lower limit above -10^30", 32, 0, -1e30, 0},
        {"w255 9e253", 255, 0, 9e253, 1},
        {"w255 2e254", 255, 0, 2e254, 0},
        {"w255 -9e252", 255, 0, -9e252, 1},
        {"w255 -2e253", 255, 0, -2e253, 0},
        {"w255 largest double", 255, 0, std::numeric_limits<double>::max(), 0},
        {"w255 lowest double", 255, 0, std::numeric_limits<double>::lowest(), 0},
        {"w255 inf", 255, 0, inf, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(check_decimal(field_of(FT_DECIMAL, row.width, row.decimals), row.value),
                  row.expected);
    }
}

TEST(ValidateDecimal, InclusiveLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Width 8 with 2 decimals allows values between -10001 and 100001, so the limits set below
    // decide these rows.
    FormField low = field_of(FT_DECIMAL, 8, 2);
    low.has_min = 1;
    // 1.5 and 2.25 are exact in binary, so a value at the limit is truly equal to it. The row
    // below min uses the very next double, which leaves no room for a tolerance.
    low.min.decimal = 1.5;
    FormField high = field_of(FT_DECIMAL, 8, 2);
    high.has_max = 1;
    high.max.decimal = 2.25;
    struct Row {
        const char *name;
        const FormField *field;
        double value;
        uint8_t expected;
    };
    const Row rows[] = {
        {"at min", &low, 1.5, 1},         {"below min", &low, std::nextafter(1.5, 0.0), 0},
        {"NaN with a min", &low, nan, 0}, {"at max", &high, 2.25, 1},
        {"above max", &high, 2.26, 0},    {"NaN with a max", &high, nan, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(check_decimal(*row.field, row.value), row.expected);
    }
}

TEST(ValidateText, LengthWithinWidth)
{
    // The rows keep pointers into these strings, which must therefore outlive them. A length of
    // 256 would wrap to 0 if it were held in one byte, and would then seem to fit any width.
    const std::string t255(255, 'x'), t256(256, 'x');
    struct Row {
        const char *name;
        uint8_t width;
        // A null pointer is refused, while an empty text is accepted even at width 0, so the two
        // are not the same to a caller.
        const char *text;
        uint8_t expected;
    };
    const Row rows[] = {
        {"empty", 5, "", 1},
        {"at width", 5, "abcde", 1},
        {"width + 1", 5, "abcdef", 0},
        {"width 0 empty", 0, "", 1},
        {"width 0 one character", 0, "a", 0},
        {"width 255 at width", 255, t255.c_str(), 1},
        {"width 255 plus one", 255, t256.c_str(), 0},
        {"no text", 5, nullptr, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormField field = field_of(FT_TEXT, row.width);
        FieldValue value{};
        value.text = row.text;
        EXPECT_EQ(field_validate(&value, &field), row.expected);
    }
}

TEST(ValidateDate, UnsignedLimits)
{
    FormField limited = field_of(FT_DATE, 8);
    limited.has_min = limited.has_max = 1;
    // Both limits lie above 32767. Read as signed 16-bit numbers they would turn negative, as
    // would 65535, which would become -1.
    limited.min.date = 36525;
    limited.max.date = 36890;
    FormField open = field_of(FT_DATE, 8);
    FormField high_max = field_of(FT_DATE, 8);
    high_max.has_max = 1;
    high_max.max.date = 65535;
    struct Row {
        const char *name;
        const FormField *field;
        // 0 stands for no date: a field without a min accepts it, and one with a min refuses it. A
        // min thus also makes the date required.
        DayNumber value;
        uint8_t expected;
    };
    const Row rows[] = {
        {"at min", &limited, 36525, 1},
        {"at max", &limited, 36890, 1},
        {"below min", &limited, 36524, 0},
        {"above max", &limited, 36891, 0},
        {"no date under a min", &limited, 0, 0},
        {"no date without a min", &open, 0, 1},
        {"last day without limits", &open, 65535, 1},
        {"last day at max 65535", &high_max, 65535, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FieldValue value{};
        value.date = row.value;
        EXPECT_EQ(field_validate(&value, row.field), row.expected);
    }
}

TEST(ValidateLogicalAndChoice, Bytes)
{
    struct Row {
        const char *name;
        FieldType type;
        uint8_t choice_count;
        // A choice counts from 1 to choice_count, both included, so 0 means none chosen and is
        // refused. A logical accepts the whole range tested, not just 0 and 1. The row 255 of 255
        // would fail if count + 1 were formed in a byte, where it wraps to 0.
        uint8_t value;
        uint8_t expected;
    };
    const Row rows[] = {
        {"logical 0", FT_LOGICAL, 0, 0, 1},
        {"logical 1", FT_LOGICAL, 0, 1, 1},
        {"logical 2", FT_LOGICAL, 0, 2, 1},
        {"logical 255", FT_LOGICAL, 0, 255, 1},
        {"choice 0", FT_CHOICE, 3, 0, 0},
        {"choice 1", FT_CHOICE, 3, 1, 1},
        {"choice count", FT_CHOICE, 3, 3, 1},
        {"choice count + 1", FT_CHOICE, 3, 4, 0},
        {"choice of an empty list", FT_CHOICE, 0, 1, 0},
        {"choice 255 of 255", FT_CHOICE, 255, 255, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormField field = field_of(row.type, 5);
        field.choice_count = row.choice_count;
        FieldValue value{};
        // The member written has to match the type of the field, as field_validate goes by that
        // type.
        if (row.type == FT_LOGICAL)
            value.logical = row.value;
        else
            value.choice = row.value;
        EXPECT_EQ(field_validate(&value, &field), row.expected);
    }
}

TEST(ValidateType, UnknownTypesRefuseEverything)
{
    for (FieldType type : {FieldType{0}, FieldType{7}, FieldType{255}}) {
        SCOPED_TRACE(int{type});
        FormField field = field_of(type, 10);
        // With width 10 and ten choices, the value 1 would be valid as a number, so the refusal
        // can come from nothing but the type.
        field.choice_count = 10;
        FieldValue value{};
        EXPECT_EQ(field_validate(&value, &field), 0);
        value.number = 1;
        EXPECT_EQ(field_validate(&value, &field), 0);
    }
    // A logical field accepts any byte tested above, so the refusals below are due to the null
    // pointers.
    FormField field = field_of(FT_LOGICAL, 1);
    FieldValue value{};
    EXPECT_EQ(field_validate(nullptr, &field), 0);
    EXPECT_EQ(field_validate(&value, nullptr), 0);
}

} // namespace
