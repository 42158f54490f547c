// The console state (grid, text window, attribute, cursor position and type) and every operation
// on it, plus the screen primitives. Nothing here knows the terminal: a backend presents the grid.
// Cells are written in runs along a row, each run whole (a wide character and its trailing half
// together); only the run's two ends can meet half of a wide character, which they blank.
#include "ui/console.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ui/mem.h"
#include "ui/text.h"

using namespace medoffice;

// A window and the cells under it, in one block from mem_alloc: the record, then its cells row by
// row, as many as `capacity`.
struct ConsoleWindow {
    int left = 0, top = 0, right = 0, bottom = 0;     // absolute, inclusive, while open
    size_t capacity = 0;                              // cells the block holds
    bool open = false;                                // on the stack of the console's install...
    unsigned install = 0;                             // ...of this number
    ConsoleWindow *below = nullptr, *above = nullptr; // opened before and after it, while open

    ScreenCell *cells() { return reinterpret_cast<ScreenCell *>(this + 1); }
    bool covers(int col, int row) const
    {
        return col >= left && col <= right && row >= top && row <= bottom;
    }
    ScreenCell &at(int col, int row)
    {
        return cells()[static_cast<size_t>((row - top) * (right - left + 1) + (col - left))];
    }
};

namespace
{

struct ConsoleState {
    ConsoleBackend *backend = nullptr;
    int width = 0;
    int height = 0;
    std::vector<ScreenCell> cells;
    int left = 1, top = 1, right = 0, bottom = 0; // the window, absolute and inclusive
    TextAttr attr = 0x07;
    int cx = 1, cy = 1; // cursor, relative to the window
    int cursor_start = 12, cursor_end = 13;
    int changed_first = 1, changed_last = 0; // rows written since the backend last asked...
    int changed_left = 1, changed_right = 0; // ...and the columns written in them
    ConsoleWindow *lowest = nullptr, *highest = nullptr; // the stack of open windows
    ConsoleWindow *into = nullptr; // drawing goes into it (under the windows above); null: on top
    // The scroll since the backend last asked: rows scroll_top..scroll_bottom moved up by
    // scroll_lines (down when negative); scroll_mixed when scrolls that do not add up came.
    int scroll_top = 0, scroll_bottom = 0, scroll_lines = 0;
    bool scroll_mixed = false;
    char pending[4] = {}; // TEXT_UTF8: the bytes of a character console_put_char has so far
    int pending_length = 0;
};

ConsoleState con;
unsigned install_count = 0; // windows opened under an earlier install are no longer on the stack

inline void mark_rows(int first, int last, int left = 1, int right = CONSOLE_MAX_COLUMNS)
{
    con.changed_first = std::min(con.changed_first, first);
    con.changed_last = std::max(con.changed_last, last);
    con.changed_left = std::min(con.changed_left, left);
    con.changed_right = std::max(con.changed_right, right);
}

ScreenCell &cell(int col, int row)
{
    return con.cells[static_cast<size_t>((row - 1) * con.width + (col - 1))];
}

bool is_open(const ConsoleWindow *w)
{
    return w != nullptr && w->open && w->install == install_count;
}

// The cell at (col, row) as seen by drawing that goes under the windows from `first` upwards: the
// one kept by the lowest of them that covers it, else the grid's.
ScreenCell *kept_cell(ConsoleWindow *first, int col, int row)
{
    for (ConsoleWindow *w = first; w != nullptr; w = w->above)
        if (w->covers(col, row))
            return &w->at(col, row);
    return nullptr;
}

ConsoleWindow *above_drawing()
{
    return con.into != nullptr ? con.into->above : nullptr;
}

void put_cell_under(ConsoleWindow *first, int col, int row, ScreenCell c)
{
    if (ScreenCell *kept = kept_cell(first, col, row)) {
        *kept = c;
        return;
    }
    mark_rows(row, row, col, col);
    cell(col, row) = c;
}

ScreenCell get_cell_under(ConsoleWindow *first, int col, int row)
{
    ScreenCell *kept = kept_cell(first, col, row);
    return kept != nullptr ? *kept : cell(col, row);
}

// Drawing: a cell read where the window drawn into sees it.
ScreenCell get_cell(int col, int row)
{
    return get_cell_under(above_drawing(), col, row);
}

constexpr ScreenCell blank_cell(TextAttr attr)
{
    return {' ', attr, CELL_NARROW, 0};
}

// A narrow cell, made in one store where the byte order allows: the character, then the
// attribute in the next byte and zeros. Every drawn character goes through it.
inline ScreenCell narrow_cell(TextChar ch, TextAttr attr)
{
    if constexpr (std::endian::native != std::endian::little)
        return {ch, attr, CELL_NARROW, 0};
    uint64_t bits = ch | static_cast<uint64_t>(attr) << 32;
    ScreenCell c;
    std::memcpy(&c, &bits, sizeof c);
    return c;
}
static_assert(offsetof(ScreenCell, attr) == 4 && offsetof(ScreenCell, part) == 5);

// Before a run of cells from col `first` to `last` of a row is written (as seen under the windows
// from `above` up): the other half of a wide character that either end would cut becomes a blank.
// The same in the grid, where nothing covers the run: `line` is its row.
inline void unpair_ends_in(ScreenCell *line, int first, int last, int row)
{
    if (first > 1 && line[first - 1].part == CELL_TRAIL) {
        line[first - 2] = blank_cell(line[first - 2].attr);
        mark_rows(row, row, first - 1, first - 1);
    }
    if (last < con.width && line[last - 1].part == CELL_WIDE) {
        line[last] = blank_cell(line[last].attr);
        mark_rows(row, row, last + 1, last + 1);
    }
}

void unpair_ends(ConsoleWindow *above, int first, int last, int row)
{
    if (above == nullptr) {
        unpair_ends_in(&cell(1, row), first, last, row);
        return;
    }
    if (first > 1 && get_cell_under(above, first, row).part == CELL_TRAIL)
        put_cell_under(above, first - 1, row,
                       blank_cell(get_cell_under(above, first - 1, row).attr));
    if (last < con.width && get_cell_under(above, last, row).part == CELL_WIDE)
        put_cell_under(above, last + 1, row, blank_cell(get_cell_under(above, last + 1, row).attr));
}

// After cells were put back from col `first` to `last` of a row: a half of a wide character at
// either end gets its other half back beside it.
void repair_ends(ConsoleWindow *above, int first, int last, int row)
{
    ScreenCell c = get_cell_under(above, first, row);
    if (c.part == CELL_TRAIL && first > 1)
        put_cell_under(above, first - 1, row, {c.ch, c.attr, CELL_WIDE, 0});
    c = get_cell_under(above, last, row);
    if (c.part == CELL_WIDE && last < con.width)
        put_cell_under(above, last + 1, row, {c.ch, c.attr, CELL_TRAIL, 0});
}

// Writes n cells made by cell_of(i) from column x of row y (absolute), those off the screen left
// out; a wide character cut by the screen's edge (a trailing half first, a first half last) is a
// blank instead.
template <class CellOf> void write_run(int x, int y, int n, CellOf cell_of)
{
    if (y < 1 || y > con.height)
        return;
    int from = std::max(0, 1 - x);
    int to = std::min(n, con.width - x + 1); // exclusive
    if (from >= to)
        return;
    ConsoleWindow *above = above_drawing();
    auto cut = [](ScreenCell *c, uint8_t part) {
        if (c->part == part)
            *c = blank_cell(c->attr);
    };
    if (above != nullptr) {
        unpair_ends(above, x + from, x + to - 1, y);
        for (int i = from; i < to; ++i) {
            ScreenCell c = cell_of(i);
            if (i == from)
                cut(&c, CELL_TRAIL);
            if (i == to - 1)
                cut(&c, CELL_WIDE);
            put_cell_under(above, x + i, y, c);
        }
        return;
    }
    ScreenCell *out = &cell(x, y);
    unpair_ends_in(out - (x - 1), x + from, x + to - 1, y);
    mark_rows(y, y, x + from, x + to - 1);
    for (int i = from; i < to; ++i)
        out[i] = cell_of(i);
    cut(&out[from], CELL_TRAIL);
    cut(&out[to - 1], CELL_WIDE);
}

// A grapheme of UTF-8 as the cell (or the first of two) that draws it: U+FFFD for one that may
// not be shown.
struct DrawnChar {
    TextChar ch;
    int width;
    size_t length;
};
DrawnChar drawn_char(const char *text, size_t n)
{
    TextGrapheme g = text_next(text, n);
    if (g.refusal != TEXT_OK)
        return {TEXT_REPLACEMENT, 1, g.length};
    return {text_char_of(text, g.length), g.width, g.length};
}

// Draws a character of `width` columns at the cursor and moves the cursor on, wrapping at the
// window's right edge; a wide one that the edge would cut goes to the next line, the column left
// blank.
void put_at_cursor(TextChar ch, int width);

bool rect_on_screen(int left, int top, int right, int bottom)
{
    return left >= 1 && top >= 1 && left <= right && top <= bottom && right <= con.width &&
           bottom <= con.height;
}

// Moves the window's lines up by one and blanks its last line in the current attribute.
void scroll_window_up()
{
    int n = con.right - con.left + 1;
    for (int row = con.top; row < con.bottom; ++row)
        write_run(con.left, row, n, [row](int i) { return get_cell(con.left + i, row + 1); });
    write_run(con.left, con.bottom, n, [](int) { return blank_cell(con.attr); });
}

void next_line()
{
    ++con.cy;
    if (con.top + con.cy - 1 > con.bottom) {
        scroll_window_up();
        con.cy = con.bottom - con.top + 1;
    }
}

} // namespace

