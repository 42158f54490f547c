// Code page 437 and Unicode: every byte's glyph leads back to that byte, and a character that
// only looks like a glyph leads to none.
#include "ui/cp437.h"

#include <gtest/gtest.h>

namespace
{

TEST(Cp437, EveryGlyphLeadsBackToItsByte)
{
    for (int b = 1; b < 256; ++b) {
        if (b == 0x20)
            continue;
        EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(b))), b) << "byte " << b;
    }
    EXPECT_EQ(cp437_from_unicode(' '), 0x20);
}

TEST(Cp437, LookAlikesAreNoCharactersOfTheCodePage)
{
    const struct {
        const char *name;
        uint32_t codepoint;
    } rows[] = {
        {"o with stroke, not phi", 0x00F8},  {"Greek mu, not the micro sign", 0x03BC},
        {"Greek beta, not sharp s", 0x03B2}, {"the ohm sign, not Omega", 0x2126},
        {"element of, not epsilon", 0x2208}, {"the euro sign", 0x20AC},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cp437_from_unicode(row.codepoint), -1);
    }
}

} // namespace
