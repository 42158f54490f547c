// Inside the terminal backend: the decoder that turns the terminal's input bytes into BIOS key
// words as they come (escape sequences split across reads, Alt as an Esc before a key, pastes
// bracketed or in a burst, control strings skipped, mouse reports) by the key rules of
// ui/key_rules_int.h and ui/mouse_report_int.h, and notes the terminal's replies to its questions
// on the way. Nothing here touches a file descriptor or a clock, so tests drive it with byte
// strings alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../ui/console.h"
#include "../ui/text.h"

// Decodes terminal input into key words. Bytes are fed as they arrive; a sequence split across
// reads decodes the same as one read in one piece. A prefix of a known sequence (a lone Esc, for
// instance) stays pending until more bytes come or the caller decides that the delay has passed
// (waiting() says which). A paste (between the paste markers, or a burst of text) is one key,
// KC_PASTE, whose text paste() gives once it is taken. A control string (OSC, DCS, APC, PM, SOS:
// Esc and ] P _ ^ X, then text up to ST or BEL) is dropped whole, as it comes; the replies to
// the device attributes and kitty keyboard questions are dropped too, and counted.
class KeyDecoder
{
  public:
    // KEY: a key. PENDING: more bytes may change what the bytes so far mean. EMPTY: nothing
    // left. REFUSED: a typed character that may not be shown (ui/text.h), or in TEXT_CP437 one
    // that code page 437 lacks (or has only as the glyph of a control byte 0x01-0x1F): no key,
    // but the user should hear that it was not taken; refusal() says why.
    enum Status { KEY, PENDING, EMPTY, REFUSED };

    // Longest paste text kept; the rest of a longer paste is dropped.
    static constexpr size_t paste_max = 4096;
    // Without bracketed paste: a read at once of at least this many bytes of text alone, with a
    // line break or tab in it, begins a paste (set_burst_paste).
    static constexpr size_t burst_paste_min = 16;

    KeyDecoder();
    // The forms that no rule below covers: the Linux console's F1-F5 (Esc [ [ letter).
    void add_builtin();
    // A sequence that means the key; a later one for the same bytes replaces the earlier. Only
    // sequences of two or more bytes that start with Esc are taken (others are ordinary keys).
    // These go before the rules: a terminal's own key strings (terminfo) win.
    void add(std::string_view bytes, KeyCode key);
    void set_utf8(bool utf8) { utf8_ = utf8; }
    // The program's text mode: in TEXT_UTF8 a typed character other than ASCII is KC_TEXT, whose
    // text() gives it, and a paste's text is UTF-8; in TEXT_CP437 both are code page 437 bytes.
    // A typed character is its grapheme as it came in one read (a letter and the combining marks
    // after it) in NFC, so that a decomposed ü is the key of ü.
    void set_text_mode(TextMode mode) { mode_ = mode; }
    // The markers around a bracketed paste (CSI 200 ~ and CSI 201 ~ unless the terminal has
    // others); each at least two bytes, starting with Esc.
    void set_paste_markers(std::string_view start, std::string_view end);
    // For a terminal that may not bracket its pastes: a burst of text (see feed) is a paste too.
    // It goes off for good when a bracketed paste comes: the terminal brackets its pastes.
    void set_burst_paste(bool on) { burst_paste_ = on; }

