// Inside the terminal backend: the mouse reports a terminal sends once tracking is on, read from
// its bytes with no state (the SGR form CSI < b ; col ; row M or m, and the old X10 form CSI M
// and three raw bytes), and the double clicks counted over successive presses. The key decoder
// (ui/key_decoder_int.h) asks here before its key rules; the backend counts the clicks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../ui/console.h"

// What the bytes at the start of a buffer that starts with Esc are as a mouse report.
struct MouseReport {
    enum Kind {
        NONE,    // no mouse report: the key rules decide what the bytes are
        PENDING, // the beginning of a report: more bytes complete it
        DROPPED, // a whole report that gives no event (a horizontal wheel, an extra button,
                 // motion with no button held, a coordinate of 0 or past 65535): no key
        EVENT,   // a report of a press, release, drag or wheel step
    } kind;
    size_t used;      // DROPPED and EVENT: the report's bytes
    MouseEvent event; // EVENT: the event, its clicks 1; a release in the X10 form has button 0
};

// Reads the mouse report at the start of s (s[0] is Esc). The X10 form's three bytes after
// CSI M are taken as raw bytes, each 32 more than its value, whatever the locale, so that
// columns past 95 (bytes from 0x7F up) never pass through UTF-8 decoding. Parameters longer
// than a key sequence may be (KEY_RULES_MAX_SEQUENCE) make no report: the key rules drop them
// as an overlong sequence.
MouseReport mouse_report_match(std::string_view s);

// Counts clicks over successive events: a press of the button that was pressed last, on the
// same cell and less than double_click_ms after it, is the second click of a double click (a
// third press starts again at one). A drag or release gets the clicks of the press before it,
// and a release that does not say its button (the X10 form) gets that press's button.
class MouseClicks
{
  public:
    static constexpr int double_click_ms = 500;

    void count(MouseEvent *e, std::chrono::steady_clock::time_point now);

  private:
    uint8_t button_ = 0, clicks_ = 0; // the last press; 0 before the first
    uint16_t col_ = 0, row_ = 0;
    std::chrono::steady_clock::time_point at_{};
};
