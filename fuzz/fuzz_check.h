// What the fuzz targets share: the check of an invariant, which aborts so that libFuzzer reports
// a finding, the check that a form drew nothing outside its rectangle, and mouse reports made of
// input bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/form.h"
#include "ui/virtual_console.h"

// A broken invariant prints its place, the condition and what it concerns, then aborts.
#define FUZZ_REQUIRE(condition, detail)                                                            \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: %s\n%s\n", __FILE__, __LINE__, #condition,                \
                         std::string(detail).c_str());                                             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Whether every cell of the cols x rows virtual screen outside the form's rectangle is a blank
// in attribute 0x07.
inline bool fuzz_blank_outside(const Form *form, int cols, int rows)
{
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col) {
            bool inside = col >= form->col && col < form->col + form->width && row >= form->row &&
                          row < form->row + form->height;
            if (!inside && (vconsole_char(col, row) != ' ' || vconsole_attr(col, row) != 0x07))
                return false;
        }
    return true;
}

// A mouse report made of three input bytes, pushed to the virtual console: its kind from the low
// three bits of `code` (a press, release or drag of the left button, a step of the wheel up or
// down, a double click's second press or release, a press of the right button), its cell from
// the next two bytes, modulo two more than the screen's size, so that column and row 0 and
// cells past the screen come too.
inline void fuzz_push_mouse(uint8_t code, uint8_t col, uint8_t row, int cols, int rows)
{
    struct Kind {
        uint8_t kind, button, clicks;
    };
    static constexpr Kind kinds[8] = {
        {MOUSE_PRESS, MOUSE_LEFT, 1},   {MOUSE_RELEASE, MOUSE_LEFT, 1},
        {MOUSE_DRAG, MOUSE_LEFT, 1},    {MOUSE_WHEEL_UP, 0, 1},
        {MOUSE_WHEEL_DOWN, 0, 1},       {MOUSE_PRESS, MOUSE_LEFT, 2},
        {MOUSE_RELEASE, MOUSE_LEFT, 2}, {MOUSE_PRESS, MOUSE_RIGHT, 1},
    };
    const Kind &k = kinds[code & 7];
    vconsole_push_mouse({k.kind, k.button, static_cast<uint16_t>(col % (cols + 2)),
                         static_cast<uint16_t>(row % (rows + 2)), 0, k.clicks});
}
