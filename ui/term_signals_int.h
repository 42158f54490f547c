// Inside the terminal backend: the terminal as taken for the run, kept as plain data that signal
// handlers read, and the handlers that give it back on every way out: a signal that ends the
// process, a crash, a stop, a lost terminal. What a handler calls is async-signal-safe.
#pragma once

#include <csignal>
#include <cstddef>
#include <termios.h>

// The taken terminal: prepared before the handlers are installed, read by them.
struct TermSignalState {
    volatile sig_atomic_t active = 0;    // the terminal is taken; restore on the way out
    volatile sig_atomic_t resized = 0;   // the window changed: repaint at its size
    volatile sig_atomic_t continued = 0; // continued after a stop: take the terminal again
    volatile sig_atomic_t kitty = 0;     // kitty disambiguation is on: pop it on the way out
    int in_fd = -1, out_fd = -1;
    struct termios saved {
    }; // the modes as they were at start
    struct termios raw {
    };                       // the modes of the run
    char restore[1024] = {}; // the restore sequence
    size_t restore_len = 0;
    int pipe_rd = -1, pipe_wr = -1; // self-pipe that wakes the key loop for a signal
};
extern TermSignalState term_sig;

// Replaces the action of every signal whose default action ends or stops the process, and of
// SIGCONT and SIGWINCH (which set term_sig.continued or .resized and wake the key loop through
// the self-pipe). A signal ignored at start stays ignored; one that ends or stops the process
// stays with a handler the program installed itself; a crash, after the restore, goes on to the
// action found at start. term_signals_remove puts every replaced action back.
void term_signals_install();
void term_signals_remove();

// Writes everything or gives up on an error (false); waits while a non-blocking terminal takes
// no more. Stops early, with success, once *cut is set (a frame cut by a stop: the continue
// repaints everything anyway). Async-signal-safe.
bool term_write_all(int fd, const char *data, size_t n, const volatile sig_atomic_t *cut = nullptr);

// Gives the terminal back when it is taken: the prepared sequence, then the saved modes. It stays
// marked as taken. Async-signal-safe.
void term_restore_now();
