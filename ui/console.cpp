// The console state (grid, text window, attribute, cursor position and type) and every operation
// on it, plus the screen primitives. Nothing here knows the terminal: a backend presents the grid.
#include "ui/console.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ui/mem.h"

using namespace medoffice;

// A window and the cells under it, in one block from mem_alloc: the record, then its cells row by
// row, as many as `capacity`.
struct ConsoleWindow {
    int left = 0, top = 0, right = 0, bottom = 0;     // absolute, inclusive, while open
    size_t capacity = 0;                              // cells the block holds
    bool open = false;                                // on the stack of the console's install...
    unsigned install = 0;                             // ...of this number
    ConsoleWindow *below = nullptr, *above = nullptr; // opened before and after it, while open

    ConsoleCell *cells() { return reinterpret_cast<ConsoleCell *>(this + 1); }
    bool covers(int col, int row) const
    {
        return col >= left && col <= right && row >= top && row <= bottom;
    }
    ConsoleCell &at(int col, int row)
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
    std::vector<ConsoleCell> cells;
    int left = 1, top = 1, right = 0, bottom = 0; // the window, absolute and inclusive
    TextAttr attr = 0x07;
    int cx = 1, cy = 1; // cursor, relative to the window
    int cursor_start = 12, cursor_end = 13;
    int changed_first = 1, changed_last = 0; // rows written since the backend last asked
    ConsoleWindow *lowest = nullptr, *highest = nullptr; // the stack of open windows
    ConsoleWindow *into = nullptr; // drawing goes into it (under the windows above); null: on top
    // The scroll since the backend last asked: rows scroll_top..scroll_bottom moved up by
    // scroll_lines (down when negative); scroll_mixed when scrolls that do not add up came.
    int scroll_top = 0, scroll_bottom = 0, scroll_lines = 0;
    bool scroll_mixed = false;
};

ConsoleState con;
unsigned install_count = 0; // windows opened under an earlier install are no longer on the stack

void mark_rows(int first, int last)
{
    con.changed_first = std::min(con.changed_first, first);
    con.changed_last = std::max(con.changed_last, last);
}

ConsoleCell &cell(int col, int row)
{
    return con.cells[static_cast<size_t>((row - 1) * con.width + (col - 1))];
}

bool is_open(const ConsoleWindow *w)
{
    return w != nullptr && w->open && w->install == install_count;
}

// The cell at (col, row) as seen by drawing that goes under the windows from `first` upwards: the
// one kept by the lowest of them that covers it, else the grid's.
ConsoleCell *kept_cell(ConsoleWindow *first, int col, int row)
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

void put_cell_under(ConsoleWindow *first, int col, int row, ConsoleCell c)
{
    if (ConsoleCell *kept = kept_cell(first, col, row)) {
        *kept = c;
        return;
    }
    mark_rows(row, row);
    cell(col, row) = c;
}

// Drawing: a cell written and read where the window drawn into sees it.
void put_cell(int col, int row, ConsoleCell c)
{
    put_cell_under(above_drawing(), col, row, c);
}

ConsoleCell get_cell(int col, int row)
{
    ConsoleCell *kept = kept_cell(above_drawing(), col, row);
    return kept != nullptr ? *kept : cell(col, row);
}

bool rect_on_screen(int left, int top, int right, int bottom)
{
    return left >= 1 && top >= 1 && left <= right && top <= bottom && right <= con.width &&
           bottom <= con.height;
}

// Moves the window's lines up by one and blanks its last line in the current attribute.
void scroll_window_up()
{
    for (int row = con.top; row < con.bottom; ++row)
        for (int col = con.left; col <= con.right; ++col)
            put_cell(col, row, get_cell(col, row + 1));
    for (int col = con.left; col <= con.right; ++col)
        put_cell(col, con.bottom, {' ', con.attr});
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
    con.cells.assign(static_cast<size_t>(con.width * con.height), ConsoleCell{' ', 0x07});
    con.right = con.width;
    con.bottom = con.height;
    mark_rows(1, con.height);
}

const ConsoleCell *console_cells()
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

