// Mouse reports through the key decoder: the reports a terminal emulator (libvterm) sends for
// presses, releases, drags and the wheel, in the SGR form and in the old X10 form, decode to
// their events whole, split after every byte and byte by byte, in a UTF-8 locale and not; the
// reports that give no event are dropped whole with the keys around them kept; double clicks
// are counted over the presses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <vterm.h>

#include "ui/key_decoder_int.h"
#include "ui/keys.h"
#include "ui/mouse_report_int.h"

namespace
{

// A decoder with the forms that no rule covers, as every backend has it.
KeyDecoder decoder(bool utf8)
{
    KeyDecoder d;
    d.add_builtin();
    d.set_utf8(utf8);
    return d;
}

std::string shown(const MouseEvent &e)
{
    static const char *const kinds[] = {"?", "press", "release", "drag", "wheel up", "wheel down"};
    char text[96];
    std::snprintf(text, sizeof text, "%s button %u at %u,%u mods %u",
                  kinds[e.kind < 6 ? e.kind : 0], e.button, e.col, e.row, e.mods);
    return text;
}

// Everything the reads give, as text: "key 0x...." or the mouse event; the delay passing after
// the last read. Nothing may be left in the decoder.
std::vector<std::string> decoded(bool utf8, const std::vector<std::string> &reads)
{
    KeyDecoder d = decoder(utf8);
    std::vector<std::string> out;
    auto drain = [&](bool timed_out) {
        KeyCode key = 0;
        while (d.take(&key, timed_out) == KeyDecoder::KEY) {
            char text[16];
            std::snprintf(text, sizeof text, "key 0x%04X", key);
            out.push_back(key == KC_MOUSE ? shown(d.mouse()) : text);
        }
    };
    for (const std::string &read : reads) {
        d.feed(read.data(), read.size());
        drain(false);
    }
    drain(true);
    EXPECT_EQ(d.buffered(), 0u);
    return out;
}

// The bytes decode the same in one read, in two reads split after every byte, and byte by byte.
void expect_whole_and_split(bool utf8, const std::string &bytes,
                            const std::vector<std::string> &expected)
{
    EXPECT_EQ(decoded(utf8, {bytes}), expected) << "in one read";
    for (size_t split = 1; split < bytes.size(); ++split)
        EXPECT_EQ(decoded(utf8, {bytes.substr(0, split), bytes.substr(split)}), expected)
            << "split after byte " << split;
    std::vector<std::string> single;
    for (char c : bytes)
        single.emplace_back(1, c);
    EXPECT_EQ(decoded(utf8, single), expected) << "byte by byte";
}

// A terminal emulator with mouse tracking on as the backend asks for it (press, release and
// drag; with the SGR form or without it, the X10 form), whose reports are the bytes it sends.
class Emulator
{
  public:
    explicit Emulator(bool sgr) : vt_(vterm_new(100, 300))
    {
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &Emulator::output, this);
        VTermScreen *screen = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen, 1);
        std::string modes = sgr ? "\x1b[?1000h\x1b[?1002h\x1b[?1006h" : "\x1b[?1000h\x1b[?1002h";
        vterm_input_write(vt_, modes.data(), modes.size());
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    // The bytes sent for the pointer moved to the 1-based cell (a drag while a button is held),
    // then the button pressed or released (libvterm's 4 and 5 are the wheel's steps up and
    // down; 0 moves alone).
    std::string at(int col, int row, int button, bool pressed, int mods = VTERM_MOD_NONE)
    {
        sent_.clear();
        vterm_mouse_move(vt_, row - 1, col - 1, static_cast<VTermModifier>(mods));
        if (button != 0)
            vterm_mouse_button(vt_, button, pressed, static_cast<VTermModifier>(mods));
        return sent_;
    }

  private:
    static void output(const char *s, size_t len, void *self)
    {
        static_cast<Emulator *>(self)->sent_.append(s, len);
    }
    VTerm *vt_;
    std::string sent_;
};

MouseEvent event(uint8_t kind, uint8_t button, int col, int row, unsigned mods = 0)
{
    return {kind,
            button,
            static_cast<uint16_t>(col),
            static_cast<uint16_t>(row),
            static_cast<uint8_t>(mods),
            1};
}

