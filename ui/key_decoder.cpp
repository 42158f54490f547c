// The key decoder: terminal input bytes to BIOS key words. A table holds the terminal's own key
// strings (terminfo) and the few forms no rule covers; the key rules (ui/key_rules.cpp) decode
// the rest. Here is what lives between reads: the bytes of a sequence not yet complete, Esc
// before a key as Alt with it, bracketed pastes and bursts of text taken as pastes, and what is
// dropped as it comes (overlong sequences, control strings, the terminal's replies).
#include "ui/key_decoder_int.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ui/cp437.h"
#include "ui/key_rules_int.h"
#include "ui/keys.h"
#include "ui/mouse_report_int.h"
#include "ui/text.h"

namespace
{

constexpr KeyCode NO_KEY = 0;

// Whether the bytes are text alone: no control byte but line breaks and tabs.
bool text_alone(std::string_view bytes)
{
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        if ((b < 0x20 && b != '\r' && b != '\n' && b != '\t') || b == 0x7F)
            return false;
    }
    return true;
}

// Whether a read is the start of a paste that no person typed: text alone, long, with a line
// break or tab.
bool burst_of_text(std::string_view bytes)
{
    return bytes.size() >= KeyDecoder::burst_paste_min && text_alone(bytes) &&
           bytes.find_first_of("\r\n\t") != std::string_view::npos;
}

} // namespace

// ---- Decoder ------------------------------------------------------------------------------

KeyDecoder::KeyDecoder() = default;

void KeyDecoder::add_builtin()
{
    for (const KeyForm &f : key_rules_builtin())
        add(f.bytes, f.key);
}

void KeyDecoder::add(std::string_view bytes, KeyCode key)
{
    if (bytes.size() < 2 || bytes[0] != '\x1b')
        return;
    uint32_t node = 0;
    for (char b : bytes.substr(1)) {
        uint32_t first = seqs_[node].child, next = first;
        while (next != 0 && seqs_[next].byte != b)
            next = seqs_[next].sibling;
        if (next == 0) {
            next = static_cast<uint32_t>(seqs_.size());
            seqs_.push_back(SeqNode{b, false, 0, 0, first});
            seqs_[node].child = next;
        }
        node = next;
    }
    seqs_[node].ends = true;
    seqs_[node].key = key;
}

void KeyDecoder::set_paste_markers(std::string_view start, std::string_view end)
{
    if (start.size() >= 2 && start[0] == '\x1b' && end.size() >= 2 && end[0] == '\x1b') {
        paste_start_ = start;
        paste_end_ = end;
    }
}

void KeyDecoder::feed(const char *bytes, size_t n, bool at_once)
{
    std::string_view read(bytes, n);
    if (in_burst_ && !text_alone(read)) {
        // The text before the first other byte is the burst's last part.
        size_t text = 0;
        while (text < n && text_alone(read.substr(text, 1)))
            ++text;
        if (text > 0) {
            buf_.append(bytes, text);
            burst_last_[0] = text >= 2 ? bytes[text - 2] : burst_last_[1];
            burst_last_[1] = bytes[text - 1];
        }
        end_burst();
        buf_.append(bytes + text, n - text);
        return;
    }
    if (!in_burst_ && burst_paste_ && at_once && buf_.empty() && !in_paste_ && !paste_ready_ &&
        key_after_paste_ == 0 && skip_ == SKIP_NONE && burst_of_text(read))
        in_burst_ = true;
    if (in_burst_ && n > 0) {
        burst_last_[0] = n >= 2 ? bytes[n - 2] : burst_last_[1];
        burst_last_[1] = bytes[n - 1];
    }
    buf_.append(bytes, n);
}

KeyDecoder::Wait KeyDecoder::waiting() const
{
    if (in_paste_ || skip_ == SKIP_STRING)
        return WAIT_MARKER;
    return in_burst_ ? WAIT_BURST : WAIT_KEY;
}

