// The terminal backend: the writer (grid differences to terminal bytes), the key decoder
// (terminal bytes to BIOS key words), and the terminal's lifecycle: modes, alternate screen,
// signals, resizes, a lost terminal. The terminal's capabilities come from terminfo; <term.h>
// stays inside this file, since its macros clash with ordinary names.
#include "ui/terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <malloc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Built with AddressSanitizer: its reports are let through to the user's own screen.
#if defined(__SANITIZE_ADDRESS__)
#define TERMINAL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERMINAL_UNDER_ASAN 1
#endif
#endif
#ifdef TERMINAL_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "ui/cp437.h"
#include "ui/keys.h"
#include "ui/terminal_int.h"

#include <term.h>

namespace
{

// ---- Glyph tables -------------------------------------------------------------------------

// ASCII substitutes for the glyphs of 0x00-0x1F, 0x7F and 0x80-0xFF.
constexpr char low_substitutes[] = " oo++++**oomfdd*><|!PS_|^v><L-^v";
constexpr char high_substitutes[] = "CueaaaaceeeiiiAA"
                                    "EaAooouuyOUcLYPf"
                                    "aiounNao?--%%!<>"
                                    "###|++++++|+++++"
                                    "++++-++++++++=++"
                                    "+++++++++++#####"
                                    "aBGpSsutFTOd8fen"
                                    "=+><||/~o..vn2# ";
static_assert(sizeof low_substitutes == 33 && sizeof high_substitutes == 129);

// The VT100 line-drawing letters and the code page 437 bytes each stands for; double lines
// share the single line's letter.
struct AcsGlyphs {
    char letter;
    const char *bytes;
};
constexpr AcsGlyphs acs_glyphs[] = {
    {'x', "\xB3\xBA"},
    {'q', "\xC4\xCD"},
    {'l', "\xDA\xC9\xD5\xD6"},
    {'k', "\xBF\xBB\xB7\xB8"},
    {'m', "\xC0\xC8\xD3\xD4"},
    {'j', "\xD9\xBC\xBD\xBE"},
    {'t', "\xC3\xCC\xC6\xC7"},
    {'u', "\xB4\xB9\xB5\xB6"},
    {'w', "\xC2\xCB\xD1\xD2"},
    {'v', "\xC1\xCA\xCF\xD0"},
    {'n', "\xC5\xCE\xD7\xD8"},
    {'a', "\xB0\xB1\xB2"},
    {'0', "\xDB"},
    {'f', "\xF8"},
    {'g', "\xF1"},
    {'y', "\xF3"},
    {'z', "\xF2"},
    {'{', "\xE3"},
    {'}', "\x9C"},
    {'~', "\x07\xF9\xFA"},
    {'`', "\x04"},
    {'-', "\x18\x1E"},
    {'.', "\x19\x1F"},
    {'+', "\x1A\x10"},
    {',', "\x1B\x11"},
};

// PC colour number (blue = 1, red = 4) to ANSI (red = 1, blue = 4): bits 0 and 2 swapped.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// DECSCUSR styles: blinking block for the insert cursor, blinking underline for the normal one.
constexpr int decscusr_insert = 1, decscusr_normal = 3;

std::string expand(const std::string &cap, int a = 0, int b = 0)
{
    if (cap.empty())
        return {};
    const char *s = tiparm(cap.c_str(), a, b);
    return s != nullptr ? std::string(s) : std::string();
}

// ---- Decoder table ------------------------------------------------------------------------

struct KeyForm {
    const char *bytes;
    KeyCode key;
};
constexpr KeyForm builtin_forms[] = {
    // F1-F4: SS3 (xterm, tmux, screen), vt220 tilde forms (rxvt, older xterm), Linux console.
    {"\x1bOP", KC_F1},
    {"\x1bOQ", KC_F2},
    {"\x1bOR", KC_F3},
    {"\x1bOS", KC_F4},
    {"\x1b[11~", KC_F1},
    {"\x1b[12~", KC_F2},
    {"\x1b[13~", KC_F3},
    {"\x1b[14~", KC_F4},
    {"\x1b[[A", KC_F1},
    {"\x1b[[B", KC_F2},
    {"\x1b[[C", KC_F3},
    {"\x1b[[D", KC_F4},
    {"\x1b[[E", KC_F5},
    // F5-F10: the tilde forms every one of them sends.
    {"\x1b[15~", KC_F5},
    {"\x1b[17~", KC_F6},
    {"\x1b[18~", KC_F7},
    {"\x1b[19~", KC_F8},
    {"\x1b[20~", KC_F9},
    {"\x1b[21~", KC_F10},
    // Cursor keys: CSI in normal mode, SS3 in application (keypad transmit) mode.
    {"\x1b[A", KC_UP},
    {"\x1b[B", KC_DOWN},
    {"\x1b[C", KC_RIGHT},
    {"\x1b[D", KC_LEFT},
    {"\x1bOA", KC_UP},
    {"\x1bOB", KC_DOWN},
    {"\x1bOC", KC_RIGHT},
    {"\x1bOD", KC_LEFT},
    // Home and End: CSI and SS3 (xterm), 1~ and 4~ (Linux, tmux, screen), 7~ and 8~ (rxvt).
    {"\x1b[H", KC_HOME},
    {"\x1b[F", KC_END},
    {"\x1bOH", KC_HOME},
    {"\x1bOF", KC_END},
    {"\x1b[1~", KC_HOME},
    {"\x1b[4~", KC_END},
    {"\x1b[7~", KC_HOME},
    {"\x1b[8~", KC_END},
    // The editing keypad.
    {"\x1b[2~", KC_INS},
    {"\x1b[3~", KC_DEL},
    {"\x1b[5~", KC_PGUP},
    {"\x1b[6~", KC_PGDN},
    // Enter on the keypad in application mode.
    {"\x1bOM", KC_ENTER},
    // F1, F2 and F4 of a terminal in the kitty keyboard protocol (its F3 is 13~).
    {"\x1b[P", KC_F1},
    {"\x1b[Q", KC_F2},
    {"\x1b[S", KC_F4},
};

// Kitty keyboard protocol: the key numbers of its CSI number u form that stand for keys of their
// own (the keypad's, sent apart from the main keys under disambiguation).
struct KittyKey {
    unsigned number;
    KeyCode key;
};
constexpr KittyKey kitty_keys[] = {
    {27, KC_ESC},     {13, KC_ENTER},    {9, KC_TAB},     {127, KC_BACKSPACE}, {57414, KC_ENTER},
    {57417, KC_LEFT}, {57418, KC_RIGHT}, {57419, KC_UP},  {57420, KC_DOWN},    {57421, KC_PGUP},
    {57422, KC_PGDN}, {57423, KC_HOME},  {57424, KC_END}, {57425, KC_INS},     {57426, KC_DEL},
};
// Keypad characters 57399 to 57415: the digits, then . / * - + (57414 is its Enter) =.
constexpr char kitty_keypad_chars[] = "0123456789./*-+\r=";
constexpr unsigned kitty_keypad_first = 57399;

// Reads a decimal number at s[*i] (at most 7 digits); false when there is none.
bool read_number(std::string_view s, size_t *i, unsigned *value)
{
    size_t start = *i;
    *value = 0;
    while (*i < s.size() && s[*i] >= '0' && s[*i] <= '9' && *i - start < 7)
        *value = *value * 10 + static_cast<unsigned>(s[(*i)++] - '0');
    return *i > start && (*i == s.size() || s[*i] < '0' || s[*i] > '9');
}

// The key of a complete kitty sequence CSI number[:alternates][;modifiers[:event]][;text] u, or 0
// for one that stands for no key here: a release, an Alt or Super combination, a key without a
// code page 437 character.
KeyCode kitty_key(std::string_view seq)
{
    size_t i = 2;
    unsigned number = 0, mods = 1, event = 1;
    if (!read_number(seq, &i, &number))
        return 0;
    while (i < seq.size() && (seq[i] == ':' || (seq[i] >= '0' && seq[i] <= '9')))
        ++i; // alternate key numbers
    if (i < seq.size() && seq[i] == ';') {
        ++i;
        if (i < seq.size() && seq[i] >= '0' && seq[i] <= '9' && !read_number(seq, &i, &mods))
            return 0;
        if (i < seq.size() && seq[i] == ':' && !read_number(seq, &++i, &event))
            return 0;
    }
    if (event == 3 || mods == 0)
        return 0;
    // Modifier bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Super and up; 64 Caps Lock and 128 Num Lock count
    // for nothing.
    unsigned bits = (mods - 1) & ~(64u | 128u);
    if ((bits & ~(1u | 4u)) != 0)
        return 0;
    if ((bits & 4u) != 0) {
        if (number >= 'a' && number <= 'z')
            return key_for_char(static_cast<uint8_t>(number - 'a' + 1));
        if (number != 27 && number != 13 && number != 9 && number != 127)
            return 0;
    }
    for (const KittyKey &k : kitty_keys)
        if (k.number == number)
            return k.key;
    if (number >= kitty_keypad_first && number - kitty_keypad_first < sizeof kitty_keypad_chars - 1)
        return key_for_char(static_cast<uint8_t>(kitty_keypad_chars[number - kitty_keypad_first]));
    if (number < 0x20 || (number >= 0x7F && number < 0xA0))
        return 0;
    int ch = number < 0x80 ? static_cast<int>(number) : cp437_from_unicode(number);
    return ch > 0 ? key_for_char(static_cast<uint8_t>(ch)) : 0;
}

// Control sequences longer than this without a final byte are dropped as garbage.
constexpr size_t max_sequence = 32;
constexpr size_t incomplete = static_cast<size_t>(-1);
// A sequence still going on past max_sequence bytes: dropped, and so is the rest of it as it comes.
constexpr size_t overlong = static_cast<size_t>(-2);

// Length of the CSI or SS3 sequence at the start of buf (which starts with Esc): the whole
// sequence when complete, the bytes before a byte that cannot continue it, `incomplete` while
// more bytes may complete it, `overlong` when its parameters pass max_sequence bytes (complete
// or not), 0 when Esc does not start such a sequence.
size_t sequence_length(const std::string &buf)
{
    if (buf.size() < 2)
        return incomplete;
    if (buf[1] != '[' && buf[1] != 'O')
        return 0;
    size_t i = 2;
    if (buf[1] == '[' && buf.size() > 2 && buf[2] == '[') // Linux console: Esc [ [ letter
        return buf.size() >= 4 ? 4 : incomplete;
    while (i < buf.size() && buf[i] >= 0x30 && buf[i] <= 0x3F)
        ++i;
    while (buf[1] == '[' && i < buf.size() && buf[i] >= 0x20 && buf[i] <= 0x2F)
        ++i;
    // Judged by its length so far alone, so that it ends the same however its bytes were split.
    if (i > max_sequence)
        return overlong;
    if (i == buf.size())
        return incomplete;
    if (buf[i] >= 0x40 && buf[i] <= 0x7E)
        return i + 1;
    return i;
}

// Number of bytes of the UTF-8 sequence that starts with lead; 0 for a byte that cannot lead.
size_t utf8_length(uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether the i-th byte (from 1) of a sequence led by lead may be b; excludes overlong forms,
// surrogates and code points past 0x10FFFF.
bool utf8_continues(uint8_t lead, size_t i, uint8_t b)
{
    if (b < 0x80 || b > 0xBF)
        return false;
    if (i != 1)
        return true;
    if (lead == 0xE0)
        return b >= 0xA0;
    if (lead == 0xED)
        return b < 0xA0;
    if (lead == 0xF0)
        return b >= 0x90;
    if (lead == 0xF4)
        return b < 0x90;
    return true;
}

} // namespace

// ---- Glyphs -------------------------------------------------------------------------------

char term_ascii_substitute(uint8_t ch)
{
    if (ch < 0x20)
        return low_substitutes[ch];
    if (ch == 0x7F)
        return '^';
    if (ch > 0x7F)
        return high_substitutes[ch - 0x80];
    return static_cast<char>(ch);
}

char term_acs_letter(uint8_t ch)
{
    for (const AcsGlyphs &g : acs_glyphs)
        if (ch != 0 && std::strchr(g.bytes, static_cast<char>(ch)) != nullptr)
            return g.letter;
    return 0;
}

// ---- Start and restore sequences ----------------------------------------------------------

std::string term_setup_sequence(const TermCaps &caps)
{
    return caps.smcup + caps.smkx + (caps.utf8 ? std::string() : caps.enacs);
}

std::string term_restore_sequence(const TermCaps &caps)
{
    std::string out = caps.rmacs + caps.sgr0;
    if (!caps.ss.empty())
        out += expand(caps.ss, 0);
    out += caps.cnorm;
    if (caps.linux_console)
        out += "\x1b[?0c";
    return out + caps.rmkx + caps.rmcup;
}

void term_take_replies(std::string *bytes, TermReplies *replies)
{
    size_t at = 0;
    while ((at = bytes->find("\x1b[?", at)) != std::string::npos) {
        size_t end = at + 3;
        while (end < bytes->size() &&
               (((*bytes)[end] >= '0' && (*bytes)[end] <= '9') || (*bytes)[end] == ';'))
            ++end;
        if (end == bytes->size())
            return; // cut off: the rest comes later
        char final = (*bytes)[end];
        if (final != 'u' && final != 'c') {
            at = end;
            continue;
        }
        (final == 'u' ? replies->kitty : replies->attributes) = true;
        bytes->erase(at, end + 1 - at);
    }
}

// ---- Writer -------------------------------------------------------------------------------

TermWriter::TermWriter(const TermCaps &caps) : caps_(caps)
{
    for (int i = 0; i < 16; ++i)
        setaf_[i] = expand(caps_.setaf, i);
    for (int i = 0; i < 8; ++i)
        setab_[i] = expand(caps_.setab, i);
    ansi_cup_ = caps_.cup == "\x1b[%i%p1%d;%p2%dH";
    if (caps_.utf8 || caps_.smacs.empty())
        return;
    for (int ch = 1; ch < 256; ++ch) {
        char letter = term_acs_letter(static_cast<uint8_t>(ch));
        for (size_t i = 0; letter != 0 && i + 1 < caps_.acsc.size(); i += 2)
            if (caps_.acsc[i] == letter) {
                acs_byte_[ch] = static_cast<uint8_t>(caps_.acsc[i + 1]);
                break;
            }
    }
}

void TermWriter::set_size(int cols, int rows)
{
    columns_ = std::max(cols, 0);
    rows_ = std::max(rows, 0);
    if (vis_columns_ == 0 && vis_rows_ == 0) {
        vis_columns_ = columns_;
        vis_rows_ = rows_;
    }
    invalidate();
}

void TermWriter::set_visible(int cols, int rows)
{
    vis_columns_ = std::max(cols, 0);
    vis_rows_ = std::max(rows, 0);
    invalidate();
}

void TermWriter::invalidate()
{
    full_ = true;
    col_ = row_ = 0;
    fg_ = bg_ = bold_ = attr_ = cursor_style_ = -1;
}

void TermWriter::move_to(int col, int row)
{
    if (col == col_ && row == row_)
        return;
    if (ansi_cup_) {
        char text[24];
        int n = std::snprintf(text, sizeof text, "\x1b[%d;%dH", row, col);
        out_.append(text, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
    } else {
        out_ += expand(caps_.cup, row - 1, col - 1);
    }
    col_ = col;
    row_ = row;
}

void TermWriter::leave_acs()
{
    if (acs_)
        out_ += caps_.rmacs;
    acs_ = false;
}

void TermWriter::set_attr(uint8_t attr)
{
    if (attr == attr_)
        return;
    int fg = attr & 15;
    bool colours = caps_.colors >= 8 && !caps_.setaf.empty() && !caps_.setab.empty();
    int want_fg = -1, want_bg = -1, want_bold = 0;
    if (colours) {
        want_fg = ansi_colour[fg & 7];
        want_bg = ansi_colour[(attr >> 4) & 7];
        if ((fg & 8) != 0 && caps_.colors >= 16)
            want_fg += 8;
        else if ((fg & 8) != 0)
            want_bold = 1;
    } else {
        want_bold = (fg & 8) != 0 ? 1 : 0;
    }
    if (caps_.bold.empty())
        want_bold = 0;
    if (attr_ < 0 || (bold_ == 1 && want_bold == 0)) {
        leave_acs();
        out_ += caps_.sgr0;
        fg_ = bg_ = -1;
        bold_ = 0;
    }
    if (want_bold == 1 && bold_ != 1) {
        out_ += caps_.bold;
        bold_ = 1;
    }
    if (want_fg >= 0 && want_fg != fg_) {
        out_ += setaf_[want_fg];
        fg_ = want_fg;
    }
    if (want_bg >= 0 && want_bg != bg_) {
        out_ += setab_[want_bg];
        bg_ = want_bg;
    }
    attr_ = attr;
}

void TermWriter::put_glyph(uint8_t ch)
{
    if (caps_.utf8) {
        out_ += cp437_to_utf8(ch);
        return;
    }
    if (acs_byte_[ch] != 0) {
        if (!acs_)
            out_ += caps_.smacs;
        acs_ = true;
        out_ += static_cast<char>(acs_byte_[ch]);
        return;
    }
    leave_acs();
    out_ += term_ascii_substitute(ch);
}

void TermWriter::put_cursor(int col, int row, int start, int end)
{
    int style = (start & 0x20) != 0 ? 0 : end - start >= 2 ? 2 : 1;
    if (style != 0 && col >= 1 && row >= 1 && col <= vis_columns_ && row <= vis_rows_)
        move_to(col, row);
    if (style == cursor_style_)
        return;
    if (style == 0) {
        out_ += caps_.civis;
    } else {
        if (cursor_style_ <= 0)
            out_ += caps_.cnorm;
        if (!caps_.ss.empty())
            out_ += expand(caps_.ss, style == 2 ? decscusr_insert : decscusr_normal);
        else if (caps_.linux_console)
            out_ += style == 2 ? "\x1b[?6c" : "\x1b[?2c";
    }
    cursor_style_ = style;
}

std::string TermWriter::present(const ConsoleCell *cells, int cursor_col, int cursor_row,
                                int cursor_start, int cursor_end)
{
    out_.clear();
    if (full_) {
        leave_acs();
        out_ += caps_.sgr0 + caps_.clear;
        col_ = row_ = 0;
        attr_ = -1;
        shown_.assign(static_cast<size_t>(columns_ * rows_), ConsoleCell{});
    }
    int cols = std::min(columns_, vis_columns_), rows = std::min(rows_, vis_rows_);
    // Where writing the last cell would scroll the screen, it is left out.
    bool skip_corner = caps_.auto_margins && !caps_.newline_glitch;
    for (int row = 1; row <= rows; ++row) {
        size_t line = static_cast<size_t>((row - 1) * columns_);
        if (!full_ && std::memcmp(cells + line, shown_.data() + line,
                                  static_cast<size_t>(cols) * sizeof(ConsoleCell)) == 0)
            continue;
        for (int col = 1; col <= cols; ++col) {
            size_t at = static_cast<size_t>((row - 1) * columns_ + (col - 1));
            const ConsoleCell &cell = cells[at];
            ConsoleCell &shown = shown_[at];
            if (!full_ && cell.ch == shown.ch && cell.attr == shown.attr)
                continue;
            shown = cell;
            if (skip_corner && row == vis_rows_ && col == vis_columns_)
                continue;
            move_to(col, row);
            set_attr(cell.attr);
            put_glyph(cell.ch);
            // After the last column the terminal's cursor is in no reliable place.
            col_ = col < vis_columns_ ? col + 1 : 0;
            row_ = col < vis_columns_ ? row : 0;
        }
    }
    full_ = false;
    put_cursor(cursor_col, cursor_row, cursor_start, cursor_end);
    return out_;
}

// ---- Decoder ------------------------------------------------------------------------------

KeyDecoder::KeyDecoder() = default;

void KeyDecoder::add_builtin()
{
    for (const KeyForm &f : builtin_forms)
        add(f.bytes, f.key);
}

void KeyDecoder::add(std::string_view bytes, KeyCode key)
{
    if (bytes.size() < 2 || bytes[0] != '\x1b')
        return;
    for (auto &entry : table_)
        if (entry.first == bytes) {
            entry.second = key;
            return;
        }
    table_.emplace_back(std::string(bytes), key);
}

void KeyDecoder::feed(const char *bytes, size_t n)
{
    buf_.append(bytes, n);
}

KeyDecoder::Status KeyDecoder::take(KeyCode *key, bool timed_out)
{
    size_t used = 0;
    Status st = decode(key, &used, timed_out);
    if (st == KEY)
        buf_.erase(0, used);
    return st;
}

KeyDecoder::Status KeyDecoder::peek(KeyCode *key, bool timed_out)
{
    size_t used = 0;
    return decode(key, &used, timed_out);
}

// Drops what still belongs to an overlong sequence: parameter bytes (CSI and SS3), intermediate
// bytes (CSI; after them no more parameters), then a final byte. False while more may belong.
bool KeyDecoder::skip_overlong()
{
    while (!buf_.empty()) {
        auto c = static_cast<uint8_t>(buf_[0]);
        if (skip_ != SKIP_INTERMEDIATES && c >= 0x30 && c <= 0x3F) {
            buf_.erase(0, 1);
        } else if (skip_ != SKIP_SS3 && c >= 0x20 && c <= 0x2F) {
            skip_ = SKIP_INTERMEDIATES;
            buf_.erase(0, 1);
        } else {
            if (c >= 0x40 && c <= 0x7E)
                buf_.erase(0, 1);
            skip_ = SKIP_NONE;
            return true;
        }
    }
    return false;
}

KeyDecoder::Status KeyDecoder::decode(KeyCode *key, size_t *used, bool timed_out)
{
    for (;;) {
        if (skip_ != SKIP_NONE && !skip_overlong())
            return EMPTY;
        if (buf_.empty())
            return EMPTY;
        auto b = static_cast<uint8_t>(buf_[0]);
        if (b == 0x1B) {
            size_t best = 0;
            KeyCode best_key = 0;
            bool longer = false;
            for (const auto &[seq, k] : table_) {
                if (seq.size() <= buf_.size()) {
                    if (seq.size() > best && buf_.compare(0, seq.size(), seq) == 0) {
                        best = seq.size();
                        best_key = k;
                    }
                } else if (seq.compare(0, buf_.size(), buf_) == 0) {
                    longer = true;
                }
            }
            if (longer && !timed_out)
                return PENDING;
            if (best > 0) {
                *key = best_key;
                *used = best;
                return KEY;
            }
            size_t n = longer ? incomplete : sequence_length(buf_);
            if (n == overlong) {
                // The introducer goes now; the rest is dropped as it is, or as it comes.
                skip_ = buf_[1] == 'O' ? SKIP_SS3 : SKIP_PARAMETERS;
                buf_.erase(0, 2);
                continue;
            }
            if (n == incomplete && !timed_out)
                return PENDING;
            if (n != incomplete && n > 2 && buf_[1] == '[' && buf_[n - 1] == 'u') {
                KeyCode k = kitty_key(std::string_view(buf_).substr(0, n));
                if (k != 0) {
                    *key = k;
                    *used = n;
                    return KEY;
                }
            }
            if (n != incomplete && n > 0) {
                buf_.erase(0, n); // a sequence of no key we know: no key at all
                continue;
            }
            *key = KC_ESC;
            *used = 1;
            return KEY;
        }
        if (b == 0x7F || b == 0x08) {
            *key = KC_BACKSPACE;
            *used = 1;
            return KEY;
        }
        if (b == '\r' || b == '\n') {
            *key = KC_ENTER;
            *used = 1;
            return KEY;
        }
        if (b == 0) {
            buf_.erase(0, 1);
            continue;
        }
        if (b < 0x80) {
            *key = key_for_char(b);
            *used = 1;
            return KEY;
        }
        uint32_t cp = b;
        size_t len = 1;
        if (utf8_) {
            len = utf8_length(b);
            size_t have = std::min(len, buf_.size());
            size_t i = 1;
            while (i < have && utf8_continues(b, i, static_cast<uint8_t>(buf_[i])))
                ++i;
            if (len == 0 || i < have) {
                buf_.erase(0, 1); // not UTF-8: the lead byte is dropped, the rest decodes anew
                continue;
            }
            if (have < len) {
                if (!timed_out)
                    return PENDING;
                buf_.erase(0, have);
                continue;
            }
            cp = b & (0x7Fu >> len);
            for (i = 1; i < len; ++i)
                cp = cp << 6 | (static_cast<uint8_t>(buf_[i]) & 0x3Fu);
        }
        int ch = cp437_from_unicode(cp);
        // The glyphs of bytes 0x01-0x1F (an arrow for Esc, a note for CR) would arrive as the
        // control keys that share their low byte: a pasted glyph must never end a menu or a box.
        if (ch < 0x20) {
            buf_.erase(0, len); // no code page 437 byte for it, or only a control byte
            continue;
        }
        *key = static_cast<KeyCode>(ch);
        *used = len;
        return KEY;
    }
}

// ---- The backend on a real terminal -------------------------------------------------------

namespace
{

// State that signal handlers read: plain data, prepared before the handlers are installed.
struct SignalState {
    volatile sig_atomic_t active = 0; // the terminal is taken; restore on the way out
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;
    volatile sig_atomic_t kitty = 0; // kitty disambiguation is on: pop it on the way out
    int in_fd = -1, out_fd = -1;
    struct termios saved {
    }; // the modes as they were at start
    struct termios raw {
    };                       // the modes of the run
    char restore[1024] = {}; // the restore sequence
    size_t restore_len = 0;
    int pipe_rd = -1, pipe_wr = -1; // self-pipe that wakes the key loop for a signal
};
SignalState sig;

// What a signal does to the program, and so what its handler does with the terminal first.
enum SignalRole : uint8_t {
    ROLE_NONE,
    ROLE_CRASH,    // a fault of the program: give back, then pass on (to a sanitizer, say)
    ROLE_END,      // ends the process by default: give back, then end by it
    ROLE_STOP,     // stops the process by default: give back, stop, take again when continued
    ROLE_CONTINUE, // take the terminal again and repaint
    ROLE_RESIZE,   // repaint at the new size
};

struct HandledSignal {
    int signo;
    SignalRole role;
};
// Every signal whose default action ends or stops the process, and the two that repaint; the
// real-time signals, which end the process by default too, are added by role_of.
constexpr HandledSignal handled_signals[] = {
    // Faults of the program, and abort().
    {SIGSEGV, ROLE_CRASH},
    {SIGBUS, ROLE_CRASH},
    {SIGFPE, ROLE_CRASH},
    {SIGILL, ROLE_CRASH},
    {SIGABRT, ROLE_CRASH},
    {SIGTRAP, ROLE_CRASH},
    {SIGSYS, ROLE_CRASH},
    // Signals that end the process unless it handles them.
    {SIGTERM, ROLE_END},
    {SIGHUP, ROLE_END},
    {SIGINT, ROLE_END},
    {SIGQUIT, ROLE_END},
    {SIGUSR1, ROLE_END},
    {SIGUSR2, ROLE_END},
    {SIGALRM, ROLE_END},
    {SIGVTALRM, ROLE_END},
    {SIGPROF, ROLE_END},
    {SIGPIPE, ROLE_END},
    {SIGXCPU, ROLE_END},
    {SIGXFSZ, ROLE_END},
    {SIGIO, ROLE_END},
#ifdef SIGPWR
    {SIGPWR, ROLE_END},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, ROLE_END},
#endif
    // Job control and the window.
    {SIGTSTP, ROLE_STOP},
    {SIGTTIN, ROLE_STOP},
    {SIGTTOU, ROLE_STOP},
    {SIGCONT, ROLE_CONTINUE},
    {SIGWINCH, ROLE_RESIZE},
};

SignalRole role_of(int signo)
{
    for (const HandledSignal &h : handled_signals)
        if (h.signo == signo)
            return h.role;
    return signo >= SIGRTMIN && signo <= SIGRTMAX ? ROLE_END : ROLE_NONE;
}

// Indexed by signal number: the action found at start, and whether this backend replaced it.
struct sigaction old_actions[NSIG];
bool installed[NSIG];

// A stack of its own for the crash handler, so that a stack overflow still gives the terminal
// back; used only when the process has none (a sanitizer brings its own).
alignas(16) char crash_stack[64 * 1024];
bool own_crash_stack = false;

// Waits until the terminal can take more output: a descriptor that another program left
// non-blocking says EAGAIN when the terminal reads slowly. False when it went away.
bool wait_writable(int fd)
{
    for (;;) {
        struct pollfd pfd = {fd, POLLOUT, 0};
        int n = poll(&pfd, 1, -1);
        if (n > 0)
            return (pfd.revents & POLLOUT) != 0;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Writes everything or gives up on an error; usable in a signal handler. Stops early, with
// success, once *cut is set (a frame cut by a stop: the continue repaints everything anyway).
bool write_all(int fd, const char *data, size_t n, const volatile sig_atomic_t *cut = nullptr)
{
    while (n > 0) {
        if (cut != nullptr && *cut != 0)
            return true;
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_writable(fd))
                return false;
            continue;
        }
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Gives the terminal back: the prepared sequence, then the saved modes. Async-signal-safe.
void restore_now()
{
    if (sig.active == 0)
        return;
    if (sig.kitty != 0)
        write_all(sig.out_fd, term_kitty_off.data(), term_kitty_off.size());
    write_all(sig.out_fd, sig.restore, sig.restore_len);
    tcsetattr(sig.in_fd, TCSANOW, &sig.saved);
}

#ifdef TERMINAL_UNDER_ASAN
} // namespace

// AddressSanitizer calls this as it begins a report: the terminal is given back first, so that
// the report reaches the user's own screen instead of the alternate one.
extern "C" void __asan_on_error()
{
    restore_now();
    sig.active = 0;
}

namespace
{
#endif

void wake()
{
    char c = 1;
    if (sig.pipe_wr >= 0 && ::write(sig.pipe_wr, &c, 1) < 0) {
        // A full pipe already wakes the loop.
    }
}

void set_default(int signo)
{
    struct sigaction dfl {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
}

void on_end(int signo)
{
    restore_now();
    sig.active = 0;
    set_default(signo);
    raise(signo); // not blocked (SA_NODEFER): this ends the process
}

// A crash goes on, after the restore, where it would have gone without this backend: to the
// action found at start (a sanitizer's report) or, when sent from outside, to the default. A
// fault is left to happen again at its instruction, so that the next handler sees it as it was.
void on_crash(int signo, siginfo_t *info, void *)
{
    restore_now();
    sig.active = 0;
    bool from_outside = info->si_code <= 0 && info->si_pid != getpid();
    if (from_outside)
        set_default(signo);
    else
        sigaction(signo, &old_actions[signo], nullptr);
    bool fault = info->si_code > 0 &&
                 (signo == SIGSEGV || signo == SIGBUS || signo == SIGFPE || signo == SIGILL);
    if (!fault)
        raise(signo);
}

void on_stop(int signo)
{
    int saved_errno = errno;
    restore_now();
    struct sigaction dfl {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine {
    };
    sigaction(signo, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signo); // stops here until SIGCONT
    sigaction(signo, &mine, nullptr);
    errno = saved_errno;
}

void on_continue(int)
{
    int saved_errno = errno;
    sig.continued = 1;
    wake();
    errno = saved_errno;
}

void on_resize(int)
{
    int saved_errno = errno;
    sig.resized = 1;
    wake();
    errno = saved_errno;
}

void restore_at_exit()
{
    restore_now();
}

// The lost terminal: restore what can be, end at once.
[[noreturn]] void terminal_lost()
{
    restore_now();
    sig.active = 0;
    std::_Exit(TERMINAL_EXIT_LOST);
}

int esc_delay_ms()
{
    const char *text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == 0)
        return 25;
    char *end = nullptr;
    long ms = std::strtol(text, &end, 10);
    if (*end != 0 || ms < 0 || ms > 10000)
        return 25;
    return static_cast<int>(ms);
}

int terminfo_cols = 0, terminfo_lines = 0; // the terminfo entry's size, read at start

// The terminal's size in columns and rows; from terminfo when the terminal does not tell.
void terminal_size(int fd, int *cols, int *rows)
{
    struct winsize ws {
    };
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        *cols = ws.ws_col;
        *rows = ws.ws_row;
        return;
    }
    *cols = terminfo_cols > 0 ? terminfo_cols : 80;
    *rows = terminfo_lines > 0 ? terminfo_lines : 24;
}

std::string cap_string(const char *name)
{
    const char *s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char *>(-1))
        return {};
    return s;
}

TermCaps caps_from_terminfo()
{
    TermCaps caps;
    caps.cup = cap_string("cup");
    caps.clear = cap_string("clear");
    caps.sgr0 = cap_string("sgr0");
    caps.bold = cap_string("bold");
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
    caps.auto_margins = tigetflag("am") > 0;
    caps.newline_glitch = tigetflag("xenl") > 0;
    caps.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    static const KeyForm key_caps[] = {
        {"kf1", KC_F1},     {"kf2", KC_F2},      {"kf3", KC_F3},     {"kf4", KC_F4},
        {"kf5", KC_F5},     {"kf6", KC_F6},      {"kf7", KC_F7},     {"kf8", KC_F8},
        {"kf9", KC_F9},     {"kf10", KC_F10},    {"kcuu1", KC_UP},   {"kcud1", KC_DOWN},
        {"kcub1", KC_LEFT}, {"kcuf1", KC_RIGHT}, {"khome", KC_HOME}, {"kend", KC_END},
        {"kpp", KC_PGUP},   {"knp", KC_PGDN},    {"kich1", KC_INS},  {"kdch1", KC_DEL},
        {"kent", KC_ENTER},
    };
    for (const KeyForm &k : key_caps) {
        std::string s = cap_string(k.bytes);
        if (!s.empty())
            caps.keys.emplace_back(s, k.key);
    }
    return caps;
}

class TerminalBackend final : public ConsoleBackend
{
  public:
    TerminalBackend(const TermCaps &caps, int cols, int rows, int vis_cols, int vis_rows)
        : caps_(caps), writer_(caps), esc_delay_(esc_delay_ms())
    {
        decoder_.add_builtin();
        for (const auto &[bytes, key] : caps.keys)
            decoder_.add(bytes, key);
        decoder_.set_utf8(caps.utf8);
        writer_.set_size(cols, rows);
        writer_.set_visible(vis_cols, vis_rows);
    }

    // Keys typed ahead are answered without presenting: the grid reaches the terminal only when
    // the next key is not there yet, so a burst of keys costs one presentation.
    KeyCode read_key() override
    {
        for (;;) {
            KeyCode key = 0;
            KeyDecoder::Status st = decoder_.take(&key, esc_expired());
            if (st == KeyDecoder::KEY)
                return key;
            if (take_waiting_input())
                continue;
            present();
            int wait = st == KeyDecoder::PENDING ? esc_left_ms() : -1;
            if (!held_.empty())
                wait = std::min(wait < 0 ? kitty_wait_ms : wait, query_left_ms());
            poll_input(wait);
            if (negotiating_ && query_left_ms() == 0)
                end_keyboard_query();
        }
    }

    int key_waiting() override
    {
        take_waiting_input();
        KeyCode key = 0;
        return decoder_.peek(&key, esc_expired()) == KeyDecoder::KEY ? 1 : 0;
    }

    void speaker_on(unsigned) override
    {
        present();
        write_out(caps_.bel);
    }

    void delay_ms(unsigned ms) override
    {
        present();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0)
                return;
            struct pollfd pfd = {sig.pipe_rd, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(left)) > 0)
                handle_signals();
            present();
        }
    }

