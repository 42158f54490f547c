// Values of each shape to and from their record bytes, and the checks that every row of the type
// table fits the record.
#include "forms/field_type.h"

namespace
{

// Each type has one row, its limits fit the 16 bytes from FIELD_RECORD_LIMITS and its value the 8
// from FIELD_RECORD_VALUE; an item count needs a value of one byte before it.
constexpr bool rows_fit_the_record()
{
    for (const FieldTypeInfo &info : field_types) {
        if (field_type_info(info.type) != &info)
            return false;
        if (field_type_limit_offset(info, 2) > FIELD_RECORD_ATTR)
            return false;
        if (FIELD_RECORD_VALUE + value_shape_size(info.value) > int{FORM_FIELD_RECORD_SIZE})
            return false;
        if (info.trailing == TrailingData::ITEMS &&
            FIELD_RECORD_VALUE + value_shape_size(info.value) != FIELD_RECORD_ITEM_COUNT)
            return false;
    }
    return true;
}
static_assert(rows_fit_the_record());

} // namespace

FieldValue field_type_load(ValueShape shape, const uint8_t *at)
{
    FieldValue value{};
    switch (shape) {
    case ValueShape::INT32:
        value.number = form_layout_int32(at);
        break;
    case ValueShape::BINARY64:
        value.decimal = form_layout_binary64(at);
        break;
    case ValueShape::DATE_WORD:
        value.date = form_layout_word(at);
        break;
    case ValueShape::LOGICAL:
        value.logical = at[0];
        break;
    case ValueShape::ITEM:
        value.choice = at[0];
        break;
    case ValueShape::NONE:
    case ValueShape::TEXT:
        break;
    }
    return value;
}

void field_type_store(ValueShape shape, const FieldValue &value, uint8_t *at)
{
    switch (shape) {
    case ValueShape::INT32:
        form_layout_put_int32(at, value.number);
        break;
    case ValueShape::BINARY64:
        form_layout_put_binary64(at, value.decimal);
        break;
    case ValueShape::DATE_WORD:
        form_layout_put_word(at, value.date);
        break;
    case ValueShape::LOGICAL:
        at[0] = value.logical;
        break;
    case ValueShape::ITEM:
        at[0] = value.choice;
        break;
    case ValueShape::NONE:
    case ValueShape::TEXT:
        break;
    }
}
