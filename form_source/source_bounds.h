// Bounds that a form source must keep before it is parsed: the TOML parser nests a table for
// every part of a dotted key and recurses for every array or inline table inside another, on
// the stack.
#pragma once

#include <string_view>

#include "form_source/source_reader.h"

// Refuses a source that would take the parser too deep (a key of too many dotted parts or
// characters, arrays and inline tables nested too deep) or that has a character outside ASCII
// outside its strings and comments. false when something was reported.
bool source_bounds_check(std::string_view text, SourceReader *in);
