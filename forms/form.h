// Forms: framed rectangles of typed fields, read from ".CFO" form files. A Form belongs to its
// user; the engine fills it and owns what hangs from it (the FormField records, their texts and
// the screen-save buffer). Every operation reports 1 for success and 2 for failure. The records
// themselves are declared in values/form_records.h, which this header brings along.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../forms/form_file.h"
#include "../values/form_records.h"

// Results of every forms operation.
enum { FORM_OK = 1, FORM_FAILED = 2 };

// The operations of form_set_field_flag. Odd codes clear and even codes set a bit, but for the
// last pair, where 7 sets FF_MARK3 and 8 clears it. FF_PROTECTED has none: only the file sets it.
typedef int16_t FieldFlagOp;
enum : FieldFlagOp {
    FOP_CLEAR_MARK1 = 1,
    FOP_SET_MARK1 = 2,
    FOP_CLEAR_HIDDEN = 3, // the field is shown
    FOP_SET_HIDDEN = 4,   // the field is drawn in its background colour
    FOP_CLEAR_MARK2 = 5,
    FOP_SET_MARK2 = 6,
    FOP_SET_MARK3 = 7,
    FOP_CLEAR_MARK3 = 8,
};

// Buffer sizes, in bytes with the NUL, that always hold a text field's text and a choice's item
// in either text mode (ui/text.h): in TEXT_CP437 they take at most 255 bytes; in TEXT_UTF8 a
// text at most FIELD_TEXT_BYTES_PER_COLUMN bytes a column of its width, an item at most
// FORM_V2_LIST_MAX bytes. The sized calls below refuse a smaller buffer that the text does not
// fit, rather than write past it.
enum {
    FORM_TEXT_SIZE = FIELD_TEXT_BYTES_PER_COLUMN * 255 + 1, // the text of any text field
    FORM_CHOICE_TEXT_SIZE = FORM_V2_LIST_MAX + 1,           // any item of a choice list
};

// Field numbers are 1-based (field n is fields[n - 1]), signed 16-bit; every call but
// form_draw_field takes them. Positions are 1-based screen coordinates of 1 to 255, whatever
// integer type a call declares for them (int16_t here, int for the widgets).

// ---- Loading and release ------------------------------------------------------------------

// Finds the form file by name (".CFO" added when the name has no extension; looked up in the
// folder named by FORMS when the name has neither drive nor directory) and reads it into the
// Form. A Form that holds a form (FS_LOADED or FS_OPEN) is released first, as form_release does,
// an open one's screen put back: loading twice into one Form leaks nothing. Any other state
// counts as empty, so the record must be empty or hold a form: `Form form;` and `Form form{}`
// are empty. 1 loaded (FS_LOADED); 2 failed (FS_EMPTY, nothing held). A second-version form
// file (texts of any script, in UTF-8) loads only into a program that has asked for UTF-8
// (ui/text.h: TEXT_UTF8); there the texts of a first-version form are converted to UTF-8 at load
// and its text fields take the characters of code page 437 only.
int form_load(Form *form, const char *name);
// The same, with the reason of a failure in *error (FORM_FILE_NEEDS_UTF8 for a second-version
// form in a program that has not asked for UTF-8; form_file_status_text words it).
int form_load(Form *form, const char *name, FormFileError *error);
// 1 released (FS_EMPTY; an open form's screen put back); 2 the form was empty.
int form_release(Form *form);
// Releases the fields and their texts, puts back the screen under an open form, empties the Form.
void form_free(Form *form);

// ---- Form window --------------------------------------------------------------------------

// Saves the screen under the form at screen column col, row row (its top-left frame corner),
// draws the frame, clears the inside and draws every field. 1 open; 2 refused (not FS_LOADED,
// does not fit in the caller's text window, no memory), nothing changed. The caller's text
// window, attribute and cursor position are kept.
int form_open(Form *form, int16_t col, int16_t row);
// Puts the saved screen back and frees its buffer; the values stay. 1 closed (FS_LOADED); 2 the
// form was not open.
int form_close(Form *form);
// Redraws one field of an open form. Unlike every other call, `index` is 0-based: field number
// n is index n - 1 (form_redraw_field takes the number). Nothing happens for a form that is not
// open or has no inside (3 x 3 or more), or an index at or past field_count. The text goes where
// the file places it, over the frame too (column or row 0, the right frame column, the bottom
// frame line), but never outside the form's rectangle: a field placed outside it, or the part of
// its text past the right frame column, is not shown. The caller's window, attribute and cursor
// are kept.
void form_draw_field(Form *form, uint16_t index);
// form_draw_field of field number `number` (1-based). 1 drawn; 2 the form is not open or the
// number is out of range.
int form_redraw_field(Form *form, int16_t number);

