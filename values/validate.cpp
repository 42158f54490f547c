// Whether a candidate value may be stored in a field: its type, width, decimals and inclusive
// limits. Owns the digit limits of whole numbers (exact, in 64-bit integers) and the limits of
// decimals (10^(w-d-1) + 1 above, -10^(w-d-2) - 1 below, compared exactly for any width).
#include "values/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/text.h"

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

// 10^e, or the first power of ten past the 32-bit range: limits beyond it restrict nothing.
int64_t power_of_ten(int e)
{
    int64_t p = 1;
    for (int i = 0; i < e && p <= INT32_MAX; ++i)
        p *= 10;
    return p;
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

// A text in the field's own kind: code page 437 bytes, one a column; UTF-8 whose NFC shows in
// the width's columns, takes no more bytes than the buffer holds and has no character that
// ui/text.h refuses, and for a first-version field only characters of code page 437.
uint8_t validate_text(const char *text, const FormField *field)
{
    if (text == nullptr)
        return 0;
    if (field->text_kind == FIELD_TEXT_CP437)
        return strnlen(text, size_t{field->width} + 1) <= field->width ? 1 : 0;
    char nfc[FIELD_TEXT_BYTES_PER_COLUMN * 255 + 1];
    std::size_t size = field_text_size(*field);
    // A candidate of four times the buffer's bytes or more does not shrink into it by NFC.
    std::size_t n = strnlen(text, 4 * size);
    long length = n < 4 * size ? text_nfc(text, n, nfc, size) : -1;
    // A note's line breaks are its own: checked and measured as the blanks they take the place of.
    if (field->additions.lines >= 2 && length > 0)
        std::replace(nfc, nfc + length, '\n', ' ');
    if (length < 0 || text_check(nfc, static_cast<std::size_t>(length), nullptr) != TEXT_OK ||
        text_width(nfc, static_cast<std::size_t>(length)) > field->width)
        return 0;
    if (field->text_kind == FIELD_TEXT_UTF8)
        return 1;
    char cp437[256];
    int refusal = 0;
    std::size_t at = 0;
    return text_to_cp437(nfc, static_cast<std::size_t>(length), cp437, sizeof cp437, &refusal,
                         &at) >= 0
               ? 1
               : 0;
}

} // namespace

uint8_t field_validate(const FieldValue *value, const FormField *field)
{
    if (value == nullptr || field == nullptr)
        return 0;
    switch (field->type) {
    case FT_NUMBER: {
        int64_t low = 0, high = 0;
        field_number_range(field, &low, &high);
        return value->number >= low && value->number <= high ? 1 : 0;
    }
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

void field_number_range(const FormField *field, int64_t *low, int64_t *high)
{
    // v < 10^w and v > -10^(w-1) (nothing for w = 0).
    int w = field->width;
    *high = std::min<int64_t>(power_of_ten(w) - 1, INT32_MAX);
    *low = w == 0 ? 1 : std::max<int64_t>(1 - power_of_ten(w - 1), INT32_MIN);
    if (field->has_min && field->min.number > *low)
        *low = field->min.number;
    if (field->has_max && field->max.number < *high)
        *high = field->max.number;
}
