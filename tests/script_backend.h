// A console backend for tests that look at the screen while a widget waits for a key: each key of
// the script may carry a check that runs when the program asks for that key, before it gets it.
// A key read past the script throws VirtualKeysExhausted, as the virtual backend does.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ui/console.h"
#include "ui/virtual_console.h"

class ScriptBackend final : public ConsoleBackend
{
  public:
    struct Step {
        KeyCode key;
        std::function<void()> check; // may be empty
    };

    // Installs this backend with a blank screen of that size; uninstalled on destruction.
    ScriptBackend(int columns, int rows) { console_install(this, columns, rows); }
    ~ScriptBackend() override { console_install(nullptr, 0, 0); }
    ScriptBackend(const ScriptBackend &) = delete;
    ScriptBackend &operator=(const ScriptBackend &) = delete;

    void push(KeyCode key, std::function<void()> check = {}) { steps.push_back({key, check}); }

    KeyCode read_key() override
    {
        if (steps.empty())
            throw VirtualKeysExhausted("script backend: no key left; the screen was:\n" +
                                       vconsole_screen());
        Step step = steps.front();
        steps.pop_front();
        ++reads;
        if (step.check)
            step.check();
        return step.key;
    }
    int key_waiting() override { return 0; }
    void speaker_on(unsigned) override { ++beeps; }
    void delay_ms(unsigned) override {}
    void speaker_off() override {}

    std::deque<Step> steps;
    int beeps = 0;
    int reads = 0;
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
