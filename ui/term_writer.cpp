// The terminal writer: grid differences to terminal bytes (the shortest cursor moves, colours,
// the cursor's shape), code page 437 glyphs as UTF-8 or, in other locales, as the terminal's
// line-drawing set and plain substitutes; and the sequences that start and leave the full-screen
// mode.
#include "ui/term_writer_int.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/cp437.h"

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
    return caps.smcup + caps.smkx + (caps.utf8 ? std::string() : caps.enacs) + caps.be;
}

std::string term_restore_sequence(const TermCaps &caps)
{
    std::string out = caps.rmacs + caps.sgr0;
    if (!caps.ss.empty())
        out += term_caps_expand(caps.ss, 0);
    out += caps.cnorm;
    if (caps.linux_console)
        out += "\x1b[?0c";
    return out + caps.bd + caps.rmkx + caps.rmcup;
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
    fg_ = bg_ = attr_ = cursor_style_ = -1;
    video_ = 0;
}

// A move of `columns` along the row (to the left when negative) shorter than `limit` bytes: the
// shorter of the one-column move repeated and the move by a count; empty when the terminal has
// neither or neither is shorter. Strings with a delay marker are not used.
std::string TermWriter::horizontal_move(int columns, size_t limit) const
{
    const std::string &one = columns < 0 ? caps_.cub1 : caps_.cuf1;
    const std::string &many = columns < 0 ? caps_.cub : caps_.cuf;
    auto usable = [](const std::string &cap) {
        return !cap.empty() && cap.find("$<") == std::string::npos;
    };
    size_t n = static_cast<size_t>(columns < 0 ? -columns : columns);
    std::string best;
    if (usable(many))
        best = term_caps_expand(many, static_cast<int>(n));
    if (best.size() >= limit)
        best.clear();
    size_t repeated = one.size() * n;
    if (usable(one) && repeated < limit && (best.empty() || repeated < best.size())) {
        best.clear();
        for (size_t i = 0; i < n; ++i)
            best += one;
    }
    return best;
}

void TermWriter::move_to(int col, int row)
{
    if (col == col_ && row == row_)
        return;
    std::string address;
    if (ansi_cup_) {
        char text[24];
        int n = std::snprintf(text, sizeof text, "\x1b[%d;%dH", row, col);
        address.assign(text,
                       static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
    } else {
        address = term_caps_expand(caps_.cup, row - 1, col - 1);
    }
    // Along the row from a known place, a relative move may be shorter: a Backspace is one byte.
    std::string along;
    if (row == row_ && col_ != 0)
        along = horizontal_move(col - col_, address.size());
    out_ += along.empty() ? address : along;
    col_ = col;
    row_ = row;
}

void TermWriter::leave_acs()
{
    if (acs_)
        out_ += caps_.rmacs;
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
    int fg = attr & 15;
    int want_fg = -1, want_bg = -1;
    if (colours_) {
        want_fg = ansi_colour[fg & 7] + ((fg & 8) != 0 && caps_.colors >= 16 ? 8 : 0);
        want_bg = ansi_colour[(attr >> 4) & 7];
    }
    unsigned want_video = video_for(attr);
    // Video attributes go off only all together, with sgr0 (which may leave the line-drawing set).
    if (attr_ < 0 || (video_ & ~want_video) != 0) {
        leave_acs();
        out_ += caps_.sgr0;
        fg_ = bg_ = -1;
        video_ = 0;
    }
    for (const VideoCap &v : video_caps)
        if ((want_video & v.bit) != 0 && (video_ & v.bit) == 0)
            out_ += caps_.*v.on;
    video_ = want_video;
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
        row <= std::min(rows_, vis_rows_))
        move_to(col, row);
    else if (style == 0 && caps_.civis.empty() && col >= 1 && row >= 1)
        move_to(col, row);
    if (style == cursor_style_)
        return;
    if (style == 0) {
        out_ += caps_.civis;
    } else {
        if (cursor_style_ <= 0)
            out_ += caps_.cnorm;
        if (!caps_.ss.empty())
            out_ += term_caps_expand(caps_.ss, style == 2 ? decscusr_insert : decscusr_normal);
        else if (caps_.linux_console)
            out_ += style == 2 ? "\x1b[?6c" : "\x1b[?2c";
    }
    cursor_style_ = style;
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
    out_ += caps_.sgr0 + caps_.clear;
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
        out_.append(line, static_cast<size_t>(length));
        col_ = row_ = 0;
    }
    cursor_style_ = -1;
    put_cursor(0, 0, 0x20, 0);
}

// After a full repaint, what the terminal has beyond the screen is the screen's blank: attribute
// 0x07, not the terminal's own colours.
void TermWriter::put_margin()
{
    bool skip_corner = caps_.auto_margins && !caps_.newline_glitch;
    for (int row = 1; row <= vis_rows_; ++row) {
        int from = row <= rows_ ? columns_ + 1 : 1;
        int to = vis_columns_ - (skip_corner && row == vis_rows_ ? 1 : 0);
        if (from > to)
            continue;
        move_to(from, row);
        set_attr(0x07);
        leave_acs();
        out_.append(static_cast<size_t>(to - from + 1), ' ');
        col_ = to < vis_columns_ ? to + 1 : 0;
        row_ = to < vis_columns_ ? row : 0;
    }
}

std::string TermWriter::present(const ConsoleCell *cells, int cursor_col, int cursor_row,
                                int cursor_start, int cursor_end)
{
    out_.clear();
    if (too_small()) {
        if (full_)
            put_notice();
        full_ = false;
        return out_;
    }
    bool repaint = full_;
    if (full_) {
        leave_acs();
        out_ += caps_.sgr0 + caps_.clear;
        col_ = row_ = 0;
        attr_ = -1;
        shown_.assign(static_cast<size_t>(columns_ * rows_), ConsoleCell{});
    }
    // Where writing the last cell would scroll the screen, it is left out.
    bool skip_corner = caps_.auto_margins && !caps_.newline_glitch;
    for (int row = 1; row <= rows_; ++row) {
        size_t line = static_cast<size_t>((row - 1) * columns_);
        if (!full_ && std::memcmp(cells + line, shown_.data() + line,
                                  static_cast<size_t>(columns_) * sizeof(ConsoleCell)) == 0)
            continue;
        for (int col = 1; col <= columns_; ++col) {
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
    if (repaint && (vis_columns_ > columns_ || vis_rows_ > rows_))
        put_margin();
    put_cursor(cursor_col, cursor_row, cursor_start, cursor_end);
    return out_;
}