    // Adds bytes read from the terminal. at_once: they arrived together, faster than anyone types
    // (the caller knows: they woke its wait, or came quicker than typing since its last read). With
    // burst paste on, such a read of burst_paste_min bytes or more of text alone (no control byte
    // but line breaks and tabs), with a line break or tab, begins a paste, and every read of text
    // alone after it belongs to it until the short pause of WAIT_BURST (take with timed_out) or a
    // read with other bytes ends it. A line break or tab that ends it is not its text but its own
    // key after it, as a barcode scanner's Enter is.
    void feed(const char *bytes, size_t n, bool at_once = false);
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
    // The text of the last KC_PASTE taken, in NFC, control bytes as they came, no NUL: code page
    // 437 bytes from 0x20 up in TEXT_CP437, UTF-8 in TEXT_UTF8; and how many of its characters
    // were refused (left out of it).
    const std::string &paste() const { return paste_; }
    int paste_refused() const { return paste_refused_; }
    // The grapheme of the last KC_TEXT taken, UTF-8 in NFC.
    const std::string &text() const { return text_; }
    // Why the last character was refused, a typed one (REFUSED) or one of a paste: a TextRefusal.
    int refusal() const { return refusal_; }
    // The event of the last KC_MOUSE taken (ui/mouse_report_int.h): its clicks 1, and the button
    // of a release in the X10 form 0 (the decoder counts no clicks and keeps no button).
    const MouseEvent &mouse() const { return mouse_; }
    // What pending input waits for, and so the delay that timed_out stands for: the rest of a key
    // (the Esc delay); the end marker of a bracketed paste or of a control string (a long delay,
    // so that a lost marker never swallows the keys after it); the next read of a burst (a
    // short pause ends it).
    enum Wait { WAIT_KEY, WAIT_MARKER, WAIT_BURST };
    Wait waiting() const;
    // Bytes fed that no key taken has used up yet, those of a paste being gathered included.
    size_t buffered() const { return buf_.size() + paste_held_ + (key_after_paste_ != 0 ? 1 : 0); }
    // The replies that came to a device attributes request (CSI c) so far, and whether one to the
    // kitty keyboard query (CSI ? u) came; both are no keys.
    unsigned attributes_replies() const { return attributes_replies_; }
    bool kitty_replied() const { return kitty_replied_; }
    // Every reply counted so far, of either kind: what changes when one comes.
    unsigned replies() const { return replies_; }

  private:
    // What decoding at the front of the buffer came to: a key of *used bytes, bytes that may
    // begin one, bytes dropped (decoding goes on after them), or a refused character.
    enum Step { STEP_KEY, STEP_PENDING, STEP_DROPPED, STEP_REFUSED };
    // What an escape sequence at some place of the buffer is: as Step, or no sequence at all
    // (Esc alone, or before a byte that begins none), or one too long to be any, or the start of
    // a control string, or a terminal's reply (dropped and counted).
    struct Match {
        enum class Kind {
            KEY,
            PENDING,
            DROPPED,
            REFUSED,
            NONE,
            OVERLONG,
            STRING,
            REPLY,
            MOUSE
        } kind;
        KeyCode key;
        size_t used;
    };

    // The buffer begins with the paste's start marker; or, unless timed_out, is the start of it
    // and may become it as more bytes come.
    bool paste_starts() const;
    bool paste_start_pending(bool timed_out) const;
    Status decode(KeyCode *key, size_t *used, bool timed_out);
    Step decode_front(KeyCode *key, size_t *used, bool timed_out);
    Step decode_escape(KeyCode *key, size_t *used, bool timed_out);
    Step decode_alt(KeyCode *key, size_t *used, bool timed_out);
    Step decode_character(KeyCode *key, size_t *used, bool timed_out);
    Step decode_grapheme(KeyCode *key, size_t *used, bool timed_out);
    void finish_paste();
    Match match_escape(size_t at, bool timed_out) const;
    bool gather_paste(bool timed_out);
    bool gather_burst(bool timed_out);
    void end_burst();
    size_t add_paste_text(std::string_view bytes, bool final);
    bool skip_overlong();
    bool skip_string(bool timed_out);
    void note_reply(std::string_view sequence);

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
    bool in_paste_ = false;       // between the paste markers
    bool in_burst_ = false;       // a burst's paste goes on with the next read of text
    bool paste_ready_ = false;    // a whole paste waits to be taken as KC_PASTE
    KeyCode key_after_paste_ = 0; // the Enter or Tab that ended a burst, after its KC_PASTE
    char burst_last_[2] = {};     // the burst's last two bytes, for the break that may end it
    std::string gathered_;        // its text so far as UTF-8, at most paste_max bytes
    int gathered_refused_ = 0;    // its bytes that were no character
    size_t paste_held_ = 0;       // bytes fed for it, markers included
    std::string paste_;           // the last paste taken
    int paste_refused_ = 0;
    TextMode mode_ = TEXT_CP437;
    std::string grapheme_; // the KC_TEXT decoded at the front, not yet taken
    std::string text_;     // the last KC_TEXT taken
    int refusal_ = TEXT_OK;
    MouseEvent mouse_next_{}, mouse_{}; // the report decoded, and that of the last KC_MOUSE taken
    // Dropping the rest of an overlong sequence (and which of its bytes may still come), or of a
    // control string up to its terminator.
    enum Skip {
        SKIP_NONE,
        SKIP_PARAMETERS,
        SKIP_INTERMEDIATES,
        SKIP_SS3,
        SKIP_STRING
    } skip_ = SKIP_NONE;
    unsigned attributes_replies_ = 0;
    bool kitty_replied_ = false;
    unsigned replies_ = 0;
};
