// Typed text to field values and the reasons for a refusal. Owns the words a user may type for
// dates (any beginning that only one keyword has) and logical values (the style's words in any
// case, true and false), and the wording of every reason.
#include "forms/field_entry.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "values/date.h"
#include "values/display.h"
#include "values/logical.h"

namespace
{

constexpr const char *date_words[] = {"TODAY", "TOMORROW", "YESTERDAY"};

std::string upper(const char *text)
{
    std::string out = text;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The text without the blanks around it.
std::string trimmed(const char *text)
{
    std::string t = text;
    std::size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

void say(char *reason, std::size_t size, const char *text)
{
    if (size > 0)
        std::snprintf(reason, size, "%s", text);
}

// 10^e, or the first power of ten past the 32-bit range.
int64_t power_of_ten(int e)
{
    int64_t p = 1;
    for (int i = 0; i < e && p <= INT32_MAX; ++i)
        p *= 10;
    return p;
}

// The whole numbers that the field's width and limits let through, as [*low, *high]: those
// below 10^w and above -10^(w-1), within the 32-bit range and the limits.
void number_range(const FormField *field, int64_t *low, int64_t *high)
{
    int w = field->width;
    *high = std::min<int64_t>(power_of_ten(w) - 1, INT32_MAX);
    *low = w == 0 ? 1 : std::max<int64_t>(1 - power_of_ten(w - 1), INT32_MIN);
    if (field->has_min && field->min.number > *low)
        *low = field->min.number;
    if (field->has_max && field->max.number < *high)
        *high = field->max.number;
}

void number_refusal(const FormField *field, char *reason, std::size_t size)
{
    int64_t low = 0, high = 0;
    number_range(field, &low, &high);
    if (low > high)
        say(reason, size, "no number fits this field");
    else
        std::snprintf(reason, size, "must be between %lld and %lld", static_cast<long long>(low),
                      static_cast<long long>(high));
}

void decimal_refusal(const FormField *field, double v, char *reason, std::size_t size)
{
    int d = field->decimals;
    bool below = field->has_min && !(v >= field->min.decimal);
    bool above = field->has_max && v > field->max.decimal;
    if ((below || above) && field->has_min && field->has_max)
        std::snprintf(reason, size, "must be between %.*f and %.*f", d, field->min.decimal, d,
                      field->max.decimal);
    else if (below)
        std::snprintf(reason, size, "must be at least %.*f", d, field->min.decimal);
    else if (above)
        std::snprintf(reason, size, "must be at most %.*f", d, field->max.decimal);
    else
        say(reason, size, v < 0 ? "too small for the field" : "too large for the field");
}

void date_refusal(const FormField *field, char *reason, std::size_t size)
{
    std::string first = days_to_date(field->min.date, field->style);
    std::string last = days_to_date(field->max.date, field->style);
    if (field->has_min && field->has_max)
        std::snprintf(reason, size, "must be between %s and %s", first.c_str(), last.c_str());
    else if (field->has_min)
        std::snprintf(reason, size, "must be %s or later", first.c_str());
    else
        std::snprintf(reason, size, "must be %s or earlier", last.c_str());
}

bool read_number(const FormField *field, const std::string &t, FieldValue *value, char *reason,
                 std::size_t size)
{
    std::size_t i = t[0] == '-' ? 1 : 0;
    if (t.empty()) {
        value->number = 0;
        return true;
    }
    if (i == t.size() || t.find_first_not_of("0123456789", i) != std::string::npos) {
        say(reason, size, "not a whole number");
        return false;
    }
    int64_t n = 0;
    for (; i < t.size(); ++i) {
        n = n * 10 + (t[i] - '0');
        if (n > int64_t{INT32_MAX} + 1) {
            number_refusal(field, reason, size);
            return false;
        }
    }
    n = t[0] == '-' ? -n : n;
    if (n > INT32_MAX) {
        number_refusal(field, reason, size);
        return false;
    }
    value->number = static_cast<int32_t>(n);
    return true;
}

bool read_decimal(const FormField *field, std::string t, FieldValue *value, char *reason,
                  std::size_t size)
{
    if (t.empty()) {
        value->decimal = 0.0;
        return true;
    }
    std::size_t start = t[0] == '-' ? 1 : 0;
    std::size_t point = t.find_first_of(".,", start);
    std::string whole =
        t.substr(start, point == std::string::npos ? std::string::npos : point - start);
    std::string fraction = point == std::string::npos ? "" : t.substr(point + 1);
    auto only_digits = [](const std::string &s) {
        return s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!only_digits(whole) || !only_digits(fraction) || whole.size() + fraction.size() == 0) {
        say(reason, size, "not a number");
        return false;
    }
    if (fraction.size() > field->decimals) {
        if (field->decimals == 0)
            say(reason, size, "must be a whole number");
        else
            std::snprintf(reason, size, "at most %d decimal place%s", field->decimals,
                          field->decimals == 1 ? "" : "s");
        return false;
    }
    if (point != std::string::npos)
        t[point] = '.';
    double v = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (error != std::errc() || end != t.data() + t.size()) {
        say(reason, size, t[0] == '-' ? "too small for the field" : "too large for the field");
        return false;
    }
    value->decimal = v;
    return true;
}

// The keyword that the text is or begins, when only one keyword begins so; null otherwise.
const char *date_word(const std::string &t)
{
    const char *found = nullptr;
    for (const char *word : date_words)
        if (!t.empty() && std::strncmp(word, t.c_str(), t.size()) == 0) {
            if (found != nullptr)
                return nullptr;
            found = word;
        }
    return found;
}

// YYYY-MM-DD; 0 for any other text.
DayNumber iso_date(const std::string &t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return 0;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!is_digit(t[i]))
            return 0;
    return date_join(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)),
                     std::stoi(t.substr(8, 2)));
}

