// The rules across fields by their rows: the other field found by name, the rule's test of the
// two values, and its reason in the user's words, with the other field's value as shown.
#include "forms/field_rule.h"

#include <cstdio>
#include <string>

#include "forms/date_entry.h"
#include "forms/field_entry.h"
#include "values/date.h"
#include "values/display.h"
#include "values/logical.h"

namespace
{

// The other field's value as shown, without the blanks around it.
std::string shown(const FormField &other)
{
    std::string text = other.type == FT_DATE
                           ? date_text(other.value.date, date_entry_full_layout(&other))
                           : field_display_text(&other);
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? ""
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool required_if(const FormField &field, const FormField &other, char *out, std::size_t size)
{
    if (other.value.logical == 0 || !field_entry_holds_nothing(&field))
        return true;
    std::snprintf(out, size, "%s when %s is %s", FIELD_ENTRY_MISSING, other.name,
                  logical_text(1, other.style, 5));
    return false;
}

bool not_before(const FormField &field, const FormField &other, char *out, std::size_t size)
{
    if (field.value.date == 0 || other.value.date == 0 || field.value.date >= other.value.date)
        return true;
    std::snprintf(out, size, "may not lie before %s (%s)", other.name, shown(other).c_str());
    return false;
}

bool not_after(const FormField &field, const FormField &other, char *out, std::size_t size)
{
    if (field.value.date == 0 || other.value.date == 0 || field.value.date <= other.value.date)
        return true;
    std::snprintf(out, size, "may not lie after %s (%s)", other.name, shown(other).c_str());
    return false;
}

double number_of(const FormField &f)
{
    return f.type == FT_DECIMAL ? f.value.decimal : f.value.number;
}

bool not_above(const FormField &field, const FormField &other, char *out, std::size_t size)
{
    if (!(number_of(field) > number_of(other)))
        return true;
    std::snprintf(out, size, "may not be above %s (%s)", other.name, shown(other).c_str());
    return false;
}

// The field that the rule of `field` names, when it is of a type the rule takes; else null.
const FormField *other_of(const Form *form, const FormField &field, const FieldRuleInfo &rule)
{
    const char *name = field.additions.*rule.other;
    if (name == nullptr)
        return nullptr;
    // The first field of the name, the letters of ASCII without regard to case, as
    // form_find_field finds it (which a form being read cannot call yet).
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (uint16_t i = 0; i < form->field_count; ++i) {
        const FormField *other = form->fields[i];
        std::size_t k = 0;
        while (name[k] != 0 && lower(name[k]) == lower(other->name[k]))
            ++k;
        if (name[k] == 0 && other->name[k] == 0) {
            // A type byte beyond the mask's bits (a damaged file) is none of the rule's types.
            bool in_mask = other->type < 8 * sizeof rule.other_types;
            return in_mask && (rule.other_types & (1u << other->type)) != 0 ? other : nullptr;
        }
    }
    return nullptr;
}

} // namespace

const FieldRuleInfo field_rules[4] = {
    {&FieldAdditions::required_if, 1 << FT_LOGICAL, required_if},
    {&FieldAdditions::not_before, 1 << FT_DATE, not_before},
    {&FieldAdditions::not_after, 1 << FT_DATE, not_after},
    {&FieldAdditions::not_above, 1 << FT_NUMBER | 1 << FT_DECIMAL, not_above},
};

int field_rules_broken(Form *form, char *reason, std::size_t size)
{
    for (uint16_t i = 0; i < form->field_count; ++i) {
        const FormField &field = *form->fields[i];
        for (const FieldRuleInfo &rule : field_rules) {
            const FormField *other = other_of(form, field, rule);
            if (other != nullptr && !rule.holds(field, *other, reason, size))
                return i + 1;
        }
    }
    return 0;
}

int field_rules_misnamed(Form *form)
{
    for (uint16_t i = 0; i < form->field_count; ++i)
        for (const FieldRuleInfo &rule : field_rules)
            if (form->fields[i]->additions.*rule.other != nullptr &&
                other_of(form, *form->fields[i], rule) == nullptr)
                return i + 1;
    return 0;
}