    void speaker_off() override {}

    // Asks the terminal whether it speaks the kitty keyboard protocol. The answer is taken from
    // the input as it comes, for at most kitty_wait_ms or until the device attributes reply ends
    // it, so that start-up and the first frame never wait for it; when the terminal answers,
    // disambiguation goes on (a lone Esc then comes as a sequence of its own and needs no wait).
    void start_keyboard_query()
    {
        write_out(std::string(term_kitty_query));
        negotiating_ = true;
        query_end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kitty_wait_ms);
    }

    // Brings the terminal up to date with the grid in one write.
    void present()
    {
        int col = 0, row = 0, start = 0, end = 0;
        console_cursor_state(&col, &row, &start, &end);
        write_out(writer_.present(console_cells(), col, row, start, end));
    }

  private:
    void write_out(const std::string &bytes)
    {
        if (!bytes.empty() && !write_all(sig.out_fd, bytes.data(), bytes.size(), &sig.continued))
            terminal_lost();
    }

    bool esc_expired() const
    {
        return std::chrono::steady_clock::now() - last_input_ >=
               std::chrono::milliseconds(esc_delay_);
    }

    int esc_left_ms() const
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        last_input_ + std::chrono::milliseconds(esc_delay_) -
                        std::chrono::steady_clock::now())
                        .count();
        return left > 0 ? static_cast<int>(left) + 1 : 0;
    }

    // Takes every byte that is already waiting; true when some came.
    bool take_waiting_input()
    {
        bool any = false;
        while (poll_input(0))
            any = true;
        return any;
    }

    // Waits up to timeout_ms (-1 for ever) for input or a signal, and takes what came; true when
    // bytes came.
    bool poll_input(int timeout_ms)
    {
        struct pollfd fds[2] = {{sig.in_fd, POLLIN, 0}, {sig.pipe_rd, POLLIN, 0}};
        int n = poll(fds, 2, timeout_ms);
        if (n < 0) {
            if (errno != EINTR && errno != EAGAIN)
                terminal_lost();
            handle_signals();
            return false;
        }
        if ((fds[1].revents & POLLIN) != 0)
            handle_signals();
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0)
            terminal_lost();
        if ((fds[0].revents & POLLIN) != 0) {
            char bytes[1024];
            ssize_t got = ::read(sig.in_fd, bytes, sizeof bytes);
            if (got > 0) {
                last_input_ = std::chrono::steady_clock::now();
                if (negotiating_)
                    take_replies(bytes, static_cast<size_t>(got));
                else
                    decoder_.feed(bytes, static_cast<size_t>(got));
                return true;
            }
            if (got == 0 || (errno != EINTR && errno != EAGAIN))
                terminal_lost();
        } else if ((fds[0].revents & POLLHUP) != 0) {
            terminal_lost();
        }
        return false;
    }

    // During the keyboard query: takes the replies out of the input and passes the rest on, a
    // reply cut off at the end (or a last Esc that may begin one) held back until it is complete
    // or the query ends.
    void take_replies(const char *bytes, size_t n)
    {
        held_.append(bytes, n);
        if (query_left_ms() == 0) {
            end_keyboard_query(); // too late: what came is input (a late reply is dropped there)
            return;
        }
        term_take_replies(&held_, &replies_);
        if (replies_.kitty && sig.kitty == 0) {
            sig.kitty = 1;
            write_out(std::string(term_kitty_on));
        }
        if (replies_.attributes) {
            end_keyboard_query();
            return;
        }
        size_t cut = std::min(held_.find("\x1b[?"), held_.size());
        for (size_t tail = 1; tail <= 2 && cut == held_.size(); ++tail)
            if (held_.size() >= tail &&
                held_.compare(held_.size() - tail, tail, "\x1b[", tail) == 0)
                cut = held_.size() - tail; // may begin a reply
        decoder_.feed(held_.data(), cut);
        held_.erase(0, cut);
    }

    void end_keyboard_query()
    {
        negotiating_ = false;
        decoder_.feed(held_.data(), held_.size());
        held_.clear();
    }

    int query_left_ms() const
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        query_end_ - std::chrono::steady_clock::now())
                        .count();
        return left > 0 ? static_cast<int>(left) + 1 : 0;
    }

    void handle_signals()
    {
        char drain[64];
        while (::read(sig.pipe_rd, drain, sizeof drain) > 0) {
        }
        if (sig.continued != 0) {
            sig.continued = 0;
            tcsetattr(sig.in_fd, TCSANOW, &sig.raw);
            write_out(term_setup_sequence(caps_));
            if (sig.kitty != 0)
                write_out(std::string(term_kitty_on));
            sig.resized = 1;
        }
        if (sig.resized != 0) {
            sig.resized = 0;
            int cols = 0, rows = 0;
            terminal_size(sig.out_fd, &cols, &rows);
            writer_.set_visible(cols, rows);
        }
    }

    TermCaps caps_;
    TermWriter writer_;
    KeyDecoder decoder_;
    static constexpr int kitty_wait_ms = 100; // longest wait for the keyboard query's answer
    int esc_delay_;                           // ms a lone Esc waits for more bytes
    bool negotiating_ = false;                // the keyboard query's answer may come
    std::chrono::steady_clock::time_point query_end_{}; // when it no longer counts
    TermReplies replies_;                               // what has been answered
    std::string held_; // input from the start of a cut-off reply, while negotiating
    std::chrono::steady_clock::time_point last_input_{}; // when the last bytes came
};

