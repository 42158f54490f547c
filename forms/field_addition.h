// What the second version of form files adds to a field, one row per addition: its tag in the
// file, its key in form sources, the shape of its bytes, the field types that take it and the
// member of FieldAdditions (values/form_records.h) that holds it. The reader, formtool's compile
// and dump walk this table; a new addition is a row here, a member there, and what the entry loop
// does with it (docs/form-source.md lists the tags).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../values/form_records.h"
#include "../values/picture.h"

// The shape of an addition's bytes, which is also its shape in a form source.
enum class AdditionShape : uint8_t {
    FLAG,  // no bytes: present is yes; true or false in the source (false writes nothing)
    NAMED, // one byte, a value of the row's names; one of the names in the source
    TEXT,  // 1 to `most` bytes of UTF-8 without a NUL; a text in the source
    COUNT, // one byte from 1 to `most`; an integer in the source
};

struct AdditionName {
    const char *name; // in form sources, as source_names.h matches names
    uint8_t value;    // never 0, which is the addition absent
};

// Tags of fields' additions. Those with FORM_ADDITION_REQUIRED (forms/form_layout.h) change what
// a value may be, so that a reader without their row refuses the file; the others only help the
// user, and such a reader skips them. Tags 0x0100 to 0x01FF and 0x8100 to 0x81FF are for dates,
// required fields, pictures, prompt and help texts, rules across fields, empty numbers,
// autoskip, asterisks and the calendar; 0x0200 to 0x02FF and 0x8200 to 0x82FF for long and
// multi-line texts.
enum : uint16_t {
    ADD_PROMPT = 0x0101,        // TEXT: the prompt line
    ADD_HELP = 0x0102,          // TEXT: F1's help text
    ADD_DATE_FORMAT = 0x8101,   // NAMED: a date field's layout of date_formats
    ADD_REQUIRED = 0x8102,      // FLAG: the field must be filled in
    ADD_PICTURE = 0x8103,       // TEXT: a text field's picture
    ADD_KEEP_LITERALS = 0x8104, // FLAG: its value holds the picture's literals
    ADD_REQUIRED_IF = 0x8105,   // TEXT: a logical field's name (forms/field_rule.h)
    ADD_NOT_BEFORE = 0x8106,    // TEXT: a date field's name
    ADD_NOT_AFTER = 0x8107,     // TEXT: a date field's name
    ADD_NOT_ABOVE = 0x8108,     // TEXT: a number or decimal field's name
    ADD_AUTOSKIP = 0x0103,      // FLAG: move on when the field is full
    ADD_MAY_BE_EMPTY = 0x8109,  // FLAG: a number or decimal that may hold no value
    ADD_MASKED = 0x810A,        // FLAG: a text shown as asterisks (not a note)
    ADD_COLUMNS = 0x8201,       // COUNT: the columns a text shows, the rest scrolled in them
    ADD_LINES = 0x8202,         // COUNT: the rows of a multi-line text (a note), word-wrapped
};

// The names of date_formats, in its order.
inline constexpr auto date_format_names = [] {
    std::array<AdditionName, std::size(date_formats)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = {date_formats[i].name, date_formats[i].format};
    return names;
}();

struct FieldAdditionInfo {
    uint16_t tag;
    const char *key; // in [[field]] tables
    AdditionShape shape;
    uint8_t types = 0;                        // bit 1 << FieldType per type; 0: every type
    uint8_t FieldAdditions::*byte = nullptr;  // FLAG (0 or 1), NAMED and COUNT (0 absent)
    char *FieldAdditions::*text = nullptr;    // TEXT (null absent)
    std::span<const AdditionName> names = {}; // NAMED
    uint16_t most = 0;                        // TEXT: the most bytes; COUNT: the largest
    // TEXT: null when the text suits the field (its record read), else the reason; null: any.
    const char *(*check)(const FormField &field, const char *text) = nullptr;
};

// The longest an addition of any row may be, in bytes.
enum { FIELD_ADDITION_MOST = 1020 };

