// Pull-down menus: sizing, drawing over a saved screen rectangle, the highlight, and the keys
// that end a run. Owns the three frame character sets and the last function-key number.
#include "ui/pulldown.h"

#include <cstring>

#include "ui/keys.h"
#include "ui/mem.h"

namespace
{

// By position: top-left, top-right, bottom-left, bottom-right, horizontal, vertical, tee left of
// the title, tee right of the title (code page 437).
const uint8_t frame_single[8] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xB4, 0xC3};
const uint8_t frame_double[8] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xB5, 0xC6};
const uint8_t frame_blank[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

enum { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, HORIZONTAL, VERTICAL, TEE_LEFT, TEE_RIGHT };

int last_fkey = 0; // 0 or 2..10, shared by every pull-down

const uint8_t *frame_set(FrameStyle style)
{
    return style == 1 ? frame_single : style == 2 ? frame_double : frame_blank;
}

int item_count(const PullDown *pd)
{
    return pd->height - 2;
}

bool item_enabled(const PullDown *pd, int item)
{
    if (item > PD_MASK_ITEMS)
        return true;
    return ((pd->enabled >> (item - 1)) & 1u) != 0;
}

bool any_enabled(const PullDown *pd)
{
    int n = item_count(pd);
    if (n > PD_MASK_ITEMS)
        return true;
    for (int i = 1; i <= n; ++i)
        if (item_enabled(pd, i))
            return true;
    return false;
}

int next_item(int item, int n)
{
    return item % n + 1;
}

int previous_item(int item, int n)
{
    return (item + n - 2) % n + 1;
}

void screen_size(int *columns, int *rows)
{
    TextInfo info;
    console_get_info(&info);
    *columns = info.screen_width;
    *rows = info.screen_height;
}

// A horizontal frame line of `width` columns (at most the widest screen) into `line`.
void frame_line(char *line, int width, const uint8_t *set, int left, int right)
{
    line[0] = static_cast<char>(set[left]);
    for (int i = 1; i < width - 1; ++i)
        line[i] = static_cast<char>(set[HORIZONTAL]);
    line[width - 1] = static_cast<char>(set[right]);
    line[width] = 0;
}

// The title set into the top line: tee and blank, the title, blank and tee, centred. A title that
// no longer fits (changed after pulldown_init) is cut so that the corners stay.
void draw_title(const PullDown *pd, int col, int row, const uint8_t *set)
{
    int room = pd->width - 6;
    if (pd->title == nullptr || pd->title[0] == 0 || room < 1)
        return;
    int len = static_cast<int>(strnlen(pd->title, static_cast<size_t>(room)));
    int t = (pd->width - len) / 2;
    char tee[3] = {static_cast<char>(set[TEE_LEFT]), ' ', 0};
    console_set_attr(pd->frame_attr);
    put_text_at(col + t - 2, row, tee);
    tee[0] = ' ';
    tee[1] = static_cast<char>(set[TEE_RIGHT]);
    put_text_at(col + t + len, row, tee);
    char text[CONSOLE_MAX_COLUMNS + 1];
    std::memcpy(text, pd->title, static_cast<size_t>(len));
    text[len] = 0;
    console_set_attr(pd->title_attr);
    put_text_at(col + t, row, text);
}

} // namespace

int pulldown_init(PullDown *pd, const char *title, TextAttr title_attr, TextAttr frame_attr,
                  TextAttr item_attr, TextAttr select_attr, TextAttr disabled_attr, uint8_t options,
                  FrameStyle frame_style, const char *const *items)
{
    // Counts and lengths are capped where they could no longer fit a 16-bit member; such a
    // pull-down is refused anyway, since no screen is that large.
    const size_t cap = INT16_MAX - 4;
    size_t n = 0;
    size_t longest = 0;
    for (; items != nullptr && items[n] != nullptr && n < cap; ++n) {
        size_t len = strnlen(items[n], cap);
        if (len > longest)
            longest = len;
    }
    size_t title_len = title == nullptr ? 0 : strnlen(title, cap);
    size_t width = (title_len + 4 > longest ? title_len + 4 : longest) + 4;

    pd->col = 0;
    pd->row = 0;
    pd->height = static_cast<int16_t>(n + 2);
    pd->width = static_cast<int16_t>(width);
    pd->title = title;
    pd->title_attr = title_attr;
    pd->frame_attr = frame_attr;
    pd->item_attr = item_attr;
    pd->select_attr = select_attr;
    pd->disabled_attr = disabled_attr;
    pd->options = options;
    pd->frame_style = frame_style;
    pd->current = 1;
    pd->help = nullptr;
    pd->items = items;
    pd->saved_screen = nullptr;
    pd->enabled = 0x7FFFFFFF;

    int columns, rows;
    screen_size(&columns, &rows);
    if (pd->width > columns || pd->height < 4 || pd->height > rows || frame_style < 1 ||
        frame_style > 3)
        return 1;
    return 0;
}

