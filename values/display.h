// The text that a form shows for a field: numbers to the right and texts, words and choices to
// the left within the field's width.
#pragma once

#include "../ui/text.h"
#include "../values/form_records.h"

// The longest display text in columns, and the bytes of the buffer that holds it in UTF-8.
enum { DISPLAY_TEXT_MAX = 131, DISPLAY_TEXT_SIZE = DISPLAY_TEXT_MAX * TEXT_GRAPHEME_MAX + 1 };

// The field's display text, in a static buffer of DISPLAY_TEXT_SIZE bytes (at most
// DISPLAY_TEXT_MAX columns and a NUL) that the next call overwrites, in the field's text kind:
// code page 437 bytes, or UTF-8.
const char *field_display_text(const FormField *field);

// Columns that a text held as the field holds its texts takes: one a byte in code page 437
// (FIELD_TEXT_CP437), by grapheme in UTF-8 (ui/text.h: text_width).
int field_text_columns(const FormField *field, const char *text);

// The attribute the field is drawn in: its own, or for a field with FF_HIDDEN its background
// colour as both colours (b * 17 for the background b), so that its text cannot be seen.
TextAttr field_display_attr(const FormField *field);
