// User-space instructions per key as callgrind counts them, the figure that is the same in every
// run. A program runs under `valgrind --tool=callgrind` on the emulated terminal, started without
// address randomisation, its keys paced (each read and the program waiting for input again before
// the next is sent) and ended by SIGTERM, so that the end costs the same whatever the keys left
// on the screen; two runs of different lengths, and start-up and the end cancel out in the
// difference, divided by the keys between them.
#pragma once

#include <functional>
#include <string>

#include "bench/compare/pty_session.h"

// The runs: 40 and 240 keys; for typing also 260, the 240 and a round's letters more.
constexpr int short_run_keys = 40, long_run_keys = 240;

// Whether valgrind is on PATH.
bool callgrind_available();

// The bytes of a run's k-th key, as the session's terminal sends it.
using KeyBytes = std::function<std::string(Session &, int)>;

// The instructions of one run on a cols x rows terminal: the program started and brought to its
// menu or field (Enter where the subject opens with it), `count` keys paced, then SIGTERM. NaN
// when it could not be run or counted (the reason and valgrind's log on standard error).
double callgrind_run(const Subject &subject, const KeyBytes &key_of, int count, int cols, int rows);

// Instructions per highlight move (move_key), from runs of 40 and 240 moves; NaN when unknown.
double instructions_per_move(const Subject &subject, int cols, int rows);

// Instructions per key of typing (typing_key): per typed key, from runs of 40 and 240 keys; per
// letter, from those 240 and a run with a round's letters more; per Backspace, what is left of
// the typed keys' figure. NaN where unknown.
struct TypingInstructions {
    double per_key, letter, backspace;
};
TypingInstructions instructions_per_typed_key(const Subject &subject, int cols, int rows);
