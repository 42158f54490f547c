// Lints of a loaded form. A field takes the cells from its column to the end of the longest
// text it can show: its width for numbers, texts, words and choices (longer when the value in
// the file is wider), 8 for dates, and for decimals the longest value its width lets through.
#include "form_source/form_lint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "form_source/source_text.h"
#include "forms/field_type.h"
#include "forms/note_entry.h"
#include "ui/text.h"
#include "values/display.h"
#include "values/logical.h"

namespace
{

std::string characters(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " character" : " characters");
}

std::string field_label(const Form *form, int index)
{
    std::string label = "field " + std::to_string(index + 1);
    const FormField *f = form->fields[index];
    const std::string name(f->name, strnlen(f->name, FIELD_NAME_SIZE));
    if (!name.empty())
        label +=
            " \"" + (f->text_kind == FIELD_TEXT_UTF8 ? name : source_text_shown_cp437(name)) + "\"";
    return label;
}

// A warning for each text of a UTF-8 field that holds a character ui/text.h refuses: typing could
// not give it, and the form shows U+FFFD in its place.
void lint_refused(const std::string &label, const FormField *f, std::vector<std::string> *out)
{
    if (f->text_kind == FIELD_TEXT_CP437)
        return;
    const char *texts[4][2] = {{"name", f->name},
                               {"text", f->type == FT_TEXT ? f->value.text : nullptr},
                               {"extra text", f->extra_text},
                               {"item list", f->choice_list}};
    for (const auto &[what, text] : texts) {
        std::size_t at = 0;
        std::string checked = text != nullptr ? text : "";
        if (text == f->value.text && note_field(f)) // a note's line breaks are its own
            std::replace(checked.begin(), checked.end(), '\n', ' ');
        int refusal = text != nullptr ? text_check(checked.data(), checked.size(), &at) : TEXT_OK;
        if (refusal == TEXT_OK)
            continue;
        uint32_t cp = TEXT_REPLACEMENT;
        text_code_point(text + at, std::strlen(text) - at, &cp);
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
        out->push_back(label + ": the " + what + " holds " + hex + " at byte " +
                       std::to_string(at + 1) + ", which is refused (" +
                       text_refusal_reason(refusal) + ") and shows as U+FFFD");
    }
}

// Characters of a decimal shown with d decimals, as the display text formats it.
int decimal_length(double v, int decimals)
{
    return std::snprintf(nullptr, 0, "%.*f", decimals, v);
}

// The exclusive limits that a decimal field's width and decimals put on its values.
double decimal_upper(const FormField *f)
{
    return std::pow(10.0, f->width - f->decimals - 1) + 1;
}
double decimal_lower(const FormField *f)
{
    return -std::pow(10.0, f->width - f->decimals - 2) - 1;
}

// Columns that the field's display text can take.
int field_extent(const FormField *f)
{
    const FieldTypeInfo *info = field_type_info(f->type);
    int shown = field_shown_width(info, *f);
    if (f->type == FT_DECIMAL) {
        // The largest and smallest values that pass, a step of the last decimal inside the limits.
        double step = std::pow(10.0, -f->decimals);
        double hi = decimal_upper(f) - step;
        double lo = decimal_lower(f) + step;
        if (f->has_max != 0)
            hi = std::min(hi, f->max.decimal);
        if (f->has_min != 0)
            lo = std::max(lo, f->min.decimal);
        if (lo <= hi)
            shown =
                std::max({shown, decimal_length(hi, f->decimals), decimal_length(lo, f->decimals)});
    }
    if (f->type == FT_TEXT && (f->additions.columns != 0 || note_field(f)))
        return std::min(shown, note_columns(f)); // the columns it shows, its text scrolled or
                                                 // wrapped in them
    return std::max(shown, field_text_columns(f, field_display_text(f)));
}

// The whole numbers that a width lets through: -(10^(w-1) - 1) to 10^w - 1, within 32 bits.
void number_range(int width, int64_t *lo, int64_t *hi)
{
    auto power = [](int n) {
        int64_t p = 1;
        for (int i = 0; i < std::min(n, 11); ++i)
            p *= 10;
        return p;
    };
    *hi = std::min<int64_t>(power(width) - 1, INT32_MAX);
    *lo = width == 0 ? 1 : std::max<int64_t>(-(power(width - 1) - 1), INT32_MIN);
}

void lint_number(const std::string &label, const FormField *f, std::vector<std::string> *out)
{
    int64_t lo = 0, hi = 0;
    number_range(f->width, &lo, &hi);
    std::string w = std::to_string(f->width);
    if (f->width == 0) {
        out->push_back(label + ": a number field of width 0 accepts no value");
        return;
    }
    if (f->has_max != 0 && f->max.number > hi)
        out->push_back(label + ": the maximum " + std::to_string(f->max.number) +
                       " can never be shown in width " + w + ", which shows at most " +
                       std::to_string(hi));
    if (f->has_min != 0 && f->min.number < lo)
        out->push_back(label + ": the minimum " + std::to_string(f->min.number) +
                       " can never be shown in width " + w + ", which shows at least " +
                       std::to_string(lo));
    int64_t from = f->has_min != 0 ? std::max<int64_t>(lo, f->min.number) : lo;
    int64_t to = f->has_max != 0 ? std::min<int64_t>(hi, f->max.number) : hi;
    if (from > to)
        out->push_back(label + ": no value passes both the limits and the width " + w);
}

