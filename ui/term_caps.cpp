// Terminfo loading: the capabilities of the user's terminal copied into TermCaps, and the
// expansion of parameterised strings. The only source that includes <term.h>.
#include "ui/term_caps_int.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

#include "ui/keys.h"
#include "ui/mem.h"

#include <term.h>

namespace
{

// The entry's arrays are read directly (the standard capabilities by term.h's names, the
// extended ones by a search of the entry's own names): a lookup by name through the library
// would build a table of every capability's name that stays allocated for the whole run.
std::string cap_string(const char *s)
{
    if (s == nullptr || s == reinterpret_cast<const char *>(-1))
        return {};
    return term_caps_without_delays(s);
}

// An extended string capability (one the terminfo standard does not name) of the entry.
std::string extended_string(const char *name)
{
    const TERMTYPE &entry = cur_term->type;
    unsigned names_before = static_cast<unsigned>(entry.ext_Booleans) + entry.ext_Numbers;
    unsigned first = static_cast<unsigned>(entry.num_Strings) - entry.ext_Strings;
    for (unsigned i = 0; i < entry.ext_Strings; ++i)
        if (std::strcmp(entry.ext_Names[names_before + i], name) == 0)
            return cap_string(entry.Strings[first + i]);
    return {};
}

int number_or_zero(int n)
{
    return std::max(n, 0);
}

// The capabilities of the entry set up last.
TermCaps caps_of_entry()
{
    TermCaps caps;
    caps.cup = cap_string(cursor_address);
    caps.cub1 = cap_string(cursor_left);
    caps.cuf1 = cap_string(cursor_right);
    caps.cub = cap_string(parm_left_cursor);
    caps.cuf = cap_string(parm_right_cursor);
    caps.clear = cap_string(clear_screen);
    caps.csr = cap_string(change_scroll_region);
    caps.ind = cap_string(scroll_forward);
    caps.ri = cap_string(scroll_reverse);
    caps.il1 = cap_string(insert_line);
    caps.dl1 = cap_string(delete_line);
    caps.vpa = cap_string(row_address);
    caps.hpa = cap_string(column_address);
    caps.ech = cap_string(erase_chars);
    caps.bce = back_color_erase > 0;
    caps.sgr0 = cap_string(exit_attribute_mode);
    caps.bold = cap_string(enter_bold_mode);
    caps.rev = cap_string(enter_reverse_mode);
    caps.smso = cap_string(enter_standout_mode);
    caps.smul = cap_string(enter_underline_mode);
    caps.dim = cap_string(enter_dim_mode);
    caps.setaf = cap_string(set_a_foreground);
    caps.setab = cap_string(set_a_background);
    caps.colors = number_or_zero(max_colors);
    caps.civis = cap_string(cursor_invisible);
    caps.sc = cap_string(save_cursor);
    caps.rc = cap_string(restore_cursor);
    caps.cnorm = cap_string(cursor_normal);
    caps.ss = extended_string("Ss");
    const char *term = std::getenv("TERM");
    caps.linux_console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
    caps.xterm_like = term != nullptr && std::strncmp(term, "xterm", 5) == 0;
    caps.smcup = cap_string(enter_ca_mode);
    caps.rmcup = cap_string(exit_ca_mode);
    caps.smkx = cap_string(keypad_xmit);
    caps.rmkx = cap_string(keypad_local);
    caps.smacs = cap_string(enter_alt_charset_mode);
    caps.rmacs = cap_string(exit_alt_charset_mode);
    caps.enacs = cap_string(ena_acs);
    caps.acsc = cap_string(acs_chars);
    caps.bel = cap_string(bell);
    caps.be = extended_string("BE");
    caps.bd = extended_string("BD");
    caps.ps = extended_string("PS");
    caps.pe = extended_string("PE");
    // Not the form of its reports (XM, which tmux's entry lacks): every terminal that tracks
    // takes the SGR form or sends the X10 one, and both are read. Not inside GNU screen (its
    // TERM and its STY): while a window tracks the mouse it holds a lone Esc back until the
    // next byte comes, and Esc is the key that leaves every menu and form.
    const char *screen_session = std::getenv("STY");
    bool in_gnu_screen = term != nullptr && std::strncmp(term, "screen", 6) == 0 &&
                         screen_session != nullptr && *screen_session != 0;
    caps.mouse = (!cap_string(key_mouse).empty() || caps.xterm_like) && !in_gnu_screen;
    caps.auto_margins = auto_right_margin > 0;
    caps.newline_glitch = eat_newline_glitch > 0;
    caps.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    caps.entry_columns = number_or_zero(columns);
    caps.entry_rows = number_or_zero(lines);
    // The key strings and the keys they stand for.
    const std::pair<const char *, KeyCode> key_caps[] = {
        {key_f1, KC_F1},       {key_f2, KC_F2},       {key_f3, KC_F3},     {key_f4, KC_F4},
        {key_f5, KC_F5},       {key_f6, KC_F6},       {key_f7, KC_F7},     {key_f8, KC_F8},
        {key_f9, KC_F9},       {key_f10, KC_F10},     {key_up, KC_UP},     {key_down, KC_DOWN},
        {key_left, KC_LEFT},   {key_right, KC_RIGHT}, {key_home, KC_HOME}, {key_end, KC_END},
        {key_ppage, KC_PGUP},  {key_npage, KC_PGDN},  {key_ic, KC_INS},    {key_dc, KC_DEL},
        {key_enter, KC_ENTER}, {key_f11, KC_F11},     {key_f12, KC_F12},   {key_btab, KC_SHIFT_TAB},
    };
    for (const auto &[cap, key] : key_caps) {
        std::string s = cap_string(cap);
        if (!s.empty())
            caps.keys.emplace_back(s, key);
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

bool term_caps_load(int fd, TermCaps *caps)
{
    int err = 0;
    if (setupterm(nullptr, fd, &err) != 0)
        return false;
    *caps = caps_of_entry();
    // Everything needed is copied out: the entry is not kept for the run. The reader keeps about
    // 100 kB of buffers on the stack, whose pages would stay with the process for its whole run.
    del_curterm(cur_term);
    mem_release_stack();
    return true;
}

std::string term_caps_expand(const std::string &cap, int a, int b)
{
    if (cap.empty())
        return {};
    const char *s = tiparm(cap.c_str(), a, b);
    return s != nullptr ? std::string(s) : std::string();
}
