// The menu bar on screen row 1: a line of titles laid out across the screen, each of which may own
// a pull-down that opens below it. A run ends with a choice, a title without pull-down, or Esc; the
// chosen pull-down stays shown and the next run re-enters it. Owns the layout of the titles and the
// saved row 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../ui/console.h"
#include "../ui/pulldown.h"

enum {
    // Ending keys every pull-down of the bar has while the bar runs it.
    MENUBAR_RUN_OPTIONS = PD_END_ESC | PD_END_LEFT | PD_END_RIGHT,
    MENUBAR_MAX_TITLES = 20,
};

struct MenuBar {
    TextAttr bar_attr;         // row 1 outside the titles
    TextAttr title_attr;       // a title that is not highlighted
    TextAttr select_attr;      // the highlighted title
    const char *const *titles; // 2..MENUBAR_MAX_TITLES texts then a null; not copied
    PullDown *const *menus;    // one per title, null for a title without pull-down; not copied
    HelpProc help;             // F1 on the bar; null beeps
    uint8_t last;              // title of the latest choice, 0 for none; its pull-down still shown
    uint8_t active;            // 1 from menubar_init to menubar_close, else 0
    ConsoleWindow *saved_screen; // row 1 as before the first run, kept by the console; null
                                 // until then and after close
};

// Stores the colours, titles and pull-downs; active, no choice, no help, no saved row. Draws
// nothing. Result 0. `menus` needs one entry for each title; given as pointers, the tables cannot
// be checked.
int menubar_init(MenuBar *bar, TextAttr bar_attr, TextAttr title_attr, TextAttr select_attr,
                 const char *const *titles, PullDown *const *menus);

// The same for arrays, whose lengths the compiler knows: a `menus` without one entry for each
// title before the null of `titles`, or a bar of fewer than 2 or more than MENUBAR_MAX_TITLES
// titles, does not compile. Result 1, with the bar inactive (menubar_run and menubar_close refuse
// it), when a title is null or the last entry of `titles` is not; 0 otherwise. C++ takes the form
// above, unchecked, when both arrays hold const pointers (const char *const, PullDown *const).
template <size_t T, size_t M>
int menubar_init(MenuBar *bar, TextAttr bar_attr, TextAttr title_attr, TextAttr select_attr,
                 const char *const (&titles)[T], PullDown *const (&menus)[M])
{
    static_assert(T == M + 1, "menubar_init: menus needs one entry for each title, and titles "
                              "one more for the null that ends them");
    static_assert(M >= 2 && M <= MENUBAR_MAX_TITLES, "menubar_init: a bar has 2 to "
                                                     "MENUBAR_MAX_TITLES titles");
    menubar_init(bar, bar_attr, title_attr, select_attr, &titles[0], &menus[0]);
    bool ended = titles[M] == nullptr;
    for (size_t i = 0; i < M; ++i)
        ended = ended && titles[i] != nullptr;
    if (!ended)
        bar->active = 0;
    return ended ? 0 : 1;
}

// Stores the bar's help callback (null removes it). Result 0.
int menubar_set_help(MenuBar *bar, HelpProc proc);

// Draws the bar (saving row 1 at the first run) and runs it until a choice or Esc, re-entering the
// pull-down of the last choice at once. Result 0 with *title and *item written: (title, item) for
// an item chosen, (title, 0) for a title without pull-down or a pull-down that does not fit, (0,
// -1) for Esc. Result 1, with nothing drawn or written, when the bar is not active, has fewer than
// 2 or more than MENUBAR_MAX_TITLES titles, or no memory is left for the saved row. Every
// pull-down's options are MENUBAR_RUN_OPTIONS during the run and back at their own value on return.
// With the mouse: a press of the left button on a title opens its pull-down (on the title of
// the open pull-down it closes it, and a double click there keeps it open) or, for a title
// without one, chooses it as Enter does; in a pull-down the mouse does what pulldown_run says;
// a press outside the open pull-down closes it back to the bar, and no click ends the run.
int menubar_run(MenuBar *bar, int16_t *title, int16_t *item);

// Hides the pull-down of the last choice, puts row 1 back and makes the bar inactive. Result 0;
// 1 when the bar is not active.
int menubar_close(MenuBar *bar);
