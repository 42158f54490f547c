// The key decoder: terminal input bytes to BIOS key words. A table holds the terminal's own key
// strings (terminfo) and the few forms no rule covers; rules decode the rest: CSI and SS3 keys
// with their modifiers (xterm's CSI 1;5A and CSI 15;5~, rxvt's $ ^ @ forms and lower-case
// letters, kitty's CSI number u), Esc before a key as Alt with it, UTF-8 or the locale's single
// bytes, and bracketed pastes. Also takes the replies to the start-up keyboard query out of the
// input.
#include "ui/key_decoder_int.h"

#include <algorithm>
#include <cstdint>

#include "ui/cp437.h"
#include "ui/keys.h"

namespace
{

// ---- Rules --------------------------------------------------------------------------------

constexpr KeyCode NO_KEY = 0;

// The Linux console's F1-F5, which follow no rule below.
struct KeyForm {
    const char *bytes;
    KeyCode key;
};
constexpr KeyForm builtin_forms[] = {
    {"\x1b[[A", KC_F1}, {"\x1b[[B", KC_F2}, {"\x1b[[C", KC_F3},
    {"\x1b[[D", KC_F4}, {"\x1b[[E", KC_F5},
};

// Keys by the final byte of CSI [1;mods] final and SS3 [mods] final (xterm and its kin, tmux,
// screen; F1-F4 in both; Enter on the keypad and its 5 in application mode).
struct FinalKey {
    char final;
    KeyCode key;
    bool ss3_only; // in a CSI this final is something else (a mouse report)
};
constexpr FinalKey final_keys[] = {
    {'A', KC_UP, false},   {'B', KC_DOWN, false}, {'C', KC_RIGHT, false},  {'D', KC_LEFT, false},
    {'H', KC_HOME, false}, {'F', KC_END, false},  {'E', KC_CENTER, false}, {'G', KC_CENTER, false},
    {'P', KC_F1, false},   {'Q', KC_F2, false},   {'R', KC_F3, false},     {'S', KC_F4, false},
    {'Z', KC_TAB, false},  {'M', KC_ENTER, true},
};
// The shift that a CSI Z (back tab) always carries.
constexpr char back_tab_final = 'Z';

// Keys by the number of CSI number [;mods] ~, and what the number itself says of Shift: the
// editing keypad (Home and End as 1 and 4, rxvt's 7 and 8), F1-F12, and F13-F20 of the VT220
// keyboard, which xterm, rxvt and the Linux console send for Shift with F3-F10.
struct TildeKey {
    unsigned number;
    KeyCode key;
    unsigned mods;
};
constexpr TildeKey tilde_keys[] = {
    {1, KC_HOME, 0},
    {2, KC_INS, 0},
    {3, KC_DEL, 0},
    {4, KC_END, 0},
    {5, KC_PGUP, 0},
    {6, KC_PGDN, 0},
    {7, KC_HOME, 0},
    {8, KC_END, 0},
    {11, KC_F1, 0},
    {12, KC_F2, 0},
    {13, KC_F3, 0},
    {14, KC_F4, 0},
    {15, KC_F5, 0},
    {17, KC_F6, 0},
    {18, KC_F7, 0},
    {19, KC_F8, 0},
    {20, KC_F9, 0},
    {21, KC_F10, 0},
    {23, KC_F11, 0},
    {24, KC_F12, 0},
    {25, KC_F3, KEY_MOD_SHIFT},
    {26, KC_F4, KEY_MOD_SHIFT},
    {28, KC_F5, KEY_MOD_SHIFT},
    {29, KC_F6, KEY_MOD_SHIFT},
    {31, KC_F7, KEY_MOD_SHIFT},
    {32, KC_F8, KEY_MOD_SHIFT},
    {33, KC_F9, KEY_MOD_SHIFT},
    {34, KC_F10, KEY_MOD_SHIFT},
};
// xterm's modifyOtherKeys form CSI 27 ; mods ; character ~.
constexpr unsigned modify_other_keys = 27;

// rxvt: the tilde keys' finals that stand for modifiers, and its arrows with Shift (CSI a-d) and
// Ctrl (SS3 a-d).
struct RxvtFinal {
    char final;
    unsigned mods;
};
constexpr RxvtFinal rxvt_finals[] = {
    {'$', KEY_MOD_SHIFT}, {'^', KEY_MOD_CTRL}, {'@', KEY_MOD_CTRL | KEY_MOD_SHIFT}};
constexpr KeyCode rxvt_arrows[] = {KC_UP, KC_DOWN, KC_RIGHT, KC_LEFT}; // finals a, b, c, d

// The keypad in application mode: SS3 and these letters for its characters.
constexpr char keypad_finals[] = "jklmnopqrstuvwxyX";
constexpr char keypad_chars[] = "*+,-./0123456789=";

// Kitty keyboard protocol: the key numbers of its CSI number u form that stand for keys of their
// own (the keypad's, sent apart from the main keys under disambiguation).
struct KittyKey {
    unsigned number;
    KeyCode key;
};
constexpr KittyKey kitty_keys[] = {
    {27, KC_ESC},      {13, KC_ENTER},   {9, KC_TAB},       {127, KC_BACKSPACE},
    {57414, KC_ENTER}, {57417, KC_LEFT}, {57418, KC_RIGHT}, {57419, KC_UP},
    {57420, KC_DOWN},  {57421, KC_PGUP}, {57422, KC_PGDN},  {57423, KC_HOME},
    {57424, KC_END},   {57425, KC_INS},  {57426, KC_DEL},   {57427, KC_CENTER},
};
// Keypad characters 57399 to 57415: the digits, then . / * - + (57414 is its Enter) =.
constexpr char kitty_keypad_chars[] = "0123456789./*-+\r=";
constexpr unsigned kitty_keypad_first = 57399;

// Modifier bits beyond Shift, Alt and Ctrl (Super, Hyper, Meta): no PC word has them. Caps Lock
// (64) and Num Lock (128) count for nothing.
constexpr unsigned other_mods = 8u | 16u | 32u;
constexpr unsigned lock_mods = 64u | 128u;

// What a key rule gives: a key, no key (dropped), or a character that is refused.
struct RuleKey {
    KeyCode key;
    bool refused;
};

// The parameters of a control sequence: up to three numbers, each possibly followed by
// ':'-separated parts, of which only the second number's first part (kitty's event type) counts.
struct Params {
    unsigned value[3] = {0, 0, 0};
    bool given[3] = {false, false, false};
    unsigned event = 1;
    int count = 0;
    bool ok = true; // digits, ';' and ':' only, no number past 7 digits, at most three
};

Params read_params(std::string_view s)
{
    Params p;
    int field = 0, part = 0;
    size_t digits = 0;
    unsigned number = 0;
    auto close = [&] {
        if (digits > 0 && part == 0 && field < 3) {
            p.value[field] = number;
            p.given[field] = true;
        } else if (digits > 0 && part == 1 && field == 1) {
            p.event = number;
        }
        number = 0;
        digits = 0;
    };
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (++digits > 7)
                p.ok = false;
            number = number * 10 + static_cast<unsigned>(c - '0');
        } else if (c == ':') {
            close();
            ++part;
        } else if (c == ';') {
            close();
            ++field;
            part = 0;
        } else {
            p.ok = false;
        }
    }
    close();
    p.count = field + 1;
    if (field >= 3)
        p.ok = false;
    return p;
}

