// Mouse reports: the SGR form (mode 1006) and the X10 form to events, by the button byte's bits
// (the button in its low two bits, Shift 4, Alt 8, Ctrl 16, motion 32, the wheel 64, extra
// buttons 128), and the double clicks counted over the presses.
#include "ui/mouse_report_int.h"

#include "ui/key_rules_int.h"
#include "ui/keys.h"

namespace
{

constexpr unsigned button_bits = 3, motion_bit = 32, wheel_bit = 64, extra_bit = 128;
constexpr unsigned shift_bit = 4, alt_bit = 8, ctrl_bit = 16;
constexpr unsigned no_button = 3;      // the low bits of a release in the X10 form
constexpr unsigned most_cells = 65535; // no terminal is wider or taller
constexpr size_t x10_length = 6;       // Esc [ M and three bytes
constexpr unsigned x10_offset = 32;    // each of the three bytes is its value plus 32
constexpr size_t sgr_most_digits = 7;  // as the key rules read a parameter

MouseReport dropped(size_t used)
{
    return {MouseReport::DROPPED, used, {}};
}

// The report of a button byte and a position, for a press (or an X10 report, which is either)
// or a release (the SGR form's final m).
MouseReport report_of(unsigned b, unsigned col, unsigned row, bool release, size_t used)
{
    if ((b & extra_bit) != 0 || col == 0 || row == 0 || col > most_cells || row > most_cells)
        return dropped(used);
    MouseEvent e{};
    e.col = static_cast<uint16_t>(col);
    e.row = static_cast<uint16_t>(row);
    e.clicks = 1;
    e.mods = static_cast<uint8_t>(((b & shift_bit) != 0 ? KEY_MOD_SHIFT : 0u) |
                                  ((b & alt_bit) != 0 ? KEY_MOD_ALT : 0u) |
                                  ((b & ctrl_bit) != 0 ? KEY_MOD_CTRL : 0u));
    unsigned low = b & button_bits;
    if ((b & wheel_bit) != 0) {
        // Up and down only: a horizontal wheel (low bits 2 and 3) has nothing to scroll here.
        if ((b & motion_bit) != 0 || release || low > 1)
            return dropped(used);
        e.kind = low == 0 ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN;
    } else if ((b & motion_bit) != 0) {
        if (low == no_button || release) // motion with no button held is never asked for
            return dropped(used);
        e.kind = MOUSE_DRAG;
        e.button = static_cast<uint8_t>(low + 1);
    } else if (release || low == no_button) {
        e.kind = MOUSE_RELEASE;
        e.button = low == no_button ? 0 : static_cast<uint8_t>(low + 1);
    } else {
        e.kind = MOUSE_PRESS;
        e.button = static_cast<uint8_t>(low + 1);
    }
    return {MouseReport::EVENT, used, e};
}

// CSI < b ; col ; row M (a press, drag or wheel step) or m (a release), s starting with Esc [ <.
MouseReport sgr_report(std::string_view s)
{
    unsigned value[3] = {0, 0, 0};
    size_t digits[3] = {0, 0, 0};
    int field = 0;
    bool fits = true; // three numbers of at most seven digits, none negative
    for (size_t i = 3; i < s.size(); ++i) {
        char c = s[i];
        if (i > KEY_RULES_MAX_SEQUENCE)
            return {MouseReport::NONE, 0, {}};
        if (c >= '0' && c <= '9') {
            if (field > 2 || ++digits[field] > sgr_most_digits)
                fits = false;
            else
                value[field] = value[field] * 10 + static_cast<unsigned>(c - '0');
        } else if (c == '-' && (s[i - 1] == ';' || s[i - 1] == '<')) {
            fits = false; // a place left of or above the window, as some terminals report a drag
        } else if (c == ';') {
            ++field;
        } else if (c == 'M' || c == 'm') {
            if (!fits || field != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0)
                return dropped(i + 1);
            return report_of(value[0], value[1], value[2], c == 'm', i + 1);
        } else {
            return {MouseReport::NONE, 0, {}};
        }
    }
    return {MouseReport::PENDING, 0, {}};
}

// CSI M and three raw bytes: the button byte, the column and the row, each plus 32.
MouseReport x10_report(std::string_view s)
{
    if (s.size() < x10_length)
        return {MouseReport::PENDING, 0, {}};
    auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<uint8_t>(s[i])); };
    unsigned b = byte(3), col = byte(4), row = byte(5);
    if (b < x10_offset || col <= x10_offset || row <= x10_offset)
        return dropped(x10_length);
    return report_of(b - x10_offset, col - x10_offset, row - x10_offset, false, x10_length);
}

} // namespace

MouseReport mouse_report_match(std::string_view s)
{
    if (s.size() < 3 || s[1] != '[')
        return {MouseReport::NONE, 0, {}};
    if (s[2] == '<')
        return sgr_report(s);
    if (s[2] == 'M')
        return x10_report(s);
    return {MouseReport::NONE, 0, {}};
}

void MouseClicks::count(MouseEvent *e, std::chrono::steady_clock::time_point now)
{
    if (e->kind == MOUSE_PRESS) {
        bool again = clicks_ == 1 && e->button == button_ && e->col == col_ && e->row == row_ &&
                     now - at_ < std::chrono::milliseconds(double_click_ms);
        clicks_ = again ? 2 : 1;
        button_ = e->button;
        col_ = e->col;
        row_ = e->row;
        at_ = now;
        e->clicks = clicks_;
    } else if (e->kind == MOUSE_DRAG || e->kind == MOUSE_RELEASE) {
        if (e->button == 0)
            e->button = button_;
        e->clicks = clicks_ != 0 && e->button == button_ ? clicks_ : 1;
    }
}