void ConsoleBackend::local_date(long offset_seconds, int *day, int *month, int *year)
{
    clock_local_date(std::time(nullptr), offset_seconds, day, month, year);
}

void console_install(ConsoleBackend *backend, int columns, int rows)
{
    con = ConsoleState{};
    ++install_count;
    con.backend = backend;
    if (backend == nullptr)
        return;
    con.width = columns < 1 ? 1 : columns > CONSOLE_MAX_COLUMNS ? CONSOLE_MAX_COLUMNS : columns;
    con.height = rows < 1 ? 1 : rows > CONSOLE_MAX_ROWS ? CONSOLE_MAX_ROWS : rows;
    con.cells.assign(static_cast<size_t>(con.width * con.height), blank_cell(0x07));
    con.right = con.width;
    con.bottom = con.height;
    mark_rows(1, con.height);
}

const ScreenCell *console_cells()
{
    return con.cells.data();
}

void console_cursor_state(int *col, int *row, int *start, int *end)
{
    *col = con.left + con.cx - 1;
    *row = con.top + con.cy - 1;
    *start = con.cursor_start;
    *end = con.cursor_end;
}

void console_take_changed_rows(int *first, int *last, int *first_col, int *last_col)
{
    *first = con.changed_first;
    *last = con.changed_last;
    *first_col = con.changed_left;
    *last_col = con.changed_right;
    con.changed_first = con.height + 1;
    con.changed_last = 0;
    con.changed_left = con.width + 1;
    con.changed_right = 0;
}

