// Inside the terminal backend: the writer that turns successive states of the console grid into
// the bytes a terminal needs, the glyphs it shows for cell bytes, and the sequences that take the
// terminal's modes and give them back. Nothing here touches a file descriptor, so tests drive it
// with capability strings alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"
#include "ui/term_caps_int.h"

// The start-up question for the kitty keyboard protocol (its flags query), bounded by a primary
// device attributes request that every terminal answers (the replies are taken out of the input
// by term_take_replies); disambiguation on and off (a push and a pop of the terminal's keyboard
// modes).
constexpr std::string_view term_kitty_query = "\x1b[?u\x1b[c";
constexpr std::string_view term_kitty_on = "\x1b[>1u";
constexpr std::string_view term_kitty_off = "\x1b[<u";

// Sequences for starting and leaving the full-screen mode: alternate screen, keypad mode,
// line-drawing set enabled, screen cleared; and the reverse, with the cursor visible in the
// terminal's default style and attributes reset.
std::string term_setup_sequence(const TermCaps &caps);
std::string term_restore_sequence(const TermCaps &caps);

// Turns successive states of the grid into the bytes that bring the terminal from what it shows
// to the new state. It keeps the grid as last presented; only cells that differ are written,
// cursor moves are sent only where the next changed cell is not the next one along, each as the
// shortest the terminal has (backspace, a move along the row, or the cursor address), and colour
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
    std::string horizontal_move(int columns, size_t limit) const;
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
