// Whether a candidate value may be stored in a field: its type, width, decimals and inclusive
// limits. Owns the digit limits of whole numbers (exact, in 64-bit integers) and the limits of
// decimals (10^(w-d-1) + 1 above, -10^(w-d-2) - 1 below, compared exactly for any width).
#include "values/validate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Powers of ten that binary64 holds exactly.
constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int LAST_EXACT_POWER = 22;

// Powers of ten that long double (64-bit mantissa) holds exactly: 1/10^k is then one correctly
// rounded division. Below 10^-27, 1 + 10^e is 1 in long double.
constexpr int LAST_EXACT_LONG_POWER = 27;
constexpr long double long_power(int k)
{
    long double p = 1.0L;
    for (int i = 0; i < k; ++i)
        p *= 10.0L;
    return p;
}

// v < 10^e + 1, with the added 1 kept for every exponent. For e >= 0 the limit is a whole
// number, so the test is floor(v) <= 10^e, which is exact: directly while 10^e is exact in
// binary64, else by the count of digits of floor(v), which %.0f writes exactly. Negative
// exponents give fractions (10^-1 is 0.1), compared in long double. NaN is never below.
bool below_power_plus_one(double v, int e)
{
    if (std::isnan(v))
        return false;
    if (e < 0)
        return static_cast<long double>(v) <
               1.0L + (-e <= LAST_EXACT_LONG_POWER ? 1.0L / long_power(-e) : 0.0L);
    double whole = std::floor(v);
    if (whole <= 0.0)
        return true;
    if (std::isinf(whole))
        return false;
    if (e <= LAST_EXACT_POWER)
        return whole <= exact_powers[e];
    char digits[400]; // the largest binary64 has 309 digits
    int length = std::snprintf(digits, sizeof digits, "%.0f", whole);
    if (length < 1 || length >= static_cast<int>(sizeof digits))
        return false;
    if (length != e + 1)
        return length < e + 1;
    // Same number of digits as 10^e: only 10^e itself is not above it.
    return digits[0] == '1' && std::strspn(digits + 1, "0") == static_cast<size_t>(e);
}

uint8_t validate_number(int32_t v, const FormField *field)
{
    if (field->has_min && v < field->min.number)
        return 0;
    if (field->has_max && v > field->max.number)
        return 0;
    // v < 10^w and v > -10^(w-1) (0 for w = 0); limits beyond int32 restrict nothing.
    int w = field->width;
    int64_t upper = 1;
    for (int i = 0; i < w && upper <= INT32_MAX; ++i)
        upper *= 10;
    int64_t lower_power = 0;
    if (w >= 1) {
        lower_power = 1;
        for (int i = 0; i < w - 1 && lower_power <= INT32_MAX; ++i)
            lower_power *= 10;
    }
    return v < upper && v > -lower_power ? 1 : 0;
}

uint8_t validate_decimal(double v, const FormField *field)
{
    if (field->has_min && !(v >= field->min.decimal))
        return 0;
    if (field->has_max && v > field->max.decimal)
        return 0;
    int spare = static_cast<int>(field->width) - static_cast<int>(field->decimals);
    if (!below_power_plus_one(v, spare - 1))
        return 0;
    // v > -10^(spare-2) - 1, that is -v < 10^(spare-2) + 1.
    return below_power_plus_one(-v, spare - 2) ? 1 : 0;
}

uint8_t validate_text(const char *text, const FormField *field)
{
    if (text == nullptr)
        return 0;
    return strnlen(text, size_t{field->width} + 1) <= field->width ? 1 : 0;
}

} // namespace

uint8_t field_validate(const FieldValue *value, const FormField *field)
{
    if (value == nullptr || field == nullptr)
        return 0;
    switch (field->type) {
    case FT_NUMBER:
        return validate_number(value->number, field);
    case FT_DECIMAL:
        return validate_decimal(value->decimal, field);
    case FT_TEXT:
        return validate_text(value->text, field);
    case FT_DATE:
        if (field->has_min && value->date < field->min.date)
            return 0;
        if (field->has_max && value->date > field->max.date)
            return 0;
        return 1;
    case FT_LOGICAL:
        return 1;
    case FT_CHOICE:
        return value->choice >= 1 && value->choice <= field->choice_count ? 1 : 0;
    default:
        return 0;
    }
}
