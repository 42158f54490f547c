// The single-line editor: edits a length-prefixed string in place on the screen, in overwrite or
// insert mode, until Enter. Owns the EditString byte layout and the program-wide insert mode.
#pragma once

#include <cstdint>

#include "../ui/console.h"

// An EditString is a byte array owned by the caller, at least edit_size(byte 0) bytes long:
//   byte 0      maximum length m of the text, 1..255: characters in TEXT_CP437, columns in
//               TEXT_UTF8 (ui/text.h)
//   byte 1      length of the text in bytes as left by the last line_edit, 255 for a longer one
//               (written, never read)
//   byte 2 on   the text in the program's mode (code page 437 or UTF-8), ended by a NUL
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
// Bytes an EditString of m needs in the mode: m + 3 in TEXT_CP437; in TEXT_UTF8 4 x m + 3, and
// line_edit keeps its text within 4 x m bytes (a character that would pass them finds no room).
constexpr int edit_size(int m, TextMode mode)
{
    return mode == TEXT_UTF8 ? 4 * m + 3 : m + 3;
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
// entry is cut to m columns, never inside a character. Characters go in whole: in TEXT_UTF8 a
// typed character of any script (KC_TEXT), a wide one over two columns, and every step moves,
// deletes and inserts by character. A paste (KC_PASTE) goes in at the cursor as typed characters,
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

// Bytes a field's text can take in TEXT_UTF8, its NUL included (m + 1 suffice in TEXT_CP437).
constexpr int LINE_EDIT_TEXT_SIZE = LINE_EDIT_MAX * static_cast<int>(TEXT_GRAPHEME_MAX) + 1;

// A field edited by the line editor's steps: its place, the work line and the cursor index. A
// field may show fewer columns than its characters: the part shown then follows the cursor.
// The work line has one character a column (ui/text.h), a wide character followed by TEXT_TRAIL
// in the column it also takes; the cursor never stands on a TEXT_TRAIL.
struct LineEditField {
    int x0, y0;                   // start of the field, relative to the text window
    int m;                        // 0..LINE_EDIT_MAX columns
    int p;                        // the cursor's column index, 0..m
    TextChar line[LINE_EDIT_MAX]; // line[0..m-1], padded with blanks (' ')
    int columns;                  // 0..m shown from x0; the cursor at x0 + p - first
    int first;                    // index of the first column shown, first <= p <= first +
                                  // columns
    int room;                     // bytes its text may take in TEXT_UTF8, at most
                                  // LINE_EDIT_TEXT_SIZE - 1
    // Each typed or pasted character passes this filter, which sees the field as it is before
    // the character goes in: the character to put in (it may be another) or 0 to refuse it with a
    // beep. Null takes every character.
    TextChar (*accept)(const LineEditField *field, TextChar ch, void *context);
    void *context;     // for the filter
    bool editing_keys; // the word and clearing keys act (line_edit_step); off for line_edit
    bool markers;      // a field of more characters than columns shows LINE_EDIT_MORE_LEFT and
                       // LINE_EDIT_MORE_RIGHT over its first and last column where the text goes
                       // on past them, and its cursor never rests on one (3 columns or more)
    bool mask;         // each column up to the text's last non-blank one is drawn as '*' (a
                       // wide character as two), the rest blank; the work line keeps the text
};

// The markers of a scrolled field's cut ends: code page 437's triangles.
constexpr TextChar LINE_EDIT_MORE_LEFT = 0x11;  // ◄
constexpr TextChar LINE_EDIT_MORE_RIGHT = 0x10; // ►

// Starts a field of m columns (0..LINE_EDIT_MAX) at the cursor with the text (in the program's
// mode) cut or padded to m, never inside a character, draws it in the current attribute, puts
// the cursor at its start and sets the cursor shape from insert_mode; no filter, the room of
// LINE_EDIT_TEXT_SIZE - 1 bytes, the editing keys, markers and mask off.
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
// One key's editing step: a character from 32 (through the filter), a KC_TEXT character,
// Backspace, Del, Home, End, Left, Right, Ins or a paste; its result as above. A character finds
// no place where its columns would pass the field's last one (a wide character in the last
// column) or, in insert mode, where the blank columns at the end are fewer than its width.
// With editing_keys on, also the keys of line_edit_editing_key below.
int line_edit_step(LineEditField *f, KeyCode key);

// The editing keys of a field that has them on. A word is a run of characters other than the
// blank; the moves and deletes stop at the field's ends.
enum LineEditKey {
    LINE_KEY_NONE = 0,
    LINE_KEY_WORD_LEFT,    // Ctrl-Left, Alt-B: to the start of this word or the one before
    LINE_KEY_WORD_RIGHT,   // Ctrl-Right, Alt-F: to the start of the next word (the text's end)
    LINE_KEY_DELETE_LEFT,  // Ctrl-W, Alt-Backspace: the word before the cursor, up to it
    LINE_KEY_DELETE_RIGHT, // Ctrl-T, Ctrl-Del, Alt-D: from the cursor to the next word's start
    LINE_KEY_DELETE_END,   // Ctrl-K: from the cursor to the end of the field
    LINE_KEY_CLEAR,        // Ctrl-Y: the whole field, the cursor at its start
};
// Which of the editing keys the key is; LINE_KEY_NONE for every other key.
LineEditKey line_edit_editing_key(KeyCode key);
// Replaces the work line with the text (in the program's mode), cut or padded to m, puts the
// cursor at column p (clamped to 0..m, and to the start of the character it falls in) and draws
// the field.
void line_edit_set(LineEditField *f, const char *text, int p);
// Whether a character of one column typed now would find a place: the cursor is inside the field
// and, in insert mode, the last place is free.
bool line_edit_has_room(const LineEditField *f);
// The work line without its trailing blanks into out (in TEXT_CP437 m + 1 bytes, in TEXT_UTF8
// LINE_EDIT_TEXT_SIZE), in the program's mode, NUL-ended; its length in bytes.
int line_edit_result(const LineEditField *f, char *out);
