// The console: a PC-style text screen kept in memory (cells of a character of any script and an
// attribute, row by row, a wide character over two), a text window, the current attribute, the
// cursor position and type. Every drawing operation writes into this grid; a backend presents it
// and supplies keys, the speaker and the clock. Positions are 1-based, column first.
#pragma once

#include <cstdint>
#include <ctime>

#include "../ui/text.h"

typedef uint8_t TextAttr;   // foreground in bits 0-3, background in bits 4-6
typedef uint16_t KeyCode;   // scan code in the high byte, character code in the low byte
typedef uint8_t FrameStyle; // 1 single line, 2 double line, other values a frame of blanks

enum CursorShape { CS_NORMAL = 0, CS_INSERT = 1, CS_HIDDEN = 2 };

// The console's report; window and screen sizes absolute, cursor relative to the window.
struct TextInfo {
    uint8_t win_left;      // 1..win_right
    uint8_t win_top;       // 1..win_bottom
    uint8_t win_right;     // ..screen_width
    uint8_t win_bottom;    // ..screen_height
    uint8_t attribute;     // the current attribute
    uint8_t screen_height; // rows, 1..255
    uint8_t screen_width;  // columns, 1..132
    uint8_t cursor_x;      // 1..window width
    uint8_t cursor_y;      // 1..window height
};

// One screen cell as saved rectangles hold it: the character as a code page 437 byte, then its
// attribute. A character that code page 437 lacks is lost there: it saves as '?' (a wide one as
// '?' and a blank), and comes back so.
struct ConsoleCell {
    uint8_t ch;
    uint8_t attr;
};

// One cell of the grid: a character (ui/text.h: a code page 437 byte below 0x80, a code point, a
// stored grapheme) and its attribute. A wide character takes two cells, the first CELL_WIDE and the
// second CELL_TRAIL with the same character and attribute; the two are never split: a write over
// either half blanks the other, and an edge that would cut one shows a blank instead.
enum : uint8_t { CELL_NARROW = 0, CELL_WIDE = 1, CELL_TRAIL = 2 };
struct ScreenCell {
    TextChar ch;
    TextAttr attr;
    uint8_t part;  // CELL_NARROW, CELL_WIDE or CELL_TRAIL
    uint16_t zero; // always 0, so that cells compare as bytes
};
static_assert(sizeof(ScreenCell) == 8);

enum { CONSOLE_MAX_COLUMNS = 132, CONSOLE_MAX_ROWS = 255, PUT_TEXT_MAX = 132 };

// ---- Console operations -------------------------------------------------------------------

// Fills *info with the current window, attribute, screen size and cursor.
void console_get_info(TextInfo *info);

// Confines later positions, clearing and printing to the rectangle (absolute, inclusive) and puts
// the cursor at its top-left corner. A rectangle that is empty or leaves the screen is ignored.
void console_set_window(int left, int top, int right, int bottom);

// Moves the cursor within the window; a position outside the window is ignored.
void console_goto(int col, int row);
// The cursor's column and row, relative to the window.
int console_cursor_col();
int console_cursor_row();

// The attribute of later output and clearing.
void console_set_attr(TextAttr attr);

// Fills the window with blanks in the current attribute; cursor to (1,1).
void console_clear();

// Output at the cursor in the current attribute, wrapping at the window's right edge and
// scrolling the window up at its bottom. Control bytes: BEL beeps, BS moves one column left
// (not past the window's left edge), LF starts the next line, CR returns to column 1. In
// TEXT_CP437 every other byte, control bytes included, is drawn as its code page 437 glyph; in
// TEXT_UTF8 the text is UTF-8, drawn by grapheme (a wide character that the window's right edge
// would cut goes to the next line, its column left blank), and a byte or character that may not be
// shown (ui/text.h) as U+FFFD. Output is bounded to 1024 bytes per call.
// The result is the number of bytes output (at most 1024), negative on a format error.
int console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// One byte at the cursor, as console_printf outputs it; in TEXT_UTF8 the bytes of a character
// given one at a time are drawn once the character is whole.
void console_put_char(uint8_t ch);

// Copy cells between the screen rectangle (absolute, inclusive) and a buffer of
// 2 x columns x rows bytes. Result 1 done; 0 when the rectangle is empty or leaves the screen,
// and then nothing is copied. Window and cursor are never touched. Like every drawing operation
// they see the screen as it is under the windows opened after the one drawn into.
// A character that code page 437 lacks is lost in them (see ConsoleCell).
int console_save_rect(int left, int top, int right, int bottom, void *buffer);
int console_restore_rect(int left, int top, int right, int bottom, const void *buffer);
// The same with whole cells (columns x rows ScreenCells), which keep every character. A restore
// that puts back half of a wide character at the rectangle's edge puts back the other half too.
int console_save_cells(int left, int top, int right, int bottom, ScreenCell *buffer);
int console_restore_cells(int left, int top, int right, int bottom, const ScreenCell *buffer);

