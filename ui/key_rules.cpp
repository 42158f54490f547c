// The key rules: the bytes of one CSI or SS3 sequence, one character or one byte to a BIOS key
// word. Keys by the sequence's final byte, its tilde number or kitty's key number, modifiers from
// its parameters or rxvt's final byte, characters from UTF-8 or the locale's single bytes.
#include "ui/key_rules_int.h"

#include <algorithm>

#include "ui/cp437.h"
#include "ui/keys.h"

namespace
{

constexpr KeyCode NO_KEY = 0;

// The Linux console's F1-F5, which follow no rule below.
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
KeyRule modified(KeyCode key, unsigned mods)
{
    return {key_with_modifiers(key, mods), false};
}

// The key word of a character number (Unicode) typed with modifiers: refused when code page 437
// lacks it or has only the glyph of a control byte, no key for control characters.
KeyRule character_key(unsigned number, unsigned mods)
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
KeyRule numbered_key(unsigned number, unsigned mods)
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
KeyRule kitty_key(const Params &p)
{
    unsigned mods = 0;
    if (!p.given[0] || p.event == 3 || !mods_of(p, 1, &mods))
        return {NO_KEY, false}; // a release, or keys no PC has
    return numbered_key(p.value[0], mods);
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

std::span<const KeyForm> key_rules_builtin()
{
    return builtin_forms;
}

KeyRule key_rules_csi(std::string_view params, char final)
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
            return mods_of(p, 1, &mods) ? numbered_key(p.value[2], mods) : KeyRule{NO_KEY, false};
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

KeyRule key_rules_ss3(std::string_view params, char final)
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

size_t key_rules_length(std::string_view s)
{
    if (s.size() < 2)
        return KEY_RULES_INCOMPLETE;
    if (s[1] != '[' && s[1] != 'O')
        return 0;
    size_t i = 2;
    if (s[1] == '[' && s.size() > 2 && s[2] == '[') // Linux console: Esc [ [ letter
        return s.size() >= 4 ? 4 : KEY_RULES_INCOMPLETE;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F)
        ++i;
    // Judged by its length so far alone, so that it ends the same however its bytes were split.
    if (i > KEY_RULES_MAX_SEQUENCE)
        return KEY_RULES_OVERLONG;
    if (s[1] == '[' && i > 2 && i < s.size() && s[i] == '$')
        return i + 1;
    while (s[1] == '[' && i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F)
        ++i;
    if (i > KEY_RULES_MAX_SEQUENCE)
        return KEY_RULES_OVERLONG;
    if (i == s.size())
        return KEY_RULES_INCOMPLETE;
    if (s[i] >= 0x40 && s[i] <= 0x7E)
        return i + 1;
    return i;
}

bool key_rules_string_introducer(uint8_t byte)
{
    return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

KeyReply key_rules_reply(std::string_view params, char final)
{
    if (params.empty() || params[0] != '?' ||
        params.find_first_not_of("0123456789;", 1) != std::string_view::npos)
        return KEY_REPLY_NONE;
    return final == 'c' ? KEY_REPLY_ATTRIBUTES : final == 'u' ? KEY_REPLY_KITTY : KEY_REPLY_NONE;
}

KeyCharacter key_rules_character(std::string_view s, bool utf8)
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
        return {0, KEY_RULES_INCOMPLETE};
    uint32_t cp = b & (0x7Fu >> len);
    for (i = 1; i < len; ++i)
        cp = cp << 6 | (static_cast<uint8_t>(s[i]) & 0x3Fu);
    return {cp, len};
}