void console_take_changed_rows(int *first, int *last)
{
    int first_col = 0, last_col = 0;
    console_take_changed_rows(first, last, &first_col, &last_col);
}

void console_get_info(TextInfo *info)
{
    info->win_left = static_cast<uint8_t>(con.left);
    info->win_top = static_cast<uint8_t>(con.top);
    info->win_right = static_cast<uint8_t>(con.right);
    info->win_bottom = static_cast<uint8_t>(con.bottom);
    info->attribute = con.attr;
    info->screen_height = static_cast<uint8_t>(con.height);
    info->screen_width = static_cast<uint8_t>(con.width);
    info->cursor_x = static_cast<uint8_t>(con.cx);
    info->cursor_y = static_cast<uint8_t>(con.cy);
}

void console_set_window(int left, int top, int right, int bottom)
{
    if (!rect_on_screen(left, top, right, bottom))
        return;
    con.left = left;
    con.top = top;
    con.right = right;
    con.bottom = bottom;
    con.cx = con.cy = 1;
}

void console_goto(int col, int row)
{
    if (col < 1 || row < 1 || col > con.right - con.left + 1 || row > con.bottom - con.top + 1)
        return;
    con.cx = col;
    con.cy = row;
}

int console_cursor_col()
{
    return con.cx;
}

