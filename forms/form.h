// Forms: framed rectangles of typed fields, read from ".CFO" form files. A Form belongs to its
// user; the engine fills it and owns what hangs from it (the FormField records, their texts and
// the screen-save buffer). Every operation reports 1 for success and 2 for failure. The records
// themselves are declared in values/form_records.h, which this header brings along.
#pragma once

#include <cstdint>

#include "../values/form_records.h"

// 1/2 clear/set FF_MARK1, 3/4 FF_HIDDEN, 5/6 FF_MARK2, 7/8 set/clear FF_MARK3.
typedef int16_t FieldFlagOp;

// ---- Loading and release ------------------------------------------------------------------

// Finds the form file by name (".CFO" added when the name has no extension; looked up in the
// folder named by FORMS when the name has neither drive nor directory) and reads it into an
// empty Form. 1 loaded (FS_LOADED); 2 failed (FS_EMPTY, nothing held).
int form_load(Form *form, const char *name);
// 1 released (FS_EMPTY; an open form's screen put back); 2 the form was empty.
int form_release(Form *form);
// Releases the fields and their texts, puts back the screen under an open form, empties the Form.
void form_free(Form *form);

// ---- Form window --------------------------------------------------------------------------

// Saves the screen under the form at (col, row), draws the frame, clears the inside and draws
// every field. 1 open; 2 refused (not FS_LOADED, does not fit, no memory), nothing changed.
int form_open(Form *form, int16_t col, int16_t row);
// Puts the saved screen back. 1 closed; 2 the form was not open.
int form_close(Form *form);
// Redraws the field at the 0-based index of an open form that has an inside (3 x 3 or more);
// otherwise nothing happens. The text goes where the file places it, over the frame too (column
// or row 0, the right frame column, the bottom frame line), but never outside the form's
// rectangle: a field placed outside it, or the part of its text past the right frame column, is
// not shown.
void form_draw_field(Form *form, uint16_t index);

// ---- Field access -------------------------------------------------------------------------

// Sets *number to the 1-based number of the first field of that name (case-insensitive), 0 when
// there is none. 1 searched; 2 the form is empty.
int form_find_field(Form *form, const char *name, int16_t *number);
int form_get_field(Form *form, int16_t number, FieldValue *value);
// Checks the candidate *value against the field, then gives that very candidate to the field's
// change callback, which may change it (what it leaves in *value stays there, even when the value
// is refused); what it leaves is checked again and stored. 1 stored and drawn on an open form;
// 2 refused (empty form, number out of range, protected field, a value the field may not hold,
// a veto of the callback), the field unchanged.
int form_set_field(Form *form, int16_t number, FieldValue *value);
int form_get_choice_text(Form *form, int16_t number, char *buffer);
int form_set_field_flag(Form *form, int16_t number, FieldFlagOp op);
