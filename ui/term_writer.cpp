// The terminal writer: grid differences to terminal bytes (the shortest cursor moves, colours,
// the cursor's shape), code page 437 glyphs as UTF-8 or, in other locales, as the terminal's
// line-drawing set and plain substitutes; and the sequences that start and leave the full-screen
// mode.
#include "ui/term_writer_int.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "ui/cp437.h"
#include "ui/text.h"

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

// The video attributes and the capabilities that turn them on.
struct VideoCap {
    unsigned bit;
    std::string TermCaps::*on;
};
constexpr VideoCap video_caps[] = {
    {TERM_VIDEO_REVERSE, &TermCaps::rev},
    {TERM_VIDEO_BOLD, &TermCaps::bold},
    {TERM_VIDEO_UNDERLINE, &TermCaps::smul},
    {TERM_VIDEO_DIM, &TermCaps::dim},
};

// DECSCUSR styles: blinking block for the insert cursor, blinking underline for the normal one.
constexpr int decscusr_insert = 1, decscusr_normal = 3;

// The decimal digits of 0-255, made at compile time: cursor moves on the grid (at most 132 x 255)
// take their numbers from here instead of formatting them.
struct Decimal {
    char digits[3];
    uint8_t length;
};
struct DecimalTable {
    Decimal n[256] = {};
    constexpr DecimalTable()
    {
        for (int i = 0; i < 256; ++i) {
            Decimal &d = n[i];
            if (i >= 100)
                d.digits[d.length++] = static_cast<char>('0' + i / 100);
            if (i >= 10)
                d.digits[d.length++] = static_cast<char>('0' + i / 10 % 10);
            d.digits[d.length++] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DecimalTable decimal;

// The capability is CSI n followed by `final`, with no other parameter: written from the table.
bool ansi_count(const std::string &cap, char final)
{
    return cap == std::string("\x1b[%p1%d") + final;
}

// A colour string that is CSI, parameters and m: one of two that join as one sequence.
bool ansi_sgr(const std::string &seq)
{
    return seq.size() >= 4 && seq.compare(0, 2, "\x1b[") == 0 && seq.back() == 'm' &&
           seq.find_first_not_of("0123456789;", 2) == seq.size() - 1;
}

// A capability string that can be sent as it is: not empty and without a delay marker.
bool usable(const std::string &cap)
{
    return !cap.empty() && cap.find("$<") == std::string::npos;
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
    std::string out = caps.smcup + caps.smkx + (caps.utf8 ? std::string() : caps.enacs);
    out += caps.be.empty() ? std::string(term_paste_on) : caps.be;
    if (caps.xterm_like)
        out += std::string(term_meta_save) + std::string(term_meta_on);
    if (caps.mouse)
        out += term_mouse_on;
    return out;
}

std::string term_restore_sequence(const TermCaps &caps)
{
    std::string out = caps.rmacs + caps.sgr0 + caps.clear;
    if (!caps.ss.empty())
        out += term_caps_expand(caps.ss, 0);
    out += caps.cnorm;
    if (caps.linux_console)
        out += "\x1b[?0c";
    out += caps.bd.empty() ? std::string(term_paste_off) : caps.bd;
    if (caps.xterm_like)
        out += term_meta_restore;
    if (caps.mouse)
        out += term_mouse_off;
    return out + caps.rmkx + caps.rmcup;
}

// ---- Writer -------------------------------------------------------------------------------

TermWriter::TermWriter(const TermCaps &caps) : caps_(caps)
{
    colours_ = caps_.colors >= 8 && !caps_.setaf.empty() && !caps_.setab.empty();
    if (caps_.rev.empty())
        caps_.rev = caps_.smso;
    for (const VideoCap &v : video_caps)
        if (!(caps_.*v.on).empty())
            video_caps_ |= v.bit;
    for (int i = 0; i < 16; ++i)
        setaf_[i] = term_caps_expand(caps_.setaf, i);
    for (int i = 0; i < 8; ++i)
        setab_[i] = term_caps_expand(caps_.setab, i);
    ansi_colours_ = std::all_of(std::begin(setaf_), std::end(setaf_), ansi_sgr) &&
                    std::all_of(std::begin(setab_), std::end(setab_), ansi_sgr);
    ansi_cup_ = caps_.cup == "\x1b[%i%p1%d;%p2%dH";
    ansi_cub_ = ansi_count(caps_.cub, 'D');
    ansi_cuf_ = ansi_count(caps_.cuf, 'C');
    ansi_hpa_ = caps_.hpa == "\x1b[%i%p1%dG";
    cub1_size_ = usable(caps_.cub1) ? caps_.cub1.size() : 0;
    cuf1_size_ = usable(caps_.cuf1) ? caps_.cuf1.size() : 0;
    // A one-byte cub1 is the shortest move back by one column where the cursor address and the
    // move by a count take more.
    if (ansi_cup_ && cub1_size_ == 1 &&
        (ansi_cub_ || !usable(caps_.cub) || term_caps_expand(caps_.cub, 1).size() > 1))
        back_one_ = caps_.cub1[0];
    erase_ = colours_ && caps_.bce && ansi_count(caps_.ech, 'X');
    // Not where entering and leaving the full-screen mode save and restore the cursor themselves:
    // their one saved place is where the shell's cursor goes back to at the end.
    if (usable(caps_.sc) && usable(caps_.rc) && caps_.smcup.find(caps_.sc) == std::string::npos &&
        caps_.rmcup.find(caps_.rc) == std::string::npos)
        save_restore_ = caps_.sc.size() + caps_.rc.size();
    for (int attr = 0; attr < 256; ++attr) {
        AttrWay &way = attr_way_[attr];
        int fg = attr & 15;
        way.fg = way.bg = -1;
        if (colours_) {
            way.fg = static_cast<int8_t>(ansi_colour[fg & 7] +
                                         ((fg & 8) != 0 && caps_.colors >= 16 ? 8 : 0));
            way.bg = static_cast<int8_t>(ansi_colour[(attr >> 4) & 7]);
        }
        way.video = static_cast<uint8_t>(video_for(static_cast<uint8_t>(attr)));
    }
    out_.reserve(4096);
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
    fg_ = bg_ = attr_ = cursor_style_ = -1;
    video_ = 0;
}

// Along the row by `columns` (to the left when negative), when a move shorter than `limit` bytes
// does it: the one-column move repeated or the move by a count, whichever is shorter. False,
// with nothing written, when the terminal has neither or neither is shorter. Strings with a delay
// marker are not used.
bool TermWriter::put_horizontal_move(int columns, size_t limit)
{
    bool left = columns < 0;
    int n = left ? -columns : columns;
    size_t one = left ? cub1_size_ : cuf1_size_;
    size_t repeated = one != 0 ? one * static_cast<size_t>(n) : limit;
    if ((left ? ansi_cub_ : ansi_cuf_) && n < 256) {
        size_t counted = 3u + decimal.n[n].length;
        if (repeated < limit && repeated < counted) {
            put_repeated(left, n);
        } else if (counted >= limit) {
            return false;
        } else {
            put_csi(n, -1, left ? 'D' : 'C');
        }
        return true;
    }
    const std::string &many = left ? caps_.cub : caps_.cuf;
    std::string expanded = usable(many) ? term_caps_expand(many, n) : std::string();
    size_t counted = expanded.empty() ? limit : expanded.size();
    if (repeated < limit && repeated < counted)
        put_repeated(left, n);
    else if (counted >= limit)
        return false;
    else
        put(expanded);
    return true;
}

// The one-column move left (cub1) or right (cuf1) n times; a one-byte one (Backspace) as bytes.
void TermWriter::put_repeated(bool left, int n)
{
    const std::string &one = left ? caps_.cub1 : caps_.cuf1;
    if (one.size() == 1) {
        for (int i = 0; i < n; ++i)
            put(one[0]);
        return;
    }
    for (int i = 0; i < n; ++i)
        put(one);
}

void TermWriter::put_long(const char *text, size_t n)
{
    if (n > sizeof stage_ - staged_)
        flush();
    if (n > sizeof stage_) {
        out_.append(text, n);
        return;
    }
    std::memcpy(stage_ + staged_, text, n);
    staged_ += n;
}

void TermWriter::put_csi(int first, int second, char final)
{
    char seq[12] = {'\x1b', '['};
    size_t n = 2;
    auto digits = [&seq, &n](int v) {
        const Decimal &d = decimal.n[v];
        std::memcpy(seq + n, d.digits, sizeof d.digits);
        n += d.length;
    };
    digits(first);
    if (second >= 0) {
        seq[n++] = ';';
        digits(second);
    }
    seq[n++] = final;
    put(seq, n);
}

void TermWriter::move_to(int col, int row)
{
    if (col == col_ && row == row_)
        return;
    if (col == col_ - 1 && row == row_ && back_one_ != 0 && col < 256 && row < 256) {
        put(back_one_); // a Backspace's way back
        col_ = col;
        return;
    }
    bool along = row == row_ && col_ != 0; // from a known place on the same row
    if (ansi_cup_ && col < 256 && row < 256) {
        if (row == row_ && !along && ansi_hpa_) {
            put_csi(col, -1, 'G'); // the row known, the column not (after inserting a line)
            col_ = col;
            return;
        }
        size_t address = 4u + decimal.n[row].length + decimal.n[col].length;
        if (!along || !put_horizontal_move(col - col_, address)) {
            put_csi(row, col, 'H');
        }
    } else {
        std::string address = term_caps_expand(caps_.cup, row - 1, col - 1);
        if (!along || !put_horizontal_move(col - col_, address.size()))
            put(address);
    }
    col_ = col;
    row_ = row;
}

// A few columns right along the cursor's row, from `from` to `to`, by writing again what the
// terminal shows there, where every cell of it is plain ASCII in the colour set: a byte a column,
// shorter than a move ("1" for "\e[C"). False, with nothing written, where a cell is not.
[[gnu::noinline]] bool TermWriter::rewrite(int from, int to)
{
    if (full_ || from < 1 || (!caps_.utf8 && acs_))
        return false;
    const ScreenCell *cells = shown_.data() + static_cast<size_t>((row_ - 1) * columns_);
    for (int c = from - 1; c < to - 1; ++c)
        if (cells[c].attr != attr_ || cells[c].part != CELL_NARROW || cells[c].ch - 0x20u >= 0x5Fu)
            return false;
    for (int c = from - 1; c < to - 1; ++c)
        put(static_cast<char>(cells[c].ch));
    col_ = to;
    return true;
}

void TermWriter::leave_acs()
{
    if (acs_)
        put(caps_.rmacs);
    acs_ = false;
}

unsigned term_video_of(uint8_t attr)
{
    int fg = attr & 15, bg = (attr >> 4) & 7;
    unsigned video = 0;
    if (bg > 1)
        video |= TERM_VIDEO_REVERSE;
    if (fg == 8 || (fg == 7 && bg > 1))
        video |= TERM_VIDEO_DIM;
    else if ((fg & 8) != 0)
        video |= TERM_VIDEO_BOLD;
    if ((fg & 7) == 6)
        video |= TERM_VIDEO_UNDERLINE;
    return video;
}

// The video attributes a cell's attribute needs here: bold for a bright foreground where there
// are only 8 colours, all of them (as far as the terminal has them) where there are no colours.
unsigned TermWriter::video_for(uint8_t attr) const
{
    if (colours_)
        return (attr & 8) != 0 && caps_.colors < 16 ? TERM_VIDEO_BOLD & video_caps_ : 0;
    return term_video_of(attr) & video_caps_;
}

void TermWriter::set_attr(uint8_t attr)
{
    if (attr == attr_)
        return;
    const AttrWay &way = attr_way_[attr];
    int want_fg = way.fg, want_bg = way.bg;
    unsigned want_video = way.video;
    // Video attributes go off only all together, with sgr0 (which may leave the line-drawing set).
    if (attr_ < 0 || (video_ & ~want_video) != 0) {
        leave_acs();
        put(caps_.sgr0);
        fg_ = bg_ = -1;
        video_ = 0;
    }
    if (want_video != video_)
        for (const VideoCap &v : video_caps)
            if ((want_video & v.bit) != 0 && (video_ & v.bit) == 0)
                put(caps_.*v.on);
    video_ = want_video;
    attr_ = attr;
    bool fg_changes = want_fg >= 0 && want_fg != fg_;
    if (fg_changes && want_bg >= 0 && want_bg != bg_ && ansi_colours_) {
        // "\e[97m" and "\e[44m" as "\e[97;44m".
        const std::string &f = setaf_[want_fg], &b = setab_[want_bg];
        put(f.data(), f.size() - 1);
        put(';');
        put(b.data() + 2, b.size() - 2);
        fg_ = want_fg;
        bg_ = want_bg;
        return;
    }
    if (fg_changes) {
        put(setaf_[want_fg]);
        fg_ = want_fg;
    }
    if (want_bg >= 0 && want_bg != bg_) {
        put(setab_[want_bg]);
        bg_ = want_bg;
    }
}

// A cell's character other than ASCII (the first cell of a wide one): as UTF-8, as the glyph of
// its code page 437 byte, or as its ASCII letter (two columns of '?' for a wide character): the
// grid never shifts. Result the columns written.
int TermWriter::put_char(const ScreenCell &cell)
{
    int width = cell.part == CELL_WIDE ? 2 : 1;
    if (cell.ch < 0x80) {
        put_glyph(static_cast<uint8_t>(cell.ch));
        return 1;
    }
    if (caps_.utf8) {
        TextChar ch = cell.ch;
        char text[TEXT_GRAPHEME_MAX + 1];
        if (ch < 0x800) { // a glyph of code page 437 or a letter of most alphabets
            text[0] = static_cast<char>(0xC0 | (ch >> 6));
            text[1] = static_cast<char>(0x80 | (ch & 0x3F));
            put(text, 2);
        } else if (ch < 0x10000) {
            text[0] = static_cast<char>(0xE0 | (ch >> 12));
            text[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            text[2] = static_cast<char>(0x80 | (ch & 0x3F));
            put(text, 3);
        } else {
            put(text, text_char_utf8(ch, text));
        }
        return width;
    }
    int byte = text_char_to_cp437(cell.ch);
    if (byte >= 0 && width == 1) {
        put_glyph(static_cast<uint8_t>(byte));
        return 1;
    }
    leave_acs();
    char letter = text_char_ascii(cell.ch);
    put(letter);
    if (width == 2)
        put(letter == '?' ? '?' : ' ');
    return width;
}

void TermWriter::put_glyph(uint8_t ch)
{
    if (caps_.utf8) {
        const char *glyph = cp437_to_utf8(ch);
        auto lead = static_cast<uint8_t>(glyph[0]);
        put(glyph, lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3);
        return;
    }
    if (acs_byte_[ch] != 0) {
        if (!acs_)
            put(caps_.smacs);
        acs_ = true;
        put(static_cast<char>(acs_byte_[ch]));
        return;
    }
    leave_acs();
    put(term_ascii_substitute(ch));
}

// The cursor at its place even while it is hidden, so that tools that follow it (screen readers,
// braille displays) read what it rests on; where the terminal cannot hide it, it waits in the
// bottom-right corner instead, where it covers least.
void TermWriter::put_cursor(int col, int row, int start, int end)
{
    int style = (start & 0x20) != 0 ? 0 : end - start >= 2 ? 2 : 1;
    if (style == 0 && caps_.civis.empty()) {
        col = vis_columns_;
        row = vis_rows_;
    }
    if (col >= 1 && row >= 1 && col <= std::min(columns_, vis_columns_) &&
        row <= std::min(rows_, vis_rows_)) {
        if (row != here_.row || col != here_.col || !restore_cursor(col, row))
            move_to(col, row);
    } else if (style == 0 && caps_.civis.empty() && col >= 1 && row >= 1)
        move_to(col, row);
    if (style == cursor_style_)
        return;
    if (style == 0) {
        put(caps_.civis);
    } else {
        if (cursor_style_ <= 0)
            put(caps_.cnorm);
        if (!caps_.ss.empty())
            put(term_caps_expand(caps_.ss, style == 2 ? decscusr_insert : decscusr_normal));
        else if (caps_.linux_console)
            put(style == 2 ? "\x1b[?6c" : "\x1b[?2c");
    }
    cursor_style_ = style;
}

// Back to where the presentation found the cursor (here_, col and row), by the terminal's
// restoring of the cursor saved at the presentation's start, where that is shorter than the move
// and the attribute and line-drawing set are as they were then (so that a terminal whose restoring
// takes those back as well leaves them as they are), and the cursor's place is known (after the
// last column a wrap may be waiting, which not every terminal's restoring cancels). False, with
// nothing written, otherwise.
bool TermWriter::restore_cursor(int col, int row)
{
    if (save_restore_ == 0 || here_.col == 0 || col_ == 0 || (col == col_ && row == row_) ||
        attr_ != here_.attr || attr_ < 0 || acs_ != here_.acs)
        return false;
    flush();
    size_t before = out_.size();
    move_to(col, row);
    flush();
    if (out_.size() - before <= save_restore_)
        return true; // the move was as short
    out_.resize(before);
    out_.insert(0, caps_.sc);
    out_ += caps_.rc;
    return true;
}

bool TermWriter::too_small() const
{
    return vis_columns_ < columns_ || vis_rows_ < rows_;
}

// In place of a cut screen: the window's size and the size needed, centred, each line in the
// longest form that fits, with the cursor hidden (or in the corner).
void TermWriter::put_notice()
{
    leave_acs();
    put(caps_.sgr0);
    put(caps_.clear);
    attr_ = -1;
    col_ = row_ = 0;
    char forms[2][3][48];
    std::snprintf(forms[0][0], sizeof forms[0][0], "This window is %d x %d.", vis_columns_,
                  vis_rows_);
    std::snprintf(forms[0][1], sizeof forms[0][1], "Window %d x %d", vis_columns_, vis_rows_);
    forms[0][2][0] = 0;
    std::snprintf(forms[1][0], sizeof forms[1][0], "The screen needs %d x %d.", columns_, rows_);
    std::snprintf(forms[1][1], sizeof forms[1][1], "Needs %d x %d", columns_, rows_);
    std::snprintf(forms[1][2], sizeof forms[1][2], "%dx%d", columns_, rows_);
    // Writing the last column of the last row would scroll some terminals.
    bool corner_scrolls = caps_.auto_margins && !caps_.newline_glitch;
    int first = vis_rows_ >= 2 ? 0 : 1; // one row: the size needed alone
    int top = (vis_rows_ - (2 - first)) / 2 + 1;
    for (int i = first; i < 2; ++i) {
        int row = top + i - first;
        int room = vis_columns_ - (row == vis_rows_ && corner_scrolls ? 1 : 0);
        const char *line = forms[i][2];
        for (int f = 2; f >= 0; --f)
            if (static_cast<int>(std::strlen(forms[i][f])) <= room)
                line = forms[i][f];
        int length = std::min(static_cast<int>(std::strlen(line)), room);
        if (length <= 0)
            continue;
        move_to((vis_columns_ - length) / 2 + 1, row);
        put(line, static_cast<size_t>(length));
        col_ = row_ = 0;
    }
    cursor_style_ = -1;
    put_cursor(0, 0, 0x20, 0);
}

void TermWriter::scrolled(int top, int bottom, int lines)
{
    scroll_top_ = top;
    scroll_bottom_ = bottom;
    scroll_lines_ = lines;
}

TermWriter::Known TermWriter::known() const
{
    return Known{shown_, col_, row_, fg_, bg_, attr_, video_, acs_};
}

void TermWriter::set_known(Known &&k)
{
    shown_ = std::move(k.shown);
    col_ = k.col;
    row_ = k.row;
    fg_ = k.fg;
    bg_ = k.bg;
    attr_ = k.attr;
    video_ = k.video;
    acs_ = k.acs;
}

// Scrolls the terminal's rows top..bottom up by `lines` (down when negative) in the fewest bytes
// it has: a scroll region with its scroll commands, or deleting lines on one side and inserting
// as many on the other; shown_ follows, the rows that come in as the terminal shows them or, where
// that is not known, as differing from every cell of `cells` there. False, with nothing
// written, when the terminal has neither, or its rows outside the grid (a wider terminal, the
// corner cell never written) would move with them.
bool TermWriter::put_scroll(const ScreenCell *cells, int top, int bottom, int lines)
{
    bool skip_corner = caps_.auto_margins && !caps_.newline_glitch;
    int n = lines < 0 ? -lines : lines;
    if (top < 1 || bottom > rows_ || bottom > vis_rows_ || n == 0 || n > bottom - top ||
        vis_columns_ != columns_ || (skip_corner && bottom == vis_rows_))
        return false;
    // Each way as the steps of one kind: cursor row, then the command repeated n times.
    std::string region;
    if (usable(caps_.csr) && usable(lines > 0 ? caps_.ind : caps_.ri)) {
        const std::string &step = lines > 0 ? caps_.ind : caps_.ri;
        region = term_caps_expand(caps_.csr, top - 1, bottom - 1) +
                 term_caps_expand(caps_.cup, (lines > 0 ? bottom : top) - 1, 0);
        for (int i = 0; i < n; ++i)
            region += step;
        region += term_caps_expand(caps_.csr, 0, vis_rows_ - 1);
    }
    // Deleting and inserting lines needs only the cursor's row: the shorter of the row's address
    // and the cursor's.
    auto to_row = [this](int row) {
        std::string address = term_caps_expand(caps_.cup, row - 1, 0);
        std::string alone = usable(caps_.vpa) ? term_caps_expand(caps_.vpa, row - 1) : "";
        return !alone.empty() && alone.size() < address.size() ? alone : address;
    };
    std::string lines_way;
    int insert_at = lines > 0 ? bottom - n + 1 : top;
    if (usable(caps_.il1) && usable(caps_.dl1)) {
        lines_way = to_row(lines > 0 ? top : bottom - n + 1);
        for (int i = 0; i < n; ++i)
            lines_way += caps_.dl1;
        lines_way += to_row(insert_at);
        for (int i = 0; i < n; ++i)
            lines_way += caps_.il1;
    }
    const std::string *way = &region;
    if (region.empty() || (!lines_way.empty() && lines_way.size() < region.size()))
        way = &lines_way;
    if (way->empty())
        return false;
    // Where erasing takes the background set, the rows that come in are blanks in the colour of
    // the grid's first cell of the first of them, set first.
    int in_from = lines > 0 ? bottom - n + 1 : top;
    uint8_t blank = cells[static_cast<size_t>((in_from - 1) * columns_)].attr;
    if (erase_)
        set_attr(blank);
    leave_acs();
    put(*way);
    // A scroll region puts the cursor home on some terminals, not on others; inserting a line
    // leaves it on its row (at the line's start or where it was).
    col_ = 0;
    row_ = way == &lines_way && caps_.il1 == "\x1b[L" ? insert_at : 0;

    auto row_cells = [this](int row) {
        return shown_.begin() + static_cast<std::ptrdiff_t>((row - 1) * columns_);
    };
    if (lines > 0)
        std::move(row_cells(top + n), row_cells(bottom + 1), row_cells(top));
    else
        std::move_backward(row_cells(top), row_cells(bottom - n + 1), row_cells(bottom + 1));
    // Where erasing takes the background set, the rows that came in are those blanks; elsewhere
    // what they show is not known, and they are marked as differing from the grid in every cell.
    for (auto cell = row_cells(in_from); cell != row_cells(in_from + n); ++cell) {
        const ScreenCell &grid = cells[cell - shown_.begin()];
        *cell = erase_ ? ScreenCell{' ', blank, CELL_NARROW, 0}
                       : ScreenCell{grid.ch ^ 1, grid.attr, grid.part, 0};
    }
    return true;
}

namespace
{

// Two cells show the same: their bytes are equal (the padding is always 0).
inline bool same_cell(const ScreenCell &a, const ScreenCell &b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The first run of sixteen or more changed blanks of one attribute in cells c..to of a row
// (0-based; every cell counts as changed in a repaint), as *start and *end; false when there is
// none. Such a run holds two cells eight apart whose indices are multiples of eight, so only
// those pairs are looked at first (a shorter run would save a few bytes, and looking for it
// costs more than that on every row).
bool long_blank_run(const ScreenCell *now, const ScreenCell *was, bool repaint, int c, int to,
                    int *start, int *end)
{
    auto blank = [&](int i, uint8_t attr) {
        return now[i].ch == ' ' && now[i].attr == attr &&
               (repaint || was[i].ch != ' ' || was[i].attr != attr);
    };
    for (int probe = (c + 7) / 8 * 8; probe + 8 <= to; probe += 8) {
        uint8_t attr = now[probe].attr;
        if (!blank(probe + 8, attr) || !blank(probe, attr))
            continue;
        int first = probe, last = probe;
        while (first > c && blank(first - 1, attr))
            --first;
        while (last < to && blank(last + 1, attr))
            ++last;
        if (last - first + 1 >= 16) {
            *start = first;
            *end = last;
            return true;
        }
        probe = last / 8 * 8;
    }
    return false;
}

} // namespace

// Erases the blanks of cells c..last of a row (0-based) where that is shorter than writing them:
// the sequence, and a move past the run unless it ends the changed cells at `to`. The cursor
// stays where the run starts. False, with nothing written, where writing them is as short.
bool TermWriter::erase_run(const ScreenCell *now, ScreenCell *was, int c, int last, int to, int row)
{
    int run = last - c + 1;
    int cost = 3 + decimal.n[std::min(run, 255)].length;
    if (run > 255 || run <= (last == to ? cost : 2 * cost))
        return false;
    if (now[c].attr != attr_)
        set_attr(now[c].attr);
    if (c + 1 != col_ || row != row_)
        move_to(c + 1, row);
    leave_acs();
    put_csi(run, -1, 'X');
    for (int e = c; e <= last; ++e)
        was[e] = now[e];
    return true;
}

// The changed cells of rows first_row..last_row (every cell of a repaint), of which only the
// columns first_col..last_col may have changed.
void TermWriter::put_rows(const ScreenCell *cells, int first_row, int last_row, bool repaint,
                          int first_col, int last_col)
{
    for (int row = std::max(first_row, 1); row <= std::min(last_row, rows_); ++row) {
        size_t line = static_cast<size_t>((row - 1) * columns_);
        const ScreenCell *now = cells + line;
        ScreenCell *was = shown_.data() + line;
        // The changed part of the row: from its first changed cell to its last, found four
        // cells at a time (a long row that did not change, at once).
        int from = 0, to = columns_ - 1;
        if (!repaint) {
            from = std::max(first_col, 1) - 1;
            to = std::min(last_col, columns_) - 1;
            if (from > to || (to - from >= 32 && std::memcmp(now + from, was + from,
                                                             static_cast<size_t>(to - from + 1) *
                                                                 sizeof(ScreenCell)) == 0))
                continue;
            while (from + 4 <= to &&
                   std::memcmp(now + from, was + from, 4 * sizeof(ScreenCell)) == 0)
                from += 4;
            while (from <= to && same_cell(now[from], was[from]))
                ++from;
            if (from > to)
                continue;
            while (to >= from + 3 &&
                   std::memcmp(now + to - 3, was + to - 3, 4 * sizeof(ScreenCell)) == 0)
                to -= 4;
            while (same_cell(now[to], was[to]))
                --to;
            // A wide character is written from its first half.
            if (from > 0 && now[from].part == CELL_TRAIL)
                --from;
        }
        // A long run of changed blanks is erased where the terminal erases in the background
        // colour and that is shorter; a row of few changed cells is not searched.
        int c = from, start = 0, end = 0;
        while (erase_ && to - c >= 15 && long_blank_run(now, was, repaint, c, to, &start, &end)) {
            put_cells(now, was, row, c, start - 1, repaint);
            if (!erase_run(now, was, start, end, to, row))
                put_cells(now, was, row, start, end, repaint);
            c = end + 1;
        }
        put_cells(now, was, row, c, to, repaint);
    }
}

// The run of changed cells from c (0-based) up to `last` that are written as their bytes alone:
// ASCII in the colour already set, narrow, the cursor on the first; their bytes appended and the
// cells taken as shown. Result the cell after the run (c when there are fewer than two).
int TermWriter::plain_run(const ScreenCell *now, ScreenCell *was, int c, int last, bool repaint)
{
    // All but the character: the attribute set, narrow, the padding.
    constexpr auto ch_bits = std::bit_cast<uint64_t>(ScreenCell{~TextChar{0}, 0, 0, 0});
    const auto rest =
        std::bit_cast<uint64_t>(ScreenCell{0, static_cast<TextAttr>(attr_), CELL_NARROW, 0});
    // The bytes go straight to the stage, which has room for a row.
    static_assert(sizeof stage_ >= CONSOLE_MAX_COLUMNS);
    if (sizeof stage_ - staged_ < static_cast<size_t>(last - c + 1))
        flush();
    char *bytes = stage_ + staged_;
    // The loop made twice, with the comparison and without (a repaint writes every cell).
    auto scan = [&](auto every_cell) {
        int e = c;
        for (; e <= last; ++e) {
            const ScreenCell cell = now[e];
            const auto bits = std::bit_cast<uint64_t>(cell);
            if ((bits & ~ch_bits) != rest || cell.ch - 0x20u >= 0x5Fu ||
                (!every_cell && bits == std::bit_cast<uint64_t>(was[e])))
                break;
            bytes[e - c] = static_cast<char>(cell.ch);
            was[e] = cell; // the usual way stores it too
        }
        return e;
    };
    int e = repaint ? scan(std::true_type{}) : scan(std::false_type{});
    if (e - c < 2)
        return c; // one cell costs less the usual way
    staged_ += static_cast<size_t>(e - c);
    col_ = e + 1;
    return e;
}

// Cells from..to of a row (0-based) that differ from what the terminal shows (every one in a
// repaint), each written.
void TermWriter::put_cells(const ScreenCell *now, ScreenCell *was, int row, int from, int to,
                           bool repaint)
{
    // Where writing the last cell would scroll the screen, it is left out.
    bool skip_corner = caps_.auto_margins && !caps_.newline_glitch;
    // A run of plain cells may go on where the cursor already is: up to the last column but one
    // (after the last, the cursor's place is not known).
    int run_last = std::min(to, vis_columns_ - 2);
    for (int c = from; c <= to; ++c) {
        if (!repaint && same_cell(now[c], was[c]))
            continue;
        if (c < run_last && c + 1 == col_ && row == row_ && (caps_.utf8 || !acs_)) {
            int end = plain_run(now, was, c, run_last, repaint);
            if (end > c) {
                c = end - 1;
                continue;
            }
        }
        was[c] = now[c];
        int col = c + 1;
        bool wide = now[c].part == CELL_WIDE;
        if (skip_corner && row == vis_rows_ && col + (wide ? 1 : 0) >= vis_columns_)
            continue;
        // The colour first: a short move right may then write the cells before this one again.
        if (now[c].attr != attr_)
            set_attr(now[c].attr);
        if ((col != col_ || row != row_) &&
            (row != row_ || col <= col_ || col - col_ > 3 || !rewrite(col_, col)))
            move_to(col, row);
        TextChar ch = now[c].ch;
        int width = 1;
        if (caps_.utf8 && ch >= 0x20 && ch < 0x7F)
            put(static_cast<char>(ch)); // ASCII is its own glyph
        else if (now[c].part == CELL_TRAIL)
            put(' '); // a second half without its first: a blank
        else
            width = put_char(now[c]);
        if (width == 2 && c + 1 < columns_) {
            ++c; // its second half, written with it
            was[c] = now[c];
        }
        // After the last column the terminal's cursor is in no reliable place.
        col += width - 1;
        col_ = col < vis_columns_ ? col + 1 : 0;
        row_ = col < vis_columns_ ? row : 0;
    }
}

// Rows of which the grid reported a scroll: both ways, the shorter kept: the changed cells alone,
// or the scroll and then the cells that still differ (the rows that came in, and whatever else
// changed). The row the cursor is on, where the scroll does not move it, is written before the
// scroll: the cursor is there already, often in the colour of what changed there (a highlight
// that stays where it is while the rows above it scroll).
void TermWriter::put_scrolled_rows(const ScreenCell *cells, int first_row, int last_row, int lines)
{
    Known before = known();
    put_rows(cells, first_row, last_row, false);
    flush();
    std::string plain = out_;
    Known after = known();
    set_known(Known(before));
    out_.clear();
    if (row_ >= first_row && row_ <= last_row && (row_ < scroll_top_ || row_ > scroll_bottom_))
        put_rows(cells, row_, row_, false);
    bool scrolled = put_scroll(cells, scroll_top_, scroll_bottom_, lines);
    if (scrolled)
        put_rows(cells, std::min(first_row, scroll_top_), std::max(last_row, scroll_bottom_),
                 false);
    flush();
    if (!scrolled || out_.size() >= plain.size()) {
        set_known(std::move(after));
        out_ = std::move(plain);
    }
}

const std::string &TermWriter::present(const ScreenCell *cells, int cursor_col, int cursor_row,
                                       int cursor_start, int cursor_end, int first_row,
                                       int last_row, int first_col, int last_col)
{
    out_.clear();
    here_ = Here{col_, row_, attr_, acs_};
    int lines = scroll_lines_;
    scroll_lines_ = 0;
    if (too_small()) {
        if (full_)
            put_notice();
        full_ = false;
        flush();
        return out_;
    }
    bool repaint = full_;
    if (full_) {
        // The clear leaves what lies beyond the grid blank in the terminal's own colours.
        leave_acs();
        put(caps_.sgr0);
        put(caps_.clear);
        col_ = row_ = 0;
        attr_ = -1;
        shown_.assign(static_cast<size_t>(columns_ * rows_), ScreenCell{});
        first_row = 1;
        last_row = rows_;
    }
    // A scroll moves whole rows of the terminal: those are compared whole.
    if (!repaint && lines != 0)
        put_scrolled_rows(cells, first_row, last_row, lines);
    else
        put_rows(cells, first_row, last_row, repaint, first_col, last_col);
    full_ = false;
    put_cursor(cursor_col, cursor_row, cursor_start, cursor_end);
    flush();
    return out_;
}
