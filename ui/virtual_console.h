// The virtual backend: a console without a terminal, for tests. Keys come from a script that the
// test pushes; the grid, the beeps, the cursor type and the clock are open to the test. A key read
// past the end of the script prints the screen and fails the test by throwing
// VirtualKeysExhausted out of key_read(); it never blocks.
//
// The script models a user who types each key when the program asks for one: a pushed key is not
// "waiting" (key_waiting() gives 0) until it is read, unless it was pushed with
// vconsole_push_waiting(), which stands for a key typed ahead, already in the keyboard buffer.
// A test looks at the screen while the program waits: a key may carry a check that runs when the
// program asks for it, and a read hook runs at every key read, before the script is consulted
// (it may push keys, so that a script can be written as the program goes).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "../ui/console.h"

struct VirtualKeysExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installs the virtual backend with a blank screen of that size in attribute 0x07, the text
// window the whole screen, the cursor at (1,1), no keys, no beeps, the system's clock.
void vconsole_start(int columns, int rows);
// Uninstalls it: the screen becomes empty, the script and the read hook are dropped.
void vconsole_stop();

// A key at the end of the script.
void vconsole_push_key(uint16_t key);
// A key whose check runs when the program asks for it, before it gets the key.
void vconsole_push_key(uint16_t key, std::function<void()> check);
// Each character as a key: in TEXT_CP437 each byte as a character key with the scan code a US
// keyboard gives it; in TEXT_UTF8 (ui/text.h) each grapheme, ASCII as such a key and any other
// as KC_TEXT whose key_text() is that grapheme in NFC (one that ui/text.h refuses is not pushed:
// the decoder never gives it).
void vconsole_push_text(const char *text);
// A key already typed ahead: key_waiting() reports it while it is next in the script.
void vconsole_push_waiting(uint16_t key);
// A paste: the key KC_PASTE, whose key_paste_text() is `text` as it stands (code page 437 bytes
// or UTF-8, as the program's mode has them; line breaks and tabs included).
void vconsole_push_paste(const char *text);
// A mouse report: the key KC_MOUSE, whose key_mouse_event() is `event` as given (clicks and all).
void vconsole_push_mouse(const MouseEvent &event);
// A click of the left button at a cell: its press and its release, with clicks 1; with
// clicks 2 a double click, the first click and then the second (press and release with clicks 2).
void vconsole_push_click(int col, int row, int clicks = 1);
// The keys of the script not read yet.
int vconsole_keys_left();
// Runs hook at every key read from now on, before the script is consulted; an empty hook
// removes it. vconsole_start removes it too.
void vconsole_on_read(std::function<void()> hook);

// One cell, absolute 1-based position; 0 outside the screen. The character as its code page 437
// byte, '?' for one that code page 437 lacks (and ' ' for the second half of a wide one).
uint8_t vconsole_char(int col, int row);
uint8_t vconsole_attr(int col, int row);
// A row's characters as code page 437 bytes (as vconsole_char), and as UTF-8.
std::string vconsole_row(int row);
std::string vconsole_row_utf8(int row);
// `count` cells of a row from column `col` as UTF-8, the picture a person sees ("╔═╗", "山田" for
// four cells); cells off the screen are left out.
std::string vconsole_text_utf8(int col, int row, int count);
// The whole screen as UTF-8, one line per row, for failure messages.
std::string vconsole_screen();

// The beeps since the start; the cursor's start and end scan lines (a start of 0x20: hidden).
int vconsole_beeps();
int vconsole_cursor_start();
int vconsole_cursor_end();

// The local date that the clock gives for offset 0 (year as 1996); other offsets move by
// calendar days from it.
void vconsole_set_date(int day, int month, int year);