std::string decimal_text(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void lint_decimal(const std::string &label, const FormField *f, std::vector<std::string> *out)
{
    double upper = decimal_upper(f);
    double lower = decimal_lower(f);
    std::string w =
        "width " + std::to_string(f->width) + " with " + std::to_string(f->decimals) + " decimals";
    if (f->has_max != 0 && f->max.decimal >= upper)
        out->push_back(label + ": the maximum " + decimal_text(f->max.decimal) +
                       " can never be reached in " + w + ", which takes only values below " +
                       decimal_text(upper));
    if (f->has_min != 0 && f->min.decimal <= lower)
        out->push_back(label + ": the minimum " + decimal_text(f->min.decimal) +
                       " can never be reached in " + w + ", which takes only values above " +
                       decimal_text(lower));
}

void lint_choice(const std::string &label, const FormField *f, std::vector<std::string> *out)
{
    for (uint16_t i = 0; i < f->choice_count; ++i) {
        std::string item = choice_item(i, CHOICE_SEPARATOR, f->choice_list);
        const int n = field_text_columns(f, item.c_str());
        if (n > f->width)
            out->push_back(label + ": the item \"" +
                           (f->text_kind == FIELD_TEXT_CP437 ? source_text_shown_cp437(item)
                                                             : source_text_shown(item, false)) +
                           "\" has " + characters(static_cast<std::size_t>(n)) +
                           " and is cut to the width " + std::to_string(f->width));
    }
}

} // namespace

std::vector<std::string> form_lint(const Form *form)
{
    std::vector<std::string> out;
    const int inside_w = form->width - 2;
    const int inside_h = form->height - 2;
    std::vector<int> extent(form->field_count);
    for (int i = 0; i < form->field_count; ++i) {
        const FormField *f = form->fields[i];
        const std::string label = field_label(form, i);
        extent[static_cast<std::size_t>(i)] = field_extent(f);
        const int n = extent[static_cast<std::size_t>(i)];
        const int last = f->col + n - 1;
        const int last_row = f->row + (note_field(f) ? f->additions.lines - 1 : 0);
        if (n > 0 && (f->col < 1 || f->row < 1 || last_row > inside_h || last > inside_w))
            out.push_back(label + ": columns " + std::to_string(f->col) + "-" +
                          std::to_string(last) + " of row " + std::to_string(f->row) +
                          " run past the inside of the frame, " +
                          std::to_string(std::max(inside_w, 0)) + " x " +
                          std::to_string(std::max(inside_h, 0)));
        if (f->type == FT_NUMBER && n > f->width)
            out.push_back(label + ": the value in the file takes " +
                          characters(static_cast<std::size_t>(n)) + ", more than the width " +
                          std::to_string(f->width));
        if (f->type == FT_NUMBER)
            lint_number(label, f, &out);
        else if (f->type == FT_DECIMAL)
            lint_decimal(label, f, &out);
        else if (f->type == FT_CHOICE)
            lint_choice(label, f, &out);
        lint_refused(label, f, &out);
        for (int j = 0; j < i; ++j) {
            const FormField *g = form->fields[j];
            const int m = extent[static_cast<std::size_t>(j)];
            if (g->row != f->row || n == 0 || m == 0)
                continue;
            const int from = std::max<int>(f->col, g->col);
            const int to = std::min(f->col + n, g->col + m) - 1;
            if (from <= to)
                out.push_back(label + " overlaps " + field_label(form, j) + " on row " +
                              std::to_string(f->row) + ", columns " + std::to_string(from) + "-" +
                              std::to_string(to));
        }
    }
    return out;
}

namespace
{

// The fields that the program looks up by name in its own forms, with the type each must have.
struct ProgramField {
    const char *form;
    const char *field;
    FieldType type;
};
constexpr ProgramField program_fields[] = {
    {"pulldown", "menu", FT_NUMBER},
    {"pulldown", "option", FT_NUMBER},
    {"pulldown", "message", FT_TEXT},
};

std::string type_name(FieldType type)
{
    const FieldTypeInfo *info = field_type_info(type);
    return info != nullptr ? info->name : "type " + std::to_string(type);
}

} // namespace

std::vector<std::string> form_lint_program_fields(const Form *form, std::string_view form_name)
{
    std::vector<std::string> out;
    for (const ProgramField &p : program_fields) {
        if (strcasecmp(std::string(form_name).c_str(), p.form) != 0)
            continue;
        int16_t number = 0;
        // form_find_field only reads the form; it finds the field as the program does.
        form_find_field(const_cast<Form *>(form), p.field, &number);
        if (number == 0 || form->fields[number - 1]->type == p.type)
            continue;
        out.push_back(field_label(form, number - 1) + " is a " +
                      type_name(form->fields[number - 1]->type) + " field, but the program needs " +
                      "a " + type_name(p.type) + " field \"" + p.field + "\" in its form \"" +
                      p.form + "\" and takes this one as absent");
    }
    return out;
}
