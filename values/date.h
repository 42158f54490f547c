// Calendar dates as day numbers. Day 1 is 1 January 1900, day 366 is 1 January 1901, day 36525 is
// 1 January 2000 and day 65535 is 5 June 2079; 0 is no date. Years are written with two digits;
// a year index (years since 1900) is a leap year when it is divisible by 4 and not 0.
#pragma once

#include <cstdint>

typedef uint16_t DayNumber; // 0 no date, 1..65535 a day

typedef uint8_t DateOrder;
enum : uint8_t {
    DO_DAY_FIRST = 1,   // 31.12.99
    DO_MONTH_FIRST = 2, // 12.31.99
};

namespace medoffice
{
// January to December; February has 29 days in a leap year.
extern const uint16_t month_lengths[12];
} // namespace medoffice

// The length of a date's text, DD.MM.YY.
enum { DATE_TEXT_LENGTH = 8 };

// The words that name a day relative to today, in the order of their date codes
// (values/form_records.h); date_to_days takes them in upper case only.
struct DateWord {
    const char *word;
    int days; // from today
};
inline constexpr DateWord date_words[] = {{"YESTERDAY", -1}, {"TODAY", 0}, {"TOMORROW", 1}};
// The same words in German, typed into the date fields of a form that names German.
inline constexpr DateWord date_words_de[] = {{"GESTERN", -1}, {"HEUTE", 0}, {"MORGEN", 1}};

// How a date text lays out its three parts: their order, the digits of the year and the
// separator between the parts. A field's DateOrder picks its row of date_layouts; the texts of
// days_to_date have two-digit years, and messages write the same order with four. A field of a
// second-version form may name a layout with a four-digit year instead (date_formats).
enum DatePart : uint8_t { DATE_PART_DAY, DATE_PART_MONTH, DATE_PART_YEAR };
struct DateLayout {
    DatePart parts[3];    // in the order written
    uint8_t year_digits;  // 2 or 4
    char separator = '.'; // '.' or '-'
};
struct DateOrderLayout {
    DateOrder order;
    DateLayout layout;
};
// The first row serves every order that no row names, as days_to_date writes them day first.
inline constexpr DateOrderLayout date_layouts[] = {
    {DO_DAY_FIRST, {{DATE_PART_DAY, DATE_PART_MONTH, DATE_PART_YEAR}, 2}},
    {DO_MONTH_FIRST, {{DATE_PART_MONTH, DATE_PART_DAY, DATE_PART_YEAR}, 2}},
};

// The layouts of four-digit years that a date field may be shown and typed in, by number (0 is
// none: the field's DateOrder with two digits), with the DateOrder that a reader without them
// takes from the field's style byte.
typedef uint8_t DateFormat;
enum : uint8_t { DATE_FORMAT_DMY = 1, DATE_FORMAT_MDY = 2, DATE_FORMAT_ISO = 3 };
struct DateFormatLayout {
    DateFormat format;
    const char *name; // as written in form sources and docs
    DateOrder order;
    DateLayout layout;
};
inline constexpr DateFormatLayout date_formats[] = {
    {DATE_FORMAT_DMY,
     "DD.MM.YYYY",
     DO_DAY_FIRST,
     {{DATE_PART_DAY, DATE_PART_MONTH, DATE_PART_YEAR}, 4, '.'}},
    {DATE_FORMAT_MDY,
     "MM.DD.YYYY",
     DO_MONTH_FIRST,
     {{DATE_PART_MONTH, DATE_PART_DAY, DATE_PART_YEAR}, 4, '.'}},
    {DATE_FORMAT_ISO,
     "YYYY-MM-DD",
     DO_DAY_FIRST,
     {{DATE_PART_YEAR, DATE_PART_MONTH, DATE_PART_DAY}, 4, '-'}},
};
// The row of a format; null for 0 and every number no row has.
constexpr const DateFormatLayout *date_format_row(DateFormat format)
{
    for (const DateFormatLayout &row : date_formats)
        if (row.format == format)
            return &row;
    return nullptr;
}

// The layout of the order, with a year of year_digits digits (2 or 4).
DateLayout date_layout(DateOrder order, int year_digits);
// The length of a text in the layout.
constexpr int date_layout_length(const DateLayout &layout)
{
    return 6 + layout.year_digits;
}
// Where part k (0 to 2, in the order written) begins in a text of the layout, and its length.
constexpr int date_part_length(const DateLayout &layout, int k)
{
    return layout.parts[k] == DATE_PART_YEAR ? layout.year_digits : 2;
}
constexpr int date_part_start(const DateLayout &layout, int k)
{
    return k == 0 ? 0 : date_part_start(layout, k - 1) + date_part_length(layout, k - 1) + 1;
}
// The longest text of any layout, DD.MM.YYYY or YYYY-MM-DD.
enum { DATE_TEXT_MAX = 10 };

// The day in the layout, in a static buffer that the next call overwrites; day 0 (no date) is
// blanks of the layout's length.
const char *date_text(DayNumber day, const DateLayout &layout);

// A typed date of exactly 8 characters (DD.MM.YY, or MM.DD.YY for every order but 1; '.' or '/'
// as separators; each part read as blanks, an optional sign and digits; a year that reads as 0 is
// 2000, 1..99 are 1901..1999, and a negative one counts no whole years) or one of the upper-case
// words TODAY, TOMORROW, YESTERDAY (the clock's local date, moved by a calendar day) to its day
// number; 0 when the text is neither, or when the clock's date lies outside 1 January 1900 ..
// 5 June 2079.
DayNumber date_to_days(const char *text, DateOrder order);

// The day as DATE_TEXT_LENGTH characters, MM.DD.YY for order 2 and DD.MM.YY for every other
// order (years 1900 and 2000 both as 00), in a static buffer that the next call overwrites. Day 0
// (no date) is 8 blanks.
const char *days_to_date(DayNumber day, DateOrder order);

// The calendar date of a day from 1 to 65535: the year in full (1900..2079), month 1..12, day of
// the month 1..31.
void date_split(DayNumber day, int *year, int *month, int *day_of_month);
// The day number of a calendar date, year in full; 0 when there is no such day or it lies outside
// 1 January 1900 .. 5 June 2079.
DayNumber date_join(int year, int month, int day_of_month);

// The days of the month (1..12) of the year in full, 1900..2079; 0 for another month or year.
int date_month_length(int year, int month);
// The month's English name, "January" to "December"; "" for another number.
const char *date_month_name(int month);

// The full year that a two-digit year typed by a user stands for: the one of the 100 years from 89
// years before the clock's year to 10 years after it (moved back to end in 2079 when that would
// pass the range, forward to begin in 1900), so that dates of birth and appointments near today
// both come out right.
int date_window_year(int two_digits);