TEST(MouseReport, AnEmulatorsReportsDecodeToTheirEventsWholeAndSplitAtEveryByte)
{
    const unsigned S = KEY_MOD_SHIFT, A = KEY_MOD_ALT, C = KEY_MOD_CTRL;
    for (bool sgr : {true, false}) {
        for (bool utf8 : {true, false}) {
            SCOPED_TRACE(std::string(sgr ? "SGR form" : "X10 form") +
                         (utf8 ? ", UTF-8 locale" : ", single-byte locale"));
            Emulator term(sgr);
            // A release in the X10 form does not say its button.
            const uint8_t released = sgr ? MOUSE_LEFT : 0;
            const struct {
                const char *name;
                std::string bytes;
                MouseEvent expected;
            } rows[] = {
                {"press left", term.at(10, 5, 1, true), event(MOUSE_PRESS, MOUSE_LEFT, 10, 5)},
                {"drag left", term.at(11, 5, 0, false), event(MOUSE_DRAG, MOUSE_LEFT, 11, 5)},
                {"release left", term.at(11, 5, 1, false), event(MOUSE_RELEASE, released, 11, 5)},
                {"press middle", term.at(1, 1, 2, true), event(MOUSE_PRESS, MOUSE_MIDDLE, 1, 1)},
                {"release middle", term.at(1, 1, 2, false),
                 event(MOUSE_RELEASE, sgr ? MOUSE_MIDDLE : 0, 1, 1)},
                {"press right with Shift", term.at(3, 4, 3, true, VTERM_MOD_SHIFT),
                 event(MOUSE_PRESS, MOUSE_RIGHT, 3, 4, S)},
                {"release right", term.at(3, 4, 3, false),
                 event(MOUSE_RELEASE, sgr ? MOUSE_RIGHT : 0, 3, 4)},
                {"wheel up with Ctrl", term.at(7, 8, 4, true, VTERM_MOD_CTRL),
                 event(MOUSE_WHEEL_UP, 0, 7, 8, C)},
                {"wheel down with Alt and Ctrl",
                 term.at(7, 8, 5, true, VTERM_MOD_ALT | VTERM_MOD_CTRL),
                 event(MOUSE_WHEEL_DOWN, 0, 7, 8, A | C)},
                {"press left with Shift, Alt and Ctrl",
                 term.at(2, 2, 1, true, VTERM_MOD_SHIFT | VTERM_MOD_ALT | VTERM_MOD_CTRL),
                 event(MOUSE_PRESS, MOUSE_LEFT, 2, 2, S | A | C)},
                {"release at the same place", term.at(2, 2, 1, false),
                 event(MOUSE_RELEASE, released, 2, 2)},
                // In the X10 form columns from 95 on are the bytes 0x7F up: DEL, then bytes that
                // a UTF-8 locale would take for the start of a character.
                {"press at column 94", term.at(94, 3, 1, true),
                 event(MOUSE_PRESS, MOUSE_LEFT, 94, 3)},
                {"drag to column 95", term.at(95, 3, 0, false),
                 event(MOUSE_DRAG, MOUSE_LEFT, 95, 3)},
                {"drag to column 96", term.at(96, 3, 0, false),
                 event(MOUSE_DRAG, MOUSE_LEFT, 96, 3)},
                {"drag to column 132, row 96", term.at(132, 96, 0, false),
                 event(MOUSE_DRAG, MOUSE_LEFT, 132, 96)},
                {"release there", term.at(132, 96, 1, false),
                 event(MOUSE_RELEASE, released, 132, 96)},
                {"press at column 223", term.at(223, 1, 1, true),
                 event(MOUSE_PRESS, MOUSE_LEFT, 223, 1)},
            };
            for (const auto &row : rows) {
                SCOPED_TRACE(row.name);
                ASSERT_FALSE(row.bytes.empty()) << "the emulator sent nothing";
                // At once followed by a key, which stays that key.
                expect_whole_and_split(utf8, row.bytes + "x", {shown(row.expected), "key 0x2D78"});
            }
        }
    }
}

