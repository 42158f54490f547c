// Inside the terminal backend: the decoder that turns the terminal's input bytes into BIOS key
// words (escape sequences with their modifiers, the kitty keyboard protocol's key form, Alt as an
// Esc before a key, UTF-8 or the locale's single bytes) and pastes into text, and the replies to
// the start-up keyboard query taken out of that input. Nothing here touches a file descriptor,
// so tests drive it with byte strings alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../ui/console.h"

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
// passed. A bracketed paste (between the paste markers) is one key, KC_PASTE, whose text
// paste() gives once it is taken.
class KeyDecoder
{
  public:
    // KEY: a key. PENDING: more bytes may change what the bytes so far mean. EMPTY: nothing
    // left. REFUSED: a typed character that code page 437 lacks (or has only as the glyph of a
    // control byte 0x01-0x1F): no key, but the user should hear that it was not taken.
    enum Status { KEY, PENDING, EMPTY, REFUSED };

    // Longest paste text kept; the rest of a longer paste is dropped.
    static constexpr size_t paste_max = 4096;
    // Without bracketed paste: one read of at least this many bytes of text alone, with a line
    // break or tab in it, is taken as a paste (set_burst_paste).
    static constexpr size_t burst_paste_min = 16;

    KeyDecoder();
    // The forms that no rule below covers: the Linux console's F1-F5 (Esc [ [ letter).
    void add_builtin();
    // A sequence that means the key; a later one for the same bytes replaces the earlier. Only
    // sequences of two or more bytes that start with Esc are taken (others are ordinary keys).
    // These go before the rules: a terminal's own key strings (terminfo) win.
    void add(std::string_view bytes, KeyCode key);
    void set_utf8(bool utf8) { utf8_ = utf8; }
    // The markers around a bracketed paste (CSI 200 ~ and CSI 201 ~ unless the terminal has
    // others); each at least two bytes, starting with Esc.
    void set_paste_markers(std::string_view start, std::string_view end);
    // For a terminal without bracketed paste: a read that a person cannot have typed (text alone,
    // burst_paste_min bytes or more, with a line break or tab) is a paste too.
    void set_burst_paste(bool on) { burst_paste_ = on; }

    void feed(const char *bytes, size_t n);
    // Takes the next key from what was fed. KEY: *key set and its bytes consumed. PENDING: the
    // bytes so far begin a sequence (or a paste has not ended); with timed_out true they are
    // resolved instead (a lone Esc becomes the Esc key, the bytes after it keys of their own; a
    // paste ends with what came). REFUSED: the refused character's bytes consumed. EMPTY: nothing
    // left. Bytes that form no key (an unknown escape sequence, invalid UTF-8, a combination that
    // the PC's keyboard has no word for) are dropped on the way. A take that was PENDING
    // followed by one with timed_out true comes to what the second alone would.
    Status take(KeyCode *key, bool timed_out);
    // As take(), without consuming the key (dropped bytes may still be discarded, and a paste's
    // text is gathered).
    Status peek(KeyCode *key, bool timed_out);
    // The text of the last KC_PASTE taken: code page 437 bytes from 0x20 up, control bytes as
    // they came, no NUL; and how many of its characters code page 437 lacks (left out of it).
    const std::string &paste() const { return paste_; }
    int paste_refused() const { return paste_refused_; }
    // A bracketed paste has begun and not ended: timed_out then stands for the paste's own delay.
    bool in_paste() const { return in_paste_; }
    // Bytes fed that no key taken has used up yet, those of a paste being gathered included.
    size_t buffered() const { return buf_.size() + paste_held_; }

  private:
    // What decoding at the front of the buffer came to: a key of *used bytes, bytes that may
    // begin one, bytes dropped (decoding goes on after them), or a refused character.
    enum Step { STEP_KEY, STEP_PENDING, STEP_DROPPED, STEP_REFUSED };
    // What an escape sequence at some place of the buffer is: as Step, or no sequence at all
    // (Esc alone, or before a byte that begins none), or one too long to be any.
    struct Match {
        enum class Kind { KEY, PENDING, DROPPED, REFUSED, NONE, OVERLONG } kind;
        KeyCode key;
        size_t used;
    };

    Status decode(KeyCode *key, size_t *used, bool timed_out);
    Step decode_front(KeyCode *key, size_t *used, bool timed_out);
    Step decode_escape(KeyCode *key, size_t *used, bool timed_out);
    Step decode_alt(KeyCode *key, size_t *used, bool timed_out);
    Step decode_character(KeyCode *key, size_t *used, bool timed_out);
    Match match_escape(size_t at, bool timed_out) const;
    bool gather_paste(bool timed_out);
    size_t add_paste_text(std::string_view bytes, bool final);
    bool skip_overlong();

    // The table's sequences as a tree of their bytes (first child, next sibling; 0 is none),
    // node 0 the Esc they all begin with, so that a match walks the input's bytes once.
    struct SeqNode {
        char byte;
        bool ends; // a sequence ends here and means `key`
        KeyCode key;
        uint32_t child, sibling;
    };
    std::vector<SeqNode> seqs_{SeqNode{'\x1b', false, 0, 0, 0}};
    std::string buf_;
    bool utf8_ = true;
    bool burst_paste_ = false;
    std::string paste_start_ = "\x1b[200~", paste_end_ = "\x1b[201~";
    bool in_paste_ = false;    // between the paste markers
    bool paste_ready_ = false; // a whole paste waits to be taken as KC_PASTE
    std::string gathered_;     // its text so far, at most paste_max bytes
    int gathered_refused_ = 0; // its characters that code page 437 lacks
    size_t paste_held_ = 0;    // bytes fed for it, markers included
    std::string paste_;        // the last paste taken
    int paste_refused_ = 0;
    // Dropping the rest of an overlong sequence, and which of its bytes may still come.
    enum Skip { SKIP_NONE, SKIP_PARAMETERS, SKIP_INTERMEDIATES, SKIP_SS3 } skip_ = SKIP_NONE;
};
