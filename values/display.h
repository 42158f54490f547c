// The text that a form shows for a field: numbers to the right and texts, words and choices to
// the left within the field's width.
#pragma once

#include "../values/form_records.h"

enum { DISPLAY_TEXT_MAX = 131 };

// The field's display text, in a static buffer of DISPLAY_TEXT_MAX characters and a NUL that the
// next call overwrites.
const char *field_display_text(const FormField *field);

// The attribute the field is drawn in: its own, or for a field with FF_HIDDEN its background
// colour as both colours (b * 17 for the background b), so that its text cannot be seen.
TextAttr field_display_attr(const FormField *field);
