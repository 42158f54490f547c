// The in-memory form: loading it through the form file reader, its window on the console (frame,
// blank inside, fields at their places, the screen under it saved and put back) and access to
// its fields by number. Owns the meaning of the flag operations.
#include "forms/form.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "forms/field_type.h"
#include "forms/form_file.h"
#include "forms/note_entry.h"
#include "ui/frame.h"
#include "ui/line_edit.h"
#include "ui/text.h"
#include "values/display.h"
#include "values/logical.h"
#include "values/validate.h"

namespace
{

// A form smaller than 3 x 3 has no inside: its fields have nowhere to go.
bool has_inside(const Form *form)
{
    return form->width >= 3 && form->height >= 3;
}

void set_inside_window(const Form *form)
{
    console_set_window(form->col + 1, form->row + 1, form->col + form->width - 2,
                       form->row + form->height - 2);
}

void restore_screen(Form *form)
{
    console_window_release(form->saved_screen);
    form->saved_screen = nullptr;
}

// The field of a 1-based number, or null when the form is empty or the number is out of range.
FormField *field_of(Form *form, int16_t number)
{
    if (form == nullptr || form->state == FS_EMPTY || number < 1 || number > form->field_count)
        return nullptr;
    return form->fields[number - 1];
}

bool is_usable_type(uint8_t type)
{
    return field_type_info(type) != nullptr;
}

// Whether the field's type holds its value in this shape: TEXT in a buffer of the field.
bool has_value_shape(const FormField *field, ValueShape shape)
{
    const FieldTypeInfo *info = field_type_info(field->type);
    return info != nullptr && info->value == shape;
}

bool same_name(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

// Whether a text pointer can point to a text: not null, and not into the first page of memory,
// which is never mapped. A small number written into the wrong member of a zeroed FieldValue
// lands there.
bool may_be_text(const char *text)
{
    constexpr std::uintptr_t first_page = 4096;
    return reinterpret_cast<std::uintptr_t>(text) >= first_page;
}

// A candidate as the field could take it: a text needs its pointer, every value its check.
bool acceptable(const FieldValue *candidate, const FormField *field)
{
    if (has_value_shape(field, ValueShape::TEXT) && !may_be_text(candidate->text))
        return false;
    return field_validate(candidate, field) != 0;
}

// The field of that number when it has that type; null otherwise.
FormField *typed_field(Form *form, int16_t number, FieldType type)
{
    FormField *field = field_of(form, number);
    return field != nullptr && field->type == type ? field : nullptr;
}

// form_get_field of a field that has that type and a value shape other than text: the member of
// that shape into *out.
template <typename T>
int get_member(Form *form, int16_t number, FieldType type, T FieldValue::*member, T *out)
{
    FieldValue value{};
    if (out == nullptr || typed_field(form, number, type) == nullptr ||
        form_get_field(form, number, &value, 0) != 1)
        return 2;
    *out = value.*member;
    return 1;
}

// form_set_field of a field that has that type, with the value in its member.
template <typename T>
int set_member(Form *form, int16_t number, FieldType type, T FieldValue::*member, T v)
{
    if (typed_field(form, number, type) == nullptr)
        return 2;
    FieldValue value{};
    value.*member = v;
    return form_set_field(form, number, &value);
}

// UTF-8 text at (col, row) of the window, cut to `room` columns: a wide character that the
// edge would cut is drawn as a blank instead.
void put_utf8_columns(int col, int row, const char *text, int room)
{
    char cut[DISPLAY_TEXT_SIZE];
    std::size_t used = 0;
    int columns = 0;
    for (std::size_t n = std::strlen(text); used < n && columns < room;) {
        TextGrapheme g = text_next(text + used, n - used);
        if (g.length == 0 || used + g.length + 1 >= sizeof cut)
            break;
        if (columns + g.width > room) {
            cut[used++] = ' ';
            break;
        }
        std::memcpy(cut + used, text + used, g.length);
        used += g.length;
        columns += g.width;
    }
    cut[used] = 0;
    put_utf8_at(col, row, cut);
}

// Copies a text that field_validate accepted into the field's buffer: code page 437 as it is,
// UTF-8 in NFC (which the check found to fit).
void store_text(FormField *field, const char *text)
{
    char *buffer = const_cast<char *>(field->value.text);
    const std::size_t size = field_text_size(*field);
    if (field->text_kind == FIELD_TEXT_CP437) {
        std::size_t length = strnlen(text, field->width);
        std::memmove(buffer, text, length);
        buffer[length] = 0;
        return;
    }
    char nfc[FORM_TEXT_SIZE];
    long length = text_nfc(text, strnlen(text, 4 * size), nfc, size);
    std::memcpy(buffer, nfc, length > 0 ? static_cast<std::size_t>(length) : 0);
    buffer[length > 0 ? length : 0] = 0;
}

// Whether the field's name, as the file stores it, is `name` in the program's mode.
bool has_name(const FormField *field, const char *name)
{
    if (field->name[0] == 0)
        return false;
    if (field->text_kind != FIELD_TEXT_UTF8_CP437)
        return same_name(field->name, name);
    char utf8[3 * FIELD_NAME_SIZE];
    text_from_cp437(field->name, std::strlen(field->name), utf8, sizeof utf8);
    return same_name(utf8, name);
}

void redraw_if_open(Form *form, int16_t number)
{
    if (form->state == FS_OPEN)
        form_draw_field(form, static_cast<uint16_t>(number - 1));
}

} // namespace

// ---- Loading and release ------------------------------------------------------------------

int form_load(Form *form, const char *name)
{
    return form_load(form, name, nullptr);
}

int form_load(Form *form, const char *name, FormFileError *error)
{
    if (form->state == FS_LOADED || form->state == FS_OPEN)
        form_free(form);
    form->state = FS_EMPTY;
    form->field_count = 0;
    form->saved_screen = nullptr;
    std::FILE *file = form_file_open(name, nullptr, 0, error);
    if (file == nullptr)
        return 2;
    int result = form_file_read(file, form, error);
    std::fclose(file);
    return result;
}

int form_release(Form *form)
{
    if (form->state != FS_LOADED && form->state != FS_OPEN)
        return 2;
    form_free(form);
    return 1;
}

void form_free(Form *form)
{
    form_file_free_fields(form);
    if (form->state == FS_OPEN)
        restore_screen(form);
    form->state = FS_EMPTY;
}

// ---- Form window --------------------------------------------------------------------------

int form_open(Form *form, int16_t col, int16_t row)
{
    if (form->state != FS_LOADED || form->width == 0 || form->height == 0)
        return 2;
    TextInfo info;
    console_get_info(&info);
    int window_width = info.win_right - info.win_left + 1;
    int window_height = info.win_bottom - info.win_top + 1;
    if (col < 1 || col + form->width - 1 > window_width || row < 1 ||
        row + form->height - 1 > window_height)
        return 2;
    int right = col + form->width - 1;
    int bottom = row + form->height - 1;
    ConsoleWindow *window = console_window_open(col, row, right, bottom);
    if (window == nullptr)
        return 2;
    form->col = static_cast<uint8_t>(col);
    form->row = static_cast<uint8_t>(row);
    form->saved_screen = window;
    form->state = FS_OPEN;

    ConsoleDrawing drawing;
    console_draw_begin(&drawing, window);
    console_set_attr(form->attr);
    console_set_window(col, row, right, bottom);
    // A form of width or height 1 or 2 is drawn as far as its frame goes.
    frame_draw(1, 1, form->width, form->height, form->frame_style);
    if (has_inside(form)) {
        set_inside_window(form);
        console_clear();
        for (uint16_t i = 0; i < form->field_count; ++i)
            form_draw_field(form, i);
    }
    console_draw_end(&drawing);
    return 1;
}

int form_close(Form *form)
{
    if (form->state != FS_OPEN)
        return 2;
    restore_screen(form);
    form->state = FS_LOADED;
    return 1;
}

namespace
{

// A text that scrolls in fewer columns than its width shows ► over the last of them where it
// goes on past them (the line editor's marker).
void draw_more_marker(const FormField *field, int room)
{
    const int columns = field->additions.columns;
    if (field->type != FT_TEXT || note_field(field) || columns < 3 || columns >= field->width ||
        room < columns || field->value.text == nullptr)
        return;
    const int length = field->text_kind == FIELD_TEXT_CP437
                           ? static_cast<int>(std::strlen(field->value.text))
                           : text_columns(field->value.text);
    if (length > columns)
        put_chars_at(field->col + columns - 1, field->row, &LINE_EDIT_MORE_RIGHT, 1);
}

// A masked field's text as shown: a '*' for each column up to its last non-blank one, blanks
// for the rest of its columns.
std::string masked_text(const FormField *field, const char *shown)
{
    std::string text = shown;
    const std::size_t length = text.find_last_not_of(' ') + 1; // 0 for none
    const int columns = field_text_columns(field, text.c_str());
    const int starred = field_text_columns(field, text.substr(0, length).c_str());
    return std::string(static_cast<std::size_t>(starred), '*') +
           std::string(static_cast<std::size_t>(columns - starred), ' ');
}

} // namespace

void form_draw_field(Form *form, uint16_t index)
{
    if (form->state != FS_OPEN || index >= form->field_count || !has_inside(form))
        return;
    const FormField *field = form->fields[index];
    ConsoleDrawing drawing;
    console_draw_begin(&drawing, form->saved_screen);
    set_inside_window(form);
    console_set_attr(field_display_attr(field));
    // The text is drawn in full, over the frame if the form file puts it there, but never past
    // the form's rectangle: form_close puts back only what it saved. In the inside's window the
    // rectangle spans columns 0 to width - 1 and rows 0 to height - 1.
    if (field->col <= form->width - 1 && field->row <= form->height - 1) {
        int room = form->width - field->col;
        const int columns = field->additions.columns;
        if (columns != 0 && columns < room)
            room = columns;
        const char *shown = field_display_text(field);
        std::string stars;
        if (field->additions.masked != 0) {
            stars = masked_text(field, shown);
            shown = stars.c_str();
        }
        if (note_field(field)) {
            note_draw(field, field->col, field->row, room, form->height - 1 - field->row);
        } else if (field->text_kind == FIELD_TEXT_CP437) {
            char text[PUT_TEXT_MAX + 1];
            std::snprintf(text, sizeof text, "%.*s", room, shown);
            put_cp437_at(field->col, field->row, text);
        } else {
            put_utf8_columns(field->col, field->row, shown, room);
        }
        draw_more_marker(field, room);
    }
    console_draw_end(&drawing);
}

int form_redraw_field(Form *form, int16_t number)
{
    if (form->state != FS_OPEN || field_of(form, number) == nullptr)
        return 2;
    form_draw_field(form, static_cast<uint16_t>(number - 1));
    return 1;
}

// ---- Field access -------------------------------------------------------------------------

int form_find_field(Form *form, const char *name, int16_t *number)
{
    if (form->state == FS_EMPTY || number == nullptr)
        return 2;
    *number = 0;
    if (name == nullptr)
        return 1;
    for (uint16_t i = 0; i < form->field_count; ++i) {
        if (has_name(form->fields[i], name)) {
            *number = static_cast<int16_t>(i + 1);
            break;
        }
    }
    return 1;
}

int form_get_field(Form *form, int16_t number, FieldValue *value)
{
    const FormField *field = field_of(form, number);
    // The text fits a buffer of field_text_size bytes, which the caller promises.
    return form_get_field(form, number, value, field != nullptr ? field_text_size(*field) : 0u);
}

int form_get_field(Form *form, int16_t number, FieldValue *value, std::size_t text_size)
{
    const FormField *field = field_of(form, number);
    if (field == nullptr || value == nullptr || field->flags & FF_PROTECTED ||
        !is_usable_type(field->type))
        return 2;
    if (!has_value_shape(field, ValueShape::TEXT)) {
        *value = field->value;
        return 1;
    }
    // The field's buffer holds field_text_size bytes; never copy more.
    std::size_t length = strnlen(field->value.text, field_text_size(*field) - 1);
    if (!may_be_text(value->text) || length >= text_size)
        return 2;
    char *out = const_cast<char *>(value->text);
    std::memcpy(out, field->value.text, length);
    out[length] = 0;
    return 1;
}

int form_set_field(Form *form, int16_t number, FieldValue *value)
{
    FormField *field = field_of(form, number);
    if (field == nullptr || value == nullptr || field->flags & FF_PROTECTED)
        return 2;
    if (!acceptable(value, field))
        return 2;
    if (field->on_change != nullptr) {
        if (field->on_change(number, value) == 0)
            return 2;
        // What the callback leaves is what is stored, so it passes the same check: a text it
        // put there could be longer than the field's buffer.
        if (!acceptable(value, field))
            return 2;
    }
    if (has_value_shape(field, ValueShape::TEXT)) {
        store_text(field, value->text);
    } else {
        field->value = *value;
    }
    field->additions.is_empty = 0;
    redraw_if_open(form, number);
    return 1;
}

int form_get_empty(Form *form, int16_t number, uint8_t *out)
{
    FieldValue value{};
    char text[FORM_TEXT_SIZE];
    value.text = text;
    if (out == nullptr || form_get_field(form, number, &value, sizeof text) != 1)
        return 2;
    const FormField *field = form->fields[number - 1];
    *out = field->additions.is_empty != 0 ? 1 : 0;
    return 1;
}

int form_get_choice_text(Form *form, int16_t number, char *buffer)
{
    // The caller's buffer holds the longest item of the list, which has at most 255 characters.
    return form_get_choice_text(form, number, buffer, FORM_CHOICE_TEXT_SIZE);
}

int form_get_choice_text(Form *form, int16_t number, char *buffer, std::size_t size)
{
    const FormField *field = field_of(form, number);
    if (field == nullptr || buffer == nullptr || !has_value_shape(field, ValueShape::ITEM))
        return 2;
    const char *item = "";
    if (field->value.choice != 0 && field->choice_list != nullptr)
        item = choice_item(static_cast<uint16_t>(field->value.choice - 1), CHOICE_SEPARATOR,
                           field->choice_list);
    std::size_t length = std::strlen(item);
    if (length >= size)
        return 2;
    std::memcpy(buffer, item, length + 1);
    return 1;
}

int form_set_field_flag(Form *form, int16_t number, FieldFlagOp op)
{
    struct FlagOp {
        uint8_t bit;
        bool set;
    };
    static constexpr FlagOp ops[8] = {
        {FF_MARK1, false}, {FF_MARK1, true}, {FF_HIDDEN, false}, {FF_HIDDEN, true},
        {FF_MARK2, false}, {FF_MARK2, true}, {FF_MARK3, true},   {FF_MARK3, false},
    };
    FormField *field = field_of(form, number);
    if (field == nullptr || op < FOP_CLEAR_MARK1 || op > FOP_CLEAR_MARK3)
        return 2;
    const FlagOp &f = ops[op - 1];
    field->flags = static_cast<uint8_t>(f.set ? field->flags | f.bit : field->flags & ~f.bit);
    redraw_if_open(form, number);
    return 1;
}

// ---- Typed field access -------------------------------------------------------------------

int form_get_number(Form *form, int16_t number, int32_t *out)
{
    return get_member(form, number, FT_NUMBER, &FieldValue::number, out);
}

int form_get_decimal(Form *form, int16_t number, double *out)
{
    return get_member(form, number, FT_DECIMAL, &FieldValue::decimal, out);
}

int form_get_text(Form *form, int16_t number, char *buffer, std::size_t size)
{
    if (typed_field(form, number, FT_TEXT) == nullptr)
        return 2;
    FieldValue value{};
    value.text = buffer;
    return form_get_field(form, number, &value, size);
}

int form_get_date(Form *form, int16_t number, DayNumber *out)
{
    return get_member(form, number, FT_DATE, &FieldValue::date, out);
}

int form_get_logical(Form *form, int16_t number, uint8_t *out)
{
    return get_member(form, number, FT_LOGICAL, &FieldValue::logical, out);
}

int form_get_choice(Form *form, int16_t number, uint8_t *out)
{
    return get_member(form, number, FT_CHOICE, &FieldValue::choice, out);
}

int form_set_number(Form *form, int16_t number, int32_t value)
{
    return set_member(form, number, FT_NUMBER, &FieldValue::number, value);
}

int form_set_decimal(Form *form, int16_t number, double value)
{
    return set_member(form, number, FT_DECIMAL, &FieldValue::decimal, value);
}

int form_set_text(Form *form, int16_t number, const char *text)
{
    return set_member(form, number, FT_TEXT, &FieldValue::text, text);
}

int form_set_date(Form *form, int16_t number, DayNumber value)
{
    return set_member(form, number, FT_DATE, &FieldValue::date, value);
}

int form_set_logical(Form *form, int16_t number, uint8_t value)
{
    return set_member(form, number, FT_LOGICAL, &FieldValue::logical, value);
}

int form_set_choice(Form *form, int16_t number, uint8_t item)
{
    return set_member(form, number, FT_CHOICE, &FieldValue::choice, item);
}