KeyDecoder::Status KeyDecoder::take(KeyCode *key, bool timed_out)
{
    // With no paste, string or sequence going on, what decode() would come to, at once: for
    // nothing fed; a lone byte below 0x80 but Esc (a typed letter, Backspace, Enter); bytes that
    // are one escape sequence of a key, whole (an arrow key).
    if (!paste_ready_ && key_after_paste_ == 0 && !in_paste_ && !in_burst_ && skip_ == SKIP_NONE) {
        if (buf_.empty())
            return EMPTY;
        auto b = static_cast<uint8_t>(buf_[0]);
        if (buf_.size() == 1 && b < 0x80 && b != 0x1B) {
            *key = key_rules_byte(b);
            buf_.clear();
            return KEY;
        }
        if (b == 0x1B && buf_.size() >= 2 && !paste_starts() && !paste_start_pending(timed_out)) {
            Match m = match_escape(0, timed_out);
            if (m.kind == Match::Kind::KEY && m.used == buf_.size() && m.key != KC_PASTE &&
                m.key != KC_TEXT && m.key != KC_MOUSE) {
                *key = m.key;
                buf_.clear();
                return KEY;
            }
        }
    }
    size_t used = 0;
    bool after_paste = !paste_ready_ && key_after_paste_ != 0;
    Status st = decode(key, &used, timed_out);
    if (after_paste) {
        key_after_paste_ = 0;
        return st;
    }
    if (st == KEY || st == REFUSED)
        buf_.erase(0, used);
    if (st == KEY && *key == KC_PASTE && paste_ready_) {
        finish_paste();
        gathered_.clear();
        gathered_refused_ = 0;
        paste_held_ = 0;
        paste_ready_ = false;
    }
    if (st == KEY && *key == KC_TEXT)
        text_.swap(grapheme_);
    if (st == KEY && *key == KC_MOUSE)
        mouse_ = mouse_next_;
    return st;
}

KeyDecoder::Status KeyDecoder::peek(KeyCode *key, bool timed_out)
{
    size_t used = 0;
    return decode(key, &used, timed_out);
}

bool KeyDecoder::paste_starts() const
{
    return buf_.size() >= paste_start_.size() &&
           buf_.compare(0, paste_start_.size(), paste_start_) == 0;
}

bool KeyDecoder::paste_start_pending(bool timed_out) const
{
    return !timed_out && buf_.size() < paste_start_.size() &&
           std::equal(buf_.begin(), buf_.end(), paste_start_.begin());
}

// Drops what still belongs to an overlong sequence: parameter bytes (CSI and SS3), intermediate
// bytes (CSI; after them no more parameters), then a final byte. False while more may belong.
bool KeyDecoder::skip_overlong()
{
    while (!buf_.empty()) {
        auto c = static_cast<uint8_t>(buf_[0]);
        if (skip_ != SKIP_INTERMEDIATES && c >= 0x30 && c <= 0x3F) {
            buf_.erase(0, 1);
        } else if (skip_ != SKIP_SS3 && c >= 0x20 && c <= 0x2F) {
            skip_ = SKIP_INTERMEDIATES;
            buf_.erase(0, 1);
        } else {
            if (c >= 0x40 && c <= 0x7E)
                buf_.erase(0, 1);
            skip_ = SKIP_NONE;
            return true;
        }
    }
    return false;
}

KeyDecoder::Status KeyDecoder::decode(KeyCode *key, size_t *used, bool timed_out)
{
    for (;;) {
        if (paste_ready_ || key_after_paste_ != 0) {
            *key = paste_ready_ ? KeyCode{KC_PASTE} : key_after_paste_;
            *used = 0;
            return KEY;
        }
        if (in_paste_ || in_burst_) {
            if (!(in_paste_ ? gather_paste(timed_out) : gather_burst(timed_out)))
                return PENDING;
            continue;
        }
        if (skip_ == SKIP_STRING) {
            if (!skip_string(timed_out))
                return PENDING;
            continue;
        }
        if (skip_ != SKIP_NONE && !skip_overlong())
            return EMPTY;
        if (buf_.empty())
            return EMPTY;
        if (paste_starts()) {
            buf_.erase(0, paste_start_.size());
            paste_held_ += paste_start_.size();
            in_paste_ = true;
            burst_paste_ = false; // the terminal brackets its pastes
            continue;
        }
        if (paste_start_pending(timed_out))
            return PENDING;
        Step step = decode_front(key, used, timed_out);
        if (step == STEP_KEY)
            return KEY;
        if (step == STEP_PENDING)
            return PENDING;
        if (step == STEP_REFUSED)
            return REFUSED;
    }
}

