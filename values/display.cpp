// The text that a form shows for a field, made by printf formats of the field's width and
// decimals: numbers to the right, texts, logical words and choice items cut and filled to the
// left, in columns. Owns the display buffer (at most DISPLAY_TEXT_MAX columns, longer texts are
// cut there) and the colour of hidden fields.
#include "values/display.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/text.h"

#include "values/date.h"
#include "values/logical.h"
#include "values/picture.h"

namespace
{

char display[DISPLAY_TEXT_SIZE];

// Formats into the display buffer, cut at DISPLAY_TEXT_MAX characters.
__attribute__((format(printf, 1, 2))) const char *format_display(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(display, DISPLAY_TEXT_MAX + 1, format, args) < 0)
        display[0] = '\0';
    va_end(args);
    return display;
}

// The text cut and filled with blanks to the width (%-w.ws), in columns: one a byte in code page
// 437; by grapheme in UTF-8, never cutting one (a wide character that the width would cut leaves
// a blank), a refused one a column as U+FFFD shows.
const char *left_in_width(const char *text, int width, uint8_t kind)
{
    text = text != nullptr ? text : "";
    if (kind == FIELD_TEXT_CP437)
        return format_display("%-*.*s", width, width, text);
    width = width < DISPLAY_TEXT_MAX ? width : DISPLAY_TEXT_MAX;
    std::size_t used = 0;
    int columns = 0;
    for (std::size_t n = std::strlen(text); used < n;) {
        TextGrapheme g = text_next(text + used, n - used);
        // Room for the grapheme and the blanks after it (a refused one may be long).
        std::size_t after = used + g.length + static_cast<std::size_t>(width - columns - g.width);
        if (g.length == 0 || columns + g.width > width || after >= sizeof display)
            break;
        columns += g.width;
        used += g.length;
    }
    std::memcpy(display, text, used);
    std::memset(display + used, ' ', static_cast<std::size_t>(width - columns));
    display[used + static_cast<std::size_t>(width - columns)] = '\0';
    return display;
}

} // namespace

const char *field_display_text(const FormField *field)
{
    if (field == nullptr) {
        display[0] = '\0';
        return display;
    }
    int width = field->width;
    const FieldValue &value = field->value;
    if (field->additions.is_empty != 0 && (field->type == FT_NUMBER || field->type == FT_DECIMAL))
        return format_display("%*s", width, "");
    switch (field->type) {
    case FT_NUMBER:
        // %<w>ld; width 0 writes the number without filling.
        return format_display("%*ld", width, static_cast<long>(value.number));
    case FT_DECIMAL:
        return format_display("%*.*f", width, static_cast<int>(field->decimals), value.decimal);
    case FT_TEXT:
        if (Picture picture; picture_of(field, &picture))
            return left_in_width(picture_show(picture, value.text != nullptr ? value.text : "",
                                              field->additions.keep_literals != 0)
                                     .c_str(),
                                 width, field->text_kind);
        return left_in_width(value.text, width, field->text_kind);
    case FT_DATE:
        if (const DateFormatLayout *row = date_format_row(field->additions.date_format))
            return format_display("%s", date_text(value.date, row->layout));
        return format_display("%s", days_to_date(value.date, field->style));
    case FT_LOGICAL:
        return left_in_width(logical_text(value.logical, field->style, field->width), width,
                             FIELD_TEXT_CP437);
    case FT_CHOICE:
        // A value of 0 asks for item 65535, which no list has.
        return left_in_width(choice_item(static_cast<uint16_t>(value.choice - 1), CHOICE_SEPARATOR,
                                         field->choice_list),
                             width, field->text_kind);
    default:
        return left_in_width("?INTERNAL ERROR", width, FIELD_TEXT_CP437);
    }
}

int field_text_columns(const FormField *field, const char *text)
{
    const std::size_t n = std::strlen(text);
    return field->text_kind == FIELD_TEXT_CP437 ? static_cast<int>(n) : text_width(text, n);
}

TextAttr field_display_attr(const FormField *field)
{
    auto background = static_cast<uint8_t>(field->attr >> 4 & 7);
    return field->flags & FF_HIDDEN ? static_cast<TextAttr>(background * 17) : field->attr;
}
