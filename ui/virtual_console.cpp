// The virtual backend: keys from a pushed script (each with its check), a hook at every read,
// beeps counted, the clock set by the test.
#include "ui/virtual_console.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/text.h"

namespace
{

// The vconsole_push functions append ScriptKey entries to the queue of the one installed backend,
// and read_key() takes them off the front, loading the paste, text or mouse data that
// paste_text(), typed_text() and mouse_event() then return. All this state hangs on the global
// backend pointer, so vconsole_start() must come first: a push without a backend does nothing. The
// functions that look at characters and attributes read the console's own cells instead, so they
// show what the program has drawn.
struct ScriptKey {
    uint16_t key;
    bool typed_ahead;
    std::string paste;           // the text of a KC_PASTE or a KC_TEXT
    std::function<void()> check; // run when the key is asked for; may be empty
    bool has_mouse = false;      // a KC_MOUSE with `mouse`
    MouseEvent mouse{};
};

class VirtualBackend final : public ConsoleBackend
{
  public:
    std::deque<ScriptKey> script;
    std::function<void()> on_read; // at every read, before the script; may be empty
    std::string paste;             // the text of the last key read, when it was a paste
    std::string text;              // the text of the last key read, when it was a KC_TEXT
    bool has_mouse = false;        // the last key read was a mouse report, with `mouse`
    MouseEvent mouse{};
    int beeps = 0;
    bool date_set = false;
    std::chrono::year_month_day date{};

    KeyCode read_key() override
    {
        if (on_read)
            on_read();
        // Tested after the hook, so a key that the hook has just pushed still counts.
        if (script.empty()) {
            std::string message = "virtual console: a key was read but the script has no key left; "
                                  "the screen was:\n" +
                                  vconsole_screen();
            std::fputs(message.c_str(), stderr);
            throw VirtualKeysExhausted(message);
        }
        // The entry leaves the queue before its check runs, so the check may push more keys, and
        // vconsole_keys_left() no longer counts this one.
        ScriptKey next = std::move(script.front());
        script.pop_front();
        // Only one of the two strings is refilled below, so both are cleared first; otherwise an
        // older paste or text would outlive its key.
        text.clear();
        paste.clear();
        (next.key == KC_TEXT ? text : paste) = std::move(next.paste);
        has_mouse = next.has_mouse;
        mouse = next.mouse;
        // Runs last, with the key's data already in place but the program still waiting for the
        // key.
        if (next.check)
            next.check();
        return next.key;
    }
    // Points into the backend's own string, which the next read_key() overwrites.
    const char *paste_text() override { return paste.c_str(); }
    const char *typed_text() override { return text.c_str(); }
    const MouseEvent *mouse_event() override { return has_mouse ? &mouse : nullptr; }
    // Looks at the front entry only: a key typed ahead behind an ordinary one is not reported
    // until that one has been read.
    int key_waiting() override { return !script.empty() && script.front().typed_ahead ? 1 : 0; }
    void speaker_on(unsigned) override { ++beeps; }
    void delay_ms(unsigned) override {}
    void speaker_off() override {}
    void local_date(long offset_seconds, int *day, int *month, int *year) override
    {
        if (!date_set) {
            ConsoleBackend::local_date(offset_seconds, day, month, year);
            return;
        }
        using namespace std::chrono;
        // The division drops part days toward zero: 90000 seconds move one day, -3600 none. Going
        // through sys_days carries over month ends, so 28 February 1996 with an offset of 172800
        // gives 1 March, its year returned as 96.
        year_month_day moved{sys_days{date} + days{offset_seconds / 86400}};
        *day = static_cast<int>(static_cast<unsigned>(moved.day()));
        *month = static_cast<int>(static_cast<unsigned>(moved.month()));
        *year = static_cast<int>(moved.year()) - 1900;
    }
};

VirtualBackend *backend = nullptr;

int width()
{
    TextInfo info;
    console_get_info(&info);
    return info.screen_width;
}

int height()
{
    TextInfo info;
    console_get_info(&info);
    return info.screen_height;
}

// Turns a 1-based position into an index into the row-by-row grid: on 80 columns, column 3 of row
// 2 is cell 82. Null off the screen, which callers must test.
const ScreenCell *cell_at(int col, int row)
{
    if (col < 1 || row < 1 || col > width() || row > height())
        return nullptr;
    return &console_cells()[(row - 1) * width() + (col - 1)];
}

} // namespace

void vconsole_start(int columns, int rows)
{
    // Starting again thus frees the earlier backend, with its script, hook, beep count and set
    // date.
    vconsole_stop();
    backend = new VirtualBackend;
    console_install(backend, columns, rows);
}

void vconsole_stop()
{
    // The console lets go of the backend before it is deleted, so it never holds a pointer to a
    // freed object.
    console_install(nullptr, 0, 0);
    delete backend;
    backend = nullptr;
}

void vconsole_push_key(uint16_t key)
{
    vconsole_push_key(key, {});
}

void vconsole_push_key(uint16_t key, std::function<void()> check)
{
    if (backend != nullptr)
        backend->script.push_back({key, false, {}, std::move(check)});
}

