// The single-line editor: edits a length-prefixed string in place on the screen, in overwrite or
// insert mode, until Enter. Owns the EditString byte layout and the program-wide insert mode.
#pragma once

#include <cstdint>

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
using namespace medoffice;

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
