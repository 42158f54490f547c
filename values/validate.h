// Whether a value may be stored in a field: its type, width, decimals and limits.
#pragma once

#include <cstdint>

#include "../values/form_records.h"

// 1 when the candidate is valid for the field, 0 when it is not.
uint8_t field_validate(const FieldValue *value, const FormField *field);

// The whole numbers that field_validate lets through for a number field: those that its width
// can show (below 10^w, above -10^(w-1)) within the 32-bit range and its limits, as
// [*low, *high]; *low > *high when there is none.
void field_number_range(const FormField *field, int64_t *low, int64_t *high);
