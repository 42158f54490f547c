// The entry loop of an open form: the user moves over its fields and types into them, each field
// edited by its type's rules, and accepts or cancels. Leaving a field checks what was typed and
// stores it as form_set_field does; a refusal beeps and says why on a message line, and the
// cursor stays. The keys and each type's rules are those of docs/form-entry.md.
#pragma once

#include <cstdint>

#include "../ui/pulldown.h"
#include "../values/form_records.h"

enum {
    FORM_EDIT_ACCEPTED = 1,  // PgDn, F10 or Enter on the last field; every field stored
    FORM_EDIT_REFUSED = 2,   // not run: the form is not open, or no memory; nothing changed
    FORM_EDIT_CANCELLED = 3, // Esc; every field back to its value at the start, on the screen too
};

// Runs the entry loop on an open form. The editable fields are those without FF_PROTECTED whose
// type's row (forms/field_type.h) has an entry kind, in the order of the file; a hidden field is
// edited invisibly. Enter on the last field, PgDn and F10 accept; Esc cancels; F1 calls help with
// the field's number (a beep when help is null); the other keys are those of docs/form-entry.md.
// In a note (a text field of several rows) Enter breaks the line and Up and Down move by row,
// leaving it only from its first and last row.
// A click (a press of the left button) on another editable field moves there as Tab does, in a
// field typed as a text to the column clicked (in a note to the row and column clicked, on any of
// its rows); a double click on a choice opens its pick list;
// the wheel and the other mouse reports change nothing.
// A field is checked when it is left: one whose text (or value) was not changed keeps its value
// exactly; any other is read, checked and stored as field_entry_set_text and field_entry_store
// do it (field_validate, the width, the field's on_change). A refusal beeps, drops the keys typed
// ahead and shows the reason on a message line (forms/message_line.h) until the next key, and
// the cursor stays in the field with what was typed; accepting waits for the field too.
// *field: on entry the 1-based number of the field to start in (the first editable field when it
// is not one); on return the field the loop ended in, 0 when the form has no editable field
// (then only Enter, PgDn, F10 and Esc act). null starts in the first field and reports nothing.
// The caller's text window, attribute and cursor position are kept; the cursor is left normal.
int form_edit(Form *form, int16_t *field, HelpProc help);

// A program's own check of the whole form when it is to be accepted, after the form's required
// fields and rules across fields hold: nonzero accepts; 0 refuses, with *field set to the 1-based
// number of the field to go to (left as it is: the field being edited) and the reason given with
// form_edit_refusal ("not accepted" without one).
typedef int16_t (*FormAcceptProc)(Form *form, int16_t *field);

// form_edit with the program's check on accept (null: none). The form's own rules come first:
// a required field left empty, a rule across fields (a field required when a logical field is
// true, a date not before or after another, a number not above another) refuse the accept with
// their reason, and the cursor goes to the field that breaks them.
int form_edit(Form *form, int16_t *field, HelpProc help, FormAcceptProc on_accept);

// For a field's on_change callback that refuses a value during form_edit: the reason to show (at
// most 95 characters are kept), instead of "not accepted". The loop forgets it before each check,
// so a call outside the loop has no effect.
void form_edit_refusal(const char *reason);
