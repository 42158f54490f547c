// The facts of each field type in one table: its name in form sources, where its initial value
// and limits are stored and in what shape, what data trails its record, what its style byte
// means, and how a user types into it. The reader, the entry loop, formtool's compile, dump, run
// and --set and its lint walk this table; a new type is a row here and its cases in
// field_validate and field_display_text (docs/architecture.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include "../forms/form_layout.h"
#include "../values/date.h"
#include "../values/form_records.h"

// The shape of a stored value (an initial value or a limit), which is also its shape in a form
// source.
enum class ValueShape : uint8_t {
    NONE,      // nothing stored
    INT32,     // signed 32-bit; an integer in the source
    BINARY64,  // binary64; a number in the source, or a text for a NaN of another sign or payload
    DATE_WORD, // word: a DayNumber or a date code; a date, a date word or a day number
    LOGICAL,   // byte, 0 false; true, false or a byte
    ITEM,      // byte, the 1-based chosen item; a byte
    TEXT,      // the initial text, which trails the record; a text
};

// What follows a field's record in the file.
enum class TrailingData : uint8_t {
    NONE,
    TEXTS, // with has_init_text `width` bytes of initial text; with has_extra_text a length byte
           // and the extra text
    ITEMS, // a length byte and the item list; FIELD_RECORD_ITEM_COUNT holds the item count
};

// What the style byte of a field holds.
enum class StyleMeaning : uint8_t {
    NONE,          // nothing; any byte
    DATE_ORDER,    // a DateOrder
    LOGICAL_STYLE, // a LogicalStyle
};

// How the entry loop (form_edit) lets a user type into a field of the type.
enum class EntryKind : uint8_t {
    NONE,    // not editable: the loop passes over the field
    LINE,    // its text on the line editor's steps, in insert or overwrite mode
    DATE,    // the places of a date's mask, always overwritten, or a word (forms/date_entry.h)
    LOGICAL, // a word of its style typed, or Space; the value shown in place
    CHOICE,  // Space, + and - step through the items, F2 the pick list, Del and Backspace none
};

struct LineEditField;

// The characters a LINE field takes, as the line editor's filter (ui/line_edit.h): the character
// to put in, or 0 to refuse it with a beep. The entry loop gives it the FormField as context.
typedef TextChar (*EntryFilter)(const LineEditField *field, TextChar ch, void *context);
// Reads a text typed into the field, or given to formtool's --set, as a value of its type: 1 read
// into *value; 0 when the text is none, with the reason in the user's words in reason (size
// bytes) and *value unchanged. Width and limits are checked later (field_entry_store).
typedef int (*EntryReader)(const FormField *field, const char *text, FieldValue *value,
                           char *reason, std::size_t size);

// Why a value that field_validate refuses, or that the field's width cannot show, is refused, in
// the user's words ("must be between 5 and 500"), into reason (size bytes).
typedef void (*EntryRefusal)(const FormField *field, char *reason, std::size_t size);

// The readers, filters and refusals of the types below (forms/field_entry.cpp,
// forms/date_entry.cpp).
int field_entry_read_number(const FormField *, const char *, FieldValue *, char *, std::size_t);
int field_entry_read_decimal(const FormField *, const char *, FieldValue *, char *, std::size_t);
int field_entry_read_text(const FormField *, const char *, FieldValue *, char *, std::size_t);
int date_entry_read(const FormField *, const char *, FieldValue *, char *, std::size_t);
int field_entry_read_logical(const FormField *, const char *, FieldValue *, char *, std::size_t);
int field_entry_read_choice(const FormField *, const char *, FieldValue *, char *, std::size_t);
TextChar field_entry_accept_number(const LineEditField *, TextChar, void *);
TextChar field_entry_accept_decimal(const LineEditField *, TextChar, void *);
TextChar field_entry_accept_text(const LineEditField *, TextChar, void *);
void field_entry_refuse_number(const FormField *, char *, std::size_t);
void field_entry_refuse_decimal(const FormField *, char *, std::size_t);
void field_entry_refuse_text(const FormField *, char *, std::size_t);
void date_entry_refuse(const FormField *, char *, std::size_t);
void field_entry_refuse_choice(const FormField *, char *, std::size_t);

struct FieldTypeInfo {
    FieldType type;
    const char *name;                     // in form sources and messages
    ValueShape value = ValueShape::NONE;  // the initial value, at FIELD_RECORD_VALUE
    ValueShape limits = ValueShape::NONE; // min at FIELD_RECORD_LIMITS, max right after it
    TrailingData trailing = TrailingData::NONE;
    StyleMeaning style = StyleMeaning::NONE;
    bool uses_decimals = false; // the decimals byte counts
    uint8_t fixed_width = 0;    // the display text's own width whatever `width` says; 0 none
    EntryKind entry = EntryKind::NONE;
    EntryReader read = nullptr;      // typed text to a value; every kind but NONE has one
    EntryFilter accept = nullptr;    // LINE: the characters it takes; null takes every one
    EntryRefusal refusal = nullptr;  // null: "not accepted"
    bool replaced_by_typing = false; // LINE: the first character typed at the start of the field,
                                     // before any change, replaces its whole text
    bool paste_typed = false;        // a paste goes in as typed characters; else it is read whole
                                     // as one value, or refused
};

