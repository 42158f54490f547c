// The single-line editor: a work line of exactly m characters, a cursor index 0..m in it, and
// the program-wide insert mode that outlives each call.
#include "ui/line_edit.h"

#include <cstring>

#include "ui/console.h"
#include "ui/keys.h"

int insert_mode = 0;

namespace {

struct Field {
    int x0, y0;      // start of the field, relative to the text window
    int m;           // 0..255 columns
    char line[256];  // line[0..m-1] never NUL, padded with blanks
};

// Writes line[from..m-1] at its place and puts the cursor at index p.
void draw_from(const Field &f, int from, int p)
{
    char text[256];
    int n = f.m - from;
    std::memcpy(text, f.line + from, static_cast<size_t>(n));
    text[n] = 0;
    put_text_at(f.x0 + from, f.y0, text);
    console_goto(f.x0 + p, f.y0);
}

// Characters up to and including the last non-blank one; m when the last place is used.
int trimmed_length(const Field &f)
{
    int n = f.m;
    while (n > 0 && f.line[n - 1] == ' ')
        --n;
    return n;
}

void show_mode() { set_cursor_shape(insert_mode ? CS_INSERT : CS_NORMAL); }

} // namespace

char *line_edit(EditString *s)
{
    Field f;
    f.x0 = console_cursor_col();
    f.y0 = console_cursor_row();
    f.m = edit_max(s);
    const char *text = edit_text(s);
    int n = 0;
    while (n < f.m && text[n] != 0)
        ++n;
    std::memcpy(f.line, text, static_cast<size_t>(n));
    std::memset(f.line + n, ' ', static_cast<size_t>(f.m - n));

    show_mode();
    int p = 0;
    draw_from(f, 0, p);

    for (;;) {
        KeyCode key = key_read();
        uint8_t ch = key_char(key);
        if (ch == KC_CHAR_ENTER)
            break;
        if (ch == KC_CHAR_BACKSPACE) {
            if (p > 0) {
                std::memmove(f.line + p - 1, f.line + p, static_cast<size_t>(f.m - p));
                f.line[f.m - 1] = ' ';
                --p;
                draw_from(f, p, p);
            }
        } else if (ch == KC_CHAR_ESC) {
            std::memset(f.line, ' ', static_cast<size_t>(f.m));
            p = 0;
            draw_from(f, 0, p);
        } else if (ch >= 32) {
            if (p >= f.m)
                continue;
            if (!insert_mode) {
                f.line[p] = static_cast<char>(ch);
                ++p;
                draw_from(f, p - 1, p);
            } else if (f.line[f.m - 1] == ' ') {
                std::memmove(f.line + p + 1, f.line + p, static_cast<size_t>(f.m - 1 - p));
                f.line[p] = static_cast<char>(ch);
                ++p;
                draw_from(f, p - 1, p);
            }
        } else if (ch == 0) {
            switch (key_scan(key)) {
            case KC_HOME >> 8:
                p = 0;
                break;
            case KC_LEFT >> 8:
                if (p > 0)
                    --p;
                break;
            case KC_RIGHT >> 8:
                if (p < f.m)
                    ++p;
                break;
            case KC_END >> 8:
                p = trimmed_length(f);
                break;
            case KC_INS >> 8:
                insert_mode = insert_mode ? 0 : 1;
                show_mode();
                break;
            case KC_DEL >> 8:
                if (p < f.m) {
                    std::memmove(f.line + p, f.line + p + 1, static_cast<size_t>(f.m - p - 1));
                    f.line[f.m - 1] = ' ';
                    draw_from(f, p, p);
                }
                break;
            default:
                break;
            }
            console_goto(f.x0 + p, f.y0);
        }
    }

    int length = trimmed_length(f);
    s[EDIT_LENGTH] = static_cast<uint8_t>(length);
    std::memcpy(edit_text(s), f.line, static_cast<size_t>(length));
    edit_text(s)[length] = 0;
    set_cursor_shape(CS_NORMAL);
    return edit_text(s);
}