// Reports of nothing the program uses, or of impossible places, give no key; a report and the
// keys around it keep their own meaning, and every case decodes the same however it is split.
TEST(MouseReport, ReportsOfNoEventAreDroppedWholeAndTheKeysAroundThemStay)
{
    const std::string x = "key 0x2D78", esc = "key 0x011B";
    const std::string press_at_1_1 = shown(event(MOUSE_PRESS, MOUSE_LEFT, 1, 1));
    const struct {
        const char *name;
        std::string bytes;
        std::vector<std::string> expected;
    } rows[] = {
        // Places the screen cannot have.
        {"SGR column 0", "\x1b[<0;0;5Mx", {x}},
        {"SGR row 0", "\x1b[<0;5;0Mx", {x}},
        {"SGR negative column", "\x1b[<0;-1;5Mx", {x}},
        {"SGR column past 65535", "\x1b[<0;65536;5Mx", {x}},
        {"SGR column of eight digits", "\x1b[<0;12345678;5Mx", {x}},
        {"X10 column 0", std::string("\x1b[M  !x"), {x}},
        {"X10 column byte below 32", std::string("\x1b[M \x10!x"), {x}},
        // A place past the screen is the program's to judge: the decoder passes it on.
        {"SGR past a screen of 132 x 255",
         "\x1b[<0;300;400M",
         {shown(event(MOUSE_PRESS, MOUSE_LEFT, 300, 400))}},
        // What the program never uses.
        {"horizontal wheel left", "\x1b[<66;3;4Mx", {x}},
        {"horizontal wheel right", "\x1b[<67;3;4Mx", {x}},
        {"X10 horizontal wheel", "\x1b[Mb#$x", {x}},
        {"button 8", "\x1b[<128;3;4Mx", {x}},
        {"motion with no button held", "\x1b[<35;3;4Mx", {x}},
        {"a wheel step released", "\x1b[<64;3;4mx", {x}},
        // Not the form of a report.
        {"two parameters", "\x1b[<0;3Mx", {x}},
        {"four parameters", "\x1b[<0;3;4;5Mx", {x}},
        {"an empty parameter", "\x1b[<;3;4Mx", {x}},
        {"a report of the wrong final byte", "\x1b[<0;3;4Hx", {x}},
        {"parameters past a sequence's length", "\x1b[<0;1;" + std::string(40, '1') + "Mx", {x}},
        // Reports and keys run together.
        {"two reports in one read",
         "\x1b[<0;1;1M\x1b[<0;1;1m",
         {press_at_1_1, shown(event(MOUSE_RELEASE, MOUSE_LEFT, 1, 1))}},
        {"Esc before a report", "\x1b\x1b[<0;1;1M", {esc, press_at_1_1}},
        {"a key before an X10 report", "x\x1b[M !!", {x, press_at_1_1}},
        {"a report cut off by the delay", "\x1b[<0;1", {}},
        {"an X10 report cut off by the delay", "\x1b[M !", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expect_whole_and_split(true, row.bytes, row.expected);
    }
}

// A terminal's own key string wins over a report of the same bytes, as it wins over every rule.
TEST(MouseReport, ATerminalsKeyStringOfTheSameBytesStaysItsKey)
{
    KeyDecoder d = decoder(true);
    d.add("\x1b[M", KC_F1); // the SCO console's F1
    d.feed("\x1b[M !!", 6);
    KeyCode key = 0;
    ASSERT_EQ(d.take(&key, true), KeyDecoder::KEY);
    EXPECT_EQ(key, KC_F1);
}

TEST(MouseClicks, ASecondPressOfTheButtonOnTheCellSoonAfterIsADoubleClick)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0{};
    auto ms = [&](int n) { return t0 + std::chrono::milliseconds(n); };
    struct Step {
        MouseEvent e;
        int at_ms;
        uint8_t clicks, button; // as counted
    };
    const struct {
        const char *name;
        std::vector<Step> steps;
    } rows[] = {
        {"a click and a second soon after",
         {{event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 0, 1, MOUSE_LEFT},
          {event(MOUSE_RELEASE, MOUSE_LEFT, 5, 5), 80, 1, MOUSE_LEFT},
          {event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 200, 2, MOUSE_LEFT},
          {event(MOUSE_DRAG, MOUSE_LEFT, 6, 5), 250, 2, MOUSE_LEFT},
          {event(MOUSE_RELEASE, MOUSE_LEFT, 6, 5), 300, 2, MOUSE_LEFT}}},
        {"a third press starts again",
         {{event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 0, 1, MOUSE_LEFT},
          {event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 100, 2, MOUSE_LEFT},
          {event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 200, 1, MOUSE_LEFT}}},
        {"too late",
         {{event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 0, 1, MOUSE_LEFT},
          {event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), MouseClicks::double_click_ms, 1, MOUSE_LEFT}}},
        {"another cell",
         {{event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 0, 1, MOUSE_LEFT},
          {event(MOUSE_PRESS, MOUSE_LEFT, 6, 5), 100, 1, MOUSE_LEFT}}},
        {"another button",
         {{event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 0, 1, MOUSE_LEFT},
          {event(MOUSE_PRESS, MOUSE_RIGHT, 5, 5), 100, 1, MOUSE_RIGHT}}},
        {"an X10 release gets its press's button",
         {{event(MOUSE_PRESS, MOUSE_RIGHT, 5, 5), 0, 1, MOUSE_RIGHT},
          {event(MOUSE_RELEASE, 0, 5, 5), 50, 1, MOUSE_RIGHT}}},
        {"the wheel in between changes nothing",
         {{event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 0, 1, MOUSE_LEFT},
          {event(MOUSE_WHEEL_UP, 0, 5, 5), 50, 1, 0},
          {event(MOUSE_PRESS, MOUSE_LEFT, 5, 5), 100, 2, MOUSE_LEFT}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        MouseClicks clicks;
        for (size_t i = 0; i < row.steps.size(); ++i) {
            SCOPED_TRACE("event " + std::to_string(i + 1));
            MouseEvent e = row.steps[i].e;
            clicks.count(&e, ms(row.steps[i].at_ms));
            EXPECT_EQ(e.clicks, row.steps[i].clicks);
            EXPECT_EQ(e.button, row.steps[i].button);
        }
    }
}

} // namespace