// Moves the paste's bytes that have come into its text, up to its end marker; true when it has
// ended (the end marker came, or timed_out: it ends with what came).
bool KeyDecoder::gather_paste(bool timed_out)
{
    size_t end = buf_.find(paste_end_);
    size_t upto = std::min(end, buf_.size());
    // A tail that may begin the end marker waits for the bytes after it.
    for (size_t k = std::min(paste_end_.size() - 1, buf_.size()); end == std::string::npos && k > 0;
         --k)
        if (buf_.compare(buf_.size() - k, k, paste_end_, 0, k) == 0) {
            upto = buf_.size() - k;
            break;
        }
    bool ending = end != std::string::npos || timed_out;
    size_t taken = add_paste_text(std::string_view(buf_).substr(0, upto), ending);
    if (ending) {
        taken = end != std::string::npos ? end + paste_end_.size() : buf_.size();
        in_paste_ = false;
        paste_ready_ = true;
    }
    buf_.erase(0, taken);
    paste_held_ += taken;
    return ending;
}

// Moves a burst's bytes into its text, a character cut off at the end waiting for the next read;
// true when it has ended (timed_out: the pause after it has passed).
bool KeyDecoder::gather_burst(bool timed_out)
{
    if (timed_out) {
        end_burst();
        return true;
    }
    size_t taken = add_paste_text(buf_, false);
    buf_.erase(0, taken);
    paste_held_ += taken;
    return false;
}

// Ends the burst's paste with every byte it has, the line break or tab that ended it taken off
// its text to be its own key.
void KeyDecoder::end_burst()
{
    paste_held_ += add_paste_text(buf_, true);
    buf_.clear();
    in_burst_ = false;
    paste_ready_ = true;
    char last = burst_last_[1];
    size_t cut = last == '\n' && burst_last_[0] == '\r' ? 2 : 1;
    if (last != '\r' && last != '\n' && last != '\t')
        return;
    key_after_paste_ = last == '\t' ? KeyCode{KC_TAB} : KeyCode{KC_ENTER};
    // Taken off the text when it is there (a paste cut at paste_max has lost it already).
    if (gathered_.size() >= cut &&
        gathered_.compare(gathered_.size() - cut, cut, &burst_last_[2 - cut], cut) == 0)
        gathered_.erase(gathered_.size() - cut);
    paste_held_ -= std::min(paste_held_, cut);
}

// Drops a control string's bytes up to its terminator: ST (Esc \\), BEL, CAN or SUB, in a locale
// of single bytes also the one-byte ST; another Esc ends it too and begins a sequence of its
// own. True when it has ended; with timed_out it ends with what came.
bool KeyDecoder::skip_string(bool timed_out)
{
    const std::string_view ends = utf8_ ? std::string_view("\x1b\x07\x18\x1a", 4)
                                        : std::string_view("\x1b\x07\x18\x1a\x9c", 5);
    size_t at = buf_.find_first_of(ends);
    if (at == std::string::npos) {
        buf_.clear();
    } else if (buf_[at] != '\x1b') {
        buf_.erase(0, at + 1);
        skip_ = SKIP_NONE;
        return true;
    } else if (at + 1 < buf_.size()) {
        buf_.erase(0, buf_[at + 1] == '\\' ? at + 2 : at);
        skip_ = SKIP_NONE;
        return true;
    } else {
        buf_.erase(0, at); // an Esc at the end may begin ST
    }
    if (!timed_out)
        return false;
    buf_.clear();
    skip_ = SKIP_NONE;
    return true;
}

