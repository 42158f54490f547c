// Fuzz target: date_to_days on arbitrary text in the two orders and two values outside them. A
// text read as a day is 8 characters (or one of the three words, which never fail on a clock fixed
// by the virtual console), and in orders 1 and 2 days_to_date's text of a day from 1901 on reads
// back as the same day.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/virtual_console.h"
#include "values/date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        vconsole_start(80, 25);
        vconsole_set_date(15, 6, 1996);
        return true;
    }();
    (void)started;

    // The functions take C strings: the text ends at the first NUL.
    const auto *chars = reinterpret_cast<const char *>(data);
    std::string text(chars, strnlen(chars, size));
    const bool word = text == "TODAY" || text == "TOMORROW" || text == "YESTERDAY";
    for (int order_value : {0, 1, 2, 0xFF}) {
        const auto order = static_cast<DateOrder>(order_value);
        DayNumber day = date_to_days(text.c_str(), order);
        if (word) {
            if (day == 0)
                std::abort();
            continue;
        }
        if (day == 0)
            continue;
        std::string written = days_to_date(day, order);
        // Years read from 1901 (01) to 2000 (00); a negative year adds no years, so its day
        // lies in 1900, which is written with a year that reads back as 2000.
        if (written.size() != 8 || text.size() != 8 || day > 36890)
            std::abort();
        // Only orders 1 and 2 read and write the same way round; the others read the month
        // first and write the day first.
        if ((order == DO_DAY_FIRST || order == DO_MONTH_FIRST) && day >= 366 &&
            date_to_days(written.c_str(), order) != day)
            std::abort();
    }
    return 0;
}
