// The key decoder: terminal input bytes to BIOS key words. Known sequences come from a table
// (the built-in forms and the terminal's terminfo key strings); the kitty keyboard protocol's
// CSI number u form, UTF-8 and the locale's single bytes are decoded by rule. Also takes the
// replies to the start-up keyboard query out of the input.
#include "ui/key_decoder_int.h"

#include <algorithm>
#include <cstdint>

#include "ui/cp437.h"
#include "ui/keys.h"

namespace
{

// ---- Decoder table ------------------------------------------------------------------------

struct KeyForm {
    const char *bytes;
    KeyCode key;
};
constexpr KeyForm builtin_forms[] = {
    // F1-F4: SS3 (xterm, tmux, screen), vt220 tilde forms (rxvt, older xterm), Linux console.
    {"\x1bOP", KC_F1},
    {"\x1bOQ", KC_F2},
    {"\x1bOR", KC_F3},
    {"\x1bOS", KC_F4},
    {"\x1b[11~", KC_F1},
    {"\x1b[12~", KC_F2},
    {"\x1b[13~", KC_F3},
    {"\x1b[14~", KC_F4},
    {"\x1b[[A", KC_F1},
    {"\x1b[[B", KC_F2},
    {"\x1b[[C", KC_F3},
    {"\x1b[[D", KC_F4},
    {"\x1b[[E", KC_F5},
    // F5-F10: the tilde forms every one of them sends.
    {"\x1b[15~", KC_F5},
    {"\x1b[17~", KC_F6},
    {"\x1b[18~", KC_F7},
    {"\x1b[19~", KC_F8},
    {"\x1b[20~", KC_F9},
    {"\x1b[21~", KC_F10},
    // Cursor keys: CSI in normal mode, SS3 in application (keypad transmit) mode.
    {"\x1b[A", KC_UP},
    {"\x1b[B", KC_DOWN},
    {"\x1b[C", KC_RIGHT},
    {"\x1b[D", KC_LEFT},
    {"\x1bOA", KC_UP},
    {"\x1bOB", KC_DOWN},
    {"\x1bOC", KC_RIGHT},
    {"\x1bOD", KC_LEFT},
    // Home and End: CSI and SS3 (xterm), 1~ and 4~ (Linux, tmux, screen), 7~ and 8~ (rxvt).
    {"\x1b[H", KC_HOME},
    {"\x1b[F", KC_END},
    {"\x1bOH", KC_HOME},
    {"\x1bOF", KC_END},
    {"\x1b[1~", KC_HOME},
    {"\x1b[4~", KC_END},
    {"\x1b[7~", KC_HOME},
    {"\x1b[8~", KC_END},
    // The editing keypad.
    {"\x1b[2~", KC_INS},
    {"\x1b[3~", KC_DEL},
    {"\x1b[5~", KC_PGUP},
    {"\x1b[6~", KC_PGDN},
    // Enter on the keypad in application mode.
    {"\x1bOM", KC_ENTER},
    // F1, F2 and F4 of a terminal in the kitty keyboard protocol (its F3 is 13~).
    {"\x1b[P", KC_F1},
    {"\x1b[Q", KC_F2},
    {"\x1b[S", KC_F4},
};

// Kitty keyboard protocol: the key numbers of its CSI number u form that stand for keys of their
// own (the keypad's, sent apart from the main keys under disambiguation).
struct KittyKey {
    unsigned number;
    KeyCode key;
};
constexpr KittyKey kitty_keys[] = {
    {27, KC_ESC},     {13, KC_ENTER},    {9, KC_TAB},     {127, KC_BACKSPACE}, {57414, KC_ENTER},
    {57417, KC_LEFT}, {57418, KC_RIGHT}, {57419, KC_UP},  {57420, KC_DOWN},    {57421, KC_PGUP},
    {57422, KC_PGDN}, {57423, KC_HOME},  {57424, KC_END}, {57425, KC_INS},     {57426, KC_DEL},
};
// Keypad characters 57399 to 57415: the digits, then . / * - + (57414 is its Enter) =.
constexpr char kitty_keypad_chars[] = "0123456789./*-+\r=";
constexpr unsigned kitty_keypad_first = 57399;

// Reads a decimal number at s[*i] (at most 7 digits); false when there is none.
bool read_number(std::string_view s, size_t *i, unsigned *value)
{
    size_t start = *i;
    *value = 0;
    while (*i < s.size() && s[*i] >= '0' && s[*i] <= '9' && *i - start < 7)
        *value = *value * 10 + static_cast<unsigned>(s[(*i)++] - '0');
    return *i > start && (*i == s.size() || s[*i] < '0' || s[*i] > '9');
}

// The key of a complete kitty sequence CSI number[:alternates][;modifiers[:event]][;text] u, or 0
// for one that stands for no key here: a release, an Alt or Super combination, a key without a
// code page 437 character.
KeyCode kitty_key(std::string_view seq)
{
    size_t i = 2;
    unsigned number = 0, mods = 1, event = 1;
    if (!read_number(seq, &i, &number))
        return 0;
    while (i < seq.size() && (seq[i] == ':' || (seq[i] >= '0' && seq[i] <= '9')))
        ++i; // alternate key numbers
    if (i < seq.size() && seq[i] == ';') {
        ++i;
        if (i < seq.size() && seq[i] >= '0' && seq[i] <= '9' && !read_number(seq, &i, &mods))
            return 0;
        if (i < seq.size() && seq[i] == ':' && !read_number(seq, &++i, &event))
            return 0;
    }
    if (event == 3 || mods == 0)
        return 0;
    // Modifier bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Super and up; 64 Caps Lock and 128 Num Lock count
    // for nothing.
    unsigned bits = (mods - 1) & ~(64u | 128u);
    if ((bits & ~(1u | 4u)) != 0)
        return 0;
    if ((bits & 4u) != 0) {
        if (number >= 'a' && number <= 'z')
            return key_for_char(static_cast<uint8_t>(number - 'a' + 1));
        if (number != 27 && number != 13 && number != 9 && number != 127)
            return 0;
    }
    for (const KittyKey &k : kitty_keys)
        if (k.number == number)
            return k.key;
    if (number >= kitty_keypad_first && number - kitty_keypad_first < sizeof kitty_keypad_chars - 1)
        return key_for_char(static_cast<uint8_t>(kitty_keypad_chars[number - kitty_keypad_first]));
    if (number < 0x20 || (number >= 0x7F && number < 0xA0))
        return 0;
    int ch = number < 0x80 ? static_cast<int>(number) : cp437_from_unicode(number);
    return ch > 0 ? key_for_char(static_cast<uint8_t>(ch)) : 0;
}

// Control sequences longer than this without a final byte are dropped as garbage.
constexpr size_t max_sequence = 32;
constexpr size_t incomplete = static_cast<size_t>(-1);
// A sequence still going on past max_sequence bytes: dropped, and so is the rest of it as it comes.
constexpr size_t overlong = static_cast<size_t>(-2);

// Length of the CSI or SS3 sequence at the start of buf (which starts with Esc): the whole
// sequence when complete, the bytes before a byte that cannot continue it, `incomplete` while
// more bytes may complete it, `overlong` when its parameters pass max_sequence bytes (complete
// or not), 0 when Esc does not start such a sequence.
size_t sequence_length(const std::string &buf)
{
    if (buf.size() < 2)
        return incomplete;
    if (buf[1] != '[' && buf[1] != 'O')
        return 0;
    size_t i = 2;
    if (buf[1] == '[' && buf.size() > 2 && buf[2] == '[') // Linux console: Esc [ [ letter
        return buf.size() >= 4 ? 4 : incomplete;
    while (i < buf.size() && buf[i] >= 0x30 && buf[i] <= 0x3F)
        ++i;
    while (buf[1] == '[' && i < buf.size() && buf[i] >= 0x20 && buf[i] <= 0x2F)
        ++i;
    // Judged by its length so far alone, so that it ends the same however its bytes were split.
    if (i > max_sequence)
        return overlong;
    if (i == buf.size())
        return incomplete;
    if (buf[i] >= 0x40 && buf[i] <= 0x7E)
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
    for (auto &entry : table_)
        if (entry.first == bytes) {
            entry.second = key;
            return;
        }
    table_.emplace_back(std::string(bytes), key);
}

void KeyDecoder::feed(const char *bytes, size_t n)
{
    buf_.append(bytes, n);
}

KeyDecoder::Status KeyDecoder::take(KeyCode *key, bool timed_out)
{
    size_t used = 0;
    Status st = decode(key, &used, timed_out);
    if (st == KEY)
        buf_.erase(0, used);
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
        if (skip_ != SKIP_NONE && !skip_overlong())
            return EMPTY;
        if (buf_.empty())
            return EMPTY;
        Step step = decode_front(key, used, timed_out);
        if (step == STEP_KEY)
            return KEY;
        if (step == STEP_PENDING)
            return PENDING;
    }
}

