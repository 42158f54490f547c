// Frames of box-drawing characters around a rectangle of the screen: the corner, edge and tee
// characters of every frame style in one table, and the one drawer of a frame's lines. Style 1 is
// a single line, 2 a double line, every other value a frame of blanks.
#pragma once

#include <cstdint>

#include "../ui/console.h"

// The frame styles (FrameStyle) that pull-downs, message boxes and forms draw.
enum : FrameStyle {
    FRAME_SINGLE = 1, // ┌─┐
    FRAME_DOUBLE = 2, // ╔═╗
    FRAME_BLANK = 3,  // blanks; forms draw every value other than 1 and 2 so
};

// The characters of a frame style, by their place in the frame.
enum FramePart {
    FRAME_TOP_LEFT,
    FRAME_TOP_RIGHT,
    FRAME_BOTTOM_LEFT,
    FRAME_BOTTOM_RIGHT,
    FRAME_HORIZONTAL,
    FRAME_VERTICAL,
    FRAME_TEE_LEFT,  // left of a title set into the top line
    FRAME_TEE_RIGHT, // right of that title
};

// The code page 437 character of a part of a frame style.
uint8_t frame_char(FrameStyle style, FramePart part);

// Draws the lines of a frame of width x height cells with its top-left corner at (col, row) of
// the text window, in the current attribute; the inside is not touched and the cursor does not
// move. A frame of width 1 is its left edge alone, one of height 1 its top line alone. Nothing is
// drawn for a width or height below 1, or a width above PUT_TEXT_MAX (no screen holds it).
void frame_draw(int col, int row, int width, int height, FrameStyle style);