void vconsole_push_text(const char *text)
{
    if (text_mode() != TEXT_UTF8) {
        for (const char *p = text; *p != 0; ++p)
            vconsole_push_key(key_for_char(static_cast<uint8_t>(*p)));
        return;
    }
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n && backend != nullptr;) {
        TextGrapheme g = text_next(text + i, n - i);
        auto b = static_cast<uint8_t>(text[i]);
        // Tested before the refusal, so a lone ASCII control such as a line break is still pushed
        // as a key. An "e" followed by U+0301 has length 3 and goes on to become one composed
        // KC_TEXT.
        if (g.length == 1 && b < 0x80) {
            vconsole_push_key(key_for_char(b));
        } else if (g.refusal == TEXT_OK) {
            char composed[TEXT_GRAPHEME_MAX + 1];
            if (text_nfc(text + i, g.length, composed, sizeof composed) > 0)
                backend->script.push_back({KC_TEXT, false, composed, {}});
        }
        // The length is at least 1 while text remains, so refused bytes are stepped over and the
        // loop ends.
        i += g.length;
    }
}

void vconsole_push_waiting(uint16_t key)
{
    if (backend != nullptr)
        backend->script.push_back({key, true, {}, {}});
}

void vconsole_push_paste(const char *text)
{
    if (backend != nullptr)
        backend->script.push_back({KC_PASTE, false, text, {}});
}

void vconsole_push_mouse(const MouseEvent &event)
{
    if (backend == nullptr)
        return;
    ScriptKey key{KC_MOUSE, false, {}, {}};
    key.has_mouse = true;
    key.mouse = event;
    backend->script.push_back(std::move(key));
}

void vconsole_push_click(int col, int row, int clicks)
{
    auto at = [&](uint8_t kind, uint8_t count) {
        vconsole_push_mouse(
            {kind, MOUSE_LEFT, static_cast<uint16_t>(col), static_cast<uint16_t>(row), 0, count});
    };
    // Any count other than 2 is taken as a single click, so 3 pushes just one press and one
    // release.
    for (uint8_t count = 1; count <= (clicks == 2 ? 2 : 1); ++count) {
        at(MOUSE_PRESS, count);
        at(MOUSE_RELEASE, count);
    }
}

void vconsole_on_read(std::function<void()> hook)
{
    if (backend != nullptr)
        backend->on_read = std::move(hook);
}

int vconsole_keys_left()
{
    return backend != nullptr ? static_cast<int>(backend->script.size()) : 0;
}

uint8_t vconsole_char(int col, int row)
{
    const ScreenCell *c = cell_at(col, row);
    if (c == nullptr)
        return 0;
    // The -1 for a missing glyph must be caught before the cast, which would make it 255, a valid
    // code page 437 byte.
    int byte = c->part == CELL_TRAIL ? ' ' : text_char_to_cp437(c->ch);
    return static_cast<uint8_t>(byte < 0 ? '?' : byte);
}

uint8_t vconsole_attr(int col, int row)
{
    const ScreenCell *c = cell_at(col, row);
    return c != nullptr ? c->attr : 0;
}

std::string vconsole_row(int row)
{
    std::string out;
    for (int col = 1; row >= 1 && row <= height() && col <= width(); ++col)
        out += static_cast<char>(vconsole_char(col, row));
    return out;
}

std::string vconsole_row_utf8(int row)
{
    return vconsole_text_utf8(1, row, width());
}

std::string vconsole_text_utf8(int col, int row, int count)
{
    std::string out;
    for (int c = col; c < col + count; ++c) {
        const ScreenCell *cell = cell_at(c, row);
        // The first half of a wide character has already given the whole grapheme, so four cells
        // holding two wide characters yield two characters.
        if (cell == nullptr || cell->part == CELL_TRAIL)
            continue;
        char glyph[TEXT_GRAPHEME_MAX + 1];
        text_char_utf8(cell->ch, glyph);
        out += glyph;
    }
    return out;
}

std::string vconsole_screen()
{
    std::string out;
    for (int row = 1; row <= height(); ++row) {
        char label[16];
        std::snprintf(label, sizeof label, "%3d|", row);
        out += label + vconsole_row_utf8(row) + "|\n";
    }
    return out;
}

int vconsole_beeps()
{
    return backend != nullptr ? backend->beeps : 0;
}

int vconsole_cursor_start()
{
    int col, row, start, end;
    console_cursor_state(&col, &row, &start, &end);
    return start;
}

int vconsole_cursor_end()
{
    int col, row, start, end;
    console_cursor_state(&col, &row, &start, &end);
    return end;
}

void vconsole_set_date(int day, int month, int year)
{
    if (backend == nullptr)
        return;
    // Takes the full year, while local_date() gives it back less 1900.
    backend->date = std::chrono::year_month_day{std::chrono::year{year},
                                                std::chrono::month{static_cast<unsigned>(month)},
                                                std::chrono::day{static_cast<unsigned>(day)}};
    backend->date_set = true;
}
