// The menu bar: the layout of its titles on row 1, the saved row, and the run that moves between
// titles and their pull-downs. A set of titles longer than the screen starts in column 1 with no
// gaps and is cut at the last column.
#include "ui/menubar.h"

#include <cstring>

#include "ui/keys.h"
#include "ui/text.h"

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

// Columns the title takes (in TEXT_UTF8 by grapheme), counted up to TITLE_LENGTH_CAP bytes.
int title_length(const char *title)
{
    size_t bytes = strnlen(title, TITLE_LENGTH_CAP);
    return text_mode() == TEXT_UTF8 ? text_width(title, bytes) : static_cast<int>(bytes);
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
    ConsoleDrawing drawing;
    console_draw_begin(&drawing, bar->saved_screen);
    console_set_attr(attr);
    put_text_at(layout.start[title - 1], 1, bar->titles[title - 1]);
    console_draw_end(&drawing);
}

// The title left or right of `title`, wrapping at both ends.
int neighbour(const Layout &layout, int title, bool right)
{
    return right ? title % layout.n + 1 : (title + layout.n - 2) % layout.n + 1;
}

// Moves the highlight one title left or right.
int move_title(const MenuBar *bar, const Layout &layout, int title, bool right)
{
    draw_title(bar, layout, title, bar->title_attr);
    int next = neighbour(layout, title, right);
    draw_title(bar, layout, next, bar->select_attr);
    return next;
}

enum class State { Bar, Menu, NoMenu, Done };

// One run of the bar: the layout, the current title and state, and the result once done.
struct Run {
    explicit Run(MenuBar *b) : bar(b) {}

    MenuBar *bar;
    Layout layout;
    uint8_t own_options[MENUBAR_MAX_TITLES] = {}; // each pull-down's options before the run
    int current = 1;                              // the highlighted title
    State state = State::Bar;
    int16_t title = 0; // the result, written by finish
    int16_t item = -1;
    bool choice = false; // whether the result is a choice, to be kept in `last`

    PullDown *current_menu() const { return menu_of(bar, current); }

    void finish(int t, int i, bool is_choice)
    {
        title = static_cast<int16_t>(t);
        item = static_cast<int16_t>(i);
        choice = is_choice;
        state = State::Done;
    }

    // Left or Right: the next title, its pull-down opened when it has one.
    void move(KeyCode key)
    {
        current = move_title(bar, layout, current, key_is(key, KC_RIGHT));
        state = current_menu() != nullptr ? State::Menu : State::NoMenu;
    }
};

// Gives every pull-down the bar's ending keys, draws the bar (its row kept since the first run)
// and picks the title and state to start in: the pull-down of the last choice again, when it is
// still shown.
void begin(Run &run)
{
    MenuBar *bar = run.bar;
    Layout &layout = run.layout;
    for (int i = 1; i <= layout.n; ++i)
        if (PullDown *pd = menu_of(bar, i)) {
            run.own_options[i - 1] = pd->options;
            pd->options = MENUBAR_RUN_OPTIONS;
        }
    lay_out(bar, &layout);

    char blanks[CONSOLE_MAX_COLUMNS + 1];
    std::memset(blanks, ' ', static_cast<size_t>(layout.width));
    blanks[layout.width] = 0;
    ConsoleDrawing drawing;
    console_draw_begin(&drawing, bar->saved_screen);
    console_set_attr(bar->bar_attr);
    put_text_at(1, 1, blanks);
    console_draw_end(&drawing);
    for (int i = 1; i <= layout.n; ++i)
        draw_title(bar, layout, i, bar->title_attr);

    bool after_choice = bar->last >= 1 && bar->last <= layout.n;
    run.current = after_choice ? bar->last : 1;
    draw_title(bar, layout, run.current, bar->select_attr);
    set_cursor_shape(CS_HIDDEN);
    PullDown *reopen = after_choice ? run.current_menu() : nullptr;
    run.state = reopen != nullptr && reopen->col != 0 ? State::Menu : State::Bar;
}

// The hidden cursor on the first character of the highlighted title, where tools that follow it
// read the selection.
void rest_cursor_on_title(const Run &run)
{
    console_goto(run.layout.start[run.current - 1], 1);
}

// The title whose text holds the screen cell (col, row) of the bar; 0 for none.
int title_at(const Run &run, int col, int row)
{
    for (int i = 1; row == 1 && i <= run.layout.n; ++i) {
        int start = run.layout.start[i - 1];
        if (col >= start && col < start + title_length(run.bar->titles[i - 1]))
            return i;
    }
    return 0;
}

// A press of the left button on the bar's title `title`: its pull-down opened, or a title
// without one chosen as Enter chooses it. The second press of a double click on the highlighted
// title does nothing more than the first did.
void click_title(Run &run, int title, const MouseEvent &e)
{
    if (title == run.current && e.clicks == 2)
        return;
    if (title != run.current) {
        draw_title(run.bar, run.layout, run.current, run.bar->title_attr);
        run.current = title;
        draw_title(run.bar, run.layout, run.current, run.bar->select_attr);
    }
    if (run.current_menu() != nullptr)
        run.state = State::Menu;
    else
        run.finish(run.current, 0, true);
}

