// The entry loop of an open form: the user moves over its fields and types into them, each field
// edited by its type's rules on the line editor's steps, and accepts or cancels. Leaving a field
// checks what was typed and stores it as form_set_field does; a refusal beeps and says why on a
// message line, and the cursor stays. Owns the keys of the loop, the pick list of choices and
// the message line.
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
// type is one of the six, in the order of the file; a hidden field is edited invisibly. Tab,
// Enter and Down go to the next field, Shift-Tab and Up to the previous one (Tab and Shift-Tab
// round at the ends); Enter on the last field, PgDn and F10 accept; Esc cancels. F1 calls help
// with the field's number (a beep when help is null); F2 opens the pick list of a choice field.
// A field is checked when it is left: a text that was not changed keeps the value exactly; any
// other is read as its type's text (field_entry_read), then stored with form_set_field
// (field_validate and the field's on_change). A refusal beeps and shows the reason on a message
// line (the row below the form, or one that holds no field), and the cursor stays in the field
// with what was typed; accepting waits for the field too.
// *field: on entry the 1-based number of the field to start in (the first editable field when it
// is not one); on return the field the loop ended in, 0 when the form has no editable field
// (then only Enter, PgDn, F10 and Esc act). null starts in the first field and reports nothing.
// The caller's text window, attribute and cursor position are kept; the cursor is left normal.
int form_edit(Form *form, int16_t *field, HelpProc help);

// For a field's on_change callback that refuses a value during form_edit: the reason to show (at
// most 95 characters are kept), instead of "not accepted". The loop forgets it before each check,
// so a call outside the loop has no effect.
void form_edit_refusal(const char *reason);