// Modifier bits from a parameter (1 + bits); an absent one is 1. ok false for 0 or bits that
// no PC key has.
bool mods_of(const Params &p, int field, unsigned *mods)
{
    unsigned value = p.given[field] ? p.value[field] : 1;
    if (value == 0)
        return false;
    unsigned bits = (value - 1) & ~lock_mods;
    *mods = bits;
    return (bits & other_mods) == 0;
}

// The word of a key with modifiers, as a rule result.
RuleKey modified(KeyCode key, unsigned mods)
{
    return {key_with_modifiers(key, mods), false};
}

// The key word of a character number (Unicode) typed with modifiers: refused when code page 437
// lacks it or has only the glyph of a control byte, no key for control characters.
RuleKey character_key(unsigned number, unsigned mods)
{
    if (number < 0x20 || (number >= 0x7F && number < 0xA0))
        return {NO_KEY, false};
    int ch = number < 0x80 ? static_cast<int>(number) : cp437_from_unicode(number);
    if (ch < 0x20)
        return {NO_KEY, mods == 0 || mods == KEY_MOD_SHIFT};
    return modified(key_for_char(static_cast<uint8_t>(ch)), mods);
}

// The key of a key number, as kitty's CSI u and xterm's modifyOtherKeys form give it: Esc,
// Enter, Tab and Backspace and the keypad's keys by kitty's numbers, else the character.
RuleKey numbered_key(unsigned number, unsigned mods)
{
    for (const KittyKey &k : kitty_keys)
        if (k.number == number)
            return modified(k.key, mods);
    if (number >= kitty_keypad_first &&
        number - kitty_keypad_first < sizeof kitty_keypad_chars - 1) {
        char ch = kitty_keypad_chars[number - kitty_keypad_first];
        return modified(ch == '\r' ? KeyCode{KC_ENTER} : key_for_char(static_cast<uint8_t>(ch)),
                        mods);
    }
    return character_key(number, mods);
}

