// Pictures of the screen: the text form row by row, and the SVG's rectangles, texts and box lines.
#include "snapshot/snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

ScreenCell cell_of(uint8_t cp437, uint8_t attr)
{
    return {text_char_from_cp437(cp437), attr, CELL_NARROW, 0};
}

// Goes by the string's length and not by a terminator, so a NUL inside it becomes a cell too. All
// cells share the one attribute.
std::vector<ScreenCell> cells_of(const std::string &chars, uint8_t attr)
{
    std::vector<ScreenCell> cells;
    for (char c : chars)
        cells.push_back(cell_of(static_cast<uint8_t>(c), attr));
    return cells;
}

TEST(SnapshotTest, TextIsTheGlyphsOfEachRowWithoutTrailingBlanks)
{
    struct Row {
        const char *name;
        // A std::string because one row holds a NUL: that row passes the length 4 explicitly,
        // since a bare literal would end at the NUL. It must come to 8 bytes, as the call below
        // reads 4 x 2 cells through a bare pointer.
        std::string chars; // 4 columns x 2 rows
        const char *expected;
    } rows[] = {
        {"plain rows", "ab  cd  ", "ab\ncd\n"},
        {"blank rows stay as empty lines", "        ", "\n\n"},
        {"inner blanks and NUL stay as blanks", std::string("a\0 b", 4) + "    ", "a  b\n\n"},
        {"glyphs of control bytes and box lines", "\x01\xCD\xBA\x1B    ", "☺═║←\n\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ScreenCell> cells = cells_of(row.chars, 0x07);
        EXPECT_EQ(snapshot_text(cells.data(), 4, 2), row.expected);
    }
}

// A cell is 9 x 18, so five cells give a width of 45. 0x1E and 0x9F both have background 1 once
// the blink bit 0x80 is left out, so the first four cells share one rectangle of 36. Their
// foregrounds, 14 and 15, differ, so the text is split at x = 27. The blank after "a<" is not
// drawn: textLength is 18, not 27.
TEST(SnapshotTest, SvgHasOneRectPerBackgroundRunAndOneTextPerAttributeRun)
{
    // Yellow on blue "a< ", then "b" white on blue with the blink bit, then black on red.
    std::vector<ScreenCell> cells = cells_of("a< ", 0x1E);
    cells.push_back(cell_of('b', 0x9F));
    cells.push_back(cell_of('&', 0x40));
    // Compared whole, so the order counts as well: SVG paints later elements over earlier ones,
    // and a rectangle after its text would hide it.
    const std::string expected =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"45\" height=\"18\" viewBox=\"0 0 45 "
        "18\" "
        "font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"15\">\n"
        "<rect x=\"0\" y=\"0\" width=\"36\" height=\"18\" fill=\"#0000aa\"/>\n"
        "<rect x=\"36\" y=\"0\" width=\"9\" height=\"18\" fill=\"#aa0000\"/>\n"
        "<text x=\"0\" y=\"14\" fill=\"#ffff55\" textLength=\"18\" "
        "lengthAdjust=\"spacingAndGlyphs\" "
        "xml:space=\"preserve\">a&lt;</text>\n"
        "<text x=\"27\" y=\"14\" fill=\"#ffffff\" textLength=\"9\" "
        "lengthAdjust=\"spacingAndGlyphs\" "
        "xml:space=\"preserve\">b</text>\n"
        "<text x=\"36\" y=\"14\" fill=\"#000000\" textLength=\"9\" "
        "lengthAdjust=\"spacingAndGlyphs\" "
        "xml:space=\"preserve\">&amp;</text>\n"
        "</svg>\n";
    EXPECT_EQ(snapshot_svg(cells.data(), 5, 1), expected);
}

TEST(SnapshotTest, BoxCharactersAreDrawnAsLinesThatMeetAtTheirJoints)
{
    struct Row {
        const char *name;
        uint8_t ch;
        // Each arm is a stroke of its own that runs slightly past the middle, so that opposite
        // arms overlap: for 0xCD the left one goes from x = 5 to 0 and the right one from 4 to 9.
        const char *path;
    } rows[] = {
        {"single vertical", 0xB3, "M4.5 9V0M4.5 8V18"},
        {"double horizontal", 0xCD, "M5 6.5H0M5 10.5H0M4 6.5H9M4 10.5H9"},
        // The outer lines meet at (2.5, 6.5), the inner ones at (6.5, 10.5).
        {"double top-left corner", 0xC9, "M2.5 6V18M6.5 10V18M2 6.5H9M6 10.5H9"},
        // A single line down from the lower of the two horizontal strokes.
        {"double horizontal with a single line down", 0xD1,
         "M4.5 10V18M5 6.5H0M5 10.5H0M4 6.5H9M4 10.5H9"},
        // The double lines from the left end at the single vertical line.
        {"single vertical with a double line left", 0xB5, "M4.5 11V0M4.5 6V18M5 6.5H0M5 10.5H0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The low four bits of 0x31 are colour 1, which is the stroke colour expected below.
        ScreenCell cell = cell_of(row.ch, 0x31);
        std::string svg = snapshot_svg(&cell, 1, 1);
        EXPECT_NE(svg.find(std::string("<path stroke=\"#0000aa\" fill=\"none\" d=\"") + row.path +
                           "\"/>"),
                  std::string::npos)
            << svg;
        EXPECT_EQ(svg.find("<text"), std::string::npos) << svg;
    }
}

TEST(SnapshotTest, PaletteIsThePcOne)
{
    EXPECT_STREQ(snapshot_colour(0), "#000000");
    EXPECT_STREQ(snapshot_colour(6), "#aa5500");
    EXPECT_STREQ(snapshot_colour(7), "#aaaaaa");
    EXPECT_STREQ(snapshot_colour(8), "#555555");
    EXPECT_STREQ(snapshot_colour(14), "#ffff55");
    // Only the low four bits choose the colour: 31 & 15 is 15, white.
    EXPECT_STREQ(snapshot_colour(31), "#ffffff");
}

} // namespace
