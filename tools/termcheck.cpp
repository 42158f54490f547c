// termcheck: for a user whose terminal looks or types wrong. Shows all 256 code page 437
// characters, the 16 x 8 colour combinations, the key word of each key pressed and each mouse
// report received, until Esc is pressed twice in a row. Exit status 0, or 3 when there is no
// usable terminal or it goes away.
#include <cstdio>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/terminal.h"

namespace
{

void put_cell(int col, int row, uint8_t ch, uint8_t attr)
{
    ConsoleCell cell{ch, attr};
    console_restore_rect(col, row, col, row, &cell);
}

void put_text(int col, int row, uint8_t attr, const char *text)
{
    console_set_attr(attr);
    put_text_at(col, row, text);
}

void draw_chart()
{
    const uint8_t plain = 0x07, title = 0x70, label = 0x03;
    put_text(1, 1, title,
             " termcheck: code page 437 characters, colours and keys                          ");
    put_text(1, 3, label, "   0 1 2 3 4 5 6 7 8 9 A B C D E F");
    put_text(41, 3, label, "attributes: background 0-7 down,");
    put_text(41, 4, label, "foreground 0-F across");
    char text[8];
    for (int high = 0; high < 16; ++high) {
        std::snprintf(text, sizeof text, "%X_", high);
        put_text(1, 4 + high, label, text);
        for (int low = 0; low < 16; ++low)
            put_cell(4 + 2 * low, 4 + high, static_cast<uint8_t>(high * 16 + low), plain);
    }
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            uint8_t attr = make_attr(fg, bg);
            std::snprintf(text, sizeof text, "%02X", attr);
            put_text(41 + 2 * fg, 6 + bg, attr, text);
        }
    // Cell bytes that a terminal would take for "clear the screen" if they reached it as such.
    put_text(41, 15, label, "Esc [ 2 J as cells:");
    const uint8_t clear_bytes[] = {0x1B, 0x5B, 0x32, 0x4A};
    for (int i = 0; i < 4; ++i)
        put_cell(61 + i, 15, clear_bytes[i], plain);
    put_text(1, 22, plain,
             "Press a key to see its key word, click to see the report; Esc twice ends.");
}

void show_key(KeyCode key)
{
    char text[64];
    std::snprintf(text, sizeof text, "Key: 0x%04X %-20s", key, key_name(key));
    put_text(1, 21, 0x0F, text);
}

// The event of a mouse report: what happened, with which button and modifiers, and where.
void show_mouse(const MouseEvent &e)
{
    static const char *const kinds[] = {"?", "press", "release", "drag", "wheel up", "wheel down"};
    static const char *const buttons[] = {"", " left", " middle", " right"};
    char what[80], text[81];
    std::snprintf(what, sizeof what, "Mouse: %s%s%s%s%s%s at column %u, row %u",
                  kinds[e.kind <= MOUSE_WHEEL_DOWN ? e.kind : 0],
                  buttons[e.button <= MOUSE_RIGHT ? e.button : 0],
                  (e.mods & KEY_MOD_SHIFT) != 0 ? " Shift" : "",
                  (e.mods & KEY_MOD_ALT) != 0 ? " Alt" : "",
                  (e.mods & KEY_MOD_CTRL) != 0 ? " Ctrl" : "", e.clicks == 2 ? " (double)" : "",
                  e.col, e.row);
    std::snprintf(text, sizeof text, "%-79s", what); // over the whole of a longer one before
    put_text(1, 20, 0x0F, text);
}

} // namespace

int main()
{
    terminal_use_mouse(true);
    int rc = terminal_start();
    if (rc != TERMINAL_OK) {
        std::fprintf(stderr, "termcheck: %s\n", terminal_start_problem(rc));
        return TERMINAL_EXIT_LOST;
    }
    set_cursor_shape(CS_HIDDEN);
    draw_chart();
    int escapes = 0;
    while (escapes < 2) {
        KeyCode key = key_read();
        show_key(key);
        if (const MouseEvent *e = key == KC_MOUSE ? key_mouse_event() : nullptr)
            show_mouse(*e);
        escapes = key == KC_ESC ? escapes + 1 : 0;
    }
    terminal_stop();
    return 0;
}
