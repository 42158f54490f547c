// Calendar dates as day numbers: reading typed dates and the words TODAY, TOMORROW, YESTERDAY,
// and writing day numbers as DD.MM.YY or MM.DD.YY. Owns the epoch (day 1 is 1 January 1900), the
// leap rule (a year index divisible by 4 and not 0), the text of day 0 (8 blanks) and the window
// of two-digit years that users type (89 years back to 10 ahead of the clock's year).
#include "values/date.h"

#include <cstring>
#include <initializer_list>

#include "ui/console.h"

using namespace medoffice;

const uint16_t medoffice::month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace
{

constexpr long LAST_DAY = 65535;

bool is_leap(long year_index)
{
    return year_index % 4 == 0 && year_index != 0;
}

bool is_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads a number from text[begin, end): blanks skipped, an optional sign, then digits; no
// digits read as 0. The field is at most two characters wide, so the value cannot overflow.
int read_number(const char *text, int begin, int end)
{
    int i = begin;
    while (i < end && is_blank(text[i]))
        ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// The day number of a checked day, month (1..12) and year index, counted in a wide integer:
// the day, the months before (February as 28), the leap day, and every whole year from index 0
// up to year - 1 (none for a year of 0 or less).
long day_sum(long day, int month, long year)
{
    long sum = day;
    for (int m = 0; m < month - 1; ++m)
        sum += month_lengths[m];
    if (is_leap(year) && month > 2)
        ++sum;
    if (year > 0)
        sum += 365 * year + (year - 1) / 4;
    return sum;
}

DayNumber keyword_day(long offset_seconds)
{
    int day = 0, month = 0, year = 0;
    current_date(offset_seconds, &day, &month, &year);
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 179)
        return 0;
    long sum = day_sum(day, month, year);
    return sum <= LAST_DAY ? static_cast<DayNumber>(sum) : 0;
}

// Writes 0..99 as two digits (%02d).
void put_two_digits(char *out, int value)
{
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
}

} // namespace

DayNumber date_to_days(const char *text, DateOrder order)
{
    if (text == nullptr)
        return 0;
    if (std::strcmp(text, "TODAY") == 0)
        return keyword_day(0);
    if (std::strcmp(text, "TOMORROW") == 0)
        return keyword_day(86400);
    if (std::strcmp(text, "YESTERDAY") == 0)
        return keyword_day(-86400);

    if (std::strlen(text) != DATE_TEXT_LENGTH || (text[2] != '.' && text[2] != '/') ||
        (text[5] != '.' && text[5] != '/'))
        return 0;
    int first = read_number(text, 0, 2);
    int second = read_number(text, 3, 5);
    int year = read_number(text, 6, 8);
    int day = order == DO_DAY_FIRST ? first : second;
    int month = order == DO_DAY_FIRST ? second : first;
    if (year == 0)
        year = 100;
    // A negative day or month fails here like any other out of range.
    if (day < 1 || day > 31 || month < 1 || month > 12)
        return 0;
    int month_end = month == 2 ? (is_leap(year) ? 29 : 28) : month_lengths[month - 1];
    if (day > month_end)
        return 0;
    return static_cast<DayNumber>(day_sum(day, month, year));
}

namespace
{

// The year index, month (0..11) and day of the month of a day from 1 on. Year index 0 has 365
// days; from day 366 on, years 1..4 form cycles of 1461 days whose fourth year is the leap year.
void split_day(DayNumber day, int *year_index, int *month_index, int *day_of_month)
{
    int year = 0;
    int day_of_year = day;
    if (day > 365) {
        int rest = day - 366;
        int cycle = rest / 1461;
        int in_cycle = rest % 1461;
        int year_in_cycle = in_cycle / 365 < 3 ? in_cycle / 365 : 3;
        year = 1 + 4 * cycle + year_in_cycle;
        day_of_year = in_cycle - 365 * year_in_cycle + 1;
    }
    int month = 0;
    for (; month < 11; ++month) {
        int length = month == 1 && is_leap(year) ? 29 : month_lengths[month];
        if (day_of_year <= length)
            break;
        day_of_year -= length;
    }
    *year_index = year;
    *month_index = month;
    *day_of_month = day_of_year;
}

// The number of a typed date's part of two characters: blanks, digits, blanks, with at least one
// digit; -1 otherwise.
int typed_part(const char *text)
{
    int i = 0;
    while (i < 2 && text[i] == ' ')
        ++i;
    int value = -1;
    for (; i < 2 && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value < 0 ? 0 : value * 10) + (text[i] - '0');
    while (i < 2 && text[i] == ' ')
        ++i;
    return i == 2 ? value : -1;
}

bool is_date_separator(char c)
{
    return c == '.' || c == '/';
}

// The full year of a two-digit year in the window of 100 years from 89 years before the clock's
// year to 10 years after it, kept inside 1900..2079.
int windowed_year(int two_digits)
{
    int day = 0, month = 0, year = 0;
    current_date(0, &day, &month, &year);
    int first = 1900 + year - 89;
    if (first + 99 > 2079)
        first = 2079 - 99;
    if (first < 1900)
        first = 1900;
    return first + (two_digits - first % 100 + 100) % 100;
}

} // namespace

const char *days_to_date(DayNumber day, DateOrder order)
{
    static char text[DATE_TEXT_LENGTH + 1];
    if (day == 0) {
        std::memcpy(text, "        ", sizeof text);
        return text;
    }
    int year = 0, month = 0, day_of_year = 0;
    split_day(day, &year, &month, &day_of_year);
    int shown_year = year <= 99 ? year : year - 100;
    int first = order == DO_MONTH_FIRST ? month + 1 : day_of_year;
    int second = order == DO_MONTH_FIRST ? day_of_year : month + 1;
    put_two_digits(text, first);
    text[2] = '.';
    put_two_digits(text + 3, second);
    text[5] = '.';
    put_two_digits(text + 6, shown_year);
    text[8] = '\0';
    return text;
}

void date_split(DayNumber day, int *year, int *month, int *day_of_month)
{
    int year_index = 0, month_index = 0;
    split_day(day, &year_index, &month_index, day_of_month);
    *year = 1900 + year_index;
    *month = month_index + 1;
}

DayNumber date_join(int year, int month, int day_of_month)
{
    int year_index = year - 1900;
    if (year_index < 0 || year_index > 179 || month < 1 || month > 12 || day_of_month < 1)
        return 0;
    int month_end = month == 2 ? (is_leap(year_index) ? 29 : 28) : month_lengths[month - 1];
    if (day_of_month > month_end)
        return 0;
    long sum = day_sum(day_of_month, month, year_index);
    return sum <= LAST_DAY ? static_cast<DayNumber>(sum) : 0;
}

DayNumber date_typed_to_days(const char *text, DateOrder order)
{
    if (text == nullptr)
        return 0;
    for (const char *word : {"TODAY", "TOMORROW", "YESTERDAY"})
        if (std::strcmp(text, word) == 0)
            return date_to_days(text, order);
    if (std::strlen(text) != DATE_TEXT_LENGTH || !is_date_separator(text[2]) ||
        !is_date_separator(text[5]))
        return 0;
    int first = typed_part(text);
    int second = typed_part(text + 3);
    int year = typed_part(text + 6);
    if (first < 0 || second < 0 || year < 0)
        return 0;
    int day = order == DO_DAY_FIRST ? first : second;
    int month = order == DO_DAY_FIRST ? second : first;
    return date_join(windowed_year(year), month, day);
}
