// The records of a form in memory: the Form, its FormField records and one field's FieldValue,
// with the field types, flag bits, date codes and form states. The field-value functions and the
// forms engine work on them; this header sits below both and declares no function.
#pragma once

#include <cstdint>

#include "../ui/console.h"
#include "../values/date.h"

enum : uint8_t {
    FT_NUMBER = 1,  // signed 32-bit
    FT_DECIMAL = 2, // binary64
    FT_TEXT = 3,    // at most `width` characters
    FT_DATE = 4,    // DayNumber
    FT_LOGICAL = 5, // byte, 0 false
    FT_CHOICE = 6,  // byte, 1-based item of choice_list
};
typedef uint8_t FieldType;

// Flag bits of a field.
enum : uint8_t {
    FF_MARK1 = 0x01,     // a mark for the form's user
    FF_HIDDEN = 0x02,    // drawn in its background colour
    FF_PROTECTED = 0x04, // refused by form_get_field and form_set_field; only the file sets it
    FF_MARK2 = 0x08,
    FF_MARK3 = 0x10,
};

// Stored date words that name a day relative to the day of loading: the code of each of
// date_words (values/date.h), in its order.
enum : uint16_t {
    DATE_KW_YESTERDAY = 0xFFFD,
    DATE_KW_TODAY = 0xFFFE,
    DATE_KW_TOMORROW = 0xFFFF,
};

// Each date code with the word of date_to_days that gives its day.
struct DateCode {
    uint16_t code;
    const char *word;
};
inline constexpr DateCode date_codes[] = {
    {DATE_KW_YESTERDAY, date_words[0].word},
    {DATE_KW_TODAY, date_words[1].word},
    {DATE_KW_TOMORROW, date_words[2].word},
};
static_assert(sizeof date_codes / sizeof *date_codes == sizeof date_words / sizeof *date_words);
static_assert(date_words[0].days == -1 && date_words[1].days == 0 && date_words[2].days == 1);

// Whether a stored date word is one of the codes rather than a day number.
constexpr bool is_date_code(uint16_t word)
{
    return word >= DATE_KW_YESTERDAY;
}

enum : uint8_t { FS_EMPTY = 0, FS_LOADED = 1, FS_OPEN = 2 };

// How a field holds its texts (its text, extra text and items; FormField::text_kind), which the
// form file's version and the program's text mode (ui/text.h) decide when the form is loaded.
enum : uint8_t {
    FIELD_TEXT_CP437 = 0,      // code page 437 bytes, one a column: a first-version form read
                               // in TEXT_CP437
    FIELD_TEXT_UTF8_CP437 = 1, // UTF-8 of code page 437's characters only: a first-version form
                               // read in TEXT_UTF8, its texts converted
    FIELD_TEXT_UTF8 = 2,       // UTF-8 of any script, measured in columns: a second-version form
};

// Bytes a text field's buffer holds per column of its width when its texts are UTF-8, as the
// line editor keeps a field's text within 4 bytes a column (ui/line_edit.h).
enum { FIELD_TEXT_BYTES_PER_COLUMN = 4 };

enum { FORM_MAX_FIELDS = 128, FIELD_NAME_SIZE = 9 };

// One field's value, in the shape of the field's type.
union FieldValue {
    int32_t number;   // FT_NUMBER
    double decimal;   // FT_DECIMAL
    const char *text; // FT_TEXT: the text to store, or the caller's buffer to copy into
    DayNumber date;   // FT_DATE
    uint8_t logical;  // FT_LOGICAL
    uint8_t choice;   // FT_CHOICE
};

// Consulted by form_set_field before a value is stored, with the caller's own candidate: 0
// refuses it, anything else accepts it. The callback may change the candidate; what it leaves
// is checked again and stored.
typedef int16_t (*FieldChangeProc)(int16_t field_number, FieldValue *candidate);

// What a second-version form file adds to a field (forms/field_addition.h holds one row per
// addition: its tag, its key in form sources, its shape). Every member starts at 0 or null,
// which is the field as a first-version file has it; the texts are UTF-8, owned by the field.
struct FieldAdditions {
    char *prompt;           // the line shown on the message row while the field is current;
                            // null none
    char *help;             // F1's text for the field, shown in a message box; null: the
                            // program's help
    DateFormat date_format; // FT_DATE: a layout of date_formats with a four-digit year; 0 the
                            // DateOrder's of two digits
    uint8_t required;       // 1: the field may not be left or the form accepted while it is
                            // empty (a text, a date, a choice)
    char *picture;          // FT_TEXT: its picture (values/picture.h), one place a column of
                            // its width; null none
    uint8_t keep_literals;  // 1: a pictured value is stored with the picture's literals
    char *required_if;      // texts, dates, choices: the name of a logical field that, true,
                            // makes this one required on accept; null none
    char *not_before;       // FT_DATE: a date field this one may not lie before; null none
    char *not_after;        // FT_DATE: a date field this one may not lie after; null none
    char *not_above;        // numbers, decimals: a number field this one may not be above
    uint8_t autoskip;       // 1: typing the field's last place moves on to the next field
    uint8_t may_be_empty;   // numbers, decimals: 1 when the field may hold no value at all
    uint8_t is_empty;       // with may_be_empty: 1 while it holds none (value 0); not stored,
                            // set at loading for an initial value of 0, cleared by every store
    uint8_t language;       // the form's FormAdditions::language, given to each field at loading
    uint8_t columns;        // FT_TEXT: the columns shown, the text scrolled in them; 0: its
                            // width
    uint8_t lines;          // FT_TEXT: the rows of a note, word-wrapped, each `columns` wide
                            // (0: its width divided by the rows); 0: one row
    uint8_t masked;         // FT_TEXT of one row: 1 shows a '*' for each column its text takes,
                            // edited and at rest; the value is the text typed
};

