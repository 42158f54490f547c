// Fuzz target: the form file reader on arbitrary bytes, in either text mode (a second-version
// file reads only in UTF-8; a first-version one in UTF-8 has its texts converted). A read form
// keeps its invariants (at most 128 fields, each complete, texts within their width and buffer,
// UTF-8 where the mode is); a refused one is empty and holds nothing. A read form is then opened,
// drawn and read field by field on the virtual console: nothing may be drawn outside its
// rectangle, and releasing it puts the blank screen back and frees every block.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/form.h"
#include "forms/form_file.h"
#include "fuzz/fuzz_check.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "ui/virtual_console.h"
#include "values/display.h"

namespace
{

constexpr int COLS = 80, ROWS = 25;

#define require(condition) FUZZ_REQUIRE(condition, vconsole_screen())

bool blank_screen()
{
    for (int row = 1; row <= ROWS; ++row)
        for (int col = 1; col <= COLS; ++col)
            if (vconsole_char(col, row) != ' ' || vconsole_attr(col, row) != 0x07)
                return false;
    return true;
}

void check_loaded(const Form *form)
{
    require(form->state == FS_LOADED);
    require(form->field_count <= FORM_MAX_FIELDS);
    for (int i = 0; i < FORM_MAX_FIELDS; ++i) {
        const FormField *field = form->fields[i];
        if (i >= form->field_count) {
            require(field == nullptr);
            continue;
        }
        require(field != nullptr);
        require(std::memchr(field->name, 0, FIELD_NAME_SIZE) != nullptr);
        require(field->text_kind == (form->version == 2         ? FIELD_TEXT_UTF8
                                     : text_mode() == TEXT_UTF8 ? FIELD_TEXT_UTF8_CP437
                                                                : FIELD_TEXT_CP437));
        if (field->type == FT_TEXT) {
            const char *text = field->value.text;
            require(text != nullptr);
            require(strnlen(text, field_text_size(*field)) < field_text_size(*field));
            require(field_text_columns(field, text) <= field->width);
            require((field->extra_text != nullptr) == (field->has_extra_text != 0));
        } else {
            require(field->extra_text == nullptr);
        }
        require((field->choice_list != nullptr) == (field->type == FT_CHOICE));
        require(field->on_change == nullptr);
    }
}

// Opens the form where its bytes say (the first two of the input), draws and reads every field.
void exercise_open(Form *form, const uint8_t *data, std::size_t size)
{
    int16_t col = size > 1 ? static_cast<int16_t>(data[size - 1] % (COLS + 2)) : 1;
    int16_t row = size > 2 ? static_cast<int16_t>(data[size - 2] % (ROWS + 2)) : 2;
    if (form_open(form, col, row) != 1) {
        require(form->state == FS_LOADED && blank_screen());
        return;
    }
    require(form->state == FS_OPEN && fuzz_blank_outside(form, COLS, ROWS));
    for (int16_t number = 1; number <= form->field_count; ++number) {
        FormField *field = form->fields[number - 1];
        char text[FORM_TEXT_SIZE] = {};
        FieldValue value{};
        value.text = text;
        if (form_get_field(form, number, &value) == 1 && field->type == FT_TEXT)
            require(field_text_columns(field, text) <= field->width);
        char item[FORM_CHOICE_TEXT_SIZE];
        if (form_get_choice_text(form, number, item) == 1)
            require(std::strlen(item) < sizeof item);
        form_set_field_flag(form, number, 4);
        form_draw_field(form, static_cast<uint16_t>(number - 1));
    }
    require(fuzz_blank_outside(form, COLS, ROWS));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        vconsole_start(COLS, ROWS);
        vconsole_set_date(15, 6, 1996);
        return true;
    }();
    (void)started;

    const long live = mem_live_blocks();
    int fd = memfd_create("form", 0);
    require(fd >= 0);
    require(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size));
    std::FILE *file = fdopen(fd, "rb");
    require(file != nullptr);

    for (TextMode mode : {TEXT_CP437, TEXT_UTF8}) {
        text_set_mode(mode);
        Form form;
        std::memset(static_cast<void *>(&form), 0x5A, sizeof form); // a record left as garbage
        FormFileError error{};
        int result = form_file_read(file, &form, &error);
        if (result == 1) {
            require(error.status == FORM_FILE_OK);
            require(form.version == 1 || mode == TEXT_UTF8);
            check_loaded(&form);
            exercise_open(&form, data, size);
            require(form_release(&form) == 1);
        } else {
            require(result == 2 && error.status != FORM_FILE_OK);
            require(form.state == FS_EMPTY && form.field_count == 0);
            require(error.offset >= -1 && error.offset <= static_cast<long>(size));
        }
        require(form.state == FS_EMPTY && form.field_count == 0);
        require(blank_screen());
        require(mem_live_blocks() == live);
    }
    std::fclose(file);
    text_set_mode(TEXT_CP437);
    return 0;
}
