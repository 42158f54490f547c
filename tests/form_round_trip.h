// What a form keeps through its source, dump then compile, for the tests and fuzz targets: the
// same form as the engine reads it, and a source without control characters.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "forms/field_addition.h"
#include "forms/form.h"

// The first difference between two loaded forms in what the engine reads of them, "" when there
// is none: the form's members and every field's, its limits and value as far as its type has
// them (decimals bit for bit, so that a NaN's sign and payload and -0 count), texts up to their
// NUL, the additions, and the has_ bytes as yes or no (the engine tests them for 0 only; compile
// writes 1).
inline std::string form_difference(const Form &a, const Form &b)
{
    std::string found;
    auto same = [&](const std::string &what, long long x, long long y) {
        if (found.empty() && x != y)
            found = what + ": " + std::to_string(x) + " and " + std::to_string(y);
    };
    auto same_bits = [&](const std::string &what, double x, double y) {
        uint64_t u = 0, v = 0;
        std::memcpy(&u, &x, sizeof u);
        std::memcpy(&v, &y, sizeof v);
        if (found.empty() && u != v)
            found = what + ": bits " + std::to_string(u) + " and " + std::to_string(v);
    };
    auto same_text = [&](const std::string &what, const char *x, const char *y) {
        x = x != nullptr ? x : "(none)";
        y = y != nullptr ? y : "(none)";
        if (found.empty() && std::strcmp(x, y) != 0)
            found = what + ": \"" + x + "\" and \"" + y + "\"";
    };
    same("field count", a.field_count, b.field_count);
    same("colour", a.attr, b.attr);
    same("width", a.width, b.width);
    same("height", a.height, b.height);
    same("frame", a.frame_style, b.frame_style);
    for (uint16_t i = 0; i < a.field_count && i < b.field_count && found.empty(); ++i) {
        const FormField &x = *a.fields[i];
        const FormField &y = *b.fields[i];
        const std::string f = "field " + std::to_string(i + 1) + " ";
        same_text(f + "name", x.name, y.name);
        same(f + "type", x.type, y.type);
        same(f + "width", x.width, y.width);
        same(f + "decimals", x.decimals, y.decimals);
        same(f + "style", x.style, y.style);
        same(f + "col", x.col, y.col);
        same(f + "row", x.row, y.row);
        same(f + "has_min", x.has_min != 0, y.has_min != 0);
        same(f + "has_max", x.has_max != 0, y.has_max != 0);
        same(f + "has_text", x.has_init_text != 0, y.has_init_text != 0);
        same(f + "has_extra", x.has_extra_text != 0, y.has_extra_text != 0);
        same(f + "colour", x.attr, y.attr);
        same(f + "flags", x.flags, y.flags);
        switch (x.type) {
        case FT_NUMBER:
            same(f + "min", x.min.number, y.min.number);
            same(f + "max", x.max.number, y.max.number);
            same(f + "value", x.value.number, y.value.number);
            break;
        case FT_DECIMAL:
            same_bits(f + "min", x.min.decimal, y.min.decimal);
            same_bits(f + "max", x.max.decimal, y.max.decimal);
            same_bits(f + "value", x.value.decimal, y.value.decimal);
            break;
        case FT_DATE:
            same(f + "min", x.min.date, y.min.date);
            same(f + "max", x.max.date, y.max.date);
            same(f + "value", x.value.date, y.value.date);
            break;
        case FT_TEXT:
            same_text(f + "value", x.value.text, y.value.text);
            same_text(f + "extra", x.extra_text, y.extra_text);
            break;
        case FT_LOGICAL:
            same(f + "value", x.value.logical, y.value.logical);
            break;
        case FT_CHOICE:
            same(f + "value", x.value.choice, y.value.choice);
            same(f + "count", x.choice_count, y.choice_count);
            same_text(f + "items", x.choice_list, y.choice_list);
            break;
        default:
            break;
        }
        for (const FieldAdditionInfo &row : field_additions) {
            if (row.shape == AdditionShape::TEXT)
                same_text(f + row.key, x.additions.*row.text, y.additions.*row.text);
            else
                same(f + row.key, x.additions.*row.byte, y.additions.*row.byte);
        }
    }
    return found;
}

// Whether the text holds a control character as a terminal would take it: a C0 byte other than
// the line end, DEL, or a C1 control in UTF-8 (0xC2 0x80 to 0xC2 0x9F).
inline bool holds_controls(const std::string &text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<uint8_t>(text[i]);
        auto next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
        if ((b < 0x20 && b != '\n') || b == 0x7F || (b == 0xC2 && next >= 0x80 && next <= 0x9F))
            return true;
    }
    return false;
}
