// Fuzz target: --set texts and the entry loop on arbitrary forms with arbitrary keys. The first
// byte picks the screen size and may make the n-th allocation fail, the second and third place
// the form (an odd second byte, or a form of the second version, runs the program in UTF-8);
// each further byte up to the marker "SET=" (or "CFO=") is one key of a table of the loop's keys
// and characters (after 0xF0 a raw key word from the next two bytes; after 0xEF a paste of the
// bytes that the next one counts; after 0xEE the bytes that the next one counts typed, in UTF-8
// each character other than ASCII as KC_TEXT; from 0xE0 to 0xED a mouse report of the next two
// bytes' cell, fuzz_push_mouse). Between "SET=" and "CFO=" come --set texts,
// each a field number byte, a length byte and that many bytes of UTF-8 or not, stored as
// formtool's --set stores them before the loop. The bytes after "CFO=" are the form file. Esc,
// Esc, Y, Esc, Y end every run (out of a pick list, a calendar or a help box, then the loop,
// with Y where the form asks before it discards its changes). A --set either stores a value that
// its field may hold and show in its width (a text without a character that may not be shown)
// or changes nothing.
// After the loop: a cancelled one left every field's value and the screen as they were, an
// accepted one stored values that show within their fields' widths, nothing is drawn outside the
// form, texts keep to their width, closing the form gives the blank screen back and no block is
// held.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "forms/field_entry.h"
#include "forms/field_type.h"
#include "forms/form.h"
#include "forms/form_edit.h"
#include "forms/form_file.h"
#include "fuzz/fuzz_check.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "ui/virtual_console.h"
#include "values/display.h"
#include "values/validate.h"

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
constexpr std::string_view set_marker = "SET=";

#define require(condition) FUZZ_REQUIRE(condition, vconsole_screen())

std::string screen_cells()
{
    const auto *cells = reinterpret_cast<const char *>(console_cells());
    return std::string(cells, static_cast<std::size_t>(cols * rows) * sizeof(ScreenCell));
}

// A field's value as bytes: the text itself for a text field.
std::string value_of(const FormField *field)
{
    if (field->type == FT_TEXT)
        return field->value.text;
    return std::string(reinterpret_cast<const char *>(&field->value), sizeof field->value);
}

// Whether a value stored from typing may stand in the field: field_validate lets it through (a
// choice of none aside), its display text keeps to the field's width, and a text typed whole
// holds no control byte (one edited keeps those of the file that it did not touch).
bool holds_typed_value(const FormField *field, bool typed_whole)
{
    const FieldTypeInfo *info = field_type_editable(field);
    if (info == nullptr)
        return false;
    bool none = info->entry == EntryKind::CHOICE && field->value.choice == 0;
    if (!none && field_validate(&field->value, field) == 0)
        return false;
    int room = field_shown_width(info, *field);
    if (field_text_columns(field, field_display_text(field)) > room)
        return false;
    if (!typed_whole || info->value != ValueShape::TEXT)
        return true;
    std::string text = field->value.text;
    if (field->additions.lines >= 2) // a note's line breaks are its own
        std::replace(text.begin(), text.end(), '\n', ' ');
    if (field->text_kind != FIELD_TEXT_CP437)
        return text_check(text.c_str(), text.size(), nullptr) == TEXT_OK;
    for (char c : text)
        if (static_cast<uint8_t>(c) < 0x20)
            return false;
    return true;
}