struct FormField {
    char name[FIELD_NAME_SIZE]; // NUL-terminated, at most 8 characters; empty: not found by name
    FieldType type;             // 1..6 for a usable field
    uint8_t width;              // display width; maximum length of a text
    uint8_t decimals;           // FT_DECIMAL only
    uint8_t style;              // FT_DATE: DateOrder; FT_LOGICAL: LogicalStyle
    uint8_t col;                // 1 is the first column inside the frame
    uint8_t row;                // 1 is the first row under the top frame line
    uint8_t has_min;            // min holds a lower limit (number, decimal, date)
    uint8_t has_max;            // max holds an upper limit
    uint8_t has_init_text;      // FT_TEXT: an initial text followed the record
    uint8_t has_extra_text;     // FT_TEXT: an extra text followed
    FieldValue min;             // inclusive; dates as day numbers once loaded
    FieldValue max;             // inclusive
    TextAttr attr;              // colour of the field's text
    uint8_t flags;              // FF_ bits
    FieldValue value;           // FT_TEXT: points to the field's own buffer of
                                // field_text_size(*this) bytes
    uint8_t choice_count;       // FT_CHOICE: number of items
    char *choice_list;          // FT_CHOICE: the items, NUL-terminated, owned by the field
    FieldChangeProc on_change;  // null after loading
    char *extra_text;           // FT_TEXT with has_extra_text: owned by the field; else null
    uint8_t text_kind;          // FIELD_TEXT_*: how the texts are held; the name is always the
                                // file's bytes (code page 437 but in a second-version form)
    FieldAdditions additions;   // all empty but in a second-version form that adds to the field
};

// The bytes of a text field's buffer, its NUL included: width + 1 for code page 437,
// FIELD_TEXT_BYTES_PER_COLUMN x width + 1 for UTF-8.
constexpr unsigned field_text_size(const FormField &field)
{
    return field.text_kind == FIELD_TEXT_CP437 ? field.width + 1u
                                               : FIELD_TEXT_BYTES_PER_COLUMN * field.width + 1u;
}

// What a second-version form file adds to the form as a whole (forms/field_addition.h:
// form_additions). 0 is the form as a first-version file has it.
enum : uint8_t { FORM_CONFIRM_PROGRAM = 0, FORM_CONFIRM_ASK = 1, FORM_CONFIRM_NEVER = 2 };
struct FormAdditions {
    uint8_t confirm_cancel = FORM_CONFIRM_PROGRAM; // whether Esc asks before it discards a
                                                   // changed form: the program's choice (0), yes
                                                   // (1), no (2)
    uint8_t language = 0; // FORM_LANGUAGE_*: words typed beside the English ones; 0 English only
};
enum : uint8_t { FORM_LANGUAGE_EN = 1, FORM_LANGUAGE_DE = 2 };

// Every member starts empty, so that `Form form;` is an empty Form as `Form form{}` is.
struct Form {
    uint16_t field_count = 0;                // 0..FORM_MAX_FIELDS
    TextAttr attr = 0;                       // frame and blank inside
    uint8_t col = 0;                         // screen column of the top-left corner while open
    uint8_t row = 0;                         // screen row of that corner while open
    uint8_t height = 0;                      // rows, both frame lines included
    uint8_t width = 0;                       // columns, both frame columns included
    FrameStyle frame_style = 0;              // 1 single, 2 double, other values blanks
    uint8_t state = FS_EMPTY;                // FS_EMPTY, FS_LOADED or FS_OPEN
    FormField *fields[FORM_MAX_FIELDS] = {}; // entries below field_count, in file order
    ConsoleWindow *saved_screen = nullptr;   // while open: the screen under the form, kept by the
                                             // console
    uint8_t version = 0;                     // once loaded: 1 or 2, the form file's version
    FormAdditions additions;                 // once loaded: what the file adds to the form
};