KeyDecoder::Step KeyDecoder::decode_front(KeyCode *key, size_t *used, bool timed_out)
{
    auto b = static_cast<uint8_t>(buf_[0]);
    if (b == 0x1B)
        return decode_escape(key, used, timed_out);
    if (b >= 0x80)
        return decode_character(key, used, timed_out);
    if (b == 0) {
        buf_.erase(0, 1);
        return STEP_DROPPED;
    }
    if (b == 0x7F || b == 0x08)
        *key = KC_BACKSPACE;
    else if (b == '\r' || b == '\n')
        *key = KC_ENTER;
    else
        *key = key_for_char(b);
    *used = 1;
    return STEP_KEY;
}

// The buffer starts with Esc: the longest sequence of the table that it begins with, else a
// kitty key, else an unknown sequence dropped whole, else the Esc key itself.
KeyDecoder::Step KeyDecoder::decode_escape(KeyCode *key, size_t *used, bool timed_out)
{
    size_t best = 0;
    KeyCode best_key = 0;
    bool longer = false; // a sequence of the table goes on past what has come
    for (const auto &[seq, k] : table_) {
        if (seq.size() <= buf_.size()) {
            if (seq.size() > best && buf_.compare(0, seq.size(), seq) == 0) {
                best = seq.size();
                best_key = k;
            }
        } else if (seq.compare(0, buf_.size(), buf_) == 0) {
            longer = true;
        }
    }
    if (longer && !timed_out)
        return STEP_PENDING;
    if (best > 0) {
        *key = best_key;
        *used = best;
        return STEP_KEY;
    }
    size_t n = longer ? incomplete : sequence_length(buf_);
    if (n == overlong) {
        // The introducer goes now; the rest is dropped as it is, or as it comes.
        skip_ = buf_[1] == 'O' ? SKIP_SS3 : SKIP_PARAMETERS;
        buf_.erase(0, 2);
        return STEP_DROPPED;
    }
    if (n == incomplete && !timed_out)
        return STEP_PENDING;
    if (n != incomplete && n > 2 && buf_[1] == '[' && buf_[n - 1] == 'u') {
        KeyCode k = kitty_key(std::string_view(buf_).substr(0, n));
        if (k != 0) {
            *key = k;
            *used = n;
            return STEP_KEY;
        }
    }
    if (n != incomplete && n > 0) {
        buf_.erase(0, n); // a sequence of no key we know: no key at all
        return STEP_DROPPED;
    }
    *key = KC_ESC;
    *used = 1;
    return STEP_KEY;
}

