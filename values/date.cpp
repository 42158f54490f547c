// Calendar dates as day numbers: reading stored dates and the words TODAY, TOMORROW, YESTERDAY,
// and writing day numbers in the layouts of the date orders. Owns the epoch (day 1 is 1 January
// 1900), the leap rule (a year index divisible by 4 and not 0), the text of day 0 (blanks), the
// month names and the window of two-digit years that users type (89 years back to 10 ahead of
// the clock's year).
#include "values/date.h"

#include <cstring>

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

// Writes 0..99 as two digits (%02d); the place after them.
char *put_two_digits(char *out, int value)
{
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

} // namespace

DayNumber date_to_days(const char *text, DateOrder order)
{
    if (text == nullptr)
        return 0;
    for (const DateWord &word : date_words)
        if (std::strcmp(text, word.word) == 0)
            return keyword_day(word.days * 86400L);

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

} // namespace

DateLayout date_layout(DateOrder order, int year_digits)
{
    DateLayout layout = date_layouts[0].layout;
    for (const DateOrderLayout &row : date_layouts)
        if (row.order == order)
            layout = row.layout;
    layout.year_digits = year_digits == 4 ? 4 : 2;
    return layout;
}

const char *date_text(DayNumber day, const DateLayout &layout)
{
    static char text[DATE_TEXT_MAX + 1];
    int length = date_layout_length(layout);
    std::memset(text, ' ', static_cast<size_t>(length));
    text[length] = '\0';
    if (day == 0)
        return text;
    int year = 0, month = 0, day_of_month = 0;
    split_day(day, &year, &month, &day_of_month);
    for (int k = 0; k < 3; ++k) {
        char *at = text + date_part_start(layout, k);
        if (k > 0)
            at[-1] = layout.separator;
        if (layout.parts[k] == DATE_PART_DAY)
            put_two_digits(at, day_of_month);
        else if (layout.parts[k] == DATE_PART_MONTH)
            put_two_digits(at, month + 1);
        else if (layout.year_digits == 4)
            put_two_digits(put_two_digits(at, 19 + year / 100), year % 100);
        else
            put_two_digits(at, year % 100);
    }
    return text;
}

const char *days_to_date(DayNumber day, DateOrder order)
{
    static char text[DATE_TEXT_LENGTH + 1];
    std::memcpy(text, date_text(day, date_layout(order, 2)), sizeof text);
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
    if (day_of_month < 1 || day_of_month > date_month_length(year, month))
        return 0;
    long sum = day_sum(day_of_month, month, year - 1900);
    return sum <= LAST_DAY ? static_cast<DayNumber>(sum) : 0;
}

int date_month_length(int year, int month)
{
    if (year < 1900 || year > 2079 || month < 1 || month > 12)
        return 0;
    return month == 2 && is_leap(year - 1900) ? 29 : month_lengths[month - 1];
}

const char *date_month_name(int month)
{
    static constexpr const char *names[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

int date_window_year(int two_digits)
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