inline constexpr FieldAdditionInfo field_additions[] = {
    {.tag = ADD_PROMPT,
     .key = "prompt",
     .shape = AdditionShape::TEXT,
     .text = &FieldAdditions::prompt,
     .most = 255},
    {.tag = ADD_HELP,
     .key = "help",
     .shape = AdditionShape::TEXT,
     .text = &FieldAdditions::help,
     .most = FIELD_ADDITION_MOST},
    {.tag = ADD_DATE_FORMAT,
     .key = "format",
     .shape = AdditionShape::NAMED,
     .types = 1 << FT_DATE,
     .byte = &FieldAdditions::date_format,
     .names = date_format_names},
    {.tag = ADD_REQUIRED,
     .key = "required",
     .shape = AdditionShape::FLAG,
     .types = 1 << FT_TEXT | 1 << FT_DATE | 1 << FT_CHOICE | 1 << FT_NUMBER | 1 << FT_DECIMAL,
     .byte = &FieldAdditions::required},
    {.tag = ADD_PICTURE,
     .key = "picture",
     .shape = AdditionShape::TEXT,
     .types = 1 << FT_TEXT,
     .text = &FieldAdditions::picture,
     .most = FIELD_ADDITION_MOST,
     .check = picture_check},
    {.tag = ADD_KEEP_LITERALS,
     .key = "keep_literals",
     .shape = AdditionShape::FLAG,
     .types = 1 << FT_TEXT,
     .byte = &FieldAdditions::keep_literals},
    {.tag = ADD_REQUIRED_IF,
     .key = "required_if",
     .shape = AdditionShape::TEXT,
     .types = 1 << FT_TEXT | 1 << FT_DATE | 1 << FT_CHOICE,
     .text = &FieldAdditions::required_if,
     .most = FIELD_NAME_SIZE - 1},
    {.tag = ADD_NOT_BEFORE,
     .key = "not_before",
     .shape = AdditionShape::TEXT,
     .types = 1 << FT_DATE,
     .text = &FieldAdditions::not_before,
     .most = FIELD_NAME_SIZE - 1},
    {.tag = ADD_NOT_AFTER,
     .key = "not_after",
     .shape = AdditionShape::TEXT,
     .types = 1 << FT_DATE,
     .text = &FieldAdditions::not_after,
     .most = FIELD_NAME_SIZE - 1},
    {.tag = ADD_NOT_ABOVE,
     .key = "not_above",
     .shape = AdditionShape::TEXT,
     .types = 1 << FT_NUMBER | 1 << FT_DECIMAL,
     .text = &FieldAdditions::not_above,
     .most = FIELD_NAME_SIZE - 1},
    {.tag = ADD_AUTOSKIP,
     .key = "autoskip",
     .shape = AdditionShape::FLAG,
     .types = 1 << FT_NUMBER | 1 << FT_DECIMAL | 1 << FT_TEXT | 1 << FT_DATE,
     .byte = &FieldAdditions::autoskip},
    {.tag = ADD_MAY_BE_EMPTY,
     .key = "empty",
     .shape = AdditionShape::FLAG,
     .types = 1 << FT_NUMBER | 1 << FT_DECIMAL,
     .byte = &FieldAdditions::may_be_empty},
    {.tag = ADD_MASKED,
     .key = "masked",
     .shape = AdditionShape::FLAG,
     .types = 1u << FT_TEXT,
     .byte = &FieldAdditions::masked},
    {.tag = ADD_COLUMNS,
     .key = "columns",
     .shape = AdditionShape::COUNT,
     .types = 1u << FT_TEXT,
     .byte = &FieldAdditions::columns,
     .most = 255},
    {.tag = ADD_LINES,
     .key = "lines",
     .shape = AdditionShape::COUNT,
     .types = 1u << FT_TEXT,
     .byte = &FieldAdditions::lines,
     .most = 255},
};

// The form's own additions, in the list after the form header: each a byte of a named value.
enum : uint16_t {
    ADD_CONFIRM_CANCEL = 0x0110, // NAMED: FORM_CONFIRM_ASK or FORM_CONFIRM_NEVER
    ADD_LANGUAGE = 0x0111,       // NAMED: FORM_LANGUAGE_*
};
struct FormAdditionInfo {
    uint16_t tag;
    const char *key; // in the [form] table
    uint8_t FormAdditions::*byte;
    std::span<const AdditionName> names; // written as the names, or for yes-no as true and false
    bool yes_no;                         // true and false in the source: the first name, the second
};
inline constexpr AdditionName confirm_names[] = {{"yes", FORM_CONFIRM_ASK},
                                                 {"no", FORM_CONFIRM_NEVER}};
inline constexpr AdditionName language_names[] = {{"en", FORM_LANGUAGE_EN},
                                                  {"de", FORM_LANGUAGE_DE}};
inline constexpr FormAdditionInfo form_additions[] = {
    {ADD_CONFIRM_CANCEL, "confirm_cancel", &FormAdditions::confirm_cancel, confirm_names, true},
    {ADD_LANGUAGE, "language", &FormAdditions::language, language_names, false},
};

// Whether a row of form_additions has the tag.
bool form_addition_known(uint16_t tag);
// Stores the form's addition of `tag` (bytes[0..size)) into *additions: ADDITION_TAKEN, or
// ADDITION_UNKNOWN for a tag no row has, or ADDITION_BAD (not one byte of a named value, or the
// form has it already).
int form_addition_take(FormAdditions *additions, uint16_t tag, const uint8_t *bytes,
                       std::size_t size);
// Appends the form's list of additions, as the file holds it, to *out.
void form_additions_write(const FormAdditions &additions, std::string *out);

// The row of a tag; null for a tag that no row names.
const FieldAdditionInfo *field_addition_info(uint16_t tag);
// Whether the type takes the row's addition.
bool field_addition_fits(const FieldAdditionInfo &row, FieldType type);
// Whether the field holds the row's addition.
bool field_addition_present(const FieldAdditions &additions, const FieldAdditionInfo &row);

// Results of field_addition_take.
enum {
    ADDITION_TAKEN = 0,    // stored in the field
    ADDITION_UNKNOWN = 1,  // no row has the tag: the reader skips it or refuses the file
    ADDITION_BAD = 2,      // the bytes do not fit the row (size, UTF-8, a value without a name),
                           // the field's type does not take it, or the field has it already
    ADDITION_NO_MEMORY = 3 // a text could not be allocated
};
// Stores the addition of `tag` whose bytes are bytes[0..size) into the field's additions; the
// field is unchanged unless the result is ADDITION_TAKEN.
int field_addition_take(FormField *field, uint16_t tag, const uint8_t *bytes, std::size_t size);

// Appends the list of the field's additions as a second-version file holds it (a count word,
// then each addition's tag, size and bytes, in the order of the table) to *out.
void field_additions_write(const FieldAdditions &additions, std::string *out);

// Frees the texts of the additions and empties them.
void field_additions_free(FieldAdditions *additions);
