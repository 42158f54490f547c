// The facts of each field type in one table: its name in form sources, where its initial value
// and limits are stored and in what shape, what data trails its record, what its style byte
// means. The reader, formtool's compile and dump and its lint walk this table; a new type is a
// row here and its cases in field_validate and field_display_text.
#pragma once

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

struct FieldTypeInfo {
    FieldType type;
    const char *name;                     // in form sources and messages
    ValueShape value = ValueShape::NONE;  // the initial value, at FIELD_RECORD_VALUE
    ValueShape limits = ValueShape::NONE; // min at FIELD_RECORD_LIMITS, max right after it
    TrailingData trailing = TrailingData::NONE;
    StyleMeaning style = StyleMeaning::NONE;
    bool uses_decimals = false; // the decimals byte counts
    uint8_t fixed_width = 0;    // the display text's own width whatever `width` says; 0 none
};

inline constexpr FieldTypeInfo field_types[] = {
    {.type = FT_NUMBER, .name = "number", .value = ValueShape::INT32, .limits = ValueShape::INT32},
    {.type = FT_DECIMAL,
     .name = "decimal",
     .value = ValueShape::BINARY64,
     .limits = ValueShape::BINARY64,
     .uses_decimals = true},
    {.type = FT_TEXT, .name = "text", .value = ValueShape::TEXT, .trailing = TrailingData::TEXTS},
    {.type = FT_DATE,
     .name = "date",
     .value = ValueShape::DATE_WORD,
     .limits = ValueShape::DATE_WORD,
     .style = StyleMeaning::DATE_ORDER,
     .fixed_width = DATE_TEXT_LENGTH},
    {.type = FT_LOGICAL,
     .name = "logical",
     .value = ValueShape::LOGICAL,
     .style = StyleMeaning::LOGICAL_STYLE},
    {.type = FT_CHOICE,
     .name = "choice",
     .value = ValueShape::ITEM,
     .trailing = TrailingData::ITEMS},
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
