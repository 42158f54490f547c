// Forms made in code: a form and its fields described as plain records, written as the form
// source that says the same (docs/form-source.md) and loaded through the form-source compiler, so
// that a form built here takes the checks, the defaults and the file format of a compiled one.
// Texts are in the program's text mode (ui/text.h), as everywhere in a Form: code page 437 bytes,
// or in TEXT_UTF8 UTF-8, where a built form is of version 2 and its fields take any script. Part
// of the library form_source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../ui/frame.h"
#include "../values/form_records.h"

// The form: its size with the frame, its colour (the frame, the blank inside and every field
// that names none) and its frame style; `source`, more keys of the form's table as lines of form
// source (docs/form-source.md: "language = \"de\"\nconfirm_cancel = true"), for what has no
// member here.
struct FormSpec {
    uint8_t width = 0;                     // columns, both frame columns included
    uint8_t height = 0;                    // rows, both frame lines included
    TextAttr attr = 0x07;                  // make_attr(fg, bg)
    FrameStyle frame_style = FRAME_SINGLE; // FRAME_SINGLE, FRAME_DOUBLE or FRAME_BLANK
    const char *source = nullptr;          // more keys of [form]; null for none
};

// One field. Members left at their defaults are not written, so the compiler's defaults hold: a
// text's width is that of its initial text, a date's its fixed width, the colour the form's.
// Written with designated initializers in this order: {.name = "fee", .type = FT_DECIMAL, ...}.
// The field's additions (required, prompt, help, format, picture, lines and the rest) are lines
// of form source in `source` ("required = true\nprompt = \"Date of birth\""); a form with any is
// of version 2, which a program in UTF-8 (TEXT_UTF8) loads.
struct FieldSpec {
    const char *name = "";              // at most 8 characters; "" for a field not found by name
    FieldType type = FT_TEXT;           // FT_NUMBER .. FT_CHOICE
    uint8_t col = 1;                    // 1 is the first column inside the frame
    uint8_t row = 1;                    // 1 is the first row under the top frame line
    uint8_t width = 0;                  // display width (a text's longest); 0: the default
    int attr = -1;                      // TextAttr of the field's text; -1: the form's
    uint8_t flags = 0;                  // FF_PROTECTED, FF_HIDDEN, FF_MARK1..3
    uint8_t decimals = 0;               // FT_DECIMAL: decimals shown
    uint8_t style = 0;                  // FT_DATE: DateOrder; FT_LOGICAL: LogicalStyle
    FieldValue value{};                 // the initial value of all types but FT_TEXT
    const char *text = nullptr;         // FT_TEXT only: the initial text; null for none
    const char *extra = nullptr;        // FT_TEXT only: the extra text; null for none
    const char *const *items = nullptr; // FT_CHOICE: the items, then a null
    bool has_min = false;               // number, decimal, date: min is a lower limit
    FieldValue min{};
    bool has_max = false; // the same for max
    FieldValue max{};
    const char *source = nullptr; // more keys of the field's table, as lines; null for none
};

// Builds the form of `count` fields into the Form (released first when it holds one, as
// form_load does). 1 loaded (FS_LOADED), with the warnings in *messages; 2 refused (FS_EMPTY,
// nothing held), with the errors in *messages. Messages are lines "form_build: field N: ..."
// ("form_build: form: ..." for the form's own), each ended by a newline, with the compiler's
// words; messages may be null.
int form_build(Form *form, const FormSpec &form_shape, const FieldSpec *fields, std::size_t count,
               std::string *messages = nullptr);

// The form source that form_build compiles, to read or to keep as a file for formtool.
std::string form_build_source(const FormSpec &form_shape, const FieldSpec *fields,
                              std::size_t count);
