// The month calendar of a date field (F2): a framed month under or above the field, a day
// highlighted, moved by the arrows (a day, a week), PgUp and PgDn (a month), Home and End (the
// month's first and last day); Enter takes the highlighted day, Esc leaves it. Owns its layout
// (Monday first; day 1, 1 January 1900, is a Monday) and its keys.
#pragma once

#include "../values/date.h"
#include "../values/form_records.h"

// The calendar's size with its frame.
enum { CALENDAR_WIDTH = 22, CALENDAR_HEIGHT = 10 };

// Runs the calendar for a field whose first cell is at screen (x0, y0), in the form's colours,
// starting on `start` (today when 0). 1 with the day taken in *picked; 0 for Esc, or when the
// screen has no room for it, *picked unchanged. The screen under it is put back.
int calendar_run(const Form *form, int x0, int y0, DayNumber start, DayNumber *picked);

// The day a key moves the highlighted day to (the same day for a key that does not move it),
// within 1 January 1900 .. 5 June 2079: Left and Right a day, Up and Down a week, PgUp and PgDn
// a month (the day of the month kept where the month has it, else its last), Home and End the
// month's first and last day.
DayNumber calendar_move(DayNumber day, KeyCode key);
