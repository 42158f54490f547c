// The virtual console for tests that look at the screen while a widget waits for a key: each key
// of the script may carry a check that runs when the program asks for that key, before it gets
// it. A key read past the script throws VirtualKeysExhausted.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/virtual_console.h"

// The virtual console's beeps so far, as an int, for fixtures that count them.
struct ConsoleBeeps {
    operator int() const { return vconsole_beeps(); }
    friend std::ostream &operator<<(std::ostream &out, ConsoleBeeps)
    {
        return out << vconsole_beeps();
    }
};

class ScriptBackend final
{
  public:
    // Starts the virtual console with a blank screen of that size; stopped on destruction.
    ScriptBackend(int columns, int rows) { vconsole_start(columns, rows); }
    ~ScriptBackend() { vconsole_stop(); }
    ScriptBackend(const ScriptBackend &) = delete;
    ScriptBackend &operator=(const ScriptBackend &) = delete;

    void push(KeyCode key, std::function<void()> check = {})
    {
        vconsole_push_key(key, std::move(check));
    }

    // The keys not read yet (steps.empty()) and the beeps so far, read from the console.
    struct Steps {
        bool empty() const { return vconsole_keys_left() == 0; }
    } steps;
    ConsoleBeeps beeps;
};

// A check for ScriptBackend::push: while the widget waits, the cursor is hidden and rests on the
// character ch at (col, row), where assistive tools that follow it read the selection.
inline std::function<void()> hidden_cursor_on(int col, int row, char ch)
{
    return [=] {
        int c, r, start, end;
        console_cursor_state(&c, &r, &start, &end);
        EXPECT_EQ(c, col);
        EXPECT_EQ(r, row);
        EXPECT_EQ(vconsole_char(c, r), ch);
        EXPECT_EQ(start, 0x20) << "hidden";
    };
}

// A key or a mouse report of a script, for tables that mix them.
struct ScriptInput {
    KeyCode key; // KC_MOUSE: the report `mouse`
    MouseEvent mouse;
};
inline ScriptInput key_input(KeyCode key)
{
    return {key, {}};
}
// A report of the left button (or `button`; 0 for the wheel) at a screen cell.
inline ScriptInput mouse_input(uint8_t kind, int col, int row, uint8_t clicks = 1,
                               uint8_t button = MOUSE_LEFT)
{
    return {KC_MOUSE,
            {kind, button, static_cast<uint16_t>(col), static_cast<uint16_t>(row), 0, clicks}};
}
inline void push_inputs(const std::vector<ScriptInput> &inputs)
{
    for (const ScriptInput &in : inputs) {
        if (in.key == KC_MOUSE)
            vconsole_push_mouse(in.mouse);
        else
            vconsole_push_key(in.key);
    }
}
