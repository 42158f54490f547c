// The message box: one framed box of printf-formatted lines, shown over the screen until Enter,
// optionally with one input field run by the line editor. Owns the single global box state, its
// line copies and the save buffer of the screen under it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../ui/console.h"
#include "../ui/line_edit.h"

enum { MSGBOX_MAX_LINES = 23, MSGBOX_LINE_BUFFER = 130 };

struct MessageBox {
    int16_t active;                // 1 from msgbox_begin to msgbox_end, else 0
    ConsoleWindow *saved_screen;   // the screen under the box from msgbox_show, or null; owned
    int16_t height;                // line_count + 2
    int16_t width;                 // columns with both frame lines, >= 4
    TextAttr frame_attr;           // the frame
    TextAttr text_attr;            // the inside and the lines
    TextAttr input_attr;           // the input field; frame_attr unless msgbox_add_input set it
    FrameStyle frame_style;        // 1 single, 2 double, 3 blanks
    uint8_t has_input;             // 1 once an input field is registered
    int16_t input_col;             // 1 = first column of the lines' text
    int16_t input_row;             // 1..line_count
    EditString *input;             // the caller's string, not owned; null without a field
    int16_t line_count;            // 0..MSGBOX_MAX_LINES
    char *lines[MSGBOX_MAX_LINES]; // lines[0..line_count-1] owned copies, the rest null
};

namespace medoffice
{
// The box; all 0 and null at program start.
extern MessageBox message_box;
} // namespace medoffice

// Starts an empty box with these colours. 0, or 1 (nothing changed) when a box is active or the
// frame style is not 1, 2 or 3.
int msgbox_begin(TextAttr frame_attr, TextAttr text_attr, FrameStyle frame_style);

// Formats one line (at most MSGBOX_LINE_BUFFER - 1 characters of output; a NUL in it ends the
// line), drops its characters 1..31 and adds it, widening the box to length + 4. 0, or 1
// (nothing changed) when no box is active, it holds MSGBOX_MAX_LINES lines, the output does not
// fit the line buffer, the line is longer than screen columns - 4, or no memory is left for its
// copy.
int msgbox_print(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Registers s as the input field on line `row`, from column `col` of the lines' text (1 = its
// first column), in colour attr (0: the frame colour); widens the box to m + col + 3. 0, or 1
// (nothing changed) when no box is active, a field is registered, s is null, m (byte 0 of s) is 0
// or above screen columns - 4, col < 1, or row is not the number of a line already added.
int msgbox_add_input(int16_t col, int16_t row, EditString *s, TextAttr attr);
// The same for an EditString kept in a char array; a null string is refused.
inline int msgbox_add_input(int16_t col, int16_t row, char *s, TextAttr attr)
{
    return msgbox_add_input(col, row, reinterpret_cast<EditString *>(s), attr);
}
inline int msgbox_add_input(int16_t col, int16_t row, std::nullptr_t, TextAttr attr)
{
    return msgbox_add_input(col, row, static_cast<EditString *>(nullptr), attr);
}

// Draws the box with its top-left corner at screen (col, row), waits for an Enter typed while it
// is shown or a click inside it (the left button released there; or runs the line editor on the
// input field until Enter, where the mouse does nothing), puts the screen back and
// gives the caller's window, attribute and cursor position back with the normal cursor shape.
// 0, or 1 with the screen untouched when no box is active, it has no line, col or row is below 1,
// the box would pass the right or bottom screen edge, or no memory is left for the save buffer.
int msgbox_show(int16_t col, int16_t row);

// Releases the lines and the save buffer and makes the box inactive. Always 0.
int msgbox_end();