int console_cursor_row()
{
    return con.cy;
}

void console_set_attr(TextAttr attr)
{
    con.attr = attr;
}

void console_clear()
{
    int n = con.right - con.left + 1;
    for (int row = con.top; row <= con.bottom && con.width > 0; ++row)
        write_run(con.left, row, n, [](int) { return blank_cell(con.attr); });
    con.cx = con.cy = 1;
}

namespace
{

void put_at_cursor(TextChar ch, int width)
{
    int x = con.left + con.cx - 1;
    if (width == 2 && x == con.right) {
        write_run(x, con.top + con.cy - 1, 1, [](int) { return blank_cell(con.attr); });
        con.cx = 1;
        next_line();
        x = con.left;
    }
    int y = con.top + con.cy - 1;
    if (width == 2 && x < con.right)
        write_run(x, y, 2, [ch](int i) {
            return ScreenCell{ch, con.attr, i == 0 ? CELL_WIDE : CELL_TRAIL, 0};
        });
    else
        write_run(x, y, 1, [ch](int) { return narrow_cell(ch, con.attr); });
    con.cx += width == 2 && x < con.right ? 2 : 1;
    if (con.left + con.cx - 1 > con.right) {
        con.cx = 1;
        next_line();
    }
}

// The control bytes that console_printf acts on; true when ch was one.
bool control_byte(uint8_t ch)
{
    switch (ch) {
    case '\a':
        beep();
        return true;
    case '\b':
        if (con.cx > 1)
            --con.cx;
        return true;
    case '\n':
        con.cx = 1;
        next_line();
        return true;
    case '\r':
        con.cx = 1;
        return true;
    default:
        return false;
    }
}

// UTF-8 text at the cursor, by grapheme, as console_printf draws it in TEXT_UTF8.
void put_utf8_text(const char *text, size_t n)
{
    size_t i = 0;
    while (i < n && con.width > 0) {
        if (control_byte(static_cast<uint8_t>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && static_cast<uint8_t>(text[end]) >= 0x20)
            ++end;
        if (end == i)
            end = i + 1; // a control byte that is no step: refused below
        DrawnChar c = drawn_char(text + i, end - i);
        put_at_cursor(c.ch, c.width);
        i += c.length;
    }
}

} // namespace

void console_put_char(uint8_t ch)
{
    if (con.width == 0)
        return;
    if (text_mode() == TEXT_UTF8 && (ch >= 0x80 || con.pending_length > 0)) {
        // The bytes of one character, gathered until it is whole or cannot be.
        if (ch < 0x80 || (con.pending_length > 0 && (ch & 0xC0) != 0x80)) {
            put_utf8_text(con.pending, static_cast<size_t>(con.pending_length));
            con.pending_length = 0;
            if (ch >= 0x80) {
                console_put_char(ch);
                return;
            }
        } else {
            con.pending[con.pending_length++] = static_cast<char>(ch);
            uint32_t cp = 0;
            size_t n = static_cast<size_t>(con.pending_length);
            if (text_code_point(con.pending, n, &cp) == n || n == sizeof con.pending) {
                put_utf8_text(con.pending, n);
                con.pending_length = 0;
            }
            return;
        }
    }
    if (control_byte(ch))
        return;
    put_at_cursor(text_char_from_cp437(ch), 1);
}

int console_printf(const char *format, ...)
{
    char text[1025];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return n;
    int shown = n < static_cast<int>(sizeof text) ? n : static_cast<int>(sizeof text) - 1;
    if (text_mode() == TEXT_UTF8) {
        put_utf8_text(text, static_cast<size_t>(shown));
        return shown;
    }
    for (const char *p = text; *p != 0; ++p)
        console_put_char(static_cast<uint8_t>(*p));
    return shown;
}

int console_save_rect(int left, int top, int right, int bottom, void *buffer)
{
    if (!rect_on_screen(left, top, right, bottom) || buffer == nullptr)
        return 0;
    auto *out = static_cast<ConsoleCell *>(buffer);
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col) {
            ScreenCell c = get_cell(col, row);
            int byte = c.part == CELL_TRAIL ? ' ' : text_char_to_cp437(c.ch);
            *out++ = {static_cast<uint8_t>(byte < 0 ? '?' : byte), c.attr};
        }
    return 1;
}