// Counts a reply to the terminal's questions, the complete CSI sequence given.
void KeyDecoder::note_reply(std::string_view sequence)
{
    KeyReply reply = key_rules_reply(sequence.substr(2, sequence.size() - 3), sequence.back());
    ++replies_;
    if (reply == KEY_REPLY_ATTRIBUTES)
        ++attributes_replies_;
    else if (reply == KEY_REPLY_KITTY)
        kitty_replied_ = true;
}

// Adds the characters of a paste's bytes to its text as UTF-8 (a locale's single bytes
// converted), control bytes as they are; NUL, DEL, C1 controls and invalid bytes dropped, the
// last counted. A character cut off at the end waits for its other bytes unless `final`.
// Result: the bytes used.
size_t KeyDecoder::add_paste_text(std::string_view bytes, bool final)
{
    size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            if (b != 0 && b != 0x7F && gathered_.size() < paste_max)
                gathered_ += static_cast<char>(b);
            continue;
        }
        KeyCharacter c = key_rules_character(bytes.substr(i), utf8_);
        if (c.length == KEY_RULES_INCOMPLETE && !final)
            break;
        if (c.length == KEY_RULES_INCOMPLETE) {
            i = bytes.size(); // cut off for good
            ++gathered_refused_;
            continue;
        }
        i += c.length == 0 ? 1 : c.length;
        if (c.length == 0) {
            ++gathered_refused_; // not UTF-8
            continue;
        }
        if (c.cp < 0xA0)
            continue; // a C1 control
        char utf8[TEXT_GRAPHEME_MAX + 1];
        size_t n = text_char_utf8(c.cp, utf8);
        if (gathered_.size() + n <= paste_max)
            gathered_.append(utf8, n);
    }
    return i;
}

// The paste's text as the program takes it: the gathered UTF-8 in NFC, its control bytes kept as
// they came; each grapheme that may not be shown (or, in TEXT_CP437, that code page 437 lacks)
// left out and counted, its reason kept.
void KeyDecoder::finish_paste()
{
    paste_.clear();
    paste_refused_ = gathered_refused_;
    if (gathered_refused_ > 0)
        refusal_ = TEXT_NOT_UTF8;
    std::string composed(gathered_.size() * 3 + 1, '\0');
    long n = text_nfc(gathered_.data(), gathered_.size(), composed.data(), composed.size());
    if (n < 0) {
        paste_refused_ += gathered_.empty() ? 0 : 1;
        return;
    }
    const char *s = composed.data();
    for (size_t i = 0; i < static_cast<size_t>(n);) {
        auto b = static_cast<uint8_t>(s[i]);
        if (b < 0x20) {
            paste_ += static_cast<char>(b); // control bytes as they came
            ++i;
            continue;
        }
        TextGrapheme g = text_next(s + i, static_cast<size_t>(n) - i);
        int refusal = g.refusal;
        char cp437[2] = {};
        if (refusal == TEXT_OK && mode_ != TEXT_UTF8) {
            size_t at = 0;
            if (text_to_cp437(s + i, g.length, cp437, sizeof cp437, &refusal, &at) < 0 ||
                static_cast<uint8_t>(cp437[0]) < 0x20)
                refusal = refusal == TEXT_OK ? TEXT_NOT_CP437 : refusal;
        }
        if (refusal != TEXT_OK) {
            ++paste_refused_;
            refusal_ = refusal;
        } else if (mode_ == TEXT_UTF8) {
            paste_.append(s + i, g.length);
        } else {
            paste_ += cp437[0];
        }
        i += g.length;
    }
}

KeyDecoder::Step KeyDecoder::decode_front(KeyCode *key, size_t *used, bool timed_out)
{
    auto b = static_cast<uint8_t>(buf_[0]);
    if (b == 0x1B)
        return decode_escape(key, used, timed_out);
    if (b >= 0x80)
        return decode_character(key, used, timed_out);
    // A letter with combining marks after it in the same read is one character (DEL is a key).
    if (b >= 0x20 && b != 0x7F && buf_.size() > 1 && static_cast<uint8_t>(buf_[1]) >= 0x80 && utf8_)
        return decode_grapheme(key, used, timed_out);
    *key = key_rules_byte(b);
    *used = 1;
    return STEP_KEY;
}

