// Fuzz target: the whole program on an 80 x 25 virtual console with arbitrary keys. Each input
// byte is one key of a table of the keys the program knows (or, after 0xF0, a raw key word from
// the next two bytes); the first byte may make the n-th allocation fail. A fitting end (Enter for
// a help box, Esc for a pull-down, Esc for the bar) always ends the run; afterwards the bar's row
// and the form's area, indeed the whole screen, are blank again and no block is held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/virtual_console.h"

namespace
{

constexpr int COLS = 80, ROWS = 25;

constexpr uint16_t keys[] = {
    KC_ENTER,       KC_ESC,         KC_LEFT,        KC_RIGHT,       KC_UP,          KC_DOWN,
    KC_HOME,        KC_END,         KC_PGUP,        KC_PGDN,        KC_F1,          KC_F2,
    KC_F10,         KC_CTRL_C,      KC_TAB,         KC_BACKSPACE,   KC_INS,         KC_DEL,
    KC_SPACE,       0x1372 /* r */, 0x1352 /* R */, 0x2166 /* f */, 0x1769 /* i */, 0x266C /* l */,
    0x1F73 /* s */, 0x3062 /* b */, 0x1E61 /* a */, 0x0000,
};
constexpr std::size_t key_count = sizeof keys / sizeof *keys;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n%s", what, vconsole_screen().c_str());
    std::abort();
}

bool blank_screen()
{
    for (int row = 1; row <= ROWS; ++row)
        for (int col = 1; col <= COLS; ++col)
            if (vconsole_char(col, row) != ' ' || vconsole_attr(col, row) != 0x07)
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const bool configured = [] { return setenv("FORMS", FORMS_DIR, 1) == 0; }();
    if (!configured || size == 0)
        return 0;
    vconsole_start(COLS, ROWS);
    vconsole_set_date(15, 6, 1996);
    const long live = mem_live_blocks();

    // First byte: below 64 the allocation to fail (0 none); the keys follow.
    const long fail_nth = data[0] < 64 ? data[0] : 0;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] >= 0xF0 && i + 2 < size) {
            vconsole_push_key(static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]));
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
    if (status == 2 && fail_nth == 0)
        fail("the status form was not shown although memory never ran short");
    if (!blank_screen())
        fail("the screen under the bar, the menus or the form was not put back");
    if (mem_live_blocks() != live)
        fail("blocks still held after the program ended");
    vconsole_stop();
    return 0;
}
