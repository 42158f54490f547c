// Pictures of text fields: one character of a picture per column of its field, each a code that
// takes one kind of character at that place or a literal shown in place. Owns the codes (one row
// each), what a place takes, and how a value is shown in its picture. Texts are UTF-8; a place
// holds one character of one column.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "../values/form_records.h"

// What a code takes; the conversion it makes; the reason of a refusal.
struct PictureCode {
    char code;
    bool (*takes)(uint32_t code_point); // of the character's first code point
    bool upper;                         // the character is taken in upper case
    const char *refusal;                // "a digit goes here"
};
// `\` before a character makes it a literal, a code character included.
inline constexpr char PICTURE_ESCAPE = '\\';

// One place of a picture: a code, or a literal character (UTF-8, one column).
struct PicturePlace {
    const PictureCode *code; // null for a literal
    std::string literal;     // the literal's UTF-8
};
struct Picture {
    std::vector<PicturePlace> places; // one a column
};

// The codes, in the order docs/form-entry.md lists them.
extern const PictureCode picture_codes[6];

// Reads a picture: 1 into *out; 0 with the reason in *why when it is empty, ends in an escape,
// has a literal that is not one column wide or may not be shown, or more than 255 places.
int picture_parse(const char *text, Picture *out, std::string *why);

// The number of code places.
int picture_code_places(const Picture &picture);

// One character typed at place i (a code's place), as UTF-8 of one grapheme: 1 with what goes
// in (in upper case where the code says so) in *out; 0 with the code's reason in *why.
int picture_take(const Picture &picture, int i, const std::string &grapheme, std::string *out,
                 const char **why);

// The value as its picture shows it, into out: the characters of a value held without literals
// in the code places in order, the literals between them; a value held with its literals as it
// is. Places without a character are blanks.
std::string picture_show(const Picture &picture, const char *value, bool with_literals);

// The characters of a value in its places (each place's grapheme, " " for none): a value held
// with its literals taken place by place, one held without them filling the code places in
// order. False when the value does not fit the picture (too long, a character a place does not
// take, a literal that differs).
bool picture_places(const Picture &picture, const char *value, bool with_literals,
                    std::vector<std::string> *cells);

// The stored value of the cells: "" when no code place is filled; otherwise every code place
// must be (false when one is not), with the literals where with_literals asks for them.
bool picture_value(const Picture &picture, const std::vector<std::string> &cells,
                   bool with_literals, std::string *value);

// The field's picture when it has one that reads (values/form_records.h: additions.picture).
bool picture_of(const FormField *field, Picture *out);

// Whether the text is a picture for the field (a text field whose width is the picture's number
// of places): null when it is, else the reason, in a static buffer that the next call overwrites.
const char *picture_check(const FormField &field, const char *text);
