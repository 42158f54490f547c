// Pictures of the screen as text and as SVG. The palette is the PC's text-mode one (the dark
// eight at two thirds, brown with half green, the bright eight a third lighter); a cell is
// 9 x 18 units, the advance and line height of a 15-unit monospace font.
#include "snapshot/snapshot.h"

#include <cstdarg>
#include <cstdio>

#include "ui/text.h"

namespace
{

const char *const palette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Font size and baseline within a cell: the glyphs of box lines reach both ends of the cell.
constexpr int font_size = 15;
constexpr int baseline = 14;

// The line arms of the box-drawing characters 0xB3-0xDA: 0 none, 1 single, 2 double.
struct BoxArms {
    uint8_t up, down, left, right;
};
const BoxArms box_arms[0xDA - 0xB3 + 1] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, // B3-B8
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, // B9-BE
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, // BF-C4
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, // C5-CA
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1}, // CB-D0
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1}, // D1-D6
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},                             // D7-DA
};

bool is_box(uint8_t ch)
{
    return ch >= 0xB3 && ch <= 0xDA;
}

// The code page 437 byte of a cell, or -1: a character code page 437 lacks, or the second half
// of a wide one.
int cp437_byte(const ScreenCell &c)
{
    return c.part == CELL_TRAIL ? -1 : text_char_to_cp437(c.ch);
}

bool is_box_cell(const ScreenCell &c)
{
    int b = cp437_byte(c);
    return b >= 0 && is_box(static_cast<uint8_t>(b));
}

bool is_blank(const ScreenCell &c)
{
    return c.ch == 0x00 || c.ch == 0x20 || is_box_cell(c) || c.part == CELL_TRAIL;
}

// Path data of a box character's lines in the cell at (x0, y0): each arm runs from the middle
// to the cell's edge, a double arm as two strokes 2 units either side of the middle, ending
// where it meets the strokes of the arms across it; every stroke starts half a unit early so
// that joints are filled.
void append_box(std::string *d, uint8_t ch, int x0, int y0)
{
    const BoxArms &b = box_arms[ch - 0xB3];
    const double cx = x0 + 4.5;
    const double cy = y0 + 8.5;
    const double gap = 2;
    struct Arm {
        uint8_t weight;
        bool vertical;
        int sign;        // -1 towards the top or left, +1 towards the bottom or right
        double edge;     // the cell's edge that the arm reaches
        uint8_t side_lo; // the arm across on the low side (left of a vertical arm, up of a
                         // horizontal one)
        uint8_t side_hi;
    };
    const Arm arms[4] = {
        {b.up, true, -1, static_cast<double>(y0), b.left, b.right},
        {b.down, true, 1, static_cast<double>(y0 + SNAPSHOT_CELL_HEIGHT), b.left, b.right},
        {b.left, false, -1, static_cast<double>(x0), b.up, b.down},
        {b.right, false, 1, static_cast<double>(x0 + SNAPSHOT_CELL_WIDTH), b.up, b.down},
    };
    auto stroke = [&](const Arm &a, double across, double start) {
        start -= a.sign * 0.5;
        char part[80];
        if (a.vertical)
            std::snprintf(part, sizeof part, "M%g %gV%g", across, start, a.edge);
        else
            std::snprintf(part, sizeof part, "M%g %gH%g", start, across, a.edge);
        *d += part;
    };
    for (const Arm &a : arms) {
        const double centre = a.vertical ? cy : cx;
        const double middle = a.vertical ? cx : cy;
        if (a.weight == 1) {
            double start = centre;
            if (a.side_lo == 2 || a.side_hi == 2)
                start = a.side_lo != 0 && a.side_hi != 0 ? centre + a.sign * gap
                                                         : centre - a.sign * gap;
            stroke(a, middle, start);
        } else if (a.weight == 2) {
            const uint8_t sides[2][2] = {{a.side_lo, a.side_hi}, {a.side_hi, a.side_lo}};
            for (int k = 0; k < 2; ++k) {
                const uint8_t own = sides[k][0];
                const uint8_t other = sides[k][1];
                double start = centre;
                if (own != 0)
                    start = centre + a.sign * (own == 2 ? gap : 0);
                else if (other != 0)
                    start = centre - a.sign * (other == 2 ? gap : 0);
                stroke(a, middle + (k == 0 ? -gap : gap), start);
            }
        }
    }
}

