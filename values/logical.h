// Logical values (a byte: 0 false, anything else true) as words, and items of choice lists
// (texts of items separated by CHOICE_SEPARATOR).
#pragma once

#include <cstdint>

typedef uint8_t LogicalStyle;
enum : uint8_t {
    LS_TRUE_FALSE = 1,
    LS_YES_NO = 2,
    LS_ON_OFF = 3,
    LS_JA_NEIN = 4,
};

constexpr char CHOICE_SEPARATOR = '^';

// 1 true, 0 false, 2 not one of the style's words (exact, case-sensitive, no blanks removed).
uint8_t logical_parse(const char *text, LogicalStyle style);

// Results of logical_parse_typed beyond 1 (true), 0 (false) and 2 (no word).
enum : uint8_t { LOGICAL_AMBIGUOUS = 3 };

// A word that a user typed for a logical value of the style: one of the style's words, or TRUE or
// FALSE (in every style, as scripts write them), in any case, or a beginning of them that only
// the words of one value have ("YE" YES, "F" FALSE, "OF" OFF). 1 true, 0 false; 2 the beginning
// of none (the empty text too); LOGICAL_AMBIGUOUS the beginning of words of both values ("O"
// under ON/OFF). The text is taken as it is, blanks included. `also` names a style whose words
// are taken too (a form's language: LS_JA_NEIN), 0 none.
uint8_t logical_parse_typed(const char *text, LogicalStyle style, LogicalStyle also = 0);

// The style's word for the value (0 false, anything else true; LS_ON_OFF gives "1"/"0" for width
// 1; an unknown style "+++++"/"-----"), in a static buffer that the next call overwrites.
const char *logical_text(uint8_t value, LogicalStyle style, uint8_t width);

// The longest item that choice_item gives, in bytes: the longest list of a form file.
enum { CHOICE_ITEM_MAX = 1020 };

// Item `index` (0 for the first) of the list, in a static buffer of CHOICE_ITEM_MAX bytes and a
// NUL that the next call overwrites; empty when the list has no such item; a longer item is cut
// at CHOICE_ITEM_MAX bytes.
const char *choice_item(uint16_t index, char separator, const char *list);