// What the escape sequence at buf_[at] (an Esc) is: the longest sequence of the table that the
// bytes begin with, else a CSI or SS3 sequence by the rules.
KeyDecoder::Match KeyDecoder::match_escape(size_t at, bool timed_out) const
{
    std::string_view s = std::string_view(buf_).substr(at);
    size_t best = 0;
    KeyCode best_key = 0;
    bool longer = false; // a sequence of the table goes on past what has come
    uint32_t node = 0;   // the table's node of the bytes s[0] to s[i - 1]
    for (size_t i = 1;; ++i) {
        if (seqs_[node].ends) {
            best = i;
            best_key = seqs_[node].key;
        }
        if (i == s.size()) {
            longer = seqs_[node].child != 0;
            break;
        }
        uint32_t next = seqs_[node].child;
        while (next != 0 && seqs_[next].byte != s[i])
            next = seqs_[next].sibling;
        if (next == 0)
            break;
        node = next;
    }
    if (longer && !timed_out)
        return {Match::Kind::PENDING, 0, 0};
    if (best > 0)
        return {Match::Kind::KEY, best_key, best};
    if (s.size() < 2)
        return {timed_out ? Match::Kind::NONE : Match::Kind::PENDING, 0, 0};
    if (MouseReport r = mouse_report_match(s); r.kind != MouseReport::NONE) {
        if (r.kind != MouseReport::PENDING)
            return {r.kind == MouseReport::EVENT ? Match::Kind::MOUSE : Match::Kind::DROPPED,
                    KC_MOUSE, r.used};
        // A report cut off is no key at all.
        return timed_out ? Match{Match::Kind::DROPPED, 0, s.size()}
                         : Match{Match::Kind::PENDING, 0, 0};
    }
    if (key_rules_string_introducer(static_cast<uint8_t>(s[1]))) {
        // A terminal sends a string's introducer and its text at once; Esc and the byte alone
        // until the delay has passed is Alt with that key.
        if (s.size() > 2)
            return {Match::Kind::STRING, 0, 2};
        return {timed_out ? Match::Kind::NONE : Match::Kind::PENDING, 0, 0};
    }
    if (s[1] != '[' && s[1] != 'O')
        return {Match::Kind::NONE, 0, 0};
    size_t n = key_rules_length(s);
    if (n == KEY_RULES_OVERLONG)
        return {Match::Kind::OVERLONG, 0, 0};
    if (n == KEY_RULES_INCOMPLETE) {
        if (!timed_out)
            return {Match::Kind::PENDING, 0, 0};
        // Esc [ or Esc O alone is Alt with that key; a sequence cut off is no key at all.
        return s.size() == 2 ? Match{Match::Kind::NONE, 0, 0}
                             : Match{Match::Kind::DROPPED, 0, s.size()};
    }
    char final = s[n - 1];
    bool complete = n > 2 && final >= 0x40 && final <= 0x7E;
    if (s[1] == '[' && n > 2 && final == '$')
        complete = true;
    if (!complete || s.substr(0, n).find_first_of(" !\"#%&'()*+,-./") != std::string_view::npos)
        return {Match::Kind::DROPPED, 0,
                n}; // cut by a byte that cannot continue it, or intermediates
    std::string_view params = s.substr(2, n - 3);
    if (s[1] == '[' && key_rules_reply(params, final) != KEY_REPLY_NONE)
        return {Match::Kind::REPLY, 0, n};
    KeyRule r = s[1] == '[' ? key_rules_csi(params, final) : key_rules_ss3(params, final);
    if (r.refused)
        return {Match::Kind::REFUSED, 0, n};
    return {r.key != NO_KEY ? Match::Kind::KEY : Match::Kind::DROPPED, r.key, n};
}