void console_take_changed_rows(int *first, int *last)
{
    *first = con.changed_first;
    *last = con.changed_last;
    con.changed_first = con.height + 1;
    con.changed_last = 0;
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
    for (int row = con.top; row <= con.bottom && con.width > 0; ++row)
        for (int col = con.left; col <= con.right; ++col)
            put_cell(col, row, {' ', con.attr});
    con.cx = con.cy = 1;
}

void console_put_char(uint8_t ch)
{
    if (con.width == 0)
        return;
    switch (ch) {
    case '\a':
        beep();
        return;
    case '\b':
        if (con.cx > 1)
            --con.cx;
        return;
    case '\n':
        con.cx = 1;
        next_line();
        return;
    case '\r':
        con.cx = 1;
        return;
    default:
        break;
    }
    put_cell(con.left + con.cx - 1, con.top + con.cy - 1, {ch, con.attr});
    ++con.cx;
    if (con.left + con.cx - 1 > con.right) {
        con.cx = 1;
        next_line();
    }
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
    for (const char *p = text; *p != 0; ++p)
        console_put_char(static_cast<uint8_t>(*p));
    return n < static_cast<int>(sizeof text) ? n : static_cast<int>(sizeof text) - 1;
}

int console_save_rect(int left, int top, int right, int bottom, void *buffer)
{
    if (!rect_on_screen(left, top, right, bottom) || buffer == nullptr)
        return 0;
    auto *out = static_cast<ConsoleCell *>(buffer);
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            *out++ = get_cell(col, row);
    return 1;
}

int console_restore_rect(int left, int top, int right, int bottom, const void *buffer)
{
    if (!rect_on_screen(left, top, right, bottom) || buffer == nullptr)
        return 0;
    const auto *in = static_cast<const ConsoleCell *>(buffer);
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            put_cell(col, row, *in++);
    return 1;
}

ConsoleWindow *console_window_open(int left, int top, int right, int bottom, ConsoleWindow *held)
{
    if (!rect_on_screen(left, top, right, bottom))
        return nullptr;
    size_t cells = static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1);
    ConsoleWindow *w = held;
    if (w == nullptr || is_open(w) || w->capacity < cells) {
        void *block = mem_alloc(sizeof(ConsoleWindow) + cells * sizeof(ConsoleCell));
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
    // What it kept goes where it was before, under the windows opened after it.
    for (int row = w->top; row <= w->bottom; ++row)
        for (int col = w->left; col <= w->right; ++col)
            put_cell_under(first_above, col, row, w->at(col, row));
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
    if (lines > 0)
        for (int row = top; row <= bottom - lines; ++row)
            for (int col = left; col <= right; ++col)
                put_cell(col, row, get_cell(col, row + lines));
    else
        for (int row = bottom; row >= top - lines; --row)
            for (int col = left; col <= right; ++col)
                put_cell(col, row, get_cell(col, row + lines));
    int blank_from = lines > 0 ? bottom - lines + 1 : top;
    int blank_to = lines > 0 ? bottom : top - lines - 1;
    for (int row = blank_from; row <= blank_to; ++row)
        for (int col = left; col <= right; ++col)
            put_cell(col, row, {' ', con.attr});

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

void put_text_at(int col, int row, const char *text)
{
    if (text == nullptr || con.width == 0)
        return;
    int y = con.top + row - 1;
    if (y < 1 || y > con.height)
        return;
    int x = con.left + col - 1;
    // Clipped to the row once; the attribute read once, since a cell store may alias it.
    int first = std::max(0, 1 - x);
    int last = std::min(static_cast<int>(strnlen(text, PUT_TEXT_MAX)), con.width - x + 1);
    if (first >= last)
        return;
    const char *from = text + first;
    const TextAttr attr = con.attr;
    if (ConsoleWindow *above = above_drawing()) {
        // Under windows: each cell where the window drawn into sees it.
        for (int i = 0; i < last - first; ++i)
            put_cell_under(above, x + first + i, y, {static_cast<uint8_t>(from[i]), attr});
        return;
    }
    mark_rows(y, y);
    ConsoleCell *to = &cell(x + first, y);
    for (int i = 0; i < last - first; ++i)
        to[i] = {static_cast<uint8_t>(from[i]), attr};
}