// The buffer starts with a byte above 0x7F: a UTF-8 sequence in a UTF-8 locale, else a Latin-1
// byte; the character's code page 437 byte is the key.
KeyDecoder::Step KeyDecoder::decode_character(KeyCode *key, size_t *used, bool timed_out)
{
    auto b = static_cast<uint8_t>(buf_[0]);
    uint32_t cp = b;
    size_t len = 1;
    if (utf8_) {
        len = utf8_length(b);
        size_t have = std::min(len, buf_.size());
        size_t i = 1;
        while (i < have && utf8_continues(b, i, static_cast<uint8_t>(buf_[i])))
            ++i;
        if (len == 0 || i < have) {
            buf_.erase(0, 1); // not UTF-8: the lead byte is dropped, the rest decodes anew
            return STEP_DROPPED;
        }
        if (have < len) {
            if (!timed_out)
                return STEP_PENDING;
            buf_.erase(0, have);
            return STEP_DROPPED;
        }
        cp = b & (0x7Fu >> len);
        for (i = 1; i < len; ++i)
            cp = cp << 6 | (static_cast<uint8_t>(buf_[i]) & 0x3Fu);
    }
    int ch = cp437_from_unicode(cp);
    // The glyphs of bytes 0x01-0x1F (an arrow for Esc, a note for CR) would arrive as the
    // control keys that share their low byte: a pasted glyph must never end a menu or a box.
    if (ch < 0x20) {
        buf_.erase(0, len); // no code page 437 byte for it, or only a control byte
        return STEP_DROPPED;
    }
    *key = static_cast<KeyCode>(ch);
    *used = len;
    return STEP_KEY;
}
