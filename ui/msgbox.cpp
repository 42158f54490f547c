// The message box: the global box state, its line copies and its save buffer, and the show loop
// that waits for an Enter typed while the box is on the screen.
#include "ui/msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/text.h"

using namespace medoffice;

MessageBox medoffice::message_box;

namespace
{

int screen_columns()
{
    TextInfo info;
    console_get_info(&info);
    return info.screen_width;
}

void release_lines()
{
    for (char *&line : message_box.lines) {
        mem_free(line);
        line = nullptr;
    }
    message_box.line_count = 0;
}

void release_save_buffer()
{
    console_window_release(message_box.saved_screen);
    message_box.saved_screen = nullptr;
}

// Whether the key closes a box without an input field on the screen rectangle: Enter, or the
// left button released inside the box (a click on it).
bool closes_box(KeyCode key, int left, int top, int right, int bottom)
{
    if (key_char(key) == KC_CHAR_ENTER)
        return true;
    const MouseEvent *e = key == KC_MOUSE ? key_mouse_event() : nullptr;
    return e != nullptr && e->kind == MOUSE_RELEASE && e->button == MOUSE_LEFT && e->col >= left &&
           e->col <= right && e->row >= top && e->row <= bottom;
}

} // namespace

int msgbox_begin(TextAttr frame_attr, TextAttr text_attr, FrameStyle frame_style)
{
    MessageBox &b = message_box;
    if (b.active || frame_style < 1 || frame_style > 3)
        return 1;
    b.frame_attr = frame_attr;
    b.text_attr = text_attr;
    b.frame_style = frame_style;
    b.input_attr = frame_attr;
    b.has_input = 0;
    b.input_col = b.input_row = 0;
    b.input = nullptr;
    b.width = 4;
    b.height = 2;
    release_save_buffer();
    release_lines();
    b.active = 1;
    return 0;
}

int msgbox_print(const char *format, ...)
{
    MessageBox &b = message_box;
    if (!b.active || b.line_count >= MSGBOX_MAX_LINES || format == nullptr)
        return 1;
    char text[MSGBOX_LINE_BUFFER];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return 1;
    // The line ends at its first NUL, as a C string does; output that the buffer cut off before
    // any NUL is refused.
    int end = static_cast<int>(std::strlen(text));
    if (n >= static_cast<int>(sizeof text) && end == static_cast<int>(sizeof text) - 1)
        return 1;

    int length = 0;
    for (int i = 0; i < end; ++i)
        if (static_cast<uint8_t>(text[i]) >= 32)
            text[length++] = text[i];
    text[length] = 0;
    int columns = text_columns(text);
    if (columns > screen_columns() - 4)
        return 1;

    auto *copy = static_cast<char *>(mem_alloc(static_cast<size_t>(length) + 1));
    if (copy == nullptr)
        return 1;
    std::memcpy(copy, text, static_cast<size_t>(length) + 1);
    if (columns + 4 > b.width)
        b.width = static_cast<int16_t>(columns + 4);
    b.lines[b.line_count] = copy;
    ++b.line_count;
    ++b.height;
    return 0;
}

int msgbox_add_input(int16_t col, int16_t row, EditString *s, TextAttr attr)
{
    MessageBox &b = message_box;
    if (!b.active || b.has_input || s == nullptr || col < 1 || row < 1 || row > b.line_count)
        return 1;
    int m = edit_max(s);
    if (m == 0 || m > screen_columns() - 4)
        return 1;
    // Kept within int16_t: a box wider than any screen is refused by msgbox_show.
    int wanted = m + col + 3;
    if (wanted > b.width)
        b.width = static_cast<int16_t>(wanted > INT16_MAX ? INT16_MAX : wanted);
    b.has_input = 1;
    b.input = s;
    b.input_col = col;
    b.input_row = row;
    if (attr != 0)
        b.input_attr = attr;
    return 0;
}

int msgbox_show(int16_t col, int16_t row)
{
    MessageBox &b = message_box;
    TextInfo caller;
    console_get_info(&caller);
    if (!b.active || col < 1 || row < 1 || b.height < 3 ||
        col + b.width - 1 > caller.screen_width || row + b.height - 1 > caller.screen_height)
        return 1;
    int right = col + b.width - 1;
    int bottom = row + b.height - 1;
    // The window held since an earlier show serves again when the box has not grown.
    ConsoleWindow *window = console_window_open(col, row, right, bottom, b.saved_screen);
    if (window == nullptr)
        return 1;
    b.saved_screen = window;

    ConsoleDrawing drawing;
    console_draw_begin(&drawing, window);
    console_set_window(col, row, right, bottom);
    console_set_attr(b.frame_attr);
    set_cursor_shape(CS_HIDDEN);
    frame_draw(1, 1, b.width, b.height, b.frame_style);

    console_set_window(col + 1, row + 1, right - 1, bottom - 1);
    console_set_attr(b.text_attr);
    console_clear();
    for (int i = 0; i < b.line_count; ++i)
        put_text_at(2, i + 1, b.lines[i]);

    if (b.has_input) {
        console_goto(b.input_col + 1, b.input_row);
        console_set_attr(b.input_attr);
        line_edit(b.input);
    } else {
        // The hidden cursor on the text, for tools that follow it.
        console_goto(2, 1);
        // Keys typed before the box was on the screen must not close it.
        while (key_waiting())
            key_read();
        while (!closes_box(key_read(), col, row, right, bottom)) {
        }
    }

    console_window_close(window);
    console_draw_end(&drawing);
    set_cursor_shape(CS_NORMAL);
    return 0;
}

int msgbox_end()
{
    message_box.active = 0;
    release_lines();
    release_save_buffer();
    return 0;
}
