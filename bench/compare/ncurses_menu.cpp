// The harness's reference for what a plain curses program costs: the menu library's six items in
// a boxed window, Down and Up move the highlight, Esc ends. Nothing beyond what such a program
// ordinarily does.
#include <clocale>

#include <menu.h>
#include <ncurses.h>

int main()
{
    std::setlocale(LC_ALL, "");
    initscr();
    cbreak();
    noecho();
    curs_set(0);
    const char *names[] = {"Patient", "Staff", "Doctors", "Suppliers", "Appointment", "Invoice"};
    constexpr int count = sizeof names / sizeof names[0];
    ITEM *items[count + 1] = {};
    for (int i = 0; i < count; ++i)
        items[i] = new_item(names[i], "");
    MENU *menu = new_menu(items);
    WINDOW *win = newwin(count + 2, 15, 1, 6);
    keypad(win, TRUE);
    set_menu_win(menu, win);
    set_menu_sub(menu, derwin(win, count, 13, 1, 1));
    set_menu_mark(menu, " ");
    box(win, 0, 0);
    post_menu(menu);
    wrefresh(win);
    for (int key; (key = wgetch(win)) != 27 && key != ERR;) {
        if (key == KEY_DOWN)
            menu_driver(menu, REQ_DOWN_ITEM);
        else if (key == KEY_UP)
            menu_driver(menu, REQ_UP_ITEM);
        wrefresh(win);
    }
    unpost_menu(menu);
    free_menu(menu);
    for (int i = 0; i < count; ++i)
        free_item(items[i]);
    endwin();
    return 0;
}