int pulldown_set_help(PullDown *pd, HelpProc proc)
{
    pd->help = proc;
    return 0;
}

int pulldown_enable_item(PullDown *pd, int item, int enable)
{
    if (item < 1 || item > item_count(pd) || item > PD_MASK_ITEMS)
        return 1;
    uint32_t bit = 1u << (item - 1);
    if (enable != 0)
        pd->enabled |= bit;
    else
        pd->enabled &= ~bit;
    if (pd->col != 0)
        pulldown_show(pd, pd->col, pd->row);
    return 0;
}

int pulldown_show(PullDown *pd, int col, int row)
{
    int columns, rows;
    screen_size(&columns, &rows);
    int n = item_count(pd);
    // The shown record needs both frame lines and must fit on the screen; a record of no items
    // is drawn as its frame alone. The current item must name one of the items, if any (a caller
    // may have written any value into it).
    if (col < 1 || row < 1 || pd->width < 3 || n < 0 || col + pd->width - 1 > columns ||
        row + pd->height - 1 > rows)
        return 1;
    if (n > 0 && (pd->current < 1 || pd->current > n))
        pd->current = 1;

    int right = col + pd->width - 1;
    int bottom = row + pd->height - 1;
    if (pd->col == 0) {
        size_t cells = static_cast<size_t>(pd->width) * static_cast<size_t>(pd->height);
        auto *buffer = static_cast<ConsoleCell *>(mem_alloc(cells * sizeof(ConsoleCell)));
        if (buffer == nullptr)
            return 1;
        console_save_rect(col, row, right, bottom, buffer);
        pd->saved_screen = buffer;
    }

    TextInfo info;
    console_get_info(&info);
    int cursor_col = console_cursor_col();
    int cursor_row = console_cursor_row();

    const uint8_t *set = frame_set(pd->frame_style);
    char line[CONSOLE_MAX_COLUMNS + 1];
    console_set_attr(pd->frame_attr);
    frame_line(line, pd->width, set, TOP_LEFT, TOP_RIGHT);
    put_text_at(col, row, line);
    draw_title(pd, col, row, set);

    console_set_attr(pd->frame_attr);
    const char side[2] = {static_cast<char>(set[VERTICAL]), 0};
    for (int y = row + 1; y < bottom; ++y) {
        put_text_at(col, y, side);
        put_text_at(right, y, side);
    }
    frame_line(line, pd->width, set, BOTTOM_LEFT, BOTTOM_RIGHT);
    put_text_at(col, bottom, line);

    for (int i = 1; i <= n; ++i)
        pulldown_draw_item(col, row, pd, i, 0);
    if (any_enabled(pd)) {
        int item = pd->current;
        while (!item_enabled(pd, item))
            item = next_item(item, n);
        pd->current = static_cast<uint8_t>(item);
        pulldown_draw_item(col, row, pd, item, 1);
    }

    pd->col = static_cast<int16_t>(col);
    pd->row = static_cast<int16_t>(row);
    console_set_attr(info.attribute);
    console_goto(cursor_col, cursor_row);
    return 0;
}

