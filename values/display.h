// The text that a form shows for a field: numbers to the right and texts, words and choices to
// the left within the field's width.
#pragma once

#include "../values/form_records.h"

enum { DISPLAY_TEXT_MAX = 131 };

// The field's display text, in a static buffer of DISPLAY_TEXT_MAX characters and a NUL that the
// next call overwrites.
const char *field_display_text(const FormField *field);
