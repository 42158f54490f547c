// The calendar's month drawn in a window of its own over the screen, and its keys.
#include "forms/calendar.h"

#include <cstdio>
#include <cstring>

#include "ui/console.h"
#include "ui/frame.h"
#include "ui/keys.h"

namespace
{

// The last day that a DayNumber of 16 bits can hold; a long, so that a sum beyond it can still be
// compared with it.
constexpr long LAST_DAY = 65535;

// 0 for Monday .. 6 for Sunday.
int weekday(DayNumber day)
{
    // Day 1 is a Monday and gives 0, day 7 gives 6. The day must be at least 1: day 0 would give
    // -1.
    return (day - 1) % 7;
}

// Takes a long, so that a step below day 1 arrives as it is and not wrapped: Up from day 3 gives
// -4, which becomes 1.
DayNumber clamp(long day)
{
    return static_cast<DayNumber>(day < 1 ? 1 : day > LAST_DAY ? LAST_DAY : day);
}

// The day of the month `months` away, its day of the month kept where that month has it.
DayNumber months_away(DayNumber day, int months)
{
    int year = 0, month = 0, dom = 0;
    date_split(day, &year, &month, &dom);
    // Months are counted from year 0, so that a step carries over the year's end: January 2024
    // less one is 24288 - 1 = 24287, which splits into year 2023 and month 12.
    int index = year * 12 + (month - 1) + months;
    int y = index / 12, m = index % 12 + 1;
    if (y < 1900)
        return 1;
    int length = date_month_length(y, m);
    if (length == 0)
        return static_cast<DayNumber>(LAST_DAY);
    DayNumber moved = date_join(y, m, dom < length ? dom : length);
    // The month can begin within the range and the wanted day still lie past its end: 31 May 2079
    // and a month on stops at 5 June 2079.
    return moved != 0 ? moved : static_cast<DayNumber>(LAST_DAY);
}

void draw(int col, int row, DayNumber day, TextAttr plain, TextAttr highlight)
{
    int year = 0, month = 0, dom = 0;
    date_split(day, &year, &month, &dom);
    console_set_attr(plain);
    frame_draw(col, row, CALENDAR_WIDTH, CALENDAR_HEIGHT, FRAME_SINGLE);
    char line[64];
    char title[32];
    std::snprintf(title, sizeof title, "%s %d", date_month_name(month), year);
    // The title is centred and filled with blanks to the 20 columns inside the frame, so that a
    // shorter one wipes the one before it. One of 8 characters gets 6 blanks on its left.
    int pad = (CALENDAR_WIDTH - 2 - static_cast<int>(std::strlen(title))) / 2;
    std::snprintf(line, sizeof line, "%*s%-*.*s", pad, "", CALENDAR_WIDTH - 2 - pad,
                  CALENDAR_WIDTH - 2 - pad, title);
    put_text_at(col + 1, row + 1, line);
    put_text_at(col + 1, row + 2, "Mo Tu We Th Fr Sa Su");
    const DayNumber first = static_cast<DayNumber>(day - dom + 1);
    const int length = date_month_length(year, month);
    // The cells before day 1 in the first week. With 6 of them a month of 31 days needs 37 cells,
    // hence the six weeks.
    const int lead = weekday(first);
    for (int week = 0; week < 6; ++week) {
        for (int d = 0; d < 7; ++d) {
            // Cells before the first and after the last day get a number outside the month and
            // stay blank, which also clears the days of the month drawn before.
            int n = week * 7 + d - lead + 1;
            char cell[12] = "  ";
            if (n >= 1 && n <= length)
                std::snprintf(cell, sizeof cell, "%2d", n);
            console_set_attr(n == dom ? highlight : plain);
            put_text_at(col + 1 + 3 * d, row + 3 + week, cell);
            console_set_attr(plain);
            // The seventh column has no gap after it: that cell is the frame's right side.
            if (d < 6)
                put_text_at(col + 3 + 3 * d, row + 3 + week, " ");
        }
    }
}

} // namespace

DayNumber calendar_move(DayNumber day, KeyCode key)
{
    int year = 0, month = 0, dom = 0;
    date_split(day, &year, &month, &dom);
    if (key_is(key, KC_LEFT))
        return clamp(day - 1L);
    if (key_is(key, KC_RIGHT))
        return clamp(day + 1L);
    if (key_is(key, KC_UP))
        return clamp(day - 7L);
    if (key_is(key, KC_DOWN))
        return clamp(day + 7L);
    if (key_is(key, KC_PGUP))
        return months_away(day, -1);
    if (key_is(key, KC_PGDN))
        return months_away(day, 1);
    if (key_is(key, KC_HOME))
        return clamp(day - dom + 1L);
    // day - dom is the last day of the month before, so adding the month's length gives this
    // month's last day.
    if (key_is(key, KC_END))
        return clamp(day - dom + static_cast<long>(date_month_length(year, month)));
    return day;
}

int calendar_run(const Form *form, int x0, int y0, DayNumber start, DayNumber *picked)
{
    TextInfo screen;
    console_get_info(&screen);
    if (screen.screen_width < CALENDAR_WIDTH || screen.screen_height < CALENDAR_HEIGHT)
        return 0;
    // The frame's left side stands one column before the field, so the days line up with its first
    // cell.
    int col = x0 - 1;
    if (col + CALENDAR_WIDTH - 1 > screen.screen_width)
        col = screen.screen_width - CALENDAR_WIDTH + 1;
    col = col < 1 ? 1 : col;
    int row = y0 + 1;
    // Without room below, the calendar ends on the row above the field: on 25 rows a field in row
    // 20 gets rows 10 to 19. Where that does not fit either, it takes the bottom rows of the
    // screen.
    if (row + CALENDAR_HEIGHT - 1 > screen.screen_height)
        row = y0 - CALENDAR_HEIGHT >= 1 ? y0 - CALENDAR_HEIGHT
                                        : screen.screen_height - CALENDAR_HEIGHT + 1;
    ConsoleWindow *window =
        console_window_open(col, row, col + CALENDAR_WIDTH - 1, row + CALENDAR_HEIGHT - 1);
    if (window == nullptr)
        return 0;
    ConsoleDrawing drawing;
    console_draw_begin(&drawing, window);
    // draw() counts columns and rows from the screen's corner, not from the window's.
    console_set_window(1, 1, screen.screen_width, screen.screen_height);
    const TextAttr plain = form->attr;
    // Foreground and background change places and the top bit is cleared: 0x1F becomes 0x71.
    const TextAttr highlight = static_cast<TextAttr>((plain << 4 | plain >> 4) & 0x7F);
    DayNumber day = start != 0 ? start : date_to_days("TODAY", DO_DAY_FIRST);
    day = day != 0 ? day : 1;
    int result = -1;
    set_cursor_shape(CS_HIDDEN);
    while (result < 0) {
        draw(col, row, day, plain, highlight);
        KeyCode key = key_read();
        if (key_char(key) == KC_CHAR_ENTER)
            result = 1;
        else if (key_char(key) == KC_CHAR_ESC)
            result = 0;
        else if (key != KC_MOUSE)
            day = calendar_move(day, key);
    }
    console_draw_end(&drawing);
    console_window_release(window);
    if (result == 1)
        *picked = day;
    return result;
}