bool read_date(const FormField *field, const char *text, FieldValue *value, char *reason,
               std::size_t size)
{
    std::string t = trimmed(text);
    if (t.find_first_not_of(" ./") == std::string::npos) {
        value->date = 0;
        return true;
    }
    DayNumber day = 0;
    if (const char *word = date_word(upper(t.c_str())))
        day = date_typed_to_days(word, field->style);
    else if (t.size() == 10)
        day = iso_date(t);
    else
        day = date_typed_to_days(text, field->style);
    if (day == 0) {
        say(reason, size, "not a date");
        return false;
    }
    value->date = day;
    return true;
}

bool read_logical(const FormField *field, const char *text, FieldValue *value, char *reason,
                  std::size_t size)
{
    std::string word = upper(trimmed(text).c_str());
    uint8_t v = logical_parse(word.c_str(), field->style);
    if (v == 2 && (word == "TRUE" || word == "FALSE"))
        v = word == "TRUE" ? 1 : 0;
    if (v == 2) {
        std::string yes = logical_text(1, field->style, 5);
        std::string no = logical_text(0, field->style, 5);
        if (field->style >= LS_TRUE_FALSE && field->style <= LS_JA_NEIN)
            std::snprintf(reason, size, "must be %s or %s", yes.c_str(), no.c_str());
        else
            say(reason, size, "must be true or false");
        return false;
    }
    value->logical = v;
    return true;
}

bool read_choice(const FormField *field, const char *text, FieldValue *value, char *reason,
                 std::size_t size)
{
    const char *list = field->choice_list != nullptr ? field->choice_list : "";
    std::string wanted = upper(text);
    int loose = 0;
    for (int n = 1; n <= field->choice_count; ++n) {
        const char *item = choice_item(static_cast<uint16_t>(n - 1), CHOICE_SEPARATOR, list);
        if (std::strcmp(item, text) == 0) {
            value->choice = static_cast<uint8_t>(n);
            return true;
        }
        if (loose == 0 && upper(item) == wanted)
            loose = n;
    }
    if (loose == 0) {
        say(reason, size, "not one of the items");
        return false;
    }
    value->choice = static_cast<uint8_t>(loose);
    return true;
}

} // namespace

void field_entry_text(const FormField *field, char *out)
{
    const char *shown = field_display_text(field);
    if (field->type == FT_NUMBER || field->type == FT_DECIMAL)
        shown += std::strspn(shown, " ");
    else if (field->type == FT_DATE && field->value.date == 0)
        shown = FIELD_ENTRY_NO_DATE;
    else if (field->type == FT_TEXT)
        shown = field->value.text != nullptr ? field->value.text : "";
    std::snprintf(out, FIELD_ENTRY_TEXT_SIZE, "%s", shown);
}

int field_entry_read(const FormField *field, const char *text, FieldValue *value, char *reason,
                     std::size_t size)
{
    FieldValue v = *value;
    bool ok = false;
    switch (field->type) {
    case FT_NUMBER:
        ok = read_number(field, trimmed(text), &v, reason, size);
        break;
    case FT_DECIMAL:
        ok = read_decimal(field, trimmed(text), &v, reason, size);
        break;
    case FT_TEXT:
        v.text = text;
        ok = true;
        break;
    case FT_DATE:
        ok = read_date(field, text, &v, reason, size);
        break;
    case FT_LOGICAL:
        ok = read_logical(field, text, &v, reason, size);
        break;
    case FT_CHOICE:
        ok = read_choice(field, text, &v, reason, size);
        break;
    default:
        say(reason, size, "cannot be changed");
        break;
    }
    if (ok)
        *value = v;
    return ok ? 1 : 0;
}

void field_entry_refusal(const FormField *field, const FieldValue *value, char *reason,
                         std::size_t size)
{
    switch (field->type) {
    case FT_NUMBER:
        number_refusal(field, reason, size);
        break;
    case FT_DECIMAL:
        decimal_refusal(field, value->decimal, reason, size);
        break;
    case FT_TEXT:
        std::snprintf(reason, size, "at most %d characters", field->width);
        break;
    case FT_DATE:
        date_refusal(field, reason, size);
        break;
    case FT_CHOICE:
        say(reason, size, "choose one of the items");
        break;
    default:
        say(reason, size, "cannot be changed");
        break;
    }
}