// Moves the cells of the screen rectangle (absolute, inclusive) up by `lines` rows, or down when
// `lines` is negative; the rows left behind are blanked in the current attribute. The backend is
// told (console_take_scroll), so that it may scroll the terminal instead of writing every row
// again. Result 1 done; 0, with nothing changed, when the rectangle is empty or leaves the screen
// or `lines` is 0 or not less than its height. Window and cursor are never touched.
int console_scroll_rect(int left, int top, int right, int bottom, int lines);

// ---- Windows of the toolkit ----------------------------------------------------------------

// A window of the toolkit (a pull-down, the menu bar's row, a message box, a form) shown over the
// screen: the console keeps the cells under it, whole, until it goes. Windows stack in the order
// they were opened. What is drawn into a window that windows opened after it cover, or under
// them, goes into the cells they keep (and what a window closed under others keeps goes there
// too), so that it is there when they go; drawing that names no window goes on top of them all.
struct ConsoleWindow;

// Opens a window over the rectangle (absolute, inclusive) on top of every other, keeping the
// cells under it. `held`, a window closed before, is used again when it is large enough and
// released otherwise. Result the open window; null, with nothing changed (`held` still held),
// when the rectangle leaves the screen or no memory is left.
ConsoleWindow *console_window_open(int left, int top, int right, int bottom,
                                   ConsoleWindow *held = nullptr);
// Puts back the cells under an open window and takes it off the stack; it stays held for a later
// console_window_open. Nothing happens to a window that is not open.
void console_window_close(ConsoleWindow *window);
// Closes the window when it is open and releases it; null is ignored.
void console_window_release(ConsoleWindow *window);

// What a widget changes while it draws and puts back when it is done: the caller's text window,
// attribute and cursor position, and the window that drawing goes into.
struct ConsoleDrawing {
    TextInfo caller;
    ConsoleWindow *into;
};
// Sends what is drawn from now on into `window` (null, or a window not open: on top of every
// window); result the window it went into before.
ConsoleWindow *console_draw_into(ConsoleWindow *window);
// Keeps the caller's state in *d and sends drawing into `window`, as console_draw_into.
void console_draw_begin(ConsoleDrawing *d, ConsoleWindow *window);
// Gives the caller's attribute, text window and cursor position back, in that order, and sends
// drawing where it went before console_draw_begin.
void console_draw_end(const ConsoleDrawing *d);

// Waits for a key (presenting the screen first) and removes it.
KeyCode key_read();
// Nonzero when a key is waiting; the key stays waiting.
int key_waiting();
// The text of the paste that the last key_read() gave as KC_PASTE (ui/keys.h), in NFC: its
// characters (in TEXT_CP437 as code page 437 bytes from 0x20 up, in TEXT_UTF8 as UTF-8) and its
// control bytes as they came (line breaks as CR, LF or CR LF, tabs), NUL-ended with no NUL
// inside; characters that may not be shown, or that code page 437 lacks in TEXT_CP437, are left
// out (the backend beeps, key_refusal() says why). "" after any other key. Valid until the next
// key_read().
const char *key_paste_text();
// The character that the last key_read() gave as KC_TEXT (ui/keys.h), which comes only in
// TEXT_UTF8 for a typed character other than ASCII: one grapheme as UTF-8 in NFC, never one that
// ui/text.h refuses, NUL-ended; "" after any other key. Valid until the next key_read().
const char *key_text();
// Why the backend last refused a typed or pasted character (a TextRefusal of ui/text.h:
// TEXT_NOT_CP437 in TEXT_CP437 for one code page 437 lacks, or what would garble the screen), so
// that a widget can say why it beeped; TEXT_OK when nothing was refused since the last call,
// which clears it.
int key_refusal();

// What a mouse report tells, with KC_MOUSE (ui/keys.h): a press, release or drag of a button, or
// one step of the wheel, at a cell of the screen.
enum : uint8_t {
    MOUSE_PRESS = 1,
    MOUSE_RELEASE = 2,
    MOUSE_DRAG = 3, // moved to another cell while a button is held
    MOUSE_WHEEL_UP = 4,
    MOUSE_WHEEL_DOWN = 5,
};
enum : uint8_t { MOUSE_LEFT = 1, MOUSE_MIDDLE = 2, MOUSE_RIGHT = 3 };
struct MouseEvent {
    uint8_t kind;   // MOUSE_PRESS ... MOUSE_WHEEL_DOWN
    uint8_t button; // MOUSE_LEFT, MOUSE_MIDDLE or MOUSE_RIGHT; 0 for the wheel
    uint16_t col;   // 1-based screen position; it may lie past the screen's last column or row
    uint16_t row;
    uint8_t mods;   // KEY_MOD_SHIFT, KEY_MOD_ALT, KEY_MOD_CTRL (ui/keys.h) held with it
    uint8_t clicks; // 2 for the second press of a button on the same cell soon after the first
                    // (a double click), its drags and its release; 1 otherwise
};
// The event of the mouse report that the last key_read() gave as KC_MOUSE; null after any other
// key (and for a KC_MOUSE that carried no event). Valid until the next key_read().
const MouseEvent *key_mouse_event();

