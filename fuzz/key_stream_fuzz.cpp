// Fuzz target: the whole program on a virtual console with arbitrary keys and, when the input
// says so, an arbitrary status form. The first byte picks the screen size (80 x 25 first, down to
// 1 x 1) and may make the n-th allocation fail; each further byte is one key of a table of the keys
// the program knows (or, after 0xF0, a raw key word from the next two bytes; from 0xE0 to 0xEF, a
// mouse report of the next two bytes' cell, fuzz_push_mouse). When the marker
// "CFO=" follows the keys, the bytes after it are the status form file "pulldown"; otherwise the
// shipped form is read. A fitting end (Enter for a help box, Esc for a pull-down, Esc for the bar)
// always ends the run; afterwards the bar's row and the form's area, indeed the whole screen, are
// blank again and no block is held.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/app.h"
#include "fuzz/fuzz_check.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/virtual_console.h"

namespace
{

struct Size {
    int cols, rows;
};
constexpr Size sizes[8] = {{80, 25}, {132, 60}, {79, 25}, {80, 24},
                           {40, 12}, {20, 5},   {2, 2},   {1, 1}};
int cols = 80, rows = 25;

constexpr uint16_t keys[] = {
    KC_ENTER,       KC_ESC,         KC_LEFT,        KC_RIGHT,       KC_UP,          KC_DOWN,
    KC_HOME,        KC_END,         KC_PGUP,        KC_PGDN,        KC_F1,          KC_F2,
    KC_F10,         KC_CTRL_C,      KC_TAB,         KC_BACKSPACE,   KC_INS,         KC_DEL,
    KC_SPACE,       0x1372 /* r */, 0x1352 /* R */, 0x2166 /* f */, 0x1769 /* i */, 0x266C /* l */,
    0x1F73 /* s */, 0x3062 /* b */, 0x1E61 /* a */, 0x0000,
};
constexpr std::size_t key_count = sizeof keys / sizeof *keys;

constexpr std::string_view form_marker = "CFO=";

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n%s", what, vconsole_screen().c_str());
    std::abort();
}

bool blank_screen()
{
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            if (vconsole_char(col, row) != ' ' || vconsole_attr(col, row) != 0x07)
                return false;
    return true;
}

// A folder of this process's own for the status forms of the inputs, removed at exit (a crash,
// which ends the process at once, leaves it behind).
std::string form_folder;
std::string form_path;

void remove_form_folder()
{
    std::remove(form_path.c_str());
    rmdir(form_folder.c_str());
}

bool make_form_folder()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/key_stream_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    form_folder = pattern;
    form_path = form_folder + "/pulldown.CFO";
    return std::atexit(remove_form_folder) == 0;
}

bool write_form(const uint8_t *bytes, std::size_t size)
{
    std::FILE *file = std::fopen(form_path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const bool configured = make_form_folder();
    if (!configured || size == 0)
        return 0;
    // The keys end where the form file begins.
    std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t marker = input.find(form_marker, 1);
    const bool own_form = marker != std::string_view::npos;
    const std::size_t keys_end = own_form ? marker : size;
    if (own_form) {
        const std::size_t form_start = marker + form_marker.size();
        if (!write_form(data + form_start, size - form_start))
            fail("the form file could not be written");
    }
    if (setenv("FORMS", own_form ? form_folder.c_str() : FORMS_DIR, 1) != 0)
        fail("FORMS could not be set");

    // First byte: bits 0-4 the allocation to fail (0 none), bits 5-7 the screen size.
    const long fail_nth = data[0] & 0x1F;
    const Size size_of_screen = sizes[data[0] >> 5];
    cols = size_of_screen.cols;
    rows = size_of_screen.rows;
    vconsole_start(cols, rows);
    vconsole_set_date(15, 6, 1996);
    const long live = mem_live_blocks();

    for (std::size_t i = 1; i < keys_end; ++i) {
        if (data[i] >= 0xF0 && i + 2 < keys_end) {
            vconsole_push_key(static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]));
            i += 2;
        } else if (data[i] >= 0xE0 && i + 2 < keys_end) {
            fuzz_push_mouse(data[i], data[i + 1], data[i + 2], cols, rows);
            i += 2;
        } else {
            vconsole_push_key(keys[data[i] % key_count]);
        }
    }
    // Closes a help box, then the pull-down, then ends on the bar; keys left over stay unread.
    for (uint16_t key : {KC_ENTER, KC_ESC, KC_ESC, KC_ESC})
        vconsole_push_key(key);

    mem_fail_nth(fail_nth);
    int status = 0;
    try {
        status = app_run();
    } catch (const VirtualKeysExhausted &) {
        fail("the program did not end on Enter, Esc, Esc, Esc");
    }
    mem_fail_nth(0);
    if (status != 1 && status != 2)
        fail("exit status neither 1 nor 2");
    // The shipped status form is 40 x 5 at row 2: on a screen that holds it, only a lack of
    // memory may keep it from being shown.
    if (!own_form && status == 2 && fail_nth == 0 && cols >= 40 && rows >= 6)
        fail("the status form was not shown although memory never ran short");
    if (!blank_screen())
        fail("the screen under the bar, the menus or the form was not put back");
    if (mem_live_blocks() != live)
        fail("blocks still held after the program ended");
    vconsole_stop();
    return 0;
}
