// String capabilities of installed terminfo entries, read through the terminfo library, for tests
// that take the bytes a terminal sends from its entry instead of from the code under test.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The capabilities `names` of the terminfo entry `term`, in their order, an empty string for one
// the entry lacks; nothing when no such entry is installed.
std::optional<std::vector<std::string>> terminfo_strings(const char *term,
                                                         const std::vector<const char *> &names);
