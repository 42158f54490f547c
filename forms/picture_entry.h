// Typing into a text field with a picture (values/picture.h): its literals shown in place and
// passed over by the cursor, each character typed checked by its place's code and upper-cased
// where the code says so. A paste and formtool's --set are typed into an empty picture. Owns the
// keys of a pictured field and the reason for a value that fills only some places.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "../ui/console.h"
#include "../values/form_records.h"
#include "../values/picture.h"

// A pictured value being typed. It holds the places and the cursor: the caller draws them.
struct PictureEntry {
    Picture picture;
    std::vector<std::string> cells; // one grapheme a place: a literal, a character or " "
    std::vector<std::string> shown; // the cells on entry
    int p = 0;                      // the cursor: a code place, or the end (places.size())
    bool keep_literals = false;
};

// Results of picture_entry_key.
enum { PICTURE_KEY_NONE = 0, PICTURE_KEY_DONE = 1, PICTURE_KEY_REFUSED = 2 };

// Starts typing into the pictured field (picture_of gave true): its value in the places, the
// cursor on the first code place.
void picture_entry_start(PictureEntry *e, const FormField *field);

// The line as shown: every place's character, the literals between.
std::string picture_entry_line(const PictureEntry *e);

// One key. A character (typed, KC_TEXT, or each of a paste's) goes into the place at the cursor
// if its code takes it, and the cursor goes to the next code place; a character that is a
// literal just passed is taken as typed; Del empties the place and moves on, Backspace empties
// the place before; Home, End, Left and Right move over the code places; the editing keys of a
// text (ui/line_edit.h: Ctrl-Left and the rest) take the runs of code places between literals
// as their words, and Ctrl-Y empties every place. PICTURE_KEY_DONE when the key changed or moved
// something; PICTURE_KEY_REFUSED with the code's reason in reason ("" when the beep says enough:
// no place left); PICTURE_KEY_NONE for a key that is not the field's.
int picture_entry_key(PictureEntry *e, KeyCode key, char *reason, std::size_t size);

// Puts the cursor at place i (clamped), on the next code place when i is a literal's.
void picture_entry_place(PictureEntry *e, int i);

// Whether the places are as they were on entry.
bool picture_entry_unchanged(const PictureEntry *e);

// The value to store: 1 with it in *value ("" when no place is filled; with the literals where
// the form keeps them); 0 when some places are filled and others not, with the reason.
int picture_entry_value(const PictureEntry *e, std::string *value, char *reason, std::size_t size);

// A text typed into the field's empty picture, as a paste or --set gives it: 1 with the value
// to store; 0 with the reason of the first character refused, or of places left empty.
int picture_entry_read(const FormField *field, const char *text, std::string *value, char *reason,
                       std::size_t size);
