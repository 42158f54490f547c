// Hostile texts in a form file (ESC, CSI in 7 and 8 bits, OSC 52, BEL, every byte 0x80-0x9F) shown
// by the real terminal backend on a pseudo-terminal: the bytes that reach the terminal hold no
// control but the writer's own cursor, colour and mode sequences, and the texts appear as glyphs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/form.h"
#include "tests/form_bytes.h"
#include "tests/pty_child.h"
#include "tests/terminal_bytes.h"
#include "ui/console.h"
#include "ui/cp437.h"
#include "ui/terminal.h"

namespace
{

// Every byte a text of a form file may carry that a terminal would obey.
std::string hostile_text()
{
    std::string text = "\x1b[2J\x1b]52;c;SGVsbG8=\x07\x9b"
                       "31m\x1bP1$r\x1b\\\x07\x1b[?1049l";
    for (int b = 0x80; b <= 0x9F; ++b)
        text += static_cast<char>(b);
    text += "\x0e\x0f\x05\x7f";
    return text;
}

// A form with the text in a text field and in the items of a choice field, and the word READY.
FormBytes hostile_form(const std::string &text)
{
    auto width = static_cast<uint8_t>(text.size());
    FormBytes f(3, 0x1F, static_cast<uint8_t>(width + 4), 6, 1);
    f.record(FieldRecord("text", FT_TEXT, width).at(2, 1).byte(17, 1)).init_text(text, width);
    f.record(FieldRecord("pick", FT_CHOICE, 40).at(2, 2).byte(40, 2).byte(41, 2))
        .counted(text.substr(0, 30) + "^" + text.substr(30));
    f.record(FieldRecord("ready", FT_TEXT, 5).at(2, 3).byte(17, 1)).init_text("READY", 5);
    return f;
}

// Runs the backend in a child on a fresh pseudo-terminal, shows the form and ends at a key;
// returns every byte the child wrote, and its wait status in *status (-1 when it did not end).
std::string show_on_pty(const std::string &form_path, const char *locale, int *status)
{
    PtyChild child(
        false,
        [&] {
            setenv("LC_ALL", locale, 1);
            if (terminal_start() != TERMINAL_OK)
                _exit(100);
            Form form{};
            if (form_load(&form, form_path.c_str()) != 1 || form_open(&form, 1, 1) != 1)
                _exit(101);
            key_read();
            form_release(&form);
            terminal_stop();
            _exit(0);
        },
        132, 25);
    *status = -1;
    if (child.pid <= 0)
        return {};
    if (child.read_until("READY"))
        child.send("q");
    if (child.wait_end())
        *status = child.status;
    return child.output;
}

TEST(TerminalSafety, HostileFormTextsReachTheTerminalOnlyAsGlyphs)
{
    char dir[] = "/tmp/terminal_safety_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/hostile.CFO";
    const std::string text = hostile_text();
    ASSERT_TRUE(hostile_form(text).write(path));

    // The check itself refuses the texts as they stand in the file.
    EXPECT_NE(unsafe_terminal_bytes(text, true), "");
    EXPECT_NE(unsafe_terminal_bytes("\x9b", true), "");
    EXPECT_NE(unsafe_terminal_bytes("\xc2\x9b", true), "");
    EXPECT_NE(unsafe_terminal_bytes("\x1b]52;c;SGVsbG8=\x1b\\", true), "");

    const struct {
        const char *locale;
        bool utf8;
    } rows[] = {{"C.UTF-8", true}, {"C", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.locale);
        int status = -1;
        std::string out = show_on_pty(path, row.locale, &status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        ASSERT_NE(out.find("READY"), std::string::npos);
        EXPECT_EQ(unsafe_terminal_bytes(out, row.utf8), "") << out.size() << " bytes";
        if (row.utf8) {
            // ESC as its arrow glyph, then the text it would have started.
            EXPECT_NE(out.find(std::string(cp437_to_utf8(0x1B)) + "[2J"), std::string::npos);
            EXPECT_NE(
                out.find(std::string(cp437_to_utf8(0x1B)) + "]52;c;SGVsbG8=" + cp437_to_utf8(0x07)),
                std::string::npos);
            for (int b = 0x80; b <= 0x9F; ++b)
                EXPECT_NE(out.find(cp437_to_utf8(static_cast<uint8_t>(b))), std::string::npos)
                    << "byte " << b;
        }
    }
    std::remove(path.c_str());
    rmdir(dir);
}

} // namespace
