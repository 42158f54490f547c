// Inside the terminal backend: the terminal's capabilities as plain strings, the writer that turns
// the console grid into the bytes a terminal needs, and the decoder that turns the terminal's
// input bytes into BIOS key words. None of these touches a file descriptor, so tests drive them
// with capability strings and byte strings alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"

// What the writer and the decoder need of a terminal, as terminfo gives it. Parameterised
// strings are in terminfo's notation (expanded with tiparm). An empty string is a capability the
// terminal lacks.
struct TermCaps {
    std::string cup;             // cursor address: row, column from 0
    std::string clear;           // clear the screen
    std::string sgr0;            // all attributes off (may also leave the line-drawing set)
    std::string bold;            // bold, for bright foregrounds on terminals of 8 colours
    std::string setaf, setab;    // ANSI foreground and background colour
    int colors = 0;              // number of colours; below 8 no colours are used
    std::string civis, cnorm;    // cursor invisible, cursor normal (visible)
    std::string ss;              // DECSCUSR-style cursor style (Ss), parameter 0 the default
    bool linux_console = false;  // cursor shapes by the Linux console's CSI ? n c
    std::string smcup, rmcup;    // enter and leave the alternate screen
    std::string smkx, rmkx;      // keypad transmit mode on and off
    std::string smacs, rmacs;    // line-drawing set on and off
    std::string enacs;           // enable the line-drawing set (sent once at start)
    std::string acsc;            // pairs: VT100 line-drawing letter, the terminal's byte for it
    std::string bel;             // the bell
    bool auto_margins = false;   // am: writing the last column wraps
    bool newline_glitch = false; // xenl: the wrap waits for the next character
    bool utf8 = true;            // the locale's character set is UTF-8
    // Key strings (kf1..kf10, kcuu1, ...) with their key words; seeded into the decoder.
    std::vector<std::pair<std::string, KeyCode>> keys;
};

// The start-up question for the kitty keyboard protocol (its flags query), bounded by a primary
// device attributes request that every terminal answers; disambiguation on and off (a push and a
// pop of the terminal's keyboard modes).
constexpr std::string_view term_kitty_query = "\x1b[?u\x1b[c";
constexpr std::string_view term_kitty_on = "\x1b[>1u";
constexpr std::string_view term_kitty_off = "\x1b[<u";

// What the terminal has answered to term_kitty_query so far.
struct TermReplies {
    bool kitty = false;      // a kitty flags reply (CSI ? flags u) came
    bool attributes = false; // the device attributes reply (CSI ? ... c) came: no more will come
};

// Takes the replies to term_kitty_query out of the bytes read from the terminal, noting them in
// *replies, and leaves everything else (keys typed meanwhile) in *bytes in order. A reply cut off
// at the end stays in *bytes for the next call, with more bytes appended.
void term_take_replies(std::string *bytes, TermReplies *replies);

// Sequences for starting and leaving the full-screen mode: alternate screen, keypad mode,
// line-drawing set enabled, screen cleared; and the reverse, with the cursor visible in the
// terminal's default style and attributes reset.
std::string term_setup_sequence(const TermCaps &caps);
std::string term_restore_sequence(const TermCaps &caps);

// Turns successive states of the grid into the bytes that bring the terminal from what it shows
// to the new state. It keeps the grid as last presented; only cells that differ are written,
// cursor moves are sent only where the next changed cell is not the next one along, and colour
// codes only where the colour changes.
class TermWriter
{
  public:
    explicit TermWriter(const TermCaps &caps);

    // The logical screen size (the grid's) and the terminal's real size; cells outside the
    // terminal are not written. Both force a full repaint.
    void set_size(int columns, int rows);
    void set_visible(int columns, int rows);
    // Forgets what the terminal shows: the next presentation clears and writes every cell.
    void invalidate();

