// The bytes a terminal may be sent, for tests and fuzz targets that check what the terminal
// backend writes: printable text and the writer's own sequences, never a control the text
// could have smuggled in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What may reach the terminal: printable ASCII, UTF-8 characters outside C1, and the escape
// sequences a screen writer needs (CSI with parameters, charset designation, keypad mode, index
// and reverse index for scrolling). No
// BEL, no OSC, DCS, APC, PM or SOS, no raw byte 0x80-0x9F, and in a locale that is not UTF-8 no
// byte above 0x7F at all. Returns an empty text when the bytes are safe, else what is wrong.
inline std::string unsafe_terminal_bytes(const std::string &out, bool utf8)
{
    auto at = [&](std::size_t i) { return static_cast<uint8_t>(out[i]); };
    for (std::size_t i = 0; i < out.size();) {
        uint8_t b = at(i);
        auto where = [i] { return " at byte " + std::to_string(i); };
        if (b == 0x1B) {
            if (i + 1 >= out.size())
                return "a lone ESC at the end" + where();
            uint8_t next = at(i + 1);
            if (next == '[') {
                std::size_t j = i + 2;
                while (j < out.size() && at(j) >= 0x20 && at(j) <= 0x3F)
                    ++j;
                if (j >= out.size() || at(j) < 0x40 || at(j) > 0x7E)
                    return "a CSI sequence without its final byte" + where();
                i = j + 1;
            } else if ((next == '(' || next == ')') && i + 2 < out.size()) {
                i += 3;
            } else if (next == '=' || next == '>' || next == '7' || next == '8' || next == 'D' ||
                       next == 'M') {
                i += 2;
            } else {
                return std::string("ESC followed by '") + static_cast<char>(next) + "'" + where();
            }
        } else if (b == '\r' || b == '\n' || b == '\b' || b == 0x0E || b == 0x0F) {
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            return "control byte " + std::to_string(b) + where();
        } else if (b < 0x80) {
            ++i;
        } else {
            if (!utf8)
                return "a byte above 0x7F in a locale without UTF-8" + where();
            std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            if (length == 0 || i + length > out.size())
                return "a raw byte " + std::to_string(b) + " outside UTF-8" + where();
            uint32_t cp = b & (0x7Fu >> length);
            for (std::size_t k = 1; k < length; ++k) {
                if ((at(i + k) & 0xC0) != 0x80)
                    return "broken UTF-8" + where();
                cp = cp << 6 | (at(i + k) & 0x3Fu);
            }
            if (cp >= 0x80 && cp <= 0x9F)
                return "a C1 control in UTF-8" + where();
            i += length;
        }
    }
    return {};
}