int console_restore_rect(int left, int top, int right, int bottom, const void *buffer)
{
    if (!rect_on_screen(left, top, right, bottom) || buffer == nullptr)
        return 0;
    const auto *in = static_cast<const ConsoleCell *>(buffer);
    int n = right - left + 1;
    for (int row = top; row <= bottom; ++row, in += n)
        write_run(left, row, n,
                  [in](int i) { return narrow_cell(text_char_from_cp437(in[i].ch), in[i].attr); });
    return 1;
}

int console_save_cells(int left, int top, int right, int bottom, ScreenCell *buffer)
{
    if (!rect_on_screen(left, top, right, bottom) || buffer == nullptr)
        return 0;
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            *buffer++ = get_cell(col, row);
    return 1;
}

int console_restore_cells(int left, int top, int right, int bottom, const ScreenCell *buffer)
{
    if (!rect_on_screen(left, top, right, bottom) || buffer == nullptr)
        return 0;
    ConsoleWindow *above = above_drawing();
    int n = right - left + 1;
    for (int row = top; row <= bottom; ++row, buffer += n) {
        unpair_ends(above, left, right, row);
        for (int i = 0; i < n; ++i)
            put_cell_under(above, left + i, row, buffer[i]);
        repair_ends(above, left, right, row);
    }
    return 1;
}

ConsoleWindow *console_window_open(int left, int top, int right, int bottom, ConsoleWindow *held)
{
    if (!rect_on_screen(left, top, right, bottom))
        return nullptr;
    size_t cells = static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1);
    ConsoleWindow *w = held;
    if (w == nullptr || is_open(w) || w->capacity < cells) {
        void *block = mem_alloc(sizeof(ConsoleWindow) + cells * sizeof(ScreenCell));
        if (block == nullptr)
            return nullptr;
        if (held != nullptr && !is_open(held))
            mem_free(held);
        w = new (block) ConsoleWindow;
        w->capacity = cells;
    }
    w->left = left;
    w->top = top;
    w->right = right;
    w->bottom = bottom;
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            w->at(col, row) = cell(col, row);
    w->open = true;
    w->install = install_count;
    w->below = con.highest;
    w->above = nullptr;
    (con.highest != nullptr ? con.highest->above : con.lowest) = w;
    con.highest = w;
    return w;
}

void console_window_close(ConsoleWindow *w)
{
    if (!is_open(w))
        return;
    ConsoleWindow *first_above = w->above;
    (w->below != nullptr ? w->below->above : con.lowest) = w->above;
    (w->above != nullptr ? w->above->below : con.highest) = w->below;
    w->open = false;
    w->below = w->above = nullptr;
    if (con.into == w)
        con.into = nullptr;
    // What it kept goes where it was before, under the windows opened after it, a wide character
    // that its edge cut whole again.
    for (int row = w->top; row <= w->bottom; ++row) {
        for (int col = w->left; col <= w->right; ++col)
            put_cell_under(first_above, col, row, w->at(col, row));
        repair_ends(first_above, w->left, w->right, row);
    }
}