void pulldown_draw_item(int col, int row, PullDown *pd, int item, int highlighted)
{
    int inside = pd->width - 2;
    if (item < 1 || item > item_count(pd) || inside < 1 || inside > CONSOLE_MAX_COLUMNS)
        return;
    char line[CONSOLE_MAX_COLUMNS + 1];
    std::memset(line, ' ', static_cast<size_t>(inside));
    line[inside] = 0;
    const char *text = pd->items[item - 1];
    size_t len = strnlen(text, static_cast<size_t>(inside - 1));
    std::memcpy(line + 1, text, len);

    TextAttr attr = highlighted != 0         ? pd->select_attr
                    : item_enabled(pd, item) ? pd->item_attr
                                             : pd->disabled_attr;
    console_set_attr(attr);
    put_text_at(col + 1, row + item, line);
}

int pulldown_read_key(PullDown *pd)
{
    for (;;) {
        KeyCode key = key_read();
        last_fkey = 0;
        uint8_t ch = key_char(key);
        if (ch != 0) {
            if (ch == KC_CHAR_CTRL_C && (pd->options & PD_END_CTRLC) != 0)
                return PD_END_CTRLC;
            if (ch == KC_CHAR_ENTER)
                return PD_KEY_ENTER;
            if (ch == KC_CHAR_ESC && (pd->options & PD_END_ESC) != 0)
                return PD_END_ESC;
            continue;
        }
        uint8_t scan = key_scan(key);
        if (scan == key_scan(KC_F1)) {
            if (pd->help != nullptr) {
                pd->help(static_cast<int16_t>(pd->current));
                set_cursor_shape(CS_HIDDEN);
            } else {
                beep();
            }
        } else if (scan >= key_scan(KC_F2) && scan <= key_scan(KC_F10)) {
            if ((pd->options & PD_END_FKEY) != 0) {
                last_fkey = scan - 0x3A;
                return PD_END_FKEY;
            }
        } else if (scan == key_scan(KC_PGUP)) {
            if ((pd->options & PD_END_PGUP) != 0)
                return PD_END_PGUP;
        } else if (scan == key_scan(KC_PGDN)) {
            if ((pd->options & PD_END_PGDN) != 0)
                return PD_END_PGDN;
        } else if (scan == key_scan(KC_UP)) {
            return PD_KEY_UP;
        } else if (scan == key_scan(KC_DOWN)) {
            return PD_KEY_DOWN;
        } else if (scan == key_scan(KC_LEFT)) {
            if ((pd->options & PD_END_LEFT) != 0)
                return PD_END_LEFT;
        } else if (scan == key_scan(KC_RIGHT)) {
            if ((pd->options & PD_END_RIGHT) != 0)
                return PD_END_RIGHT;
        }
    }
}

int pulldown_run(PullDown *pd)
{
    if (pd->col == 0)
        return 0;
    int n = item_count(pd);
    TextInfo info;
    console_get_info(&info);
    set_cursor_shape(CS_HIDDEN);
    int result;
    for (;;) {
        int code = pulldown_read_key(pd);
        // Checked on every key: a help callback may have changed the enable bits meanwhile.
        bool selectable = any_enabled(pd);
        if (code == PD_KEY_DOWN || code == PD_KEY_UP) {
            if (!selectable)
                continue;
            int item = pd->current;
            pulldown_draw_item(pd->col, pd->row, pd, item, 0);
            do
                item = code == PD_KEY_DOWN ? next_item(item, n) : previous_item(item, n);
            while (!item_enabled(pd, item));
            pd->current = static_cast<uint8_t>(item);
            pulldown_draw_item(pd->col, pd->row, pd, item, 1);
        } else if (code == PD_KEY_ENTER) {
            if (!selectable || !item_enabled(pd, pd->current))
                continue;
            result = pd->current;
            break;
        } else {
            result = -code;
            break;
        }
    }
    console_set_attr(info.attribute);
    set_cursor_shape(CS_NORMAL);
    return result;
}

int pulldown_last_fkey()
{
    return last_fkey;
}

int pulldown_hide(PullDown *pd)
{
    if (pd->col == 0)
        return 1;
    console_restore_rect(pd->col, pd->row, pd->col + pd->width - 1, pd->row + pd->height - 1,
                         pd->saved_screen);
    mem_free(pd->saved_screen);
    pd->saved_screen = nullptr;
    pd->col = 0;
    pd->row = 0;
    return 0;
}
