// Fuzz target: the line editor inside a message box on an 80 x 25 virtual console with arbitrary
// keys. The first byte gives the field's maximum (1..60) and the insert mode; each further byte is
// one key of a table of editing keys and characters (or, from 0xF0, a raw key word from the next
// two bytes; from 0xE0, a paste of the next 1 to 16 bytes). Enter ends it; a paste never does.
// The text stays within its maximum with its length byte right and no control byte in it, the box
// puts the screen back, and no block is held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/mem.h"
#include "ui/msgbox.h"
#include "ui/virtual_console.h"

using namespace medoffice;

namespace
{

constexpr uint16_t keys[] = {
    KC_LEFT,
    KC_RIGHT,
    KC_HOME,
    KC_END,
    KC_INS,
    KC_DEL,
    KC_BACKSPACE,
    KC_ESC,
    KC_UP,
    KC_DOWN,
    KC_TAB,
    KC_F1,
    KC_SPACE,
    0x1E61 /* a */,
    0x3062 /* b */,
    0x0B30 /* 0 */,
    0x0082 /* e acute */,
    0x00DB /* full block */,
    0x0001,
    0x001B,
    0x007F,
    0x0000,
    KC_CTRL_C,
};
constexpr std::size_t key_count = sizeof keys / sizeof *keys;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n%s", what, vconsole_screen().c_str());
    std::abort();
}

bool blank_screen()
{
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
            if (vconsole_char(col, row) != ' ' || vconsole_attr(col, row) != 0x07)
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    vconsole_start(80, 25);
    const long live = mem_live_blocks();
    const auto max = static_cast<uint8_t>(data[0] % 60 + 1);
    insert_mode = data[0] >> 7;
    for (std::size_t i = 1; i < size; ++i) {
        uint16_t key = keys[data[i] % key_count];
        if (data[i] >= 0xE0 && data[i] < 0xF0) {
            std::size_t n = std::min<std::size_t>((data[i] & 0x0F) + 1u, size - i - 1);
            std::string text(reinterpret_cast<const char *>(data + i + 1), n);
            text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
            vconsole_push_paste(text.c_str());
            i += n;
            continue;
        }
        if (data[i] >= 0xF0 && i + 2 < size) {
            key = static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]);
            i += 2;
        }
        // Enter is the end the fuzzer supplies itself.
        if (key_char(key) != KC_CHAR_ENTER)
            vconsole_push_key(key);
    }
    vconsole_push_key(KC_ENTER);

    uint8_t text[2 + 255 + 1] = {max, 0};
    std::memcpy(text + 2, "Smith, J.", 10);
    if (msgbox_begin(0x1F, 0x17, 1) != 0 || msgbox_print("Name:") != 0 ||
        msgbox_add_input(7, 1, text, 0x4F) != 0)
        fail("the box was refused");
    try {
        if (msgbox_show(5, 5) != 0)
            fail("the box was not shown");
    } catch (const VirtualKeysExhausted &) {
        fail("the editor did not end on Enter");
    }
    msgbox_end();
    const std::size_t length = strnlen(reinterpret_cast<const char *>(text + 2), 256);
    if (length > max || text[1] > max || text[1] > length)
        fail("the text passed its maximum or its length byte is wrong");
    for (std::size_t i = 0; i < length; ++i)
        if (text[2 + i] < 0x20)
            fail("a control byte is in the text");
    if (vconsole_keys_left() != 0)
        fail("keys were left after Enter");
    if (!blank_screen())
        fail("the screen under the box was not put back");
    if (mem_live_blocks() != live)
        fail("blocks still held after the box ended");
    vconsole_stop();
    return 0;
}