void console_window_release(ConsoleWindow *w)
{
    if (w == nullptr)
        return;
    console_window_close(w);
    mem_free(w);
}

ConsoleWindow *console_draw_into(ConsoleWindow *window)
{
    ConsoleWindow *before = con.into;
    con.into = is_open(window) ? window : nullptr;
    return before;
}

void console_draw_begin(ConsoleDrawing *d, ConsoleWindow *window)
{
    console_get_info(&d->caller);
    d->into = console_draw_into(window);
}

void console_draw_end(const ConsoleDrawing *d)
{
    const TextInfo &c = d->caller;
    console_set_attr(c.attribute);
    console_set_window(c.win_left, c.win_top, c.win_right, c.win_bottom);
    console_goto(c.cursor_x, c.cursor_y);
    console_draw_into(d->into);
}

int console_scroll_rect(int left, int top, int right, int bottom, int lines)
{
    int height = bottom - top + 1;
    if (!rect_on_screen(left, top, right, bottom) || lines == 0 || lines >= height ||
        -lines >= height)
        return 0;
    // The cells where the window drawn into sees them; rows are copied in the direction that
    // reads each source row before it is overwritten.
    int n = right - left + 1;
    auto move_row = [left, n, lines](int row) {
        write_run(left, row, n,
                  [left, row, lines](int i) { return get_cell(left + i, row + lines); });
    };
    if (lines > 0)
        for (int row = top; row <= bottom - lines; ++row)
            move_row(row);
    else
        for (int row = bottom; row >= top - lines; --row)
            move_row(row);
    int blank_from = lines > 0 ? bottom - lines + 1 : top;
    int blank_to = lines > 0 ? bottom : top - lines - 1;
    for (int row = blank_from; row <= blank_to; ++row)
        write_run(left, row, n, [](int) { return blank_cell(con.attr); });

    // The backend is told only of rows that moved on the screen: none of them under a window
    // above the one drawn into.
    bool covered = false;
    for (ConsoleWindow *w = above_drawing(); w != nullptr; w = w->above)
        covered = covered ||
                  (w->left <= right && w->right >= left && w->top <= bottom && w->bottom >= top);
    if (covered) {
        con.scroll_lines = 0;
        con.scroll_mixed = true;
        return 1;
    }
    if (con.scroll_lines == 0 && !con.scroll_mixed) {
        con.scroll_top = top;
        con.scroll_bottom = bottom;
        con.scroll_lines = lines;
    } else if (!con.scroll_mixed && con.scroll_top == top && con.scroll_bottom == bottom &&
               con.scroll_lines + lines < height && -(con.scroll_lines + lines) < height) {
        con.scroll_lines += lines;
    } else {
        con.scroll_lines = 0;
        con.scroll_mixed = true;
    }
    return 1;
}

void console_take_scroll(int *top, int *bottom, int *lines)
{
    *top = con.scroll_top;
    *bottom = con.scroll_bottom;
    *lines = con.scroll_mixed ? 0 : con.scroll_lines;
    con.scroll_lines = 0;
    con.scroll_mixed = false;
}

KeyCode key_read()
{
    if (con.backend == nullptr) {
        std::fputs("key_read: no console backend is installed\n", stderr);
        std::abort();
    }
    return con.backend->read_key();
}

int key_waiting()
{
    return con.backend != nullptr ? con.backend->key_waiting() : 0;
}

const char *key_paste_text()
{
    return con.backend != nullptr ? con.backend->paste_text() : "";
}

const char *key_text()
{
    return con.backend != nullptr ? con.backend->typed_text() : "";
}

int key_refusal()
{
    return con.backend != nullptr ? con.backend->take_refusal() : TEXT_OK;
}

const MouseEvent *key_mouse_event()
{
    return con.backend != nullptr ? con.backend->mouse_event() : nullptr;
}

void console_set_cursor_type(int start, int end)
{
    con.cursor_start = start;
    con.cursor_end = end;
}

void speaker_on(unsigned hz)
{
    if (con.backend != nullptr)
        con.backend->speaker_on(hz);
}

