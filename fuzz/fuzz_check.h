// What the fuzz targets share: the check of an invariant, which aborts so that libFuzzer reports
// a finding, and the check that a form drew nothing outside its rectangle.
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
