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

// A date that a user typed: like date_to_days, but each of the three parts must hold a digit,
// the year must not be negative, and a two-digit year is the one of the 100 years from 89 years
// before the clock's year to 10 years after it (moved back to end in 2079 when that would pass the
// range), so that dates of birth and appointments near today both come out right; the words
// TODAY, TOMORROW, YESTERDAY as in date_to_days. 0 when the text is none of these.
DayNumber date_typed_to_days(const char *text, DateOrder order);
