// Inside the terminal backend: the writer that turns successive states of the console grid into
// the bytes a terminal needs, the glyphs it shows for cell bytes, and the sequences that take the
// terminal's modes and give them back. Nothing here touches a file descriptor, so tests drive it
// with capability strings alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../ui/console.h"
#include "../ui/term_caps_int.h"

// The start-up question for the kitty keyboard protocol (its flags query), bounded by a primary
// device attributes request that every terminal answers (the replies are taken out of the input
// by the key decoder); disambiguation on and off (a push and a pop of the terminal's keyboard
// modes).
constexpr std::string_view term_kitty_query = "\x1b[?u\x1b[c";
// The device attributes request alone: its answer shows that what the terminal sent before it
// has come.
constexpr std::string_view term_attributes_query = "\x1b[c";
constexpr std::string_view term_kitty_on = "\x1b[>1u";
constexpr std::string_view term_kitty_off = "\x1b[<u";

// Bracketed paste on and off where the terminfo entry does not say (DEC mode 2004): a terminal
// that does not know the mode ignores it. Meta and Alt sending Esc before the key (modes 1036 and
// 1039), asked of xterm-like terminals, whose default sends Alt with a letter as a character of
// its own; their state is saved first and given back at the end.
constexpr std::string_view term_paste_on = "\x1b[?2004h";
constexpr std::string_view term_paste_off = "\x1b[?2004l";
constexpr std::string_view term_meta_save = "\x1b[?1036;1039s";
constexpr std::string_view term_meta_on = "\x1b[?1036;1039h";
constexpr std::string_view term_meta_restore = "\x1b[?1036;1039r";
// Mouse tracking on and off where the terminal takes it: press and release (1000), drag while a
// button is held (1002), in the SGR form (1006); never any motion (1003), which floods.
constexpr std::string_view term_mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view term_mouse_off = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Sequences for starting and leaving the full-screen mode: alternate screen, keypad mode,
// line-drawing set enabled, bracketed paste on, Meta as Esc, mouse tracking (caps.mouse); and
// the reverse, with the screen cleared in the terminal's own colours (what stays where there is
// no alternate screen), the cursor visible in the terminal's default style and attributes reset.
std::string term_setup_sequence(const TermCaps &caps);
std::string term_restore_sequence(const TermCaps &caps);

// Video attributes, for terminals with fewer than 8 colours.
enum : unsigned {
    TERM_VIDEO_REVERSE = 1,
    TERM_VIDEO_BOLD = 2,
    TERM_VIDEO_UNDERLINE = 4,
    TERM_VIDEO_DIM = 8,
};
// The video attributes that show a cell attribute where there are no colours, as a PC's
// monochrome display showed colour attributes in shades: a background lighter than blue is
// reverse video; a bright foreground is bold, a grey one dim (dark grey, or light grey on a
// light background: greyed-out text); a brown or yellow foreground, the colour of titles and
// fields, is underlined. So a highlight always differs from what is around it.
unsigned term_video_of(uint8_t attr);

// Turns successive states of the grid into the bytes that bring the terminal from what it shows
// to the new state. It keeps the grid as last presented; only cells that differ are written,
// cursor moves are sent only where the next changed cell is not the next one along, each as the
// shortest the terminal has (backspace, a move along the row, or the cursor address), and colour
// codes only where the colour changes, both colours in one sequence where they change together.
// Where erased cells take the background colour set (bce), a long run of blanks is erased
// instead of written.
class TermWriter
{
  public:
    explicit TermWriter(const TermCaps &caps);

    // The logical screen size (the grid's) and the terminal's real size. Both force a full
    // repaint. A terminal larger than the screen shows the rest blank in its own colours, cleared
    // and never written, so that a window of any size costs what the grid costs; one smaller
    // shows a notice of its size and the size needed instead of the grid.
    void set_size(int columns, int rows);
    void set_visible(int columns, int rows);
    // The terminal is smaller than the screen: presentations show the notice.
    bool too_small() const;
    // Forgets what the terminal shows: the next presentation clears and writes every cell.
    void invalidate();
    // The grid's rows top..bottom (absolute, 1-based) moved up by `lines` rows (down when
    // negative) since the last presentation, as console_take_scroll reports: the next
    // presentation scrolls them on the terminal (a scroll region, or deleting and inserting
    // lines) where that and the cells still different come to fewer bytes than writing the
    // changed cells alone. A hint that does not match the grid only costs bytes.
    void scrolled(int top, int bottom, int lines);

    // The bytes for this grid (columns x rows cells, row by row) and cursor (absolute 1-based
    // position, BIOS scan lines, placed also while hidden); empty when the terminal already shows
    // exactly that. Rows outside first_row..last_row, and columns outside first_col..last_col, are
    // known to be as last presented and are not compared (a full repaint writes them all the
    // same). Valid until the next call.
    const std::string &present(const ScreenCell *cells, int cursor_col, int cursor_row,
                               int cursor_start, int cursor_end, int first_row = 1,
                               int last_row = CONSOLE_MAX_ROWS, int first_col = 1,
                               int last_col = CONSOLE_MAX_COLUMNS);

