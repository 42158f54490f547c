// The virtual console for tests that look at the screen while a widget waits for a key: each key
// of the script may carry a check that runs when the program asks for that key, before it gets
// it. A key read past the script throws VirtualKeysExhausted.
#pragma once

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "ui/console.h"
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
