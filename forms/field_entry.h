// What a user types into a field, on one path from the text to the stored value: the text a
// field is edited as, text read as a value of the field's type (by the reader of its row in
// forms/field_type.h), the value checked and stored as form_set_field does it, and why a value
// is refused, in the user's words ("must be between 5 and 500", "not a date"). The entry loop
// (form_edit) stores every field it leaves through here, and formtool's --set every value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../values/form_records.h"

// Room for the text a field is edited as (at most 255 columns, FIELD_TEXT_BYTES_PER_COLUMN bytes
// each in UTF-8) and for a reason.
enum {
    FIELD_ENTRY_TEXT_SIZE = FIELD_TEXT_BYTES_PER_COLUMN * 255 + 1,
    FIELD_ENTRY_REASON_SIZE = 96,
};

// The text the field is edited as, into out (FIELD_ENTRY_TEXT_SIZE bytes): a text as it is; a
// date as shown, or for no date the empty places of its mask ("  .  .  "); any other type as it
// is shown, without the blanks around it.
void field_entry_text(const FormField *field, char *out);

// A UTF-8 text given for the field (formtool's --set) as typing would enter it, into out (size
// bytes, NUL-ended) in the program's text mode: in NFC, as UTF-8 in TEXT_UTF8, as code page 437
// bytes in TEXT_CP437. 1 done; 0 when a character is none that typing enters, with the reason
// naming it as given: bytes that are not UTF-8 ("not UTF-8: byte 3 is 0xE9"), a control
// character (tab, line break, Esc), a character that ui/text.h refuses ("U+202E (byte 4) is
// refused: a bidirectional control"), and for a field that holds code page 437 (a first-version
// form) a character that code page 437 lacks or has only as the glyph of a control byte; and
// when out has no room. The text is read up to its NUL; its width is checked later.
int field_entry_typed(const FormField *field, const char *utf8, char *out, std::size_t size,
                      char *reason, std::size_t reason_size);

// Reads the text as the field's type, by the reader of its row: 1 read into *value; 0 when it is
// none of the type's texts, with the reason in reason (size bytes) and *value unchanged; a field
// of no editable type is refused ("cannot be changed"). The value is not checked against the
// field's width and limits (field_entry_store does).
//   numbers: blanks around, a minus and digits (nothing typed is 0);
//   decimals: the same with one point ('.' or ','), at most the field's decimals after it;
//   texts: as they are (the value points to the text);
//   dates: what typed into an empty date gives (date_entry_read: digits and separators, a
//     four-digit year, a word or its beginning), YYYY-MM-DD, blanks for no date;
//   logical values: the style's words, TRUE and FALSE, and in a German form JA, J, NEIN and N,
//     in any case, or a beginning that only the words of one value have;
//   choices: an item's text, in any case; the empty text for none.
int field_entry_read(const FormField *field, const char *text, FieldValue *value, char *reason,
                     std::size_t size);

// A logical word typed into the field, read as field_entry_read reads it: 1 true, 0 false, 2 no
// word, LOGICAL_AMBIGUOUS (values/logical.h) the beginning of words of both values.
uint8_t field_entry_logical_word(const FormField *field, const char *text);

// The reason for a value missing from a field that must be filled in.
inline constexpr const char FIELD_ENTRY_MISSING[] = "must be filled in";

// Whether the value leaves the field empty: no text, no date, no item chosen. Other types are
// never empty.
bool field_entry_empty(const FormField *field, const FieldValue &value);

// Whether the field holds nothing: an empty value, or a number or decimal that holds none.
bool field_entry_holds_nothing(const FormField *field);

// Checks the value for field `number` (1-based) of the form and stores it: an empty value of a
// field that must be filled in is refused (FIELD_ENTRY_MISSING), then field_validate, then
// whether its display text keeps to the field's width, then form_set_field with the field's
// on_change. A choice of none (0) is stored when on_change (if any) accepts it. 1 stored (and
// drawn when the form is open); 0 refused, the field unchanged, with the reason in reason:
// field_entry_refusal's, the on_change callback's own (form_edit_refusal) or "not accepted".
int field_entry_store(Form *form, int16_t number, const FieldValue *value, char *reason,
                      std::size_t size);

// Reads the text into field `number` and stores it, as leaving the field with that text typed
// does: a text edited on a work line loses its trailing blanks first. 1 stored; 0 refused, the
// field unchanged, with the reason.
int field_entry_set_text(Form *form, int16_t number, const char *text, char *reason,
                         std::size_t size);

// Why field_entry_store refuses a value for the field (field_validate refuses it, or its width
// cannot show it), in the user's words, into reason: the numbers, dates (with four-digit years)
// or items that the field's width and limits allow; the refusal of its type's row.
void field_entry_refusal(const FormField *field, char *reason, std::size_t size);

// The reason that an on_change callback gives for the refusal it is about to return (at most
// FIELD_ENTRY_REASON_SIZE - 1 characters kept); field_entry_store forgets it before each check.
void field_entry_set_callback_reason(const char *reason);
// The reason a callback gave last ("" for none).
const char *field_entry_callback_reason();
