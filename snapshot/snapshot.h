// Pictures of the screen: a grid of console cells as plain text and as an SVG image in the PC's
// colours and glyphs, for documentation and for comparing a screen with a terminal's. Owns the
// PC palette as RGB values and the cell size of the image.
#pragma once

#include <string>

#include "ui/console.h"

// The size of one cell in the image, in SVG user units (pixels).
enum { SNAPSHOT_CELL_WIDTH = 9, SNAPSHOT_CELL_HEIGHT = 18 };

// "#rrggbb" of a PC colour number 0-15 (black, blue, green, cyan, red, magenta, brown, light
// grey, then the bright eight); the number is taken modulo 16.
const char *snapshot_colour(unsigned pc_colour);

// The cells (columns x rows, row by row) as UTF-8 text, one line per row ended by a newline,
// each cell's character (a code page 437 byte its glyph, a wide character once for its two
// cells); the blanks at the end of a row are left out.
std::string snapshot_text(const ScreenCell *cells, int columns, int rows);

// The cells as an SVG image of columns x rows cells: per row, one background rectangle for each
// run of cells with the same background colour, and one <text> for each run of cells with the
// same attribute, from its first to its last non-blank cell, in the foreground colour (bits 0-3)
// on the background (bits 4-6; bit 7 is not shown). Every element is on a line of its own.
std::string snapshot_svg(const ScreenCell *cells, int columns, int rows);