// ---- Field access -------------------------------------------------------------------------
// A FieldValue is read in the shape of the field's type (values/form_records.h): the member a
// caller fills must be that type's. Zero the value first (FieldValue value{}), so that a small
// number left in the wrong member of a text field is told and refused, not taken for a pointer.
// The typed calls further below check the type for the caller.

// Sets *number to the 1-based number of the first field of that name (case-insensitive for the
// letters of ASCII), 0 when there is none; the name is in the program's text mode. 1 searched; 2
// the form is empty (or number is null), *number untouched.
int form_find_field(Form *form, const char *name, int16_t *number);
// Copies the field's value into *value: a text, with its NUL, into the buffer that value->text
// points to, which must hold field_text_size bytes (width + 1 in TEXT_CP437: FORM_TEXT_SIZE
// always does; prefer the sized form below). 1 copied; 2 refused (empty form, number out of range,
// FF_PROTECTED, a type outside 1 to 6, a null or first-page text buffer), *value untouched.
int form_get_field(Form *form, int16_t number, FieldValue *value);
// The same with the size in bytes of the text buffer, which a text field's text and its NUL must
// fit (the bytes it holds, not its width); 2 with the buffer untouched when it does not.
// text_size is not read for the other types.
int form_get_field(Form *form, int16_t number, FieldValue *value, std::size_t text_size);
// Checks the candidate *value against the field (field_validate), then gives that very
// candidate to the field's change callback, which may change it (what it leaves in *value stays
// there, even when the value is refused); what it leaves is checked again and stored, a text
// copied into the field's own buffer (in TEXT_UTF8 in NFC: at most `width` columns, none of the
// characters ui/text.h refuses, and in a first-version form only characters of code page 437). 1
// stored and drawn on an open form; 2 refused (empty form, number out of range, protected field, a
// null or first-page text pointer, a value the field may not hold, a veto of the callback), the
// field unchanged.
int form_set_field(Form *form, int16_t number, FieldValue *value);
// Copies the text of the chosen item of a choice field, with its NUL, into buffer, which must
// hold the list's longest item and its NUL (FORM_CHOICE_TEXT_SIZE always does; prefer the sized
// form below); a choice of 0 or past the list gives "". FF_PROTECTED is not consulted. 1 copied;
// 2 refused (empty form, number out of range, not FT_CHOICE, null buffer), buffer untouched.
int form_get_choice_text(Form *form, int16_t number, char *buffer);
// The same with the buffer's size in bytes; 2 with the buffer untouched when the item and its
// NUL do not fit.
int form_get_choice_text(Form *form, int16_t number, char *buffer, std::size_t size);
// Applies a flag operation (FOP_*) to the field and redraws it on an open form. Works on
// protected fields. 1 done; 2 refused (empty form, number out of range, an operation outside 1
// to 8), the flags unchanged.
int form_set_field_flag(Form *form, int16_t number, FieldFlagOp op);

// ---- Typed field access -------------------------------------------------------------------
// Each goes through form_get_field or form_set_field: 1 read (into *out or the buffer) or stored
// (checked, offered to on_change and drawn as form_set_field does); 2 refused, nothing written or
// changed, for a field of another type as well as for every refusal of those two calls.

int form_get_number(Form *form, int16_t number, int32_t *out);
int form_get_decimal(Form *form, int16_t number, double *out);
// The text and its NUL into buffer of `size` bytes; 2, buffer untouched, when they do not fit.
int form_get_text(Form *form, int16_t number, char *buffer, std::size_t size);
int form_get_date(Form *form, int16_t number, DayNumber *out);
int form_get_logical(Form *form, int16_t number, uint8_t *out);
// The chosen item's number (1-based; 0 for none); form_get_choice_text gives its text.
int form_get_choice(Form *form, int16_t number, uint8_t *out);
// Whether a number or decimal field that may be empty (its form's `empty`) holds no value: *out 1
// when it holds none (form_get_number then gives 0), 0 when it holds one; every other field holds
// one. 1 read; 2 refused as form_get_field refuses, *out untouched.
int form_get_empty(Form *form, int16_t number, uint8_t *out);

int form_set_number(Form *form, int16_t number, int32_t value);
int form_set_decimal(Form *form, int16_t number, double value);
// The text is copied; a text longer than the field's width is refused.
int form_set_text(Form *form, int16_t number, const char *text);
int form_set_date(Form *form, int16_t number, DayNumber value);
int form_set_logical(Form *form, int16_t number, uint8_t value);
int form_set_choice(Form *form, int16_t number, uint8_t item);