inline constexpr FieldTypeInfo field_types[] = {
    {.type = FT_NUMBER,
     .name = "number",
     .value = ValueShape::INT32,
     .limits = ValueShape::INT32,
     .entry = EntryKind::LINE,
     .read = field_entry_read_number,
     .accept = field_entry_accept_number,
     .refusal = field_entry_refuse_number,
     .replaced_by_typing = true},
    {.type = FT_DECIMAL,
     .name = "decimal",
     .value = ValueShape::BINARY64,
     .limits = ValueShape::BINARY64,
     .uses_decimals = true,
     .entry = EntryKind::LINE,
     .read = field_entry_read_decimal,
     .accept = field_entry_accept_decimal,
     .refusal = field_entry_refuse_decimal,
     .replaced_by_typing = true},
    {.type = FT_TEXT,
     .name = "text",
     .value = ValueShape::TEXT,
     .trailing = TrailingData::TEXTS,
     .entry = EntryKind::LINE,
     .read = field_entry_read_text,
     .accept = field_entry_accept_text,
     .refusal = field_entry_refuse_text,
     .paste_typed = true},
    {.type = FT_DATE,
     .name = "date",
     .value = ValueShape::DATE_WORD,
     .limits = ValueShape::DATE_WORD,
     .style = StyleMeaning::DATE_ORDER,
     .fixed_width = DATE_TEXT_LENGTH,
     .entry = EntryKind::DATE,
     .read = date_entry_read,
     .refusal = date_entry_refuse},
    {.type = FT_LOGICAL,
     .name = "logical",
     .value = ValueShape::LOGICAL,
     .style = StyleMeaning::LOGICAL_STYLE,
     .entry = EntryKind::LOGICAL,
     .read = field_entry_read_logical},
    {.type = FT_CHOICE,
     .name = "choice",
     .value = ValueShape::ITEM,
     .trailing = TrailingData::ITEMS,
     .entry = EntryKind::CHOICE,
     .read = field_entry_read_choice,
     .refusal = field_entry_refuse_choice},
};

// The row of a type; null for a type that no row names (such a field has no value, limits or
// trailing data, and the forms engine refuses to get or set it).
constexpr const FieldTypeInfo *field_type_info(FieldType type)
{
    for (const FieldTypeInfo &info : field_types)
        if (info.type == type)
            return &info;
    return nullptr;
}

// The row of the field's type when the entry loop can edit it: its type has a row and an
// EntryKind other than NONE; null otherwise.
constexpr const FieldTypeInfo *field_type_editable(const FormField *field)
{
    const FieldTypeInfo *info = field_type_info(field->type);
    return info != nullptr && info->entry != EntryKind::NONE ? info : nullptr;
}

// The columns that the display text of a field of the type takes: a date's layout (eight, or ten
// with a four-digit year), else the field's width.
constexpr int field_shown_width(const FieldTypeInfo *info, const FormField &field)
{
    if (info == nullptr || info->fixed_width == 0)
        return field.width;
    if (info->value == ValueShape::DATE_WORD)
        if (const DateFormatLayout *row = date_format_row(field.additions.date_format))
            return date_layout_length(row->layout);
    return info->fixed_width;
}

// Whether the field is edited as a text on a work line: LINE and DATE.
constexpr bool field_type_edited_as_text(const FieldTypeInfo &info)
{
    return info.entry == EntryKind::LINE || info.entry == EntryKind::DATE;
}

// Bytes that a value of the shape takes in the record: 0 for NONE and for TEXT, which trails.
constexpr int value_shape_size(ValueShape shape)
{
    switch (shape) {
    case ValueShape::INT32:
        return 4;
    case ValueShape::BINARY64:
        return 8;
    case ValueShape::DATE_WORD:
        return 2;
    case ValueShape::LOGICAL:
    case ValueShape::ITEM:
        return 1;
    case ValueShape::NONE:
    case ValueShape::TEXT:
        break;
    }
    return 0;
}

// The record offset of the type's min (limit 0) or max (limit 1).
constexpr int field_type_limit_offset(const FieldTypeInfo &info, int limit)
{
    return FIELD_RECORD_LIMITS + limit * value_shape_size(info.limits);
}

// The value of the shape stored at `at`, in the FieldValue member of that shape; all zeros for
// NONE and TEXT, which the record does not hold.
FieldValue field_type_load(ValueShape shape, const uint8_t *at);
// Stores the value of the shape at `at`, in value_shape_size(shape) bytes.
void field_type_store(ValueShape shape, const FieldValue &value, uint8_t *at);