TerminalBackend *backend = nullptr;
bool opened_tty = false; // in_fd is our own /dev/tty, closed at the end
bool out_opened = false; // out_fd is our own descriptor, closed at the end

void close_own_fds()
{
    if (out_opened && sig.out_fd != sig.in_fd)
        close(sig.out_fd);
    if (opened_tty)
        close(sig.in_fd);
    opened_tty = out_opened = false;
    sig.in_fd = sig.out_fd = -1;
}

// Replaces the action of every handled signal, except that a signal ignored at start (a job
// started with nohup, say) stays ignored and one that ends or stops the process stays with a
// handler the program installed itself; a crash goes on to the action found (see on_crash).
void install_handlers()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t ss{};
        ss.ss_sp = crash_stack;
        ss.ss_size = sizeof crash_stack;
        own_crash_stack = sigaltstack(&ss, nullptr) == 0;
    }
    for (int signo = 1; signo < NSIG; ++signo) {
        installed[signo] = false;
        SignalRole role = role_of(signo);
        if (role == ROLE_NONE || sigaction(signo, nullptr, &old_actions[signo]) != 0)
            continue;
        const struct sigaction &old = old_actions[signo];
        bool by_default = (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL;
        bool ignored = (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN;
        if (((role == ROLE_END || role == ROLE_STOP) && !by_default) ||
            (role == ROLE_CRASH && ignored))
            continue;
        struct sigaction sa {
        };
        // A restore by a job in the background goes through without being stopped halfway.
        sigemptyset(&sa.sa_mask);
        sigaddset(&sa.sa_mask, SIGTSTP);
        sigaddset(&sa.sa_mask, SIGTTIN);
        sigaddset(&sa.sa_mask, SIGTTOU);
        switch (role) {
        case ROLE_CRASH:
            sa.sa_sigaction = on_crash;
            sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
            break;
        case ROLE_END:
            sa.sa_handler = on_end;
            sa.sa_flags = SA_NODEFER;
            break;
        case ROLE_STOP:
            sa.sa_handler = on_stop;
            sa.sa_flags = SA_RESTART;
            break;
        default:
            sa.sa_handler = role == ROLE_CONTINUE ? on_continue : on_resize;
            sa.sa_flags = SA_RESTART;
            break;
        }
        installed[signo] = sigaction(signo, &sa, nullptr) == 0;
    }
}

void remove_handlers()
{
    for (int signo = 1; signo < NSIG; ++signo)
        if (installed[signo])
            sigaction(signo, &old_actions[signo], nullptr);
    if (own_crash_stack) {
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
        own_crash_stack = false;
    }
}

} // namespace

