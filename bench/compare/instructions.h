// User-space instructions per key as callgrind counts them, the figure that is the same in every
// run. A program runs under `valgrind --tool=callgrind` on the emulated terminal (started without
// address randomisation, in a fixed environment), its keys paced: each read, and the program
// waiting for input again, before the next is sent. callgrind is asked (through vgdb) for a dump
// of its counts after the 40th key and after the 240th, so that the instructions of the keys in
// between are counted alone, without start-up and the end, whatever their timing did.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/compare/pty_session.h"
#include "bench/compare/workload.h"

// The keys before the first dump, and up to the second: every code path has been run before the
// keys counted.
constexpr int keys_before_counting = 40, keys_counted_to = 240;

// Whether valgrind and its vgdb are on PATH.
bool callgrind_available();

// The bytes of a run's k-th key, as the session's terminal sends it.
using KeyBytes = std::function<std::string(Session &, int)>;

// One run on a cols x rows terminal: the program started and brought to its menu or field (Enter
// where the subject opens with it), then its keys paced, with a dump after marks[0] keys,
// marks[1] keys and on (rising), then SIGTERM. Result: the instructions of the keys between
// consecutive marks (marks.size() - 1 of them); empty when the program could not be run or
// counted (the reason and valgrind's log on standard error). The profiles are written to the
// folder `keep` (made where missing) and left there: profile.1 up to the first mark, profile.2
// from there to the second and on; where `keep` is empty, to a temporary folder, removed.
std::vector<double> callgrind_between(const Subject &subject, const KeyBytes &key_of,
                                      const std::vector<int> &marks, int cols, int rows,
                                      const std::string &keep = "");

// Instructions per highlight move (move_key): the moves after the 40th up to the 240th; NaN when
// unknown.
double instructions_per_move(const Subject &subject, int cols, int rows,
                             const std::string &keep = "");

// Instructions per key of typing (typing_key): per typed key, over the keys after the 40th up to
// the 240th (five rounds of letters and Backspaces); per letter, over a round's letters after
// those; per Backspace, what the letters leave of the typed keys. NaN where unknown.
struct TypingInstructions {
    double per_key, letter, backspace;
};
TypingInstructions instructions_per_typed_key(const Subject &subject, int cols, int rows,
                                              const std::string &keep = "",
                                              Letters letters = Letters::ascii);