  private:
    // What the writer knows of the terminal, saved while two ways of a presentation are tried.
    struct Known {
        std::vector<ScreenCell> shown;
        int col, row, fg, bg, attr;
        unsigned video;
        bool acs;
    };
    Known known() const;
    void set_known(Known &&k);
    void put_rows(const ScreenCell *cells, int first_row, int last_row, bool repaint,
                  int first_col = 1, int last_col = CONSOLE_MAX_COLUMNS);
    void put_scrolled_rows(const ScreenCell *cells, int first_row, int last_row, int lines);
    bool erase_run(const ScreenCell *now, ScreenCell *was, int c, int last, int to, int row);
    void put_cells(const ScreenCell *now, ScreenCell *was, int row, int from, int to, bool repaint);
    int plain_run(const ScreenCell *now, ScreenCell *was, int c, int last, bool repaint);
    bool put_scroll(const ScreenCell *cells, int top, int bottom, int lines);
    void move_to(int col, int row);
    // put_horizontal_move is made part of move_to (a call for each move costs more than the
    // move), rewrite is kept out of put_cells (seldom taken, it would lengthen the loop): each
    // key's work is held to a count of instructions.
    [[gnu::always_inline]] inline bool put_horizontal_move(int columns, size_t limit);
    bool rewrite(int from, int to);
    void put_repeated(bool left, int n);
    void set_attr(uint8_t attr);
    void leave_acs();
    void put_glyph(uint8_t ch);
    int put_char(const ScreenCell &cell);
    void put_cursor(int col, int row, int start, int end);
    bool restore_cursor(int col, int row);
    void put_notice();
    unsigned video_for(uint8_t attr) const;

    TermCaps caps_;                      // rev holds smso where the terminal has no rev
    bool colours_ = false;               // 8 colours or more: colours, else video attributes
    unsigned video_caps_ = 0;            // the TERM_VIDEO_ bits the terminal has
    int columns_ = 0, rows_ = 0;         // the logical screen
    int vis_columns_ = 0, vis_rows_ = 0; // the terminal's screen
    std::vector<ScreenCell> shown_;      // what the terminal shows, valid unless full_
    int scroll_top_ = 0, scroll_bottom_ = 0, scroll_lines_ = 0; // the hint of scrolled()
    bool full_ = true;           // next presentation repaints everything
    int col_ = 0, row_ = 0;      // the terminal's cursor; 0 when not known
    int fg_ = -1, bg_ = -1;      // colour numbers sent; -1 not known
    unsigned video_ = 0;         // TERM_VIDEO_ bits sent since the last sgr0
    int attr_ = -1;              // the cell attribute those stand for; -1 not known
    bool acs_ = false;           // line-drawing set is on
    int cursor_style_ = -1;      // 0 hidden, 1 normal, 2 insert; -1 not known
    uint8_t acs_byte_[256] = {}; // per cell byte: the terminal's line-drawing byte or 0
    // Per cell attribute: the colour numbers that show it (-1 none) and its video attributes.
    struct AttrWay {
        int8_t fg, bg;
        uint8_t video;
    } attr_way_[256] = {};
    std::string setaf_[16], setab_[8]; // the colour strings, expanded once
    bool ansi_cup_ = false;            // cup is the ANSI CSI row;col H, written without tiparm
    bool ansi_cub_ = false, ansi_cuf_ = false; // cub, cuf are CSI n D and CSI n C, likewise
    bool ansi_hpa_ = false;                    // hpa is CSI n G, likewise
    bool ansi_colours_ = false; // every colour string is CSI digits m: two join as CSI f;b m
    size_t save_restore_ = 0;   // bytes of sc and rc together; 0 where the terminal lacks them
    // Where a presentation found the cursor (col 0: not known) and the attribute and line-drawing
    // set then: the terminal's saving and restoring of the cursor may take it back there.
    struct Here {
        int col, row, attr;
        bool acs;
    } here_ = {};
    size_t cub1_size_ = 0, cuf1_size_ = 0; // bytes of cub1, cuf1; 0 where not usable
    char back_one_ = 0;  // cub1 where it is one byte and the shortest move one column left, or 0
    bool erase_ = false; // erased cells show the background set: blanks by erasing (ech, bce)
    // The bytes of the presentation being made (or of the last one), kept with their capacity;
    // the short pieces they are made of gathered first in a buffer of their own (flush() hands
    // them on), where each costs a few moves and not a string's append.
    std::string out_;
    char stage_[256];
    size_t staged_ = 0;
    void flush()
    {
        out_.append(stage_, staged_);
        staged_ = 0;
    }
    void put(char c)
    {
        if (staged_ == sizeof stage_)
            flush();
        stage_[staged_++] = c;
    }
    void put(const char *text, size_t n)
    {
        if (n > 16 || sizeof stage_ - staged_ < 16) {
            put_long(text, n);
            return;
        }
        // Up to 16 bytes in two overlapping moves.
        char *to = stage_ + staged_;
        staged_ += n;
        if (n >= 8) {
            uint64_t head, tail;
            std::memcpy(&head, text, 8);
            std::memcpy(&tail, text + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4) {
            uint32_t head, tail;
            std::memcpy(&head, text, 4);
            std::memcpy(&tail, text + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n > 0) {
            to[0] = text[0];
            to[n / 2] = text[n / 2];
            to[n - 1] = text[n - 1];
        }
    }
    void put_long(const char *text, size_t n);
    void put(const std::string &text) { put(text.data(), text.size()); }
    void put(const char *text) { put(text, std::char_traits<char>::length(text)); }
    // CSI first ; second final, the numbers 0 to 255 (second left out when negative).
    void put_csi(int first, int second, char final);
};

// The glyph shown for a cell byte when the locale is not UTF-8 and the line-drawing set has
// nothing for it: a plain ASCII substitute (the byte itself for 0x20-0x7E).
char term_ascii_substitute(uint8_t ch);
// The VT100 line-drawing letter for a cell byte ('q' for both horizontal lines), or 0.
char term_acs_letter(uint8_t ch);