// The --set texts of [begin, end) stored as formtool stores them; each leaves its field as it
// was or holding a value it may hold.
void apply_sets(Form *form, std::string_view sets)
{
    for (std::size_t i = 0; i + 1 < sets.size();) {
        auto number = static_cast<int16_t>(static_cast<uint8_t>(sets[i]) % (form->field_count + 1));
        std::size_t n =
            std::min<std::size_t>(static_cast<uint8_t>(sets[i + 1]), sets.size() - i - 2);
        std::string utf8(sets.substr(i + 2, n));
        i += 2 + n;
        utf8.erase(std::remove(utf8.begin(), utf8.end(), '\0'), utf8.end());
        if (number < 1 || (form->fields[number - 1]->flags & FF_PROTECTED) != 0)
            continue;
        const FormField *field = form->fields[number - 1];
        std::string before = value_of(field);
        std::vector<char> typed(3 * utf8.size() + 1);
        char reason[FIELD_ENTRY_REASON_SIZE];
        int stored = field_entry_typed(field, utf8.c_str(), typed.data(), typed.size(), reason,
                                       sizeof reason) == 1 &&
                     field_entry_set_text(form, number, typed.data(), reason, sizeof reason) == 1;
        FUZZ_REQUIRE(stored ? holds_typed_value(field, true) : value_of(field) == before, utf8);
        FUZZ_REQUIRE(stored || reason[0] != 0, utf8);
    }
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
    std::size_t keys_end = input.substr(0, marker).find(set_marker, 3);
    keys_end = keys_end == std::string_view::npos ? marker : keys_end;
    int fd = memfd_create("form", 0);
    require(fd >= 0);
    require(size == form_start || write(fd, data + form_start, size - form_start) ==
                                      static_cast<ssize_t>(size - form_start));
    std::FILE *file = fdopen(fd, "rb");
    require(file != nullptr);
    const uint8_t v2_signature[] = {0x89, 'C', 'F', 'O', '2', 0x0D, 0x0A, 0x1A};
    const bool v2 = size - form_start >= sizeof v2_signature &&
                    std::memcmp(data + form_start, v2_signature, sizeof v2_signature) == 0;
    text_set_mode(v2 || (data[1] & 1) != 0 ? TEXT_UTF8 : TEXT_CP437);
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

    if (keys_end < marker) {
        apply_sets(&form, input.substr(keys_end + set_marker.size(),
                                       marker - keys_end - set_marker.size()));
        // Drawn again in file order, as form_open and Esc draw them: a field that --set redrew
        // lies over the ones after it where fields overlap.
        for (uint16_t i = 0; i < form.field_count; ++i)
            form_draw_field(&form, i);
    }
    for (std::size_t i = 3; i < keys_end; ++i) {
        if (data[i] >= 0xF0 && i + 2 < keys_end) {
            vconsole_push_key(static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]));
            i += 2;
        } else if (data[i] == 0xEE && i + 1 < keys_end) {
            std::size_t n = std::min<std::size_t>(data[i + 1] % 32, keys_end - i - 2);
            std::string text(input.substr(i + 2, n));
            text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
            vconsole_push_text(text.c_str());
            i += 1 + n;
        } else if (data[i] >= 0xE0 && data[i] < 0xEE && i + 2 < keys_end) {
            fuzz_push_mouse(data[i], data[i + 1], data[i + 2], cols, rows);
            i += 2;
        } else if (data[i] == 0xEF && i + 1 < keys_end) {
            std::size_t n = data[i + 1] % 64;
            std::string text(input.substr(i + 2, std::min(n, keys_end - i - 2)));
            text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
            vconsole_push_paste(text.c_str());
            i += 1 + std::min(n, keys_end - i - 2);
        } else {
            vconsole_push_key(keys[data[i] % key_count]);
        }
    }
    for (uint16_t key : std::initializer_list<uint16_t>{KC_ESC, KC_ESC, key_for_char('y'), KC_ESC,
                                                        key_for_char('y')})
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
        std::fprintf(stderr, "the loop did not end on Esc, Esc, Y, Esc, Y\n%s",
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
        if (f->type == FT_TEXT) {
            require(strnlen(f->value.text, field_text_size(*f)) < field_text_size(*f));
            require(field_text_columns(f, f->value.text) <= f->width);
        }
        if (result != FORM_EDIT_ACCEPTED || (f->flags & FF_PROTECTED) != 0)
            require(value_of(f) == before[i]);
        else if (value_of(f) != before[i])
            require(holds_typed_value(f, false));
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