// The buffer starts with Esc: a sequence, else Alt with the key after the Esc, else the Esc key.
KeyDecoder::Step KeyDecoder::decode_escape(KeyCode *key, size_t *used, bool timed_out)
{
    Match m = match_escape(0, timed_out);
    switch (m.kind) {
    case Match::Kind::KEY:
        *key = m.key;
        *used = m.used;
        return STEP_KEY;
    case Match::Kind::MOUSE:
        mouse_next_ = mouse_report_match(buf_).event;
        *key = KC_MOUSE;
        *used = m.used;
        return STEP_KEY;
    case Match::Kind::PENDING:
        return STEP_PENDING;
    case Match::Kind::DROPPED:
        buf_.erase(0, m.used); // a sequence of no key we know: no key at all
        return STEP_DROPPED;
    case Match::Kind::REFUSED:
        *used = m.used;
        return STEP_REFUSED;
    case Match::Kind::REPLY:
        note_reply(std::string_view(buf_).substr(0, m.used));
        buf_.erase(0, m.used);
        return STEP_DROPPED;
    case Match::Kind::OVERLONG:
    case Match::Kind::STRING:
        // The introducer goes now; the rest is dropped as it is, or as it comes.
        skip_ = m.kind == Match::Kind::STRING ? SKIP_STRING
                : buf_[1] == 'O'              ? SKIP_SS3
                                              : SKIP_PARAMETERS;
        buf_.erase(0, 2);
        return STEP_DROPPED;
    case Match::Kind::NONE:
        break;
    }
    if (buf_.size() == 1) {
        *key = KC_ESC;
        *used = 1;
        return STEP_KEY;
    }
    return decode_alt(key, used, timed_out);
}

// Esc followed by more (a terminal's way to send Alt): Alt with the key whose sequence or
// character follows. Esc before an Esc that begins no sequence is the Esc key itself, so that
// Esc pressed twice is two Esc keys.
KeyDecoder::Step KeyDecoder::decode_alt(KeyCode *key, size_t *used, bool timed_out)
{
    auto b = static_cast<uint8_t>(buf_[1]);
    KeyCode plain = NO_KEY;
    size_t length = 1;
    if (b == 0x1B) {
        Match m = match_escape(1, timed_out);
        if (m.kind == Match::Kind::PENDING)
            return STEP_PENDING;
        if (m.kind == Match::Kind::REPLY) {
            // A reply that came after a lone Esc tells nothing of it: the Esc waits on.
            note_reply(std::string_view(buf_).substr(1, m.used));
            buf_.erase(1, m.used);
            return STEP_DROPPED;
        }
        if (m.kind != Match::Kind::KEY) {
            *key = KC_ESC;
            *used = 1;
            return STEP_KEY;
        }
        plain = m.key;
        length = m.used;
    } else if (b < 0x80) {
        plain = key_rules_byte(b);
    } else {
        KeyCharacter c = key_rules_character(std::string_view(buf_).substr(1), utf8_);
        if (c.length == KEY_RULES_INCOMPLETE && !timed_out)
            return STEP_PENDING;
        // Alt with a character outside the main block has no word; a broken one is no key.
        buf_.erase(0, c.length == 0                      ? 1
                      : c.length == KEY_RULES_INCOMPLETE ? buf_.size()
                                                         : 1 + c.length);
        return STEP_DROPPED;
    }
    KeyCode alt = key_with_modifiers(plain, KEY_MOD_ALT);
    if (alt == NO_KEY) {
        buf_.erase(0, 1 + length);
        return STEP_DROPPED;
    }
    *key = alt;
    *used = 1 + length;
    return STEP_KEY;
}

