// Notes: text fields of several rows (the `lines` addition, two or more), their text word-wrapped
// over the rows, a line break of its own ending a row. Owns the wrapping, the note drawn at rest,
// and typing into it: Enter breaks the line, Up and Down move by row and leave the note at its
// first and last row, and a character that would need more rows or columns than the field has
// is refused with the reason.
#pragma once

#include <cstddef>

#include "../ui/console.h"
#include "../ui/text.h"
#include "../values/form_records.h"

// Whether the field is a note: a text field with two rows or more.
bool note_field(const FormField *field);
// The columns of each of a note's rows: its `columns`, else its width divided by its rows.
int note_columns(const FormField *field);

// The most characters a note holds: a text field's width is at most 255 columns.
enum { NOTE_CHARS_MAX = 255 };

// A note being typed into. It holds the text and the cursor; note_entry_key draws.
struct NoteEntry {
    TextChar text[NOTE_CHARS_MAX]; // the characters, '\n' for a line break
    int n;                         // characters held, 0..NOTE_CHARS_MAX
    int p;                         // the cursor, 0..n: before text[p]
    int x0, y0;                    // the screen cell of its first row's first column
    int columns;                   // of each row, 1..255
    int lines;                     // rows, 2..255
    int rows_shown;                // rows the screen shows, 0..lines
    int room;                      // columns of each row the screen shows, 0..columns
    int width;                     // the most columns of text, a line break counting one
    int bytes;                     // the most bytes of its UTF-8
    int want;                      // the column Up and Down keep; -1: the cursor's own
};

// Starts typing into the note at the screen cell (x0, y0), `rows_shown` of its rows and `room`
// columns of each on the screen: its text, the cursor at its start; draws it in the current
// attribute.
void note_entry_start(NoteEntry *e, const FormField *field, int x0, int y0, int rows_shown,
                      int room);

// Results of note_entry_key.
enum {
    NOTE_KEY_NONE = 0,     // not a key of the note: nothing changed
    NOTE_KEY_DONE = 1,     // done, drawn
    NOTE_KEY_REFUSED = 2,  // refused, nothing changed; the reason in reason ("" for a beep alone)
    NOTE_KEY_UP_OUT = 3,   // Up on the first row: the previous field
    NOTE_KEY_DOWN_OUT = 4, // Down on the last row: the next field
};
// One key: a character or KC_TEXT (inserted), Enter (a line break), Backspace, Del, Left, Right,
// Home and End (of the row), Up, Down, Ctrl-Y (the note emptied) or a paste (its line breaks kept,
// tabs as blanks, other controls left out, cut with a beep where the note is full).
int note_entry_key(NoteEntry *e, KeyCode key, char *reason, std::size_t size);

// Puts the cursor on its cell.
void note_entry_place_cursor(const NoteEntry *e);
// Moves the cursor to the character at the screen cell (col, row) of the note's rows shown, or the
// nearest place of its row; below the text's last row, to the end of the text. Does not draw.
void note_entry_place(NoteEntry *e, int col, int row);
// The note's text as UTF-8, line breaks as '\n', into out (size bytes, NUL-ended, cut at a whole
// character where it does not fit).
void note_entry_text(const NoteEntry *e, char *out, std::size_t size);

// Draws the field's note at rest at (col, row) of the current window in the current attribute:
// `rows` of its rows (at most its lines), each padded to its columns and cut to `room` columns.
void note_draw(const FormField *field, int col, int row, int room, int rows);
