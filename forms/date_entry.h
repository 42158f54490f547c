// Typing into a date field: a mask of places in the field's layout (DD.MM.YY, or MM.DD.YY for the
// month-first order) that digits fill, passing over the separators, or one of the date words;
// + and - step a day. A pasted date, and a date given to formtool's --set, are read by typing
// their characters into an empty mask. Owns the century of the year typed (kept while a digit
// of the year shown stays, taken from four digits typed, else the window of two-digit years), the
// empty mask, and the reasons why a typed date is refused.
#pragma once

#include <cstddef>

#include "../ui/console.h"
#include "../values/date.h"
#include "../values/form_records.h"

// A date being typed. It only holds the text and the cursor: the caller draws them.
struct DateEntry {
    DateLayout layout;             // the field's (date_entry_layout)
    int length;                    // of the layout's text
    char line[DATE_TEXT_MAX + 1];  // the mask (digits, blank places, separators) or a word
    int p;                         // the cursor, 0..length; never on a separator of the mask
    char shown[DATE_TEXT_MAX + 1]; // the line on entry
    DayNumber given;               // the day shown on entry; 0 for none
    int century;                   // of the year shown (19 for 1931); 0: the window picks it
    int run;                       // digits typed one after another into the year, from its
                                   // first place (3 and 4: a year of four digits)
    char run_digits[4];
    bool word; // the line holds a word, not the mask
};

// The layout the field's date is shown and typed in: its format's, of a four-digit year
// (date_formats), else its DateOrder's with two digits.
DateLayout date_entry_layout(const FormField *field);
// The same with the year in full, as messages write the field's dates.
DateLayout date_entry_full_layout(const FormField *field);

// Starts typing into the field's date: its text as shown (the empty mask for no date), the
// cursor at its start, the century of its year.
void date_entry_start(DateEntry *d, const FormField *field);

// Results of date_entry_key.
enum { DATE_KEY_NONE = 0, DATE_KEY_DONE = 1, DATE_KEY_REFUSED = 2 };

// One key typed into the date. Digits fill the places (a year of four digits typed from its
// first place keeps its century and shows its last two); '.' or '/' passes a separator, and
// after one digit makes it a part of two (1 is 01); a blank and Del empty a place and move on,
// Backspace empties the place before; Home, End, Left and Right move over the places; a letter
// starts a word in a date that is empty or as shown on entry; + and - step a day from the date
// typed (today for none); a paste (KC_PASTE) is read whole (date_entry_read). DATE_KEY_DONE
// when the key changed or moved something; DATE_KEY_REFUSED when it was refused, nothing
// changed, with the reason in reason ("" when the beep says enough); DATE_KEY_NONE for a key
// that is not the date's (Ins among them: typing here always overwrites).
int date_entry_key(DateEntry *d, const FormField *field, KeyCode key, char *reason,
                   std::size_t size);

// Puts the cursor at index i of the line (clamped to 0..length); on a separator of the mask, at
// the place after it. For a click on the field.
void date_entry_place(DateEntry *d, int i);

// Shows the day in the mask as if typed (a day picked from the calendar), the cursor at the
// start.
void date_entry_set_day(DateEntry *d, DayNumber day);

// Whether the line is as it was on entry: then it stands for the day shown, exactly.
bool date_entry_unchanged(const DateEntry *d);

// The day typed into the field: 1 read into *day (0 for no date, all places empty) and, in note
// (note_size bytes), the date with its year in full when the window of two-digit years picked
// its century and the field showed no date or one of another century before ("" otherwise);
// 0 refused, with the reason (an incomplete date, a year of one or three digits, a day that the
// month lacks, a word that is none or the beginning of two).
int date_entry_value(const DateEntry *d, const FormField *field, DayNumber *day, char *reason,
                     std::size_t size, char *note, std::size_t note_size);

// The text a date field is edited as: the day in the layout, or for day 0 the empty mask
// ("  .  .  "); a static buffer that the next call overwrites.
const char *date_entry_text(DayNumber day, const DateLayout &layout);