// The buffer starts with a byte above 0x7F: a UTF-8 sequence in a UTF-8 locale, else a Latin-1
// byte; the character's code page 437 byte is the key. A character that code page 437 lacks is
// refused; the glyphs of bytes 0x01-0x1F (an arrow for Esc, a note for CR) too, as they would
// arrive as the control keys that share their low byte: a typed glyph must never end a menu.
KeyDecoder::Step KeyDecoder::decode_character(KeyCode *key, size_t *used, bool timed_out)
{
    KeyCharacter c = key_rules_character(buf_, utf8_);
    if (c.length == 0 || (c.length == KEY_RULES_INCOMPLETE && timed_out)) {
        // Not UTF-8 (invalid, overlong, a surrogate, cut short): the broken sequence (its lead
        // and the continuation bytes it promises) is refused, the rest decodes anew.
        size_t broken = c.length == 0 ? text_next(buf_.data(), buf_.size()).length : buf_.size();
        auto lead = static_cast<uint8_t>(buf_[0]);
        size_t promised = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (!timed_out && broken == buf_.size() && broken < promised)
            return STEP_PENDING;
        *used = broken;
        refusal_ = TEXT_NOT_UTF8;
        return STEP_REFUSED;
    }
    if (c.length == KEY_RULES_INCOMPLETE)
        return STEP_PENDING;
    if (c.cp >= 0x80 && c.cp < 0xA0) {
        // A C1 control, no character; in a locale of single bytes it may begin a control string.
        if (!utf8_ && key_rules_string_introducer(static_cast<uint8_t>(c.cp - 0x40)))
            skip_ = SKIP_STRING;
        buf_.erase(0, c.length);
        return STEP_DROPPED;
    }
    if (utf8_)
        return decode_grapheme(key, used, timed_out);
    // A locale's single byte: a character of its own, which may still be one that is refused
    // (a soft hyphen).
    *used = c.length;
    char utf8[TEXT_GRAPHEME_MAX + 1];
    size_t n = text_char_utf8(c.cp, utf8);
    int refusal = text_next(utf8, n).refusal;
    if (refusal != TEXT_OK) {
        refusal_ = refusal;
        return STEP_REFUSED;
    }
    if (mode_ == TEXT_UTF8) {
        grapheme_.assign(utf8, n);
        *key = KC_TEXT;
        return STEP_KEY;
    }
    int ch = cp437_from_unicode(c.cp);
    if (ch < 0x20) {
        refusal_ = TEXT_NOT_CP437;
        return STEP_REFUSED;
    }
    *key = static_cast<KeyCode>(ch);
    return STEP_KEY;
}

// The buffer starts with a character in a UTF-8 locale: its grapheme as it came in this read (a
// letter and the combining marks after it), in NFC, is KC_TEXT in TEXT_UTF8 and its code page
// 437 byte in TEXT_CP437; refused when it may not be shown or code page 437 lacks it.
KeyDecoder::Step KeyDecoder::decode_grapheme(KeyCode *key, size_t *used, bool timed_out)
{
    TextGrapheme g = text_next(buf_.data(), buf_.size());
    // A mark cut across reads after the letter: wait for its other bytes.
    if (g.length < buf_.size() && !timed_out &&
        key_rules_character(std::string_view(buf_).substr(g.length), true).length ==
            KEY_RULES_INCOMPLETE)
        return STEP_PENDING;
    *used = g.length;
    char composed[TEXT_GRAPHEME_MAX + 1];
    uint32_t cp = 0;
    long n = -1;
    bool single = false;
    if (g.refusal == TEXT_OK && g.length <= TEXT_GRAPHEME_MAX &&
        text_code_point(buf_.data(), g.length, &cp) == g.length && cp < 0x300) {
        // One character below the combining marks is its own NFC (a typed ø or ř).
        std::memcpy(composed, buf_.data(), g.length);
        n = static_cast<long>(g.length);
        single = true;
    } else if (g.refusal == TEXT_OK) {
        n = text_nfc(buf_.data(), g.length, composed, sizeof composed);
        single = n > 0 &&
                 text_code_point(composed, static_cast<size_t>(n), &cp) == static_cast<size_t>(n);
    }
    if (n <= 0) {
        refusal_ = g.refusal != TEXT_OK ? g.refusal : TEXT_TOO_LONG;
        return STEP_REFUSED;
    }
    if (single && cp < 0x80) {
        *key = key_rules_byte(static_cast<uint8_t>(cp));
        return STEP_KEY;
    }
    if (mode_ == TEXT_UTF8) {
        grapheme_.assign(composed, static_cast<size_t>(n));
        *key = KC_TEXT;
        return STEP_KEY;
    }
    int ch = single ? cp437_from_unicode(cp) : -1;
    if (ch < 0x20) {
        refusal_ = TEXT_NOT_CP437;
        return STEP_REFUSED;
    }
    *key = static_cast<KeyCode>(ch);
    return STEP_KEY;
}