// The last key's mouse report when it was a press of the left button; null otherwise.
const MouseEvent *left_press()
{
    const MouseEvent *e = key_mouse_event();
    return e != nullptr && e->kind == MOUSE_PRESS && e->button == MOUSE_LEFT ? e : nullptr;
}

// A mouse report on the bar with no pull-down open: a press on a title clicks it; the rest does
// nothing.
void bar_mouse(Run &run)
{
    if (const MouseEvent *e = left_press())
        if (int title = title_at(run, e->col, e->row))
            click_title(run, title, *e);
}

// The bar with no pull-down open: one key.
void bar_key(Run &run)
{
    draw_title(run.bar, run.layout, run.current, run.bar->select_attr);
    set_cursor_shape(CS_HIDDEN);
    rest_cursor_on_title(run);
    KeyCode key = key_read();
    uint8_t ch = key_char(key);
    if (ch == KC_CHAR_ENTER) {
        if (run.current_menu() != nullptr)
            run.state = State::Menu;
        else
            run.finish(run.current, 0, true);
    } else if (ch == KC_CHAR_ESC) {
        run.finish(0, -1, false);
    } else if (key_is(key, KC_LEFT) || key_is(key, KC_RIGHT)) {
        draw_title(run.bar, run.layout, run.current, run.bar->title_attr);
        run.current = neighbour(run.layout, run.current, key_is(key, KC_RIGHT));
    } else if (key_is(key, KC_DOWN)) {
        if (run.current_menu() != nullptr)
            run.state = State::Menu;
    } else if (key_is(key, KC_F1)) {
        pulldown_call_help(run.bar->help, run.current);
    } else if (key == KC_MOUSE) {
        bar_mouse(run);
    }
}

// A press outside the open pull-down, which ended it as Esc: on its own title it closes it, on
// another title it clicks that title, anywhere else it closes it; the bar goes on in every case.
void outside_press(Run &run, PullDown *pd, const MouseEvent &e)
{
    int title = title_at(run, e.col, e.row);
    if (title == run.current && e.clicks == 2)
        return; // a double click on the title that opened it keeps it open
    pulldown_hide(pd);
    run.bar->last = 0;
    run.state = State::Bar;
    if (title != 0 && title != run.current)
        click_title(run, title, e);
}

// The current title's pull-down: shown below it (further left when it would pass the last
// column) and run once.
void menu_run(Run &run)
{
    PullDown *pd = run.current_menu();
    int x = run.layout.start[run.current - 1];
    if (x + pd->width - 1 > run.layout.width)
        x = run.layout.width - pd->width + 1;
    pulldown_show(pd, x, 2);
    int r = pulldown_run(pd);
    const MouseEvent *press = r == -PD_END_ESC ? left_press() : nullptr;
    if (r >= 0) {
        run.finish(run.current, r, true);
    } else if (press != nullptr) {
        outside_press(run, pd, *press);
    } else if (r == -PD_END_ESC) {
        pulldown_hide(pd);
        run.bar->last = 0;
        run.state = State::Bar;
    } else if (r == -PD_END_LEFT || r == -PD_END_RIGHT) {
        pulldown_hide(pd);
        run.move(r == -PD_END_RIGHT ? KC_RIGHT : KC_LEFT);
    }
    // Any other ending (a help callback changed the options meanwhile) is ignored and the
    // pull-down runs again.
    pd->options = MENUBAR_RUN_OPTIONS;
}

// A title without pull-down reached from an open pull-down: one key.
void no_menu_key(Run &run)
{
    set_cursor_shape(CS_HIDDEN);
    rest_cursor_on_title(run);
    KeyCode key = key_read();
    uint8_t ch = key_char(key);
    if (key_is(key, KC_LEFT) || key_is(key, KC_RIGHT)) {
        set_cursor_shape(CS_NORMAL);
        run.move(key);
    } else if (ch == KC_CHAR_ENTER) {
        run.finish(run.current, 0, true);
    } else if (ch == KC_CHAR_ESC) {
        run.bar->last = 0;
        run.finish(0, -1, false);
    } else if (key_is(key, KC_F1)) {
        pulldown_call_help(run.bar->help, run.current);
    } else if (key == KC_MOUSE) {
        bar_mouse(run);
    }
}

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
    Run run(bar);
    run.layout.width = info.screen_width;
    run.layout.n = count_titles(bar);
    if (run.layout.n < 2 || run.layout.n > MENUBAR_MAX_TITLES)
        return 1;
    if (bar->saved_screen == nullptr &&
        (bar->saved_screen = console_window_open(1, 1, info.screen_width, 1)) == nullptr)
        return 1;
    ConsoleDrawing caller;
    console_draw_begin(&caller, nullptr);

    begin(run);
    while (run.state != State::Done) {
        if (run.state == State::Bar)
            bar_key(run);
        else if (run.state == State::Menu)
            menu_run(run);
        else
            no_menu_key(run);
    }

    *title = run.title;
    *item = run.item;
    if (run.choice)
        bar->last = static_cast<uint8_t>(run.title);
    // In reverse, so that a pull-down under several titles gets the value it had before the first.
    for (int i = run.layout.n; i >= 1; --i)
        if (PullDown *pd = menu_of(bar, i))
            pd->options = run.own_options[i - 1];
    console_draw_end(&caller);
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
    console_window_release(bar->saved_screen);
    bar->saved_screen = nullptr;
    bar->active = 0;
    return 0;
}
