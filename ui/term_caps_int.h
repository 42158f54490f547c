// Inside the terminal backend: what the writer and the decoder need of a terminal, as plain
// strings copied out of its terminfo entry. This module is the only one that reads terminfo, so
// <term.h>, whose macros clash with ordinary names, stays in its source.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../ui/console.h"

// The terminal's capabilities. Parameterised strings are in terminfo's notation (expanded with
// term_caps_expand). An empty string is a capability the terminal lacks.
struct TermCaps {
    std::string cup;             // cursor address: row, column from 0
    std::string cub1, cuf1;      // cursor one column left, right
    std::string cub, cuf;        // cursor n columns left, right
    std::string clear;           // clear the screen
    std::string csr;             // scroll region: top and bottom row from 0 (cursor then unknown)
    std::string ind, ri;         // at the region's bottom (top) row: scroll its rows up (down)
    std::string il1, dl1;        // insert, delete a line at the cursor's row
    std::string vpa, hpa;        // cursor to a row, to a column (from 0), the other unchanged
    std::string ech;             // erase n characters from the cursor on (the cursor stays)
    bool bce = false;            // erased cells take the background colour set (back_color_erase)
    std::string sgr0;            // all attributes off (may also leave the line-drawing set)
    std::string bold;            // bold, for bright foregrounds on terminals of 8 colours
    std::string rev, smso;       // reverse video, standout (its stand-in where rev is missing)
    std::string smul, dim;       // underline, half-bright: with rev and bold, the video
                                 // attributes that stand for colours below 8 colours
    std::string setaf, setab;    // ANSI foreground and background colour
    int colors = 0;              // number of colours; below 8 no colours are used
    std::string civis, cnorm;    // cursor invisible, cursor normal (visible)
    std::string sc, rc;          // save the cursor's place, go back to it (the colours may go too)
    std::string ss;              // DECSCUSR-style cursor style (Ss), parameter 0 the default
    bool linux_console = false;  // cursor shapes by the Linux console's CSI ? n c
    bool xterm_like = false;     // TERM is xterm's (or one claiming to be xterm): Meta modes
    std::string smcup, rmcup;    // enter and leave the alternate screen
    std::string smkx, rmkx;      // keypad transmit mode on and off
    std::string smacs, rmacs;    // line-drawing set on and off
    std::string enacs;           // enable the line-drawing set (sent once at start)
    std::string acsc;            // pairs: VT100 line-drawing letter, the terminal's byte for it
    std::string bel;             // the bell
    std::string be, bd;          // bracketed paste on and off (extended BE, BD)
    std::string ps, pe;          // the markers around a paste it sends (PS, PE)
    bool mouse = false;          // it takes mouse tracking (its entry has kmous, or it is of
                                 // xterm's kind, and it is no window of GNU screen); the backend
                                 // clears it for a program that does not ask for the mouse
    bool auto_margins = false;   // am: writing the last column wraps
    bool newline_glitch = false; // xenl: the wrap waits for the next character
    bool utf8 = true;            // the locale's character set is UTF-8
    // The entry's screen size (cols, lines), for a terminal that tells none; 0 when it has none.
    int entry_columns = 0, entry_rows = 0;
    // Key strings (kf1..kf10, kcuu1, ...) with their key words; seeded into the decoder.
    std::vector<std::pair<std::string, KeyCode>> keys;
};

// Reads the capabilities of the terminal that TERM names from its terminfo entry, with fd as the
// terminal, and whether the locale's character set is UTF-8. Every string comes without its
// delay markers. The entry is not kept. False, with *caps unchanged, when TERM is unset or names
// no entry.
bool term_caps_load(int fd, TermCaps *caps);

// A capability string without its delay markers ($<5>, $<2*>, $<1.5/>): padding for terminals
// that needed time after a command, which no pseudo-terminal does; sent, they show as text.
// Anything else that starts with "$<" stays.
std::string term_caps_without_delays(std::string_view cap);

// A parameterised capability with its parameters filled in; empty for an empty capability.
std::string term_caps_expand(const std::string &cap, int a = 0, int b = 0);
