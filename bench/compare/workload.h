// The work every program is given, the same for the side-by-side harness and the instruction
// budget: highlight moves on a six-item menu, and letters and Backspaces typed into a text field
// of 34 columns (for formtool run, the form of that field).
#pragma once

#include <cstdint>
#include <string>

#include <vterm.h>

#include "bench/compare/pty_session.h"

constexpr int typed_characters = 20; // letters in a round of typing, fewer than the fields hold

// The k-th of a sequence in which every key moves the highlight in every program, whether it
// stops at the last item or wraps: five Downs and five Ups in turn from the first item.
VTermKey move_key(int k);

// The letters typed: ASCII, or letters beyond it for a field of any script (two bytes of UTF-8
// each).
enum class Letters { ascii, beyond_ascii };
// The k-th letter of a round: a, b, c and on; beyond ASCII, ø and ř in turn.
uint32_t typed_letter(int k, Letters letters = Letters::ascii);
// The k-th key of typing, as the session's terminal sends it: rounds of typed_characters letters
// and then as many Backspaces, so that every round ends with the field empty.
std::string typing_key(Session &s, int k, Letters letters = Letters::ascii);

// The form of the text field for formtool run, compiled with formtool into a new folder: a box 40
// wide with the prompt and one text field of 34 columns, as dialog's input box has; any_script:
// a form of the second version, whose field takes text of any script (formtool runs it in UTF-8).
// Result: the form's path, empty on failure; *folder_made is the folder (empty when none was
// made), which the caller removes.
std::string text_field_form(const std::string &formtool, std::string *folder_made,
                            bool any_script = false);
