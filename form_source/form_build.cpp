// Forms made in code: each record written as the lines of the source that says the same, one key
// a line and only the keys that were given, then compiled and loaded as a source is. Messages of
// the compiler are told by field, which the lines of each field's table give.
#include "form_source/form_build.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "form_source/form_source.h"
#include "form_source/source_names.h"
#include "form_source/source_text.h"
#include "form_source/source_values.h"
#include "forms/field_type.h"
#include "ui/text.h"

namespace
{

const char source_name[] = "form_build";

// A byte's name in the table, quoted, or the byte as a number when it has none.
std::string named(std::span<const Named> table, uint8_t value)
{
    const char *name = source_name_of(table, value);
    return name != nullptr ? "\"" + std::string(name) + "\"" : std::to_string(value);
}

void line(std::string *out, const char *key, const std::string &value)
{
    source_text_line(out, key, value);
}

// A text of the program's mode as a TOML string: code page 437 bytes as their glyphs, or UTF-8.
std::string quoted(const char *text)
{
    return text_mode() == TEXT_UTF8 ? source_text_quoted_utf8(text) : source_text_quoted(text);
}

// The limits of a type that has them in their shape; for one that has none, a key the compiler
// refuses with its reason.
void limits(std::string *out, const FieldSpec &f, const FieldTypeInfo *info)
{
    const ValueShape shape = info != nullptr ? info->limits : ValueShape::NONE;
    const bool has[2] = {f.has_min, f.has_max};
    const FieldValue *limit[2] = {&f.min, &f.max};
    const char *keys[2] = {"min", "max"};
    for (int k = 0; k < 2; ++k)
        if (has[k])
            line(out, keys[k],
                 shape == ValueShape::NONE ? "0" : source_value_text(shape, *limit[k]));
}

// The initial value, texts and items as the type takes them: the texts only where the value is a
// text; items given to a type without them are written all the same, for the compiler to refuse.
void contents(std::string *out, const FieldSpec &f, const FieldTypeInfo *info)
{
    const ValueShape shape = info != nullptr ? info->value : ValueShape::NONE;
    if (shape == ValueShape::TEXT) {
        if (f.text != nullptr)
            line(out, "value", quoted(f.text));
        if (f.extra != nullptr)
            line(out, "extra", quoted(f.extra));
    } else if (shape != ValueShape::NONE) {
        line(out, "value", source_value_text(shape, f.value));
    }
    if (f.items != nullptr) {
        std::string items = "[";
        for (const char *const *item = f.items; *item != nullptr; ++item)
            items += (item == f.items ? "" : ", ") + quoted(*item);
        line(out, "items", items + "]");
    }
}

// Keys given as lines of source, each ended by a line break.
void more(std::string *out, const char *keys)
{
    if (keys == nullptr || keys[0] == 0)
        return;
    *out += keys;
    if (out->back() != '\n')
        *out += '\n';
}

void field_table(std::string *out, const FieldSpec &f)
{
    const FieldTypeInfo *info = field_type_info(f.type);
    *out += "\n[[field]]\n";
    if (f.name != nullptr && f.name[0] != 0)
        line(out, "name", quoted(f.name));
    line(out, "type", named(type_names, f.type));
    line(out, "col", std::to_string(f.col));
    line(out, "row", std::to_string(f.row));
    if (f.width != 0)
        line(out, "width", std::to_string(f.width));
    if (f.decimals != 0)
        line(out, "decimals", std::to_string(f.decimals));
    if (f.style != 0)
        line(out, "style", std::to_string(f.style));
    if (f.attr >= 0)
        line(out, "colour", std::to_string(f.attr));
    if (f.flags != 0)
        line(out, "flags", std::to_string(f.flags));
    limits(out, f, info);
    contents(out, f, info);
    more(out, f.source);
}

std::size_t line_count(std::string_view text)
{
    std::size_t n = 0;
    for (char c : text)
        n += c == '\n' ? 1 : 0;
    return n;
}

// The source, and the line on which each field's table starts (1-based).
std::string source(const FormSpec &form_shape, const FieldSpec *fields, std::size_t count,
                   std::vector<std::size_t> *starts)
{
    std::string out = "[form]\n";
    line(&out, "width", std::to_string(form_shape.width));
    line(&out, "height", std::to_string(form_shape.height));
    line(&out, "colour", std::to_string(form_shape.attr));
    line(&out, "frame", named(frame_names, form_shape.frame_style));
    if (text_mode() == TEXT_UTF8)
        line(&out, "version", "2"); // its texts UTF-8, and its fields take any script
    more(&out, form_shape.source);
    for (std::size_t i = 0; i < count; ++i) {
        if (starts != nullptr)
            starts->push_back(line_count(out) + 2);
        field_table(&out, fields[i]);
    }
    return out;
}

// "form_build:LINE:COLUMN: text" as "form_build: field N: text", by the table the line is in.
std::string by_field(const std::string &messages, const std::vector<std::size_t> &starts)
{
    const std::string prefix = std::string(source_name) + ":";
    std::string out;
    std::size_t start = 0;
    while (start < messages.size()) {
        std::size_t end = messages.find('\n', start);
        std::string message = messages.substr(start, end - start);
        start = end == std::string::npos ? messages.size() : end + 1;
        std::size_t text = message.find(": ", prefix.size());
        if (message.rfind(prefix, 0) == 0 && text != std::string::npos &&
            std::isdigit(static_cast<unsigned char>(message[prefix.size()]))) {
            std::size_t at = std::strtoul(message.c_str() + prefix.size(), nullptr, 10);
            std::size_t field = 0;
            while (field < starts.size() && starts[field] <= at)
                ++field;
            message = prefix + (field == 0 ? " form" : " field " + std::to_string(field)) +
                      message.substr(text);
        }
        out += message + "\n";
    }
    return out;
}

} // namespace

std::string form_build_source(const FormSpec &form_shape, const FieldSpec *fields,
                              std::size_t count)
{
    return source(form_shape, fields, count, nullptr);
}

int form_build(Form *form, const FormSpec &form_shape, const FieldSpec *fields, std::size_t count,
               std::string *messages)
{
    std::vector<std::size_t> starts;
    std::string said;
    int result =
        form_source_load(form, source(form_shape, fields, count, &starts), source_name, &said);
    if (messages != nullptr)
        *messages = by_field(said, starts);
    return result;
}
