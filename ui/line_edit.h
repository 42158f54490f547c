// The single-line editor: edits a length-prefixed string in place on the screen, in overwrite or
// insert mode, until Enter. Owns the EditString byte layout and the program-wide insert mode.
#pragma once

#include <cstdint>

#include "../ui/console.h"

// An EditString is a byte array owned by the caller, at least (byte 0) + 3 bytes long:
//   byte 0      maximum length m of the text, 1..255
//   byte 1      length of the text as left by the last line_edit (written, never read)
//   byte 2 on   the text in code page 437, ended by a NUL
typedef uint8_t EditString;

enum { EDIT_MAX = 0, EDIT_LENGTH = 1, EDIT_TEXT = 2 };

inline uint8_t edit_max(const EditString *s)
{
    return s[EDIT_MAX];
}
inline uint8_t edit_length(const EditString *s)
{
    return s[EDIT_LENGTH];
}
inline char *edit_text(EditString *s)
{
    return reinterpret_cast<char *>(s + EDIT_TEXT);
}

namespace medoffice
{
// 0 overwrite, 1 insert; toggled by Ins and kept from one line_edit to the next.
extern int insert_mode;
} // namespace medoffice

// Edits s in a field of m columns starting at the cursor, in the current attribute; m + 1
// columns must fit on that row of the text window. Returns only on Enter, with byte 1 of s the
// length of the text without trailing blanks and that text from byte 2, NUL-ended; the field
// stays on the screen as last shown and the cursor shape is normal. A text longer than m on
// entry is cut to m characters. A paste (KC_PASTE) goes in at the cursor as typed characters,
// its line breaks and tabs as blanks (those that end it dropped), cut with a beep where the field
// is full; it never ends the edit. Result: the address of byte 2 of s.
char *line_edit(EditString *s);
// The same for a caller that keeps its EditString in a char array.
inline char *line_edit(char *s)
{
    return line_edit(reinterpret_cast<EditString *>(s));
}

// ---- The editing steps, for widgets with a key loop of their own ----------------------------

enum { LINE_EDIT_MAX = 255 };

// A field edited by the line editor's steps: its place, the work line and the cursor index. A
// field may show fewer columns than its characters: the part shown then follows the cursor.
struct LineEditField {
    int x0, y0;                   // start of the field, relative to the text window
    int m;                        // 0..LINE_EDIT_MAX characters
    int p;                        // the cursor index, 0..m
    char line[LINE_EDIT_MAX + 1]; // line[0..m-1], padded with blanks
    int columns;                  // 0..m shown from x0; the cursor at x0 + p - first
    int first;                    // index of the first character shown, first <= p <= first +
                                  // columns
    // Each typed or pasted character passes this filter, which sees the field as it is before
    // the character goes in: the character to put in (it may be another) or 0 to refuse it with a
    // beep. Null takes every character.
    uint8_t (*accept)(const LineEditField *field, uint8_t ch, void *context);
    void *context; // for the filter
};

// Starts a field of m columns (0..LINE_EDIT_MAX) at the cursor with the text cut or padded to m,
// draws it in the current attribute, puts the cursor at its start and sets the cursor shape from
// insert_mode; no filter.
void line_edit_start(LineEditField *f, const char *text, int m);
// The same for a field of m characters shown in `columns` columns (clamped to 0..m; 0 shows
// nothing): the part shown scrolls so that the cursor stays in it or on the column after it.
void line_edit_start_scrolled(LineEditField *f, const char *text, int m, int columns);

// Results of line_edit_step.
enum {
    LINE_EDIT_NO_STEP = 0, // not an editing key (Enter, Esc, Tab, other control characters and
                           // function keys): nothing changed
    LINE_EDIT_DONE = 1,    // the key's step is done
    LINE_EDIT_REFUSED = 2, // the filter refused the character, or a paste lost characters: the
                           // step beeped (what of a paste found a place went in)
    LINE_EDIT_FULL = 3,    // a typed character found no place (the cursor at the end, or in
                           // insert mode the last place used): nothing changed, nothing beeped
};
// One key's editing step: a character from 32 (through the filter), Backspace, Del, Home, End,
// Left, Right, Ins or a paste; its result as above.
int line_edit_step(LineEditField *f, KeyCode key);
// Replaces the work line with the text, cut or padded to m, puts the cursor at index p
// (clamped to 0..m) and draws the field.
void line_edit_set(LineEditField *f, const char *text, int p);
// Whether a character typed now would find a place: the cursor is inside the field and, in
// insert mode, the last place is free.
bool line_edit_has_room(const LineEditField *f);
// The work line without its trailing blanks into out (m + 1 bytes); its length.
int line_edit_result(const LineEditField *f, char *out);
