// Day numbers and their texts: typed dates, the keywords through the virtual console's clock,
// and every day of the range against the C++20 civil calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ui/virtual_console.h"
#include "values/date.h"

using namespace medoffice;

namespace
{

// Checks the conversion between calendar dates and day numbers, in which 1 is 1 January 1900,
// 65535 is 5 June 2079 and 0 means no date. Tables of named rows cover typed texts, keywords,
// written texts and joined dates, and one sweep compares the whole range with std::chrono. The
// keyword and window tests depend on the current day, so they use a fixture that starts the
// virtual console, and they set its clock before each call.
struct ToDaysRow {
    const char *name;
    const char *text;
    uint8_t order;
    DayNumber expected;
};

TEST(DateToDays, TypedDates)
{
    // Accepted texts have eight characters, two for each part. Years 01 to 99 mean 1901 to 1999
    // and 00 means 2000, so two plain digits cannot name 1900; its 365 days still count, which
    // makes 1 January 1901 day 366. For 29.02.96 the sum is 35064 for 1 January plus 31 and 28,
    // giving 35123.
    const ToDaysRow rows[] = {
        // anchors
        {"first day of 1901", "01.01.01", 1, 366},
        {"1 Jan 1996", "01.01.96", 1, 35064},
        {"mixed separators", "01/01.96", 1, 35064},
        {"both slashes", "01/01/96", 1, 35064},
        {"plus sign", "+1.01.96", 1, 35064},
        {"leading blank", " 1.01.96", 1, 35064},
        {"leap day 1996", "29.02.96", 1, 35123},
        {"after leap day 1996", "01.03.96", 1, 35124},
        {"last day of 1999", "31.12.99", 1, 36524},
        {"year 00 is 2000", "01.01.00", 1, 36525},
        {"2000 is a leap year", "29.02.00", 1, 36584},
        {"after leap day 2000", "01.03.00", 1, 36585},
        {"last day of 2000", "31.12.00", 1, 36890},
        {"negative year counts no years", "01.01.-5", 1, 1},
        // orders
        {"month first", "12.31.99", 2, 36524},
        {"day first refuses month 31", "12.31.99", 1, 0},
        {"every order but 1 reads month first", "12.31.99", 3, 36524},
        {"order 0 reads month first", "02.29.96", 0, 35123},
        // refusals
        {"29 Feb of an ordinary year", "29.02.97", 1, 0},
        {"31 April", "31.04.96", 1, 0},
        {"day 0", "00.01.96", 1, 0},
        {"month 13", "01.13.96", 1, 0},
        {"negative day", "-1.01.96", 1, 0},
        {"negative month", "01.-1.96", 1, 0},
        {"no digits", "  .  .96", 1, 0},
        {"too short", "1.1.96", 1, 0},
        {"wrong separator", "01-01-96", 1, 0},
        {"four-digit year", "01.01.1996", 1, 0},
        {"empty", "", 1, 0},
        {"lower-case keyword", "today", 1, 0},
        {"keyword with a blank", "TODAY ", 1, 0},
    };
    for (const ToDaysRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(date_to_days(row.text, row.order), row.expected);
    }
    EXPECT_EQ(date_to_days(nullptr, 1), 0);
}

// The console must be running before a test sets its clock, and it is stopped after each test so
// that the next one starts its own.
class DateKeywords : public ::testing::Test
{
  protected:
    void SetUp() override { vconsole_start(80, 25); }
    void TearDown() override { vconsole_stop(); }
};

TEST_F(DateKeywords, FollowTheClock)
{
    struct Row {
        const char *name;
        int day, month, year;
        const char *word;
        DayNumber expected;
    };
    // A day past the range must give 0 because a number cut to 16 bits could pass for a real date:
    // 31 December 2079 would be day 65744, which wraps to 208, a day in July 1900.
    const Row rows[] = {
        {"today 1 Mar 1996", 1, 3, 1996, "TODAY", 35124},
        {"tomorrow on 31 Dec 1999", 31, 12, 1999, "TOMORROW", 36525},
        {"yesterday on 1 Mar 2000", 1, 3, 2000, "YESTERDAY", 36584},
        {"yesterday on 1 Mar 1900", 1, 3, 1900, "YESTERDAY", 59},
        {"today on the first day", 1, 1, 1900, "TODAY", 1},
        {"today on the last day", 5, 6, 2079, "TODAY", 65535},
        // outside the range of day numbers: no date rather than a wrapped number
        {"yesterday before the first day", 1, 1, 1900, "YESTERDAY", 0},
        {"tomorrow after the last day", 5, 6, 2079, "TOMORROW", 0},
        {"today after the last day", 6, 6, 2079, "TODAY", 0},
        {"today at the end of 2079", 31, 12, 2079, "TODAY", 0},
        {"today in 2200", 1, 1, 2200, "TODAY", 0},
        {"today in 1850", 1, 1, 1850, "TODAY", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The clock takes day, month, year, the reverse of date_join, and must be set first
        // because the keyword is resolved during the call.
        vconsole_set_date(row.day, row.month, row.year);
        EXPECT_EQ(date_to_days(row.word, 1), row.expected);
    }
}

TEST(DaysToDate, Texts)
{
    struct Row {
        const char *name;
        DayNumber day;
        uint8_t order;
        const char *expected;
    };
    // Writing and reading treat odd orders differently: orders 0 and 3 write day first here, while
    // date_to_days reads them month first. A text of 1900 does not read back either, since day 1
    // gives 01.01.00, which is read as 1 January 2000, day 36525.
    const Row rows[] = {
        {"first day", 1, 1, "01.01.00"},
        {"28 Feb 1900", 59, 1, "28.02.00"},
        {"1900 has no 29 Feb", 60, 1, "01.03.00"},
        {"leap day 2000 day first", 36584, 1, "29.02.00"},
        {"leap day 2000 month first", 36584, 2, "02.29.00"},
        {"order 3 writes day first", 36524, 3, "31.12.99"},
        {"order 0 writes day first", 36524, 0, "31.12.99"},
        {"last day", 65535, 1, "05.06.79"},
        {"no date", 0, 1, "        "},
        {"no date month first", 0, 2, "        "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(days_to_date(row.day, row.order), row.expected);
    }
}

TEST(DaysToDate, MonthTableStaysUnchanged)
{
    // Both calls work on February of a leap year, where the length 29 is needed. The shared table
    // must still say 28 afterwards, or later dates in ordinary years would shift by a day.
    days_to_date(36584, 1);
    date_to_days("29.02.00", 1);
    const uint16_t expected[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(month_lengths[m], expected[m]) << "month " << m + 1;
}

// Every day of the range, written in both orders and split into year, month and day, against the
// civil calendar; the days of 1901-2000 read back to themselves, and every split joins back.
TEST(DaysToDate, EveryDayAgreesWithTheCivilCalendar)
{
    using namespace std::chrono;
    // With 31 December 1899 as day zero, adding n days gives the date of day number n without a
    // correction.
    const sys_days day_zero = sys_days{1899y / December / 31};
    // The sweep stops after ten failures, so one wrong rule does not report thousands of days.
    int failures = 0;
    // The counter is wider than 16 bits because it has to reach 65536 for the loop to end.
    for (unsigned day = 1; day <= 65535 && failures < 10; ++day) {
        year_month_day date{day_zero + days{day}};
        int y = static_cast<int>(date.year()) % 100;
        unsigned m = static_cast<unsigned>(date.month());
        unsigned d = static_cast<unsigned>(date.day());
        char day_first[16], month_first[16];
        std::snprintf(day_first, sizeof day_first, "%02u.%02u.%02d", d, m, y);
        std::snprintf(month_first, sizeof month_first, "%02u.%02u.%02d", m, d, y);
        DayNumber n = static_cast<DayNumber>(day);
        // Each text is copied into a string before the next call, so the comparison does not
        // depend on how long the returned pointer stays valid.
        std::string written1 = days_to_date(n, 1);
        std::string written2 = days_to_date(n, 2);
        int split_year = 0, split_month = 0, split_day = 0;
        date_split(n, &split_year, &split_month, &split_day);
        bool ok = written1 == day_first && written2 == month_first &&
                  split_year == static_cast<int>(date.year()) &&
                  split_month == static_cast<int>(m) && split_day == static_cast<int>(d) &&
                  date_join(split_year, split_month, split_day) == n;
        // Days 366 to 36890 run from 1 January 1901 to 31 December 2000, the hundred years in
        // which a two-digit year is read as the year it was written from.
        if (day >= 366 && day <= 36890)
            ok = ok && date_to_days(written1.c_str(), 1) == n &&
                 date_to_days(written2.c_str(), 2) == n;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "day " << day << ": wrote " << written1 << " / " << written2
                          << ", expected " << day_first << " / " << month_first;
        }
    }
}

TEST(DateJoin, RefusesDaysOutsideTheCalendarAndTheRange)
{
    struct Row {
        const char *name;
        int year, month, day;
        DayNumber expected;
    };
    const Row rows[] = {
        {"first day", 1900, 1, 1, 1},          {"last day", 2079, 6, 5, 65535},
        {"leap day 2000", 2000, 2, 29, 36584}, {"1900 has no 29 Feb", 1900, 2, 29, 0},
        {"31 April", 2015, 4, 31, 0},          {"month 0", 2015, 0, 1, 0},
        {"month 13", 2015, 13, 1, 0},          {"day 0", 2015, 1, 0, 0},
        {"before the range", 1899, 12, 31, 0}, {"after the range", 2079, 6, 6, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(date_join(row.year, row.month, row.day), row.expected);
    }
}

// Typed two-digit years fall in the window of 89 years before the clock's year to 10 after it,
// kept inside the range; the stored dates' reading (date_to_days) keeps its own rule.
TEST_F(DateKeywords, TwoDigitYearsTypedUseTheWindowAroundToday)
{
    struct Row {
        const char *name;
        int clock_year;
        int two_digits;
        int year;
    };
    // The window spans 100 years, so two digits match exactly one of them: in 2026 it runs from
    // 1937 to 2036. In 2075 it would reach 2085, so it is moved back to end at 2079, and 85
    // becomes 1985. In 1950 it would begin in 1861, so it starts at 1900 instead.
    const Row rows[] = {
        {"this year", 2026, 26, 2026},
        {"ten years ahead", 2026, 36, 2036},
        {"eleven years ahead is a century back", 2026, 37, 1937},
        {"00 near 2026", 2026, 0, 2000},
        {"99 near 2026", 2026, 99, 1999},
        {"window kept inside the range", 2075, 85, 1985},
        {"window kept inside the range, 79", 2075, 79, 2079},
        {"window at the start of the range", 1950, 99, 1999},
        {"window at the start of the range, 00", 1950, 0, 1900},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        vconsole_set_date(1, 6, row.clock_year);
        EXPECT_EQ(date_window_year(row.two_digits), row.year);
    }
}

// Every layout writes the day's parts in its order; messages write the year in full.
TEST(DateText, LayoutsOfBothOrdersAndYearLengths)
{
    const DayNumber day = date_join(1931, 3, 15);
    EXPECT_STREQ(date_text(day, date_layout(DO_DAY_FIRST, 4)), "15.03.1931");
    EXPECT_STREQ(date_text(day, date_layout(DO_MONTH_FIRST, 4)), "03.15.1931");
    EXPECT_STREQ(date_text(65535, date_layout(DO_DAY_FIRST, 4)), "05.06.2079");
    EXPECT_STREQ(date_text(day, date_layout(7, 2)), "15.03.31") << "day first as days_to_date";
    // No date is written as blanks of the same length as a date in that layout, ten here and eight
    // with a two-digit year.
    EXPECT_STREQ(date_text(0, date_layout(DO_DAY_FIRST, 4)), "          ");
    EXPECT_EQ(date_month_length(2025, 2), 28);
    EXPECT_EQ(date_month_length(2000, 2), 29);
    EXPECT_EQ(date_month_length(1900, 2), 28);
    // A year past the range has no month lengths, so January 2080 gives 0 instead of 31.
    EXPECT_EQ(date_month_length(2080, 1), 0);
    EXPECT_STREQ(date_month_name(4), "April");
}

} // namespace
