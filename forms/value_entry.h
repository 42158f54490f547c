// Typing into logical and choice fields, whose value is stepped in place rather than edited as a
// text: a logical field takes the words of its style (and TRUE, FALSE) letter by letter, and
// Space turns it over; a choice steps through its items with Space, + and -, takes the first item
// that begins with the letters typed (without regard to case or accents), and Del or Backspace
// sets it to none. A paste is read whole. Owns the letters typed that name no value yet ("O" of
// ON and OFF) and those a choice was picked by.
#pragma once

#include <cstddef>

#include "../ui/console.h"
#include "../values/form_records.h"

// The value being typed into a logical or choice field. It holds the value only: the caller draws.
struct ValueEntry {
    FieldValue candidate; // the value shown
    char word[8];         // LOGICAL: the letters typed since the last Space, upper case
    char prefix[25];      // CHOICE: the letters typed since the last other key, as typed
};

// Starts typing into the field: the candidate is its value, no letters typed.
void value_entry_start(ValueEntry *v, const FormField *field);

// Results of value_entry_key.
enum {
    VALUE_KEY_NONE = 0,    // not a key of the field (F2 among them: the pick list is the caller's)
    VALUE_KEY_DONE = 1,    // the candidate changed or was typed: show it
    VALUE_KEY_WORD = 2,    // the letters typed name no value yet: show v->word
    VALUE_KEY_REFUSED = 3, // refused, nothing changed; the reason in reason ("" when a beep
                           // says enough)
};
// One key typed into the field (logical or choice), with its result.
int value_entry_key(ValueEntry *v, const FormField *field, KeyCode key, char *reason,
                    std::size_t size);

// Whether nothing was typed that changes the field's value.
bool value_entry_unchanged(const ValueEntry *v, const FormField *field);