void delay_ms(unsigned ms)
{
    if (con.backend != nullptr)
        con.backend->delay_ms(ms);
}

void speaker_off()
{
    if (con.backend != nullptr)
        con.backend->speaker_off();
}

void current_date(long offset_seconds, int *day, int *month, int *year)
{
    if (con.backend != nullptr)
        con.backend->local_date(offset_seconds, day, month, year);
    else
        clock_local_date(std::time(nullptr), offset_seconds, day, month, year);
}

void clock_local_date(std::time_t instant, long offset_seconds, int *day, int *month, int *year)
{
    using namespace std::chrono;
    // Whole days move the calendar date; only the rest moves the instant, so that a 23- or
    // 25-hour day of a daylight-saving change neither skips nor repeats a date.
    long whole_days = offset_seconds / 86400;
    std::time_t moved = instant + static_cast<std::time_t>(offset_seconds % 86400);
    std::tm local{};
    localtime_r(&moved, &local);
    year_month_day date{
        sys_days{year_month_day{std::chrono::year{local.tm_year + 1900},
                                std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                std::chrono::day{static_cast<unsigned>(local.tm_mday)}}} +
        days{whole_days}};
    *day = static_cast<int>(static_cast<unsigned>(date.day()));
    *month = static_cast<int>(static_cast<unsigned>(date.month()));
    *year = static_cast<int>(date.year()) - 1900;
}

TextAttr make_attr(int fg, int bg)
{
    return static_cast<TextAttr>(((bg & 7) << 4) + (fg & 15));
}

void set_cursor_shape(int shape)
{
    int start = shape == CS_INSERT ? 10 : shape == CS_HIDDEN ? 0x20 : 12;
    console_set_cursor_type(start, 13);
}

void medoffice::beep()
{
    speaker_on(1000);
    delay_ms(50);
    speaker_off();
}

void put_cp437_at(int col, int row, const char *text)
{
    if (text == nullptr || con.width == 0)
        return;
    // The attribute read once, since a cell store may alias it.
    const TextAttr attr = con.attr;
    int n = static_cast<int>(strnlen(text, PUT_TEXT_MAX));
    write_run(con.left + col - 1, con.top + row - 1, n, [text, attr](int i) {
        return narrow_cell(text_char_from_cp437(static_cast<uint8_t>(text[i])), attr);
    });
}

void put_utf8_at(int col, int row, const char *text)
{
    if (text == nullptr || con.width == 0)
        return;
    TextChar chars[PUT_TEXT_MAX];
    size_t n = std::strlen(text);
    int columns = 0;
    for (size_t i = 0; i < n && columns < PUT_TEXT_MAX;) {
        DrawnChar c = drawn_char(text + i, n - i);
        chars[columns++] = c.ch;
        if (c.width == 2 && columns < PUT_TEXT_MAX)
            chars[columns++] = TEXT_TRAIL;
        i += c.length;
    }
    put_chars_at(col, row, chars, columns);
}

void put_chars_at(int col, int row, const TextChar *chars, int n)
{
    if (chars == nullptr || con.width == 0)
        return;
    const TextAttr attr = con.attr;
    write_run(con.left + col - 1, con.top + row - 1, n, [chars, n, attr](int i) {
        TextChar ch = chars[i];
        if (ch < 0x80)
            return narrow_cell(ch, attr); // a code page 437 byte: no second half
        if (ch == TEXT_TRAIL)
            return i > 0 && chars[i - 1] != TEXT_TRAIL
                       ? ScreenCell{chars[i - 1], attr, CELL_TRAIL, 0}
                       : blank_cell(attr);
        if (i + 1 < n && chars[i + 1] == TEXT_TRAIL)
            return ScreenCell{ch, attr, CELL_WIDE, 0};
        // A wide character without its second column is cut: a blank.
        return ch >= 0x80 && text_char_width(ch) == 2 ? blank_cell(attr) : narrow_cell(ch, attr);
    });
}