// Kitty's CSI number[:alternates][;modifiers[:event]][;text] u.
RuleKey kitty_key(const Params &p)
{
    unsigned mods = 0;
    if (!p.given[0] || p.event == 3 || !mods_of(p, 1, &mods))
        return {NO_KEY, false}; // a release, or keys no PC has
    return numbered_key(p.value[0], mods);
}

// The key of a complete CSI sequence: Esc [ parameters final.
RuleKey csi_key(std::string_view params, char final)
{
    if (!params.empty() &&
        (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?'))
        return {NO_KEY, false}; // replies and reports, no keys
    Params p = read_params(params);
    if (!p.ok)
        return {NO_KEY, false};
    if (final == 'u')
        return kitty_key(p);
    unsigned mods = 0;
    if (final == '~') {
        if (p.value[0] == modify_other_keys && p.count == 3)
            return mods_of(p, 1, &mods) ? numbered_key(p.value[2], mods) : RuleKey{NO_KEY, false};
        if (p.event == 3 || !mods_of(p, 1, &mods))
            return {NO_KEY, false};
        for (const TildeKey &k : tilde_keys)
            if (p.given[0] && k.number == p.value[0] && p.count <= 2)
                return modified(k.key, mods | k.mods);
        return {NO_KEY, false};
    }
    for (const RxvtFinal &r : rxvt_finals)
        if (final == r.final && p.count == 1)
            for (const TildeKey &k : tilde_keys)
                if (p.given[0] && k.number == p.value[0])
                    return modified(k.key, r.mods | k.mods);
    if (final >= 'a' && final <= 'd' && params.empty())
        return modified(rxvt_arrows[final - 'a'], KEY_MOD_SHIFT);
    bool plain_first = !p.given[0] || p.value[0] == 1;
    if (!plain_first || p.count > 2 || p.event == 3 || !mods_of(p, 1, &mods))
        return {NO_KEY, false};
    for (const FinalKey &k : final_keys)
        if (k.final == final && !k.ss3_only)
            return modified(k.key, mods | (final == back_tab_final ? unsigned{KEY_MOD_SHIFT} : 0u));
    return {NO_KEY, false};
}

// The key of a complete SS3 sequence: Esc O [modifiers] final.
RuleKey ss3_key(std::string_view params, char final)
{
    Params p = read_params(params);
    unsigned mods = 0;
    if (!p.ok || p.count > 1 || !mods_of(p, 0, &mods))
        return {NO_KEY, false};
    for (const FinalKey &k : final_keys)
        if (k.final == final && final != back_tab_final)
            return modified(k.key, mods);
    if (final >= 'a' && final <= 'd')
        return modified(rxvt_arrows[final - 'a'], mods | KEY_MOD_CTRL);
    for (size_t i = 0; keypad_finals[i] != 0; ++i)
        if (keypad_finals[i] == final)
            return modified(key_for_char(static_cast<uint8_t>(keypad_chars[i])), mods);
    return {NO_KEY, false};
}

// Control sequences longer than this without a final byte are dropped as garbage.
constexpr size_t max_sequence = 32;
constexpr size_t incomplete = static_cast<size_t>(-1);
// A sequence still going on past max_sequence bytes: dropped, and so is the rest of it as it comes.
constexpr size_t overlong = static_cast<size_t>(-2);

// Length of the CSI or SS3 sequence at the start of s (which starts with Esc): the whole
// sequence when complete, the bytes before a byte that cannot continue it, `incomplete` while
// more bytes may complete it, `overlong` when its parameters pass max_sequence bytes (complete
// or not), 0 when Esc does not start such a sequence. rxvt's $ after the parameters ends one.
size_t sequence_length(std::string_view s)
{
    if (s.size() < 2)
        return incomplete;
    if (s[1] != '[' && s[1] != 'O')
        return 0;
    size_t i = 2;
    if (s[1] == '[' && s.size() > 2 && s[2] == '[') // Linux console: Esc [ [ letter
        return s.size() >= 4 ? 4 : incomplete;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F)
        ++i;
    // Judged by its length so far alone, so that it ends the same however its bytes were split.
    if (i > max_sequence)
        return overlong;
    if (s[1] == '[' && i > 2 && i < s.size() && s[i] == '$')
        return i + 1;
    while (s[1] == '[' && i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F)
        ++i;
    if (i > max_sequence)
        return overlong;
    if (i == s.size())
        return incomplete;
    if (s[i] >= 0x40 && s[i] <= 0x7E)
        return i + 1;
    return i;
}

// Number of bytes of the UTF-8 sequence that starts with lead; 0 for a byte that cannot lead.
size_t utf8_length(uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether the i-th byte (from 1) of a sequence led by lead may be b; excludes overlong forms,
// surrogates and code points past 0x10FFFF.
bool utf8_continues(uint8_t lead, size_t i, uint8_t b)
{
    if (b < 0x80 || b > 0xBF)
        return false;
    if (i != 1)
        return true;
    if (lead == 0xE0)
        return b >= 0xA0;
    if (lead == 0xED)
        return b < 0xA0;
    if (lead == 0xF0)
        return b >= 0x90;
    if (lead == 0xF4)
        return b < 0x90;
    return true;
}

// A character of more than one byte at the start of s (UTF-8), or one byte above 0x7F in
// another locale: its code point and length. length 0: s cannot start one (the lead byte is
// to be dropped); `incomplete`: more bytes may complete it.
struct Character {
    uint32_t cp;
    size_t length;
};
Character read_character(std::string_view s, bool utf8)
{
    auto b = static_cast<uint8_t>(s[0]);
    if (!utf8)
        return {b, 1};
    size_t len = utf8_length(b);
    size_t have = std::min(len, s.size());
    size_t i = 1;
    while (i < have && utf8_continues(b, i, static_cast<uint8_t>(s[i])))
        ++i;
    if (len == 0 || i < have)
        return {0, 0};
    if (have < len)
        return {0, incomplete};
    uint32_t cp = b & (0x7Fu >> len);
    for (i = 1; i < len; ++i)
        cp = cp << 6 | (static_cast<uint8_t>(s[i]) & 0x3Fu);
    return {cp, len};
}

// The key word of a single-byte key below 0x80: Backspace for both DEL and BS, Enter for CR
// and LF, the rest as key_for_char gives them.
KeyCode byte_key(uint8_t b)
{
    if (b == 0x7F || b == 0x08)
        return KC_BACKSPACE;
    if (b == '\r' || b == '\n')
        return KC_ENTER;
    return key_for_char(b);
}

// Whether one read is text that no person typed: text alone, long, with a line break or tab.
bool burst_of_text(const char *bytes, size_t n)
{
    if (n < KeyDecoder::burst_paste_min)
        return false;
    bool breaks = false;
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b == '\r' || b == '\n' || b == '\t')
            breaks = true;
        else if (b < 0x20 || b == 0x7F)
            return false;
    }
    return breaks;
}

} // namespace