void append_glyph(std::string *out, TextChar ch)
{
    switch (ch) {
    case '&':
        *out += "&amp;";
        break;
    case '<':
        *out += "&lt;";
        break;
    case '>':
        *out += "&gt;";
        break;
    default: {
        char glyph[TEXT_GRAPHEME_MAX + 1];
        text_char_utf8(ch, glyph);
        *out += glyph;
        break;
    }
    }
}

__attribute__((format(printf, 2, 3))) void append_format(std::string *out, const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
        out->append(line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n)
                                                                    : sizeof line - 1);
}

} // namespace

const char *snapshot_colour(unsigned pc_colour)
{
    return palette[pc_colour % 16];
}

std::string snapshot_text(const ScreenCell *cells, int columns, int rows)
{
    std::string out;
    for (int r = 0; r < rows; ++r) {
        const ScreenCell *row = cells + r * columns;
        int end = columns;
        while (end > 0 && (row[end - 1].ch == ' ' || row[end - 1].ch == 0))
            --end;
        char glyph[TEXT_GRAPHEME_MAX + 1];
        for (int c = 0; c < end; ++c)
            if (row[c].part != CELL_TRAIL) {
                text_char_utf8(row[c].ch, glyph);
                out += glyph;
            }
        out += '\n';
    }
    return out;
}

std::string snapshot_svg(const ScreenCell *cells, int columns, int rows)
{
    const int width = columns * SNAPSHOT_CELL_WIDTH;
    const int height = rows * SNAPSHOT_CELL_HEIGHT;
    std::string out;
    append_format(&out,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, "
                  "monospace\" font-size=\"%d\">\n",
                  width, height, width, height, font_size);
    for (int r = 0; r < rows; ++r) {
        const ScreenCell *row = cells + r * columns;
        const int y = r * SNAPSHOT_CELL_HEIGHT;
        for (int c = 0; c < columns;) {
            const unsigned bg = (row[c].attr >> 4) & 7u;
            int end = c + 1;
            while (end < columns && ((row[end].attr >> 4) & 7u) == bg)
                ++end;
            append_format(&out,
                          "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                          c * SNAPSHOT_CELL_WIDTH, y, (end - c) * SNAPSHOT_CELL_WIDTH,
                          SNAPSHOT_CELL_HEIGHT, snapshot_colour(bg));
            c = end;
        }
        for (int c = 0; c < columns;) {
            const uint8_t attr = row[c].attr & 0x7F;
            int end = c + 1;
            while (end < columns && (row[end].attr & 0x7F) == attr)
                ++end;
            int first = c;
            while (first < end && is_blank(row[first]))
                ++first;
            int last = end;
            while (last > first && is_blank(row[last - 1]))
                --last;
            if (first < last) {
                append_format(&out,
                              "<text x=\"%d\" y=\"%d\" fill=\"%s\" textLength=\"%d\" "
                              "lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\">",
                              first * SNAPSHOT_CELL_WIDTH, y + baseline,
                              snapshot_colour(attr & 0x0Fu), (last - first) * SNAPSHOT_CELL_WIDTH);
                for (int k = first; k < last; ++k)
                    if (row[k].part != CELL_TRAIL)
                        append_glyph(&out, row[k].ch == 0 || is_box_cell(row[k]) ? ' ' : row[k].ch);
                out += "</text>\n";
            }
            std::string lines;
            for (int k = c; k < end; ++k)
                if (is_box_cell(row[k]))
                    append_box(&lines, static_cast<uint8_t>(cp437_byte(row[k])),
                               k * SNAPSHOT_CELL_WIDTH, y);
            if (!lines.empty())
                out += std::string("<path stroke=\"") + snapshot_colour(attr & 0x0Fu) +
                       "\" fill=\"none\" d=\"" + lines + "\"/>\n";
            c = end;
        }
    }
    out += "</svg>\n";
    return out;
}
