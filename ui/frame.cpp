// Frames: the character sets of the frame styles and the drawing of a frame's lines, each line
// written in one piece with put_text_at.
#include "ui/frame.h"

namespace
{

// By FramePart: style 1, style 2, then the blanks of every other style.
constexpr uint8_t frame_sets[3][8] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xB4, 0xC3}, // ┌ ┐ └ ┘ ─ │ ┤ ├
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xB5, 0xC6}, // ╔ ╗ ╚ ╝ ═ ║ ╡ ╞
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
};

// A horizontal line of `width` characters into `line`: the left end, horizontals and the right
// end; a line of width 1 is its left end alone.
void frame_line(char *line, int width, FrameStyle style, FramePart left, FramePart right)
{
    for (int i = 0; i < width; ++i) {
        FramePart part = i == 0 ? left : i == width - 1 ? right : FRAME_HORIZONTAL;
        line[i] = static_cast<char>(frame_char(style, part));
    }
    line[width] = 0;
}

} // namespace

uint8_t frame_char(FrameStyle style, FramePart part)
{
    int set = style == 1 ? 0 : style == 2 ? 1 : 2;
    return frame_sets[set][part];
}

void frame_draw(int col, int row, int width, int height, FrameStyle style)
{
    if (width < 1 || height < 1 || width > PUT_TEXT_MAX)
        return;
    char line[PUT_TEXT_MAX + 1];
    frame_line(line, width, style, FRAME_TOP_LEFT, FRAME_TOP_RIGHT);
    put_cp437_at(col, row, line);
    if (height >= 2) {
        frame_line(line, width, style, FRAME_BOTTOM_LEFT, FRAME_BOTTOM_RIGHT);
        put_cp437_at(col, row + height - 1, line);
    }
    const char side[2] = {static_cast<char>(frame_char(style, FRAME_VERTICAL)), 0};
    for (int y = row + 1; y < row + height - 1; ++y) {
        put_cp437_at(col, y, side);
        if (width >= 2)
            put_cp437_at(col + width - 1, y, side);
    }
}
