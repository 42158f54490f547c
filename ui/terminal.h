// The terminal backend: presents the console grid on the user's terminal and reads its keys,
// with the terminal's capabilities from terminfo. It owns the terminal's modes for the run and
// gives them back as they were on every way out: a normal end, a terminating signal from
// outside, a crash, a stop (Ctrl-Z from a shell's job control) and a lost terminal.
#pragma once

enum {
    TERMINAL_OK = 0,
    TERMINAL_NO_TTY = 1,      // neither standard input nor /dev/tty is a terminal
    TERMINAL_NO_TERMINFO = 2, // TERM is unset or names no terminfo entry
    // Exit status of the program when its terminal goes away while it runs (EOF, EIO or a
    // hang-up on input, a failed write), unless terminal_set_lost() gives another: the program
    // ends at once with this status, the terminal restored as far as it still can be. Also the
    // status main() gives when terminal_start() fails.
    TERMINAL_EXIT_LOST = 3,
};

// How the program ends when its terminal goes away while it runs: with `status`, after one line
// on standard error, "<program>: the terminal went away (its input ended or failed)". Until it
// is called: TERMINAL_EXIT_LOST and the process's own name. A program whose statuses give 3 a
// meaning of its own gives another here; `program` is copied (a long one cut).
void terminal_set_lost(const char *program, int status);

// Takes over the terminal: standard input when it is a terminal, /dev/tty otherwise; the
// locale's character set, number format and messages (LC_CTYPE, LC_NUMERIC, LC_MESSAGES) from
// the environment, the other categories left as they were; the alternate screen and keypad mode;
// raw input without echo, signals keys, flow control or CR translation (Ctrl-C arrives as key 3).
// Installs the backend with a blank console of the terminal's size, at most 132 x 255, which stays
// for the whole run. Every signal whose default action ends or stops the process gives the terminal
// back first, unless it is ignored at start (it stays ignored) or, other than a crash, handled by
// the program itself; a crash then goes on to the action it had at start, so a sanitizer's or the
// program's own handler still sees it.
// Result TERMINAL_OK, or TERMINAL_NO_TTY / TERMINAL_NO_TERMINFO with nothing changed.
int terminal_start();

// For the next terminal_start(): whether the terminal's signal keys keep their meaning for the
// run (Ctrl-C the signal SIGINT, Ctrl-\ SIGQUIT, Ctrl-Z SIGTSTP, each of which gives the terminal
// back first, and SIGCONT takes it again) instead of arriving as keys. Off unless set: the
// program reads every key itself; a tool for scripts keeps them.
void terminal_keep_signal_keys(bool keep);

// For the next terminal_start(): whether the mouse is tracked (presses, releases, drags while a
// button is held and the wheel, in the SGR form; the X10 form is read too) where the terminal
// takes it (its terminfo entry has kmous, or TERM is xterm's kind), so that mouse reports reach
// the program as KC_MOUSE with key_mouse_event(). Tracking is off again on every way out, as the
// other modes are. Off unless set: the terminal keeps selecting text with the mouse; with
// tracking on, Shift with the mouse selects as usual.
void terminal_use_mouse(bool use);
// Whether a program's mouse setting (its text, null where there is none) leaves the mouse on:
// anything but "off" and "0", in either case.
bool terminal_mouse_setting(const char *value);

// What went wrong when terminal_start() gave `result`, for a message to the user: no terminal, or
// the value of TERM that was refused (control bytes escaped, a long value cut). A static text
// that the next call overwrites.
const char *terminal_start_problem(int result);

// Gives the terminal back exactly as it was before terminal_start() (modes, screen, cursor,
// signal dispositions) and uninstalls the backend. Does nothing when the terminal is not taken.
void terminal_stop();
