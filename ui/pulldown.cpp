// Pull-down menus: sizing, drawing over a saved screen rectangle, the highlight, and the keys
// that end a run. Owns the last function-key number.
#include "ui/pulldown.h"

#include <cstring>

#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/text.h"

using namespace medoffice;

namespace
{

int last_fkey = 0; // 0 or 2..10, shared by every pull-down

// The ending keys told by their scan code, each with its option bit (which is also its code).
struct EndingKey {
    KeyCode key;
    uint8_t bit;
};
constexpr EndingKey ending_keys[] = {
    {KC_PGUP, PD_END_PGUP},
    {KC_PGDN, PD_END_PGDN},
    {KC_LEFT, PD_END_LEFT},
    {KC_RIGHT, PD_END_RIGHT},
};

// Columns a title or item takes, counted up to `cap`.
size_t text_length(const char *text, size_t cap)
{
    size_t bytes = strnlen(text, cap);
    if (text_mode() != TEXT_UTF8)
        return bytes;
    return static_cast<size_t>(text_width(text, bytes));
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

// The title set into the top line: tee and blank, the title, blank and tee, centred. A title that
// no longer fits (changed after pulldown_init) is cut so that the corners stay.
// The title's length as shown (0 for none) and where it starts, counted from the frame's column.
int title_length(const PullDown *pd, int *t)
{
    int room = pd->width - 6;
    int len = 0;
    if (pd->title != nullptr && room >= 1)
        text_fit(pd->title, room, &len);
    *t = (pd->width - len) / 2;
    return len;
}

void draw_title(const PullDown *pd, int col, int row)
{
    int t = 0;
    int len = title_length(pd, &t);
    if (len == 0)
        return;
    char tee[3] = {static_cast<char>(frame_char(pd->frame_style, FRAME_TEE_LEFT)), ' ', 0};
    console_set_attr(pd->frame_attr);
    put_cp437_at(col + t - 2, row, tee);
    tee[0] = ' ';
    tee[1] = static_cast<char>(frame_char(pd->frame_style, FRAME_TEE_RIGHT));
    put_cp437_at(col + t + len, row, tee);
    char text[text_pad_size(CONSOLE_MAX_COLUMNS)];
    text_pad(text, sizeof text, pd->title, len);
    console_set_attr(pd->title_attr);
    put_text_at(col + t, row, text);
}

// Whether the screen cell lies on the shown pull-down, frame included.
bool on_pulldown(const PullDown *pd, int col, int row)
{
    return pd->col != 0 && col >= pd->col && col < pd->col + pd->width && row >= pd->row &&
           row < pd->row + pd->height;
}

// The item whose line holds the screen cell inside the frame; 0 for the frame or a cell off it.
int item_at(const PullDown *pd, int col, int row)
{
    int item = row - pd->row;
    bool inside = on_pulldown(pd, col, row) && col > pd->col && col < pd->col + pd->width - 1;
    return inside && item >= 1 && item <= item_count(pd) ? item : 0;
}

// The code of a mouse report (see pulldown_run), or -1 when the pull-down does nothing with it.
int mouse_code(const PullDown *pd)
{
    const MouseEvent *e = key_mouse_event();
    if (e == nullptr)
        return -1;
    if (e->kind == MOUSE_WHEEL_UP || e->kind == MOUSE_WHEEL_DOWN)
        return e->kind == MOUSE_WHEEL_UP ? PD_KEY_UP : PD_KEY_DOWN;
    if (e->button != MOUSE_LEFT)
        return -1;
    if (!on_pulldown(pd, e->col, e->row))
        return e->kind == MOUSE_PRESS && (pd->options & PD_END_ESC) != 0 ? PD_END_ESC : -1;
    int item = item_at(pd, e->col, e->row);
    return item != 0 && item_enabled(pd, item) ? PD_KEY_MOUSE : -1;
}

// Moves the highlight of the running pull-down to the item. Inline: every Up and Down moves it.
[[gnu::always_inline]] inline void highlight(PullDown *pd, int item)
{
    ConsoleWindow *was = console_draw_into(pd->saved_screen);
    pulldown_draw_item(pd->col, pd->row, pd, pd->current, 0);
    pd->current = static_cast<uint8_t>(item);
    pulldown_draw_item(pd->col, pd->row, pd, item, 1);
    console_draw_into(was);
}

// Puts the cursor on the first character of the highlighted item (on the title when no item is
// enabled), where tools that follow the hidden cursor read the selection.
void rest_cursor_on_highlight(const PullDown *pd)
{
    int t = 0;
    if (any_enabled(pd))
        console_goto(pd->col + 2, pd->row + pd->current);
    else if (title_length(pd, &t) > 0)
        console_goto(pd->col + t, pd->row);
    else
        console_goto(pd->col, pd->row);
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
        size_t len = text_length(items[n], cap);
        if (len > longest)
            longest = len;
    }
    size_t title_len = title == nullptr ? 0 : text_length(title, cap);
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

int pulldown_init(PullDown *pd, const char *title, const PullDownColours &colours, uint8_t options,
                  FrameStyle frame_style, const char *const *items)
{
    return pulldown_init(pd, title, colours.title, colours.frame, colours.item, colours.select,
                         colours.disabled, options, frame_style, items);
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

    if (pd->col == 0) {
        ConsoleWindow *window =
            console_window_open(col, row, col + pd->width - 1, row + pd->height - 1);
        if (window == nullptr)
            return 1;
        pd->saved_screen = window;
    }

    ConsoleDrawing drawing;
    console_draw_begin(&drawing, pd->saved_screen);
    console_set_attr(pd->frame_attr);
    frame_draw(col, row, pd->width, pd->height, pd->frame_style);
    draw_title(pd, col, row);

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
    console_draw_end(&drawing);
    return 0;
}

void pulldown_draw_item(int col, int row, PullDown *pd, int item, int highlighted)
{
    int inside = pd->width - 2;
    if (item < 1 || item > item_count(pd) || inside < 1 || inside > CONSOLE_MAX_COLUMNS)
        return;
    char line[text_pad_size(CONSOLE_MAX_COLUMNS)];
    line[0] = ' ';
    text_pad(line + 1, sizeof line - 1, pd->items[item - 1], inside - 1);

    TextAttr attr = highlighted != 0         ? pd->select_attr
                    : item_enabled(pd, item) ? pd->item_attr
                                             : pd->disabled_attr;
    console_set_attr(attr);
    put_text_at(col + 1, row + item, line);
}

void pulldown_call_help(HelpProc help, int number)
{
    if (help != nullptr) {
        help(static_cast<int16_t>(number));
        set_cursor_shape(CS_HIDDEN);
    } else {
        beep();
    }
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
        if (key_is(key, KC_UP))
            return PD_KEY_UP;
        if (key_is(key, KC_DOWN))
            return PD_KEY_DOWN;
        if (key == KC_MOUSE) {
            if (int code = mouse_code(pd); code >= 0)
                return code;
            continue;
        }
        int fkey = key_function_number(key);
        if (fkey == 1) {
            pulldown_call_help(pd->help, pd->current);
        } else if (fkey >= 2) {
            if ((pd->options & PD_END_FKEY) != 0) {
                last_fkey = fkey;
                return PD_END_FKEY;
            }
        } else {
            for (const EndingKey &ending : ending_keys)
                if (key_is(key, ending.key) && (pd->options & ending.bit) != 0)
                    return ending.bit;
        }
    }
}

int pulldown_run(PullDown *pd)
{
    if (pd->col == 0)
        return 0;
    int n = item_count(pd);
    ConsoleDrawing caller;
    console_draw_begin(&caller, nullptr);
    set_cursor_shape(CS_HIDDEN);
    int result;
    for (;;) {
        rest_cursor_on_highlight(pd);
        int code = pulldown_read_key(pd);
        // Checked on every key: a help callback may have changed the enable bits meanwhile.
        bool selectable = any_enabled(pd);
        if (code == PD_KEY_DOWN || code == PD_KEY_UP) {
            if (!selectable)
                continue;
            int item = pd->current;
            do
                item = code == PD_KEY_DOWN ? next_item(item, n) : previous_item(item, n);
            while (!item_enabled(pd, item));
            highlight(pd, item);
        } else if (code == PD_KEY_MOUSE) {
            const MouseEvent *e = key_mouse_event();
            int item = item_at(pd, e->col, e->row);
            if (item != pd->current)
                highlight(pd, item);
            if (e->kind == MOUSE_RELEASE && e->clicks == 1) {
                result = item;
                break;
            }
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
    console_draw_end(&caller);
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
    console_window_release(pd->saved_screen);
    pd->saved_screen = nullptr;
    pd->col = 0;
    pd->row = 0;
    return 0;
}
