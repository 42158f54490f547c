// The menu bar: the layout of its titles on row 1, the saved row, and the run that moves between
// titles and their pull-downs. A set of titles longer than the screen starts in column 1 with no
// gaps and is cut at the last column.
#include "ui/menubar.h"

#include <cstring>

#include "ui/keys.h"
#include "ui/mem.h"

namespace
{

// Title lengths beyond this count as this: such a title reaches past any screen anyway.
constexpr size_t TITLE_LENGTH_CAP = 4 * CONSOLE_MAX_COLUMNS;

// One run's view of the bar: the titles' start columns and the screen width.
struct Layout {
    int n = 0;                          // number of titles, 2..MENUBAR_MAX_TITLES
    int width = 0;                      // screen columns
    int start[MENUBAR_MAX_TITLES] = {}; // start column of each title, >= 1
};

// Counts the titles up to the null, stopping one past the maximum.
int count_titles(const MenuBar *bar)
{
    int n = 0;
    while (bar->titles != nullptr && n <= MENUBAR_MAX_TITLES && bar->titles[n] != nullptr)
        ++n;
    return n;
}

int title_length(const char *title)
{
    return static_cast<int>(strnlen(title, TITLE_LENGTH_CAP));
}

void lay_out(const MenuBar *bar, Layout *layout)
{
    int total = 0;
    for (int i = 0; i < layout->n; ++i)
        total += title_length(bar->titles[i]);
    int spare = layout->width - total;
    int gap = 0;
    int margin = 0;
    if (spare > 0) {
        gap = spare / (layout->n + 1);
        margin = (spare - (layout->n - 1) * gap) / 2;
    }
    int col = margin + 1;
    for (int i = 0; i < layout->n; ++i) {
        layout->start[i] = col;
        col += title_length(bar->titles[i]) + gap;
    }
}

PullDown *menu_of(const MenuBar *bar, int title)
{
    return bar->menus == nullptr ? nullptr : bar->menus[title - 1];
}

void draw_title(const MenuBar *bar, const Layout &layout, int title, TextAttr attr)
{
    console_set_attr(attr);
    put_text_at(layout.start[title - 1], 1, bar->titles[title - 1]);
}

void call_help(const MenuBar *bar, int title)
{
    if (bar->help != nullptr) {
        bar->help(static_cast<int16_t>(title));
        set_cursor_shape(CS_HIDDEN);
    } else {
        beep();
    }
}

// Moves the highlight one title left or right, wrapping at both ends.
int move_title(const MenuBar *bar, const Layout &layout, int title, bool right)
{
    draw_title(bar, layout, title, bar->title_attr);
    int next = right ? title % layout.n + 1 : (title + layout.n - 2) % layout.n + 1;
    draw_title(bar, layout, next, bar->select_attr);
    return next;
}

bool is_left(KeyCode key)
{
    return key_char(key) == 0 && key_scan(key) == key_scan(KC_LEFT);
}
bool is_right(KeyCode key)
{
    return key_char(key) == 0 && key_scan(key) == key_scan(KC_RIGHT);
}
bool is_key(KeyCode key, KeyCode wanted)
{
    return key_char(key) == 0 && key_scan(key) == key_scan(wanted);
}

enum class State { Bar, Menu, NoMenu, Done };

} // namespace

int menubar_init(MenuBar *bar, TextAttr bar_attr, TextAttr title_attr, TextAttr select_attr,
                 const char *const *titles, PullDown *const *menus)
{
    bar->bar_attr = bar_attr;
    bar->title_attr = title_attr;
    bar->select_attr = select_attr;
    bar->titles = titles;
    bar->menus = menus;
    bar->help = nullptr;
    bar->last = 0;
    bar->active = 1;
    bar->saved_screen = nullptr;
    return 0;
}

int menubar_set_help(MenuBar *bar, HelpProc proc)
{
    bar->help = proc;
    return 0;
}

