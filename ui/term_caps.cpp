// Terminfo loading: the capabilities of the user's terminal copied into TermCaps, and the
// expansion of parameterised strings. The only source that includes <term.h>.
#include "ui/term_caps_int.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ui/keys.h"

#include <term.h>

namespace
{

std::string cap_string(const char *name)
{
    const char *s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char *>(-1))
        return {};
    return term_caps_without_delays(s);
}

// The terminfo names of the key strings and the keys they stand for.
struct KeyCap {
    const char *name;
    KeyCode key;
};
constexpr KeyCap key_caps[] = {
    {"kf1", KC_F1},     {"kf2", KC_F2},      {"kf3", KC_F3},     {"kf4", KC_F4},
    {"kf5", KC_F5},     {"kf6", KC_F6},      {"kf7", KC_F7},     {"kf8", KC_F8},
    {"kf9", KC_F9},     {"kf10", KC_F10},    {"kcuu1", KC_UP},   {"kcud1", KC_DOWN},
    {"kcub1", KC_LEFT}, {"kcuf1", KC_RIGHT}, {"khome", KC_HOME}, {"kend", KC_END},
    {"kpp", KC_PGUP},   {"knp", KC_PGDN},    {"kich1", KC_INS},  {"kdch1", KC_DEL},
    {"kent", KC_ENTER}, {"kf11", KC_F11},    {"kf12", KC_F12},   {"kcbt", KC_SHIFT_TAB},
};

// The capabilities of the entry set up last.
TermCaps caps_of_entry()
{
    TermCaps caps;
    caps.cup = cap_string("cup");
    caps.cub1 = cap_string("cub1");
    caps.cuf1 = cap_string("cuf1");
    caps.cub = cap_string("cub");
    caps.cuf = cap_string("cuf");
    caps.clear = cap_string("clear");
    caps.sgr0 = cap_string("sgr0");
    caps.bold = cap_string("bold");
    caps.rev = cap_string("rev");
    caps.smso = cap_string("smso");
    caps.smul = cap_string("smul");
    caps.dim = cap_string("dim");
    caps.setaf = cap_string("setaf");
    caps.setab = cap_string("setab");
    caps.colors = std::max(tigetnum("colors"), 0);
    caps.civis = cap_string("civis");
    caps.cnorm = cap_string("cnorm");
    caps.ss = cap_string("Ss");
    const char *term = std::getenv("TERM");
    caps.linux_console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
    caps.smcup = cap_string("smcup");
    caps.rmcup = cap_string("rmcup");
    caps.smkx = cap_string("smkx");
    caps.rmkx = cap_string("rmkx");
    caps.smacs = cap_string("smacs");
    caps.rmacs = cap_string("rmacs");
    caps.enacs = cap_string("enacs");
    caps.acsc = cap_string("acsc");
    caps.bel = cap_string("bel");
    caps.be = cap_string("BE");
    caps.bd = cap_string("BD");
    caps.ps = cap_string("PS");
    caps.pe = cap_string("PE");
    caps.auto_margins = tigetflag("am") > 0;
    caps.newline_glitch = tigetflag("xenl") > 0;
    caps.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    caps.entry_columns = std::max(tigetnum("cols"), 0);
    caps.entry_rows = std::max(tigetnum("lines"), 0);
    for (const KeyCap &k : key_caps) {
        std::string s = cap_string(k.name);
        if (!s.empty())
            caps.keys.emplace_back(s, k.key);
    }
    return caps;
}

} // namespace

std::string term_caps_without_delays(std::string_view cap)
{
    std::string out;
    size_t at = 0;
    for (size_t marker; (marker = cap.find("$<", at)) != std::string_view::npos;) {
        size_t i = marker + 2;
        bool digits = false;
        for (; i < cap.size() && ((cap[i] >= '0' && cap[i] <= '9') || cap[i] == '.'); ++i)
            digits = digits || cap[i] != '.';
        while (i < cap.size() && (cap[i] == '*' || cap[i] == '/'))
            ++i;
        bool delay = digits && i < cap.size() && cap[i] == '>';
        size_t end = delay ? i + 1 : marker + 2;
        out.append(cap.substr(at, delay ? marker - at : end - at));
        at = end;
    }
    out.append(cap.substr(at));
    return out;
}

namespace
{

// The terminfo reader keeps about 100 kB of buffers on the stack, so the pages it touched would
// stay with the process for its whole run. Once it has returned, the stack below the caller's
// frame (less a margin for the calls made here) is free: its pages go back, and come back zeroed
// if the stack grows there again. Only the process's own stack mapping is touched.
void release_stack_below(const void *frame)
{
    FILE *maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return;
    // A line is "low-high perms offset dev inode name"; the stack has inode 0 and its own name.
    unsigned long low = 0, high = 0, inode = 0;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
        int name_at = 0;
        found = std::sscanf(line, "%lx-%lx %*s %*x %*x:%*x %lu %n", &low, &high, &inode,
                            &name_at) == 3 &&
                inode == 0 && std::strcmp(line + name_at, "[stack]\n") == 0;
    }
    std::fclose(maps);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t end = (reinterpret_cast<uintptr_t>(frame) - 4 * page) & ~(page - 1);
    if (found && low < end && end <= high)
        madvise(reinterpret_cast<void *>(low), end - low, MADV_DONTNEED);
}

} // namespace

bool term_caps_load(int fd, TermCaps *caps)
{
    int err = 0;
    if (setupterm(nullptr, fd, &err) != 0)
        return false;
    *caps = caps_of_entry();
    // Everything needed is copied out: the entry is not kept for the run.
    del_curterm(cur_term);
    release_stack_below(&err);
    return true;
}

std::string term_caps_expand(const std::string &cap, int a, int b)
{
    if (cap.empty())
        return {};
    const char *s = tiparm(cap.c_str(), a, b);
    return s != nullptr ? std::string(s) : std::string();
}