// The video BIOS cursor type: start and end scan line; a start of 0x20 hides the cursor.
void console_set_cursor_type(int start, int end);

// The speaker, through the backend: a tone on, a wait, the tone off (beep uses all three).
void speaker_on(unsigned hz);
void delay_ms(unsigned ms);
void speaker_off();

// The local calendar date of the current time moved by offset_seconds (-86400, 0 or +86400):
// whole multiples of a day move by calendar days, so that "tomorrow" is the next date also on the
// 23- and 25-hour days of a daylight-saving change. year counts from 1900.
void current_date(long offset_seconds, int *day, int *month, int *year);

// ---- Primitives ---------------------------------------------------------------------------

// ((bg & 7) << 4) + (fg & 15); bit 7 is never set.
TextAttr make_attr(int fg, int bg);

// CS_INSERT: scan lines 10-13; CS_HIDDEN: start 0x20; CS_NORMAL and every other value: 12-13.
void set_cursor_shape(int shape);

namespace medoffice
{
// 1000 Hz for 50 ms. In the toolkit's namespace, as are the other program-wide names that a C
// library could also declare (insert_mode, message_box, month_lengths): medoffice::beep() is this
// one, and ::beep() stays free for curses' own.
void beep();
} // namespace medoffice

// Code page 437 text, each byte its glyph, whatever the mode. Not clipped at the window's edges;
// cut at the screen's edges and after PUT_TEXT_MAX bytes.
void put_cp437_at(int col, int row, const char *text);
// UTF-8 text by grapheme, a wide character over two cells, whatever the mode; a character that may
// not be shown (ui/text.h) as U+FFFD. Not clipped at the window's edges; cut at the screen's edges
// and after PUT_TEXT_MAX columns, where a wide character that would be cut leaves a blank.
void put_utf8_at(int col, int row, const char *text);
// Writes text in the current attribute at (col, row) of the window, without moving the cursor:
// put_cp437_at in TEXT_CP437, put_utf8_at in TEXT_UTF8. Inline: the widgets' texts go through it.
inline void put_text_at(int col, int row, const char *text)
{
    if (text_mode() == TEXT_UTF8)
        put_utf8_at(col, row, text);
    else
        put_cp437_at(col, row, text);
}
// n characters as cells hold them (a wide one and its CELL_TRAIL as two), whatever the mode, as
// put_utf8_at writes them.
void put_chars_at(int col, int row, const TextChar *chars, int n);

// ---- Backends -----------------------------------------------------------------------------

// What the grid cannot do itself. The console owns all screen state; a backend reads it through
// console_cells() and the cursor accessors when it presents.
class ConsoleBackend
{
  public:
    virtual ~ConsoleBackend() = default;
    virtual KeyCode read_key() = 0;
    virtual int key_waiting() = 0;
    virtual void speaker_on(unsigned hz) = 0;
    virtual void delay_ms(unsigned ms) = 0;
    virtual void speaker_off() = 0;
    // key_paste_text() of this backend. The default has no pastes.
    virtual const char *paste_text() { return ""; }
    // key_text() of this backend. The default has no KC_TEXT keys.
    virtual const char *typed_text() { return ""; }
    // key_refusal() of this backend: the last refusal, cleared. The default refuses nothing.
    virtual int take_refusal() { return 0; }
    // key_mouse_event() of this backend. The default has no mouse.
    virtual const MouseEvent *mouse_event() { return nullptr; }
    // current_date() of this backend. The default is the system's clock (clock_local_date).
    virtual void local_date(long offset_seconds, int *day, int *month, int *year);
};

// Installs a backend with a blank screen of columns x rows (clamped to 1..132 and 1..255) in
// attribute 0x07, the window the whole screen, the cursor at (1,1) in the normal type. A null
// backend uninstalls: the screen becomes empty (0 x 0) and key_read() has nothing to read.
void console_install(ConsoleBackend *backend, int columns, int rows);

// The grid, screen_width x screen_height cells row by row; valid until the next install.
const ScreenCell *console_cells();
// The cursor as the backend shows it: absolute position and scan lines.
void console_cursor_state(int *col, int *row, int *start, int *end);
// The rows written since the last call (or the install), first to last, absolute; first > last
// when none was: a backend compares only these with what it presented. The second form also
// gives the columns written in them, first to last (first > last when none was).
void console_take_changed_rows(int *first, int *last);
void console_take_changed_rows(int *first, int *last, int *first_col, int *last_col);
// The one scroll made with console_scroll_rect since the last call (or the install): the
// rectangle's rows top..bottom moved up by *lines rows (down when negative). *lines is 0 when
// there was none, or when scrolls of different rows or by the whole height came in between: the
// rows are then only changed rows. A hint: presenting the changed rows is right without it.
void console_take_scroll(int *top, int *bottom, int *lines);

// The local calendar date at `instant` moved by offset_seconds, as current_date() computes it
// from the system clock (whole days as calendar days, the rest as seconds); the time zone is the
// process's (TZ). year counts from 1900.
void clock_local_date(std::time_t instant, long offset_seconds, int *day, int *month, int *year);
