// The practice's program: its menus, the status form, the help callbacks and the main loop.
#pragma once

// Runs the program on the installed console backend; the result is the exit status (that of
// closing the status form: 1 after a normal run, 2 when the form was not shown).
int app_run();

// The titles of the menu bar, left to right, ended by a null: one for each row of the program's
// menus.
extern const char *const *const app_bar_titles;
