// Whether a value may be stored in a field: its type, width, decimals and limits.
#pragma once

#include "../values/form_records.h"

// 1 when the candidate is valid for the field, 0 when it is not.
uint8_t field_validate(const FieldValue *value, const FormField *field);
