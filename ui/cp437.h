// Code page 437, the PC's character set, and Unicode: every byte 0x00-0xFF has a glyph, the
// control range included (0x01 is a smiling face, 0x1B an arrow); 0x00 shows as a blank.
#pragma once

#include <array>
#include <cstdint>

// The code point of each byte's glyph (0x00 a blank).
extern const std::array<uint16_t, 256> cp437_glyphs;

// The Unicode code point of a byte's glyph. Inline: every byte drawn goes through it.
inline uint32_t cp437_to_unicode(uint8_t ch)
{
    return cp437_glyphs[ch];
}
// The glyph as UTF-8, NUL-terminated (1 to 3 bytes).
const char *cp437_to_utf8(uint8_t ch);
// The byte whose glyph is the code point; -1 when code page 437 has none, also for a character
// that only looks like a glyph (ø is not φ, μ not µ). Code points below 0x80 give themselves.
int cp437_from_unicode(uint32_t codepoint);
