// What a user types into a field: the text a field is edited as, typed text read into a value of
// the field's type, and why a value is refused, in the user's words ("must be between 5 and
// 500", "not a date"). The entry loop and formtool's --set read typed values through here.
#pragma once

#include <cstddef>

#include "../values/form_records.h"

// Room for the text a field is edited as (at most 255 characters) and for a reason.
enum { FIELD_ENTRY_TEXT_SIZE = 256, FIELD_ENTRY_REASON_SIZE = 96 };

// The text a date field without a date is edited as: the places of its mask, empty.
inline constexpr char FIELD_ENTRY_NO_DATE[] = "  .  .  ";

// The text the field is edited as, into out (FIELD_ENTRY_TEXT_SIZE bytes): numbers and decimals
// as shown but without the blanks before them, a date as shown or, for no date, the empty mask
// "  .  .  ", a text as it is; logical and choice fields as shown.
void field_entry_text(const FormField *field, char *out);

// Reads typed text into *value in the shape of the field's type. Numbers: blanks around, a minus
// and digits (nothing typed is 0); decimals: the same with one point ('.' or ',') and at most the
// field's decimals after it; texts as they are (the value points to the text); dates: DD.MM.YY
// (MM.DD.YY for the month-first order) with the typed years' window, YYYY-MM-DD, the words TODAY,
// TOMORROW, YESTERDAY in any case or any beginning that only one of them has, and blanks or the
// empty mask for no date; logical values: the style's words in any case, or true and false;
// choices: an item's text, in any case. 1 read; 0 when the text is none of these, with the reason
// in reason (size bytes) and *value unchanged. The value is not checked against the field's
// width and limits: see field_entry_refusal.
int field_entry_read(const FormField *field, const char *text, FieldValue *value, char *reason,
                     std::size_t size);

// Why field_validate refuses the value for the field, in the user's words, into reason.
void field_entry_refusal(const FormField *field, const FieldValue *value, char *reason,
                         std::size_t size);
