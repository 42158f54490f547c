// Fuzz target: the entry loop on arbitrary forms with arbitrary keys. The first byte picks the
// screen size and may make the n-th allocation fail, the second and third place the form; each
// further byte up to the marker "CFO=" is one key of a table of the loop's keys and characters
// (after 0xF0 a raw key word from the next two bytes; after 0xEF a paste of the bytes that the
// next one counts). The bytes after the marker are the form file. Esc, Esc, Esc end every run
// (out of a pick list, then the loop). Afterwards: a cancelled loop left every field's value and
// the screen as they were, nothing is drawn outside the form, texts keep to their width, closing
// the form gives the blank screen back and no block is held.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "forms/form_edit.h"
#include "forms/form_file.h"
#include "fuzz/fuzz_check.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/virtual_console.h"

namespace
{

struct Size {
    int cols, rows;
};
constexpr Size sizes[8] = {{80, 25}, {132, 60}, {40, 12}, {20, 6},
                           {80, 4},  {12, 25},  {3, 3},   {1, 1}};
int cols = 80, rows = 25;

constexpr uint16_t keys[] = {
    KC_ENTER,        KC_TAB,         KC_SHIFT_TAB,   KC_UP,          KC_DOWN,        KC_PGDN,
    KC_PGUP,         KC_F10,         KC_F1,          KC_F2,          KC_HOME,        KC_END,
    KC_LEFT,         KC_RIGHT,       KC_INS,         KC_DEL,         KC_BACKSPACE,   KC_SPACE,
    0x0C2D /* - */,  0x0D2B /* + */, 0x342E /* . */, 0x332C /* , */, 0x352F /* / */, 0x0B30 /* 0 */,
    0x0231 /* 1 */,  0x0A39 /* 9 */, 0x1474 /* t */, 0x1579 /* y */, 0x314E /* N */, 0x1E61 /* a */,
    0x00E1 /* sz */, 0x0001,         KC_CTRL_C,      KC_F3,          KC_ESC,
};
constexpr std::size_t key_count = sizeof keys / sizeof *keys;

constexpr std::string_view form_marker = "CFO=";

#define require(condition) FUZZ_REQUIRE(condition, vconsole_screen())

std::string screen_cells()
{
    const auto *cells = reinterpret_cast<const char *>(console_cells());
    return std::string(cells, static_cast<std::size_t>(cols * rows * 2));
}

// A field's value as bytes: the text itself for a text field.
std::string value_of(const FormField *field)
{
    if (field->type == FT_TEXT)
        return field->value.text;
    return std::string(reinterpret_cast<const char *>(&field->value), sizeof field->value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t marker = input.find(form_marker, 3);
    if (marker == std::string_view::npos)
        return 0;
    const Size screen = sizes[data[0] >> 5];
    cols = screen.cols;
    rows = screen.rows;
    vconsole_start(cols, rows);
    vconsole_set_date(24, 12, 2026);
    const long live = mem_live_blocks();

    const std::size_t form_start = marker + form_marker.size();
    int fd = memfd_create("form", 0);
    require(fd >= 0);
    require(size == form_start || write(fd, data + form_start, size - form_start) ==
                                      static_cast<ssize_t>(size - form_start));
    std::FILE *file = fdopen(fd, "rb");
    require(file != nullptr);
    Form form{};
    int read = form_file_read(file, &form, nullptr);
    std::fclose(file);
    if (read != 1 || form_open(&form, static_cast<int16_t>(data[1] % (cols + 1)),
                               static_cast<int16_t>(data[2] % (rows + 1))) != 1) {
        if (read == 1)
            form_free(&form);
        require(mem_live_blocks() == live);
        vconsole_stop();
        return 0;
    }

    for (std::size_t i = 3; i < marker; ++i) {
        if (data[i] >= 0xF0 && i + 2 < marker) {
            vconsole_push_key(static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]));
            i += 2;
        } else if (data[i] == 0xEF && i + 1 < marker) {
            std::size_t n = data[i + 1] % 16;
            std::string text(input.substr(i + 2, std::min(n, marker - i - 2)));
            text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
            vconsole_push_paste(text.c_str());
            i += 1 + std::min(n, marker - i - 2);
        } else {
            vconsole_push_key(keys[data[i] % key_count]);
        }
    }
    for (uint16_t key : {KC_ESC, KC_ESC, KC_ESC})
        vconsole_push_key(key);

    std::vector<std::string> before;
    for (uint16_t i = 0; i < form.field_count; ++i)
        before.push_back(value_of(form.fields[i]));
    const std::string screen_before = screen_cells();

    mem_fail_nth(data[0] & 0x1F);
    int16_t field = 1;
    int result = 0;
    try {
        result = form_edit(&form, &field, nullptr);
    } catch (const VirtualKeysExhausted &) {
        std::fprintf(stderr, "the loop did not end on Esc, Esc, Esc\n%s",
                     vconsole_screen().c_str());
        std::abort();
    }
    mem_fail_nth(0);
    require(result == FORM_EDIT_ACCEPTED || result == FORM_EDIT_CANCELLED ||
            result == FORM_EDIT_REFUSED);
    require(field >= 0 && field <= form.field_count);
    require(fuzz_blank_outside(&form, cols, rows));
    for (uint16_t i = 0; i < form.field_count; ++i) {
        const FormField *f = form.fields[i];
        if (f->type == FT_TEXT)
            require(strnlen(f->value.text, std::size_t{f->width} + 1) <= f->width);
        if (result != FORM_EDIT_ACCEPTED || (f->flags & FF_PROTECTED) != 0)
            require(value_of(f) == before[i]);
    }
    if (result != FORM_EDIT_ACCEPTED)
        require(screen_cells() == screen_before);
    require(form_close(&form) == 1);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            require(vconsole_char(col, row) == ' ' && vconsole_attr(col, row) == 0x07);
    form_free(&form);
    require(mem_live_blocks() == live);
    vconsole_stop();
    return 0;
}
