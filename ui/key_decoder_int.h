// Inside the terminal backend: the decoder that turns the terminal's input bytes into BIOS key
// words (escape sequences, the kitty keyboard protocol's key form, UTF-8 or the locale's single
// bytes), and the replies to the start-up keyboard query taken out of that input. Nothing here
// touches a file descriptor, so tests drive it with byte strings alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/console.h"

// What the terminal has answered to term_kitty_query (ui/term_writer_int.h) so far.
struct TermReplies {
    bool kitty = false;      // a kitty flags reply (CSI ? flags u) came
    bool attributes = false; // the device attributes reply (CSI ? ... c) came: no more will come
};

// Takes the replies to term_kitty_query out of the bytes read from the terminal, noting them in
// *replies, and leaves everything else (keys typed meanwhile) in *bytes in order. A reply cut off
// at the end stays in *bytes for the next call, with more bytes appended.
void term_take_replies(std::string *bytes, TermReplies *replies);

// Decodes terminal input into key words. Bytes are fed as they arrive; a sequence split across
// reads decodes the same as one read in one piece. A prefix of a known sequence (a lone Esc, for
// instance) stays pending until more bytes come or the caller decides that the Esc delay has
// passed.
class KeyDecoder
{
  public:
    enum Status { KEY, PENDING, EMPTY };

    KeyDecoder();
    // The built-in forms of xterm and its kin, the Linux console, rxvt, tmux and screen.
    void add_builtin();
    // A sequence that means the key; a later one for the same bytes replaces the earlier. Only
    // sequences of two or more bytes that start with Esc are taken (others are ordinary keys).
    void add(std::string_view bytes, KeyCode key);
    void set_utf8(bool utf8) { utf8_ = utf8; }

    void feed(const char *bytes, size_t n);
    // Takes the next key from what was fed. KEY: *key set and its bytes consumed. PENDING: the
    // bytes so far begin a sequence; with timed_out true they are resolved instead (a lone Esc
    // becomes the Esc key, the bytes after it keys of their own). EMPTY: nothing left. Bytes that
    // form no key (an unknown escape sequence, invalid UTF-8, a character that code page 437
    // lacks or has only as the glyph of a control byte 0x01-0x1F) are dropped on the way.
    Status take(KeyCode *key, bool timed_out);
    // As take(), without consuming the key (dropped bytes may still be discarded).
    Status peek(KeyCode *key, bool timed_out);
    size_t buffered() const { return buf_.size(); }

  private:
    // What decoding at the front of the buffer came to: a key of *used bytes, bytes that may
    // begin one, or bytes dropped (decoding goes on after them).
    enum Step { STEP_KEY, STEP_PENDING, STEP_DROPPED };

    Status decode(KeyCode *key, size_t *used, bool timed_out);
    Step decode_front(KeyCode *key, size_t *used, bool timed_out);
    Step decode_escape(KeyCode *key, size_t *used, bool timed_out);
    Step decode_character(KeyCode *key, size_t *used, bool timed_out);
    bool skip_overlong();

    std::vector<std::pair<std::string, KeyCode>> table_;
    std::string buf_;
    bool utf8_ = true;
    // Dropping the rest of an overlong sequence, and which of its bytes may still come.
    enum Skip { SKIP_NONE, SKIP_PARAMETERS, SKIP_INTERMEDIATES, SKIP_SS3 } skip_ = SKIP_NONE;
};