int terminal_start()
{
    if (sig.active != 0)
        return TERMINAL_OK;
    std::setlocale(LC_ALL, "");
    int fd = 0;
    if (isatty(0) == 0) {
        fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return TERMINAL_NO_TTY;
        opened_tty = true;
    }
    sig.in_fd = fd;
    sig.out_fd = fd;
    if (!opened_tty && (fcntl(0, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        sig.out_fd = isatty(1) != 0 ? 1 : open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        out_opened = sig.out_fd != 1;
    }
    int err = 0;
    if (isatty(sig.in_fd) == 0 || sig.out_fd < 0 || tcgetattr(sig.in_fd, &sig.saved) != 0) {
        close_own_fds();
        return TERMINAL_NO_TTY;
    }
    if (setupterm(nullptr, sig.out_fd, &err) != 0) {
        close_own_fds();
        return TERMINAL_NO_TERMINFO;
    }
    TermCaps caps = caps_from_terminfo();
    terminfo_cols = tigetnum("cols");
    terminfo_lines = tigetnum("lines");
    // Everything needed is copied out: the entry is not kept for the run.
    del_curterm(cur_term);
    int pipe_fds[2];
    if (caps.cup.empty() || pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        close_own_fds();
        return caps.cup.empty() ? TERMINAL_NO_TERMINFO : TERMINAL_NO_TTY;
    }
    sig.pipe_rd = pipe_fds[0];
    sig.pipe_wr = pipe_fds[1];

    std::string restore = term_restore_sequence(caps);
    sig.restore_len = std::min(restore.size(), sizeof sig.restore);
    std::memcpy(sig.restore, restore.data(), sig.restore_len);

    sig.raw = sig.saved;
    sig.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF);
    sig.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    sig.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    sig.raw.c_cflag |= CS8;
    sig.raw.c_cc[VMIN] = 1;
    sig.raw.c_cc[VTIME] = 0;

    int cols = 0, rows = 0;
    terminal_size(sig.out_fd, &cols, &rows);
    backend = new TerminalBackend(caps, std::min<int>(cols, CONSOLE_MAX_COLUMNS),
                                  std::min<int>(rows, CONSOLE_MAX_ROWS), cols, rows);

    static bool at_exit_registered = false;
    if (!at_exit_registered)
        at_exit_registered = std::atexit(restore_at_exit) == 0;
    sig.resized = 0;
    sig.continued = 0;
    sig.active = 1;
    install_handlers();
    tcsetattr(sig.in_fd, TCSADRAIN, &sig.raw);
    std::string setup = term_setup_sequence(caps);
    write_all(sig.out_fd, setup.data(), setup.size());
    sig.kitty = 0;
    backend->start_keyboard_query();
    console_install(backend, cols, rows);
    backend->present();
    malloc_trim(0); // start-up's freed memory goes back: a running copy holds only what it uses
    return TERMINAL_OK;
}

void terminal_stop()
{
    if (sig.active == 0)
        return;
    // The screen as the program put it back reaches the terminal: without an alternate screen
    // (TERM=linux) that is what stays after the program.
    backend->present();
    restore_now();
    sig.active = 0;
    sig.kitty = 0;
    remove_handlers();
    console_install(nullptr, 0, 0);
    delete backend;
    backend = nullptr;
    close(sig.pipe_rd);
    close(sig.pipe_wr);
    sig.pipe_rd = sig.pipe_wr = -1;
    close_own_fds();
}