int menubar_run(MenuBar *bar, int16_t *title, int16_t *item)
{
    if (bar->active != 1)
        return 1;
    TextInfo info;
    console_get_info(&info);
    Layout layout;
    layout.width = info.screen_width;
    layout.n = count_titles(bar);

    // The row buffer holds the widest screen, so that a close after any change of screen size
    // never reads past it.
    bool first_run = bar->saved_screen == nullptr;
    if (first_run) {
        bar->saved_screen =
            static_cast<ConsoleCell *>(mem_alloc(CONSOLE_MAX_COLUMNS * sizeof(ConsoleCell)));
        if (bar->saved_screen == nullptr)
            return 1;
        for (int i = 0; i < CONSOLE_MAX_COLUMNS; ++i)
            bar->saved_screen[i] = {' ', 0x07};
    }
    if (layout.n < 2 || layout.n > MENUBAR_MAX_TITLES) {
        if (first_run) {
            mem_free(bar->saved_screen);
            bar->saved_screen = nullptr;
        }
        return 1;
    }

    uint8_t own_options[MENUBAR_MAX_TITLES] = {};
    for (int i = 1; i <= layout.n; ++i)
        if (PullDown *pd = menu_of(bar, i)) {
            own_options[i - 1] = pd->options;
            pd->options = MENUBAR_RUN_OPTIONS;
        }
    lay_out(bar, &layout);
    if (first_run)
        console_save_rect(1, 1, layout.width, 1, bar->saved_screen);

    char blanks[CONSOLE_MAX_COLUMNS + 1];
    std::memset(blanks, ' ', static_cast<size_t>(layout.width));
    blanks[layout.width] = 0;
    console_set_attr(bar->bar_attr);
    put_text_at(1, 1, blanks);
    for (int i = 1; i <= layout.n; ++i)
        draw_title(bar, layout, i, bar->title_attr);

    bool after_choice = bar->last >= 1 && bar->last <= layout.n;
    int current = after_choice ? bar->last : 1;
    draw_title(bar, layout, current, bar->select_attr);
    set_cursor_shape(CS_HIDDEN);
    PullDown *reopen = after_choice ? menu_of(bar, current) : nullptr;
    State state = reopen != nullptr && reopen->col != 0 ? State::Menu : State::Bar;

    int16_t chosen_title = 0;
    int16_t chosen_item = -1;
    bool choice = false;
    // Ends the run with (t, i); a choice is remembered in `last`.
    auto finish = [&](int t, int i, bool is_choice) {
        chosen_title = static_cast<int16_t>(t);
        chosen_item = static_cast<int16_t>(i);
        choice = is_choice;
        state = State::Done;
    };

    while (state != State::Done) {
        if (state == State::Bar) {
            draw_title(bar, layout, current, bar->select_attr);
            set_cursor_shape(CS_HIDDEN);
            KeyCode key = key_read();
            uint8_t ch = key_char(key);
            if (ch == KC_CHAR_ENTER) {
                if (menu_of(bar, current) != nullptr)
                    state = State::Menu;
                else
                    finish(current, 0, true);
            } else if (ch == KC_CHAR_ESC) {
                finish(0, -1, false);
            } else if (is_left(key) || is_right(key)) {
                draw_title(bar, layout, current, bar->title_attr);
                current = is_right(key) ? current % layout.n + 1
                                        : (current + layout.n - 2) % layout.n + 1;
            } else if (is_key(key, KC_DOWN)) {
                if (menu_of(bar, current) != nullptr)
                    state = State::Menu;
            } else if (is_key(key, KC_F1)) {
                call_help(bar, current);
            }
        } else if (state == State::Menu) {
            PullDown *pd = menu_of(bar, current);
            int x = layout.start[current - 1];
            if (x + pd->width - 1 > layout.width)
                x = layout.width - pd->width + 1;
            pulldown_show(pd, x, 2);
            int r = pulldown_run(pd);
            if (r >= 0) {
                finish(current, r, true);
            } else if (r == -PD_END_ESC) {
                pulldown_hide(pd);
                bar->last = 0;
                state = State::Bar;
            } else if (r == -PD_END_LEFT || r == -PD_END_RIGHT) {
                pulldown_hide(pd);
                current = move_title(bar, layout, current, r == -PD_END_RIGHT);
                state = menu_of(bar, current) != nullptr ? State::Menu : State::NoMenu;
            }
            // Any other ending (a help callback changed the options meanwhile) is ignored and the
            // pull-down runs again.
            pd->options = MENUBAR_RUN_OPTIONS;
        } else {
            set_cursor_shape(CS_HIDDEN);
            KeyCode key = key_read();
            uint8_t ch = key_char(key);
            if (is_left(key) || is_right(key)) {
                set_cursor_shape(CS_NORMAL);
                current = move_title(bar, layout, current, is_right(key));
                state = menu_of(bar, current) != nullptr ? State::Menu : State::NoMenu;
            } else if (ch == KC_CHAR_ENTER) {
                finish(current, 0, true);
            } else if (ch == KC_CHAR_ESC) {
                bar->last = 0;
                finish(0, -1, false);
            } else if (is_key(key, KC_F1)) {
                call_help(bar, current);
            }
        }
    }

    *title = chosen_title;
    *item = chosen_item;
    if (choice)
        bar->last = static_cast<uint8_t>(chosen_title);
    // In reverse, so that a pull-down under several titles gets the value it had before the first.
    for (int i = layout.n; i >= 1; --i)
        if (PullDown *pd = menu_of(bar, i))
            pd->options = own_options[i - 1];
    console_set_attr(info.attribute);
    set_cursor_shape(CS_NORMAL);
    return 0;
}

int menubar_close(MenuBar *bar)
{
    if (bar->active == 0)
        return 1;
    int n = count_titles(bar);
    if (bar->last >= 1 && bar->last <= n)
        if (PullDown *pd = menu_of(bar, bar->last))
            pulldown_hide(pd);
    if (bar->saved_screen != nullptr) {
        TextInfo info;
        console_get_info(&info);
        if (info.screen_width >= 1)
            console_restore_rect(1, 1, info.screen_width, 1, bar->saved_screen);
        mem_free(bar->saved_screen);
        bar->saved_screen = nullptr;
    }
    bar->active = 0;
    return 0;
}
