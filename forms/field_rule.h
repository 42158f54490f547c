// Rules across fields, checked when a form is accepted: each a field's addition that names
// another field of the form (a logical field that makes this one required, a date this one may
// not lie before or after, a number this one may not be above). One row per rule; owns their
// reasons.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../values/form_records.h"

struct FieldRuleInfo {
    char *FieldAdditions::*other; // the other field's name, as form_find_field finds it
    uint8_t other_types;          // bit 1 << FieldType of each type the other may be
    // Whether the field keeps the rule, given the other field; else the reason into out.
    bool (*holds)(const FormField &field, const FormField &other, char *out, std::size_t size);
};

extern const FieldRuleInfo field_rules[4];

// The first field, in the order of the form, that breaks a rule: its 1-based number, with the
// reason in reason; 0 when every rule holds.
int field_rules_broken(Form *form, char *reason, std::size_t size);

// Whether every rule of the form names a field of a type it needs: 0 when they all do, else the
// 1-based number of the first field whose rule does not.
int field_rules_misnamed(Form *form);