// ---- Replies to the keyboard query --------------------------------------------------------

void term_take_replies(std::string *bytes, TermReplies *replies)
{
    size_t at = 0;
    while ((at = bytes->find("\x1b[?", at)) != std::string::npos) {
        size_t end = at + 3;
        while (end < bytes->size() &&
               (((*bytes)[end] >= '0' && (*bytes)[end] <= '9') || (*bytes)[end] == ';'))
            ++end;
        if (end == bytes->size())
            return; // cut off: the rest comes later
        char final = (*bytes)[end];
        if (final != 'u' && final != 'c') {
            at = end;
            continue;
        }
        (final == 'u' ? replies->kitty : replies->attributes) = true;
        bytes->erase(at, end + 1 - at);
    }
}

// ---- Decoder ------------------------------------------------------------------------------

KeyDecoder::KeyDecoder() = default;

void KeyDecoder::add_builtin()
{
    for (const KeyForm &f : builtin_forms)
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

void KeyDecoder::feed(const char *bytes, size_t n)
{
    if (burst_paste_ && buf_.empty() && !in_paste_ && !paste_ready_ && skip_ == SKIP_NONE &&
        burst_of_text(bytes, n)) {
        add_paste_text(std::string_view(bytes, n), true);
        paste_held_ += n;
        paste_ready_ = true;
        return;
    }
    buf_.append(bytes, n);
}

KeyDecoder::Status KeyDecoder::take(KeyCode *key, bool timed_out)
{
    size_t used = 0;
    Status st = decode(key, &used, timed_out);
    if (st == KEY || st == REFUSED)
        buf_.erase(0, used);
    if (st == KEY && *key == KC_PASTE && paste_ready_) {
        paste_.swap(gathered_);
        gathered_.clear();
        paste_refused_ = gathered_refused_;
        gathered_refused_ = 0;
        paste_held_ = 0;
        paste_ready_ = false;
    }
    return st;
}

KeyDecoder::Status KeyDecoder::peek(KeyCode *key, bool timed_out)
{
    size_t used = 0;
    return decode(key, &used, timed_out);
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
        if (paste_ready_) {
            *key = KC_PASTE;
            *used = 0;
            return KEY;
        }
        if (in_paste_) {
            if (!gather_paste(timed_out))
                return PENDING;
            continue;
        }
        if (skip_ != SKIP_NONE && !skip_overlong())
            return EMPTY;
        if (buf_.empty())
            return EMPTY;
        if (buf_.compare(0, paste_start_.size(), paste_start_) == 0) {
            buf_.erase(0, paste_start_.size());
            paste_held_ += paste_start_.size();
            in_paste_ = true;
            continue;
        }
        if (!timed_out && buf_.size() < paste_start_.size() &&
            paste_start_.compare(0, buf_.size(), buf_) == 0)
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

// Adds the characters of a paste's bytes to its text as code page 437 bytes, control bytes as
// they are; characters that code page 437 lacks are counted, NUL, DEL and invalid bytes dropped.
// A character cut off at the end waits for its other bytes unless `final`. Result: the bytes used.
size_t KeyDecoder::add_paste_text(std::string_view bytes, bool final)
{
    size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<uint8_t>(bytes[i]);
        int ch = b;
        if (b < 0x80) {
            ++i;
            if (b == 0 || b == 0x7F)
                continue;
        } else {
            Character c = read_character(bytes.substr(i), utf8_);
            if (c.length == incomplete && !final)
                break;
            if (c.length == incomplete) {
                i = bytes.size(); // cut off for good
                continue;
            }
            i += c.length == 0 ? 1 : c.length;
            if (c.length == 0 || (c.cp >= 0x80 && c.cp < 0xA0))
                continue; // not UTF-8, or a C1 control
            ch = cp437_from_unicode(c.cp);
            if (ch < 0x20) {
                ++gathered_refused_;
                continue;
            }
        }
        if (gathered_.size() < paste_max)
            gathered_ += static_cast<char>(ch);
    }
    return i;
}

KeyDecoder::Step KeyDecoder::decode_front(KeyCode *key, size_t *used, bool timed_out)
{
    auto b = static_cast<uint8_t>(buf_[0]);
    if (b == 0x1B)
        return decode_escape(key, used, timed_out);
    if (b >= 0x80)
        return decode_character(key, used, timed_out);
    *key = byte_key(b);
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
    if (s[1] != '[' && s[1] != 'O')
        return {Match::Kind::NONE, 0, 0};
    size_t n = sequence_length(s);
    if (n == overlong)
        return {Match::Kind::OVERLONG, 0, 0};
    if (n == incomplete) {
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
    RuleKey r = s[1] == '[' ? csi_key(params, final) : ss3_key(params, final);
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
    case Match::Kind::PENDING:
        return STEP_PENDING;
    case Match::Kind::DROPPED:
        buf_.erase(0, m.used); // a sequence of no key we know: no key at all
        return STEP_DROPPED;
    case Match::Kind::REFUSED:
        *used = m.used;
        return STEP_REFUSED;
    case Match::Kind::OVERLONG:
        // The introducer goes now; the rest is dropped as it is, or as it comes.
        skip_ = buf_[1] == 'O' ? SKIP_SS3 : SKIP_PARAMETERS;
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
        if (m.kind != Match::Kind::KEY) {
            *key = KC_ESC;
            *used = 1;
            return STEP_KEY;
        }
        plain = m.key;
        length = m.used;
    } else if (b < 0x80) {
        plain = byte_key(b);
    } else {
        Character c = read_character(std::string_view(buf_).substr(1), utf8_);
        if (c.length == incomplete && !timed_out)
            return STEP_PENDING;
        // Alt with a character outside the main block has no word; a broken one is no key.
        buf_.erase(0, c.length == 0 ? 1 : c.length == incomplete ? buf_.size() : 1 + c.length);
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
    Character c = read_character(buf_, utf8_);
    if (c.length == 0) {
        buf_.erase(0, 1); // not UTF-8: the lead byte is dropped, the rest decodes anew
        return STEP_DROPPED;
    }
    if (c.length == incomplete) {
        if (!timed_out)
            return STEP_PENDING;
        buf_.clear();
        return STEP_DROPPED;
    }
    if (c.cp >= 0x80 && c.cp < 0xA0) {
        buf_.erase(0, c.length); // a C1 control, no character
        return STEP_DROPPED;
    }
    int ch = cp437_from_unicode(c.cp);
    *used = c.length;
    if (ch < 0x20)
        return STEP_REFUSED;
    *key = static_cast<KeyCode>(ch);
    return STEP_KEY;
}
