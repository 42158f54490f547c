// Fuzz target: the terminal writer on arbitrary grids. The first bytes give the grid's size, the
// terminal's own size, the locale and whether erasing takes the background colour; the rest are
// successive grids of (character, attribute) cells with a cursor and a hint of rows scrolled
// (right or wrong). What the writer sends holds no control but its own sequences, and a terminal
// emulator (libvterm) fed with it rings no bell, takes no title and, in UTF-8, shows every cell as
// the cell's glyph in the cell's colours with the cursor where the grid has it, and the rest of a
// larger terminal blank, or on a terminal smaller than the grid the notice of its size in plain
// ASCII.
#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/terminal_bytes.h"
#include "tests/xterm_caps.h"
#include "ui/cp437.h"
#include "ui/term_writer_int.h"

namespace
{

struct Seen {
    bool bell = false;
    bool title = false;
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int cols = 1 + data[0] % 16, rows = 1 + data[0] / 16 % 6;
    const int vis_cols = 1 + data[1] % 20, vis_rows = 1 + data[1] / 16 % 8;
    const bool utf8 = (data[2] & 1) == 0;
    TermCaps caps = xterm_caps(utf8);
    caps.bce = (data[2] & 2) == 0;
    data += 3;
    size -= 3;

    VTerm *vt = vterm_new(vis_rows, vis_cols);
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    VTermScreen *screen = vterm_obtain_screen(vt);
    VTermScreenCallbacks callbacks{};
    Seen seen;
    callbacks.bell = [](void *user) {
        static_cast<Seen *>(user)->bell = true;
        return 1;
    };
    callbacks.settermprop = [](VTermProp prop, VTermValue *, void *user) {
        if (prop == VTERM_PROP_TITLE || prop == VTERM_PROP_ICONNAME)
            static_cast<Seen *>(user)->title = true;
        return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, &seen);
    vterm_screen_reset(screen, 1);

    TermWriter writer(caps);
    writer.set_size(cols, rows);
    writer.set_visible(vis_cols, vis_rows);
    const std::size_t frame = static_cast<std::size_t>(cols * rows) * 2 + 3;
    std::vector<ScreenCell> cells(static_cast<std::size_t>(cols * rows));
    for (std::size_t at = 0; at + frame <= size; at += frame) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = {text_char_from_cp437(data[at + 2 * i]), data[at + 2 * i + 1], CELL_NARROW,
                        0};
        const uint8_t *cursor = data + at + 2 * cells.size();
        const int cursor_start = cursor[2] % 3 == 0 ? 0x20 : cursor[2] % 3 == 1 ? 12 : 10;
        // From the cursor byte's high bits: rows top..bottom told as scrolled by one or two.
        if (const int hint = cursor[2] >> 2; hint != 0) {
            const int top = 1 + hint % rows;
            const int bottom = std::min(rows, top + 1 + (hint >> 3) % rows);
            writer.scrolled(top, bottom, ((hint & 4) != 0 ? -1 : 1) * (1 + ((hint >> 5) & 1)));
        }
        const int cursor_col = 1 + cursor[0] % (cols + 1), cursor_row = 1 + cursor[1] % (rows + 1);
        std::string out = writer.present(cells.data(), cursor_col, cursor_row, cursor_start, 13);
        std::string unsafe = unsafe_terminal_bytes(out, utf8);
        if (!unsafe.empty())
            fail("unsafe bytes: " + unsafe);
        vterm_input_write(vt, out.data(), out.size());
        if (seen.bell || seen.title)
            fail("the emulator rang its bell or took a title");
        if (!utf8)
            continue;
        VTermPos at_cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &at_cursor);
        if (!writer.too_small() && cursor_col <= cols && cursor_row <= rows &&
            (at_cursor.col != cursor_col - 1 || at_cursor.row != cursor_row - 1))
            fail("the cursor is not where the grid has it");
        for (int row = 1; row <= vis_rows; ++row)
            for (int col = 1; col <= vis_cols; ++col) {
                VTermScreenCell shown{};
                vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &shown);
                const uint32_t got = shown.chars[0] == 0 ? ' ' : shown.chars[0];
                if (writer.too_small()) {
                    if (got >= 0x80)
                        fail("the notice of a small window is not plain ASCII");
                    continue;
                }
                const TextChar ch =
                    row <= rows && col <= cols
                        ? cells[static_cast<std::size_t>((row - 1) * cols + col - 1)].ch
                        : ' ';
                const uint32_t want = ch == 0     ? ' '
                                      : ch < 0x80 ? cp437_to_unicode(static_cast<uint8_t>(ch))
                                                  : ch;
                if (got != want) {
                    char text[96];
                    std::snprintf(text, sizeof text, "cell %d,%d: U+%04X shown as U+%04X", col, row,
                                  want, got);
                    fail(text);
                }
                if (row > rows || col > cols)
                    continue;
                // PC colour numbers (blue 1, red 4) are ANSI's with bits 0 and 2 swapped.
                auto ansi = [](int pc) { return (pc & 2) | (pc >> 2 & 1) | (pc << 2 & 4); };
                const uint8_t attr =
                    cells[static_cast<std::size_t>((row - 1) * cols + col - 1)].attr;
                const int fg = ansi(attr & 7) + (attr & 8), bg = ansi(attr >> 4 & 7);
                if (!VTERM_COLOR_IS_INDEXED(&shown.fg) || !VTERM_COLOR_IS_INDEXED(&shown.bg) ||
                    shown.fg.indexed.idx != fg || shown.bg.indexed.idx != bg) {
                    char text[64];
                    std::snprintf(text, sizeof text,
                                  "cell %d,%d: attribute 0x%02X in other colours", col, row, attr);
                    fail(text);
                }
            }
    }
    vterm_free(vt);
    return 0;
}
