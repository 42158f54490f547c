// Kept apart from the tests that use it: the macros of <term.h> clash with ordinary names.
#include "tests/terminfo_strings.h"

#include <unistd.h>

#include <term.h>

std::optional<std::vector<std::string>> terminfo_strings(const char *term,
                                                         const std::vector<const char *> &names)
{
    int err = 0;
    if (setupterm(term, STDERR_FILENO, &err) != 0)
        return std::nullopt;
    std::vector<std::string> values;
    for (const char *name : names) {
        const char *s = tigetstr(name);
        values.emplace_back(s != nullptr && s != reinterpret_cast<const char *>(-1) ? s : "");
    }
    del_curterm(cur_term);
    return values;
}