    // The bytes for this grid (columns x rows cells, row by row) and cursor (absolute 1-based
    // position, BIOS scan lines); empty when the terminal already shows exactly that.
    std::string present(const ConsoleCell *cells, int cursor_col, int cursor_row, int cursor_start,
                        int cursor_end);

  private:
    void move_to(int col, int row);
    void set_attr(uint8_t attr);
    void leave_acs();
    void put_glyph(uint8_t ch);
    void put_cursor(int col, int row, int start, int end);

    TermCaps caps_;
    int columns_ = 0, rows_ = 0;         // the logical screen
    int vis_columns_ = 0, vis_rows_ = 0; // the terminal's screen
    std::vector<ConsoleCell> shown_;     // what the terminal shows, valid unless full_
    bool full_ = true;                   // next presentation repaints everything
    int col_ = 0, row_ = 0;              // the terminal's cursor; 0 when not known
    int fg_ = -1, bg_ = -1;              // colour numbers sent; -1 not known
    int bold_ = -1;                      // 0/1 sent; -1 not known
    int attr_ = -1;                      // the cell attribute those stand for; -1 not known
    bool acs_ = false;                   // line-drawing set is on
    int cursor_style_ = -1;              // 0 hidden, 1 normal, 2 insert; -1 not known
    uint8_t acs_byte_[256] = {};         // per cell byte: the terminal's line-drawing byte or 0
    std::string setaf_[16], setab_[8];   // the colour strings, expanded once
    bool ansi_cup_ = false;              // cup is the ANSI CSI row;col H, written without tiparm
    std::string out_;
};

// The glyph shown for a cell byte when the locale is not UTF-8 and the line-drawing set has
// nothing for it: a plain ASCII substitute (the byte itself for 0x20-0x7E).
char term_ascii_substitute(uint8_t ch);
// The VT100 line-drawing letter for a cell byte ('q' for both horizontal lines), or 0.
char term_acs_letter(uint8_t ch);

// Decodes terminal input into key words. Bytes are fed as they arrive; a sequence split across
// reads decodes the same as one read in one piece. A prefix of a known sequence (a lone Esc, for
// instance) stays pending until more bytes come or the caller decides that the Esc delay has
// passed.
class KeyDecoder
{
  public:
    enum Status { KEY, PENDING, EMPTY };

    KeyDecoder();
    // The built-in forms of xterm and its kin, the Linux console, rxvt, tmux and screen.
    void add_builtin();
    // A sequence that means the key; a later one for the same bytes replaces the earlier. Only
    // sequences of two or more bytes that start with Esc are taken (others are ordinary keys).
    void add(std::string_view bytes, KeyCode key);
    void set_utf8(bool utf8) { utf8_ = utf8; }

    void feed(const char *bytes, size_t n);
    // Takes the next key from what was fed. KEY: *key set and its bytes consumed. PENDING: the
    // bytes so far begin a sequence; with timed_out true they are resolved instead (a lone Esc
    // becomes the Esc key, the bytes after it keys of their own). EMPTY: nothing left. Bytes that
    // form no key (an unknown escape sequence, invalid UTF-8, a character that code page 437
    // lacks or has only as the glyph of a control byte 0x01-0x1F) are dropped on the way.
    Status take(KeyCode *key, bool timed_out);
    // As take(), without consuming the key (dropped bytes may still be discarded).
    Status peek(KeyCode *key, bool timed_out);
    size_t buffered() const { return buf_.size(); }

  private:
    Status decode(KeyCode *key, size_t *used, bool timed_out);
    bool skip_overlong();

    std::vector<std::pair<std::string, KeyCode>> table_;
    std::string buf_;
    bool utf8_ = true;
    // Dropping the rest of an overlong sequence, and which of its bytes may still come.
    enum Skip { SKIP_NONE, SKIP_PARAMETERS, SKIP_INTERMEDIATES, SKIP_SS3 } skip_ = SKIP_NONE;
};
