// Inside the terminal backend: the rules that turn the bytes of one escape sequence, one character
// or one byte into a BIOS key word, with no state of their own: where a CSI or SS3 sequence ends,
// the keys of CSI and SS3 sequences with their modifiers (xterm's, rxvt's, kitty's), UTF-8 or the
// locale's single bytes, and the few forms no rule covers. The decoder (ui/key_decoder_int.h)
// keeps what is pending between reads and decides when it has waited long enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/console.h"
#include "ui/keys.h"

// What a rule gives: a key, no key (key 0: the bytes are dropped), or a typed character that code
// page 437 lacks, which is refused.
struct KeyRule {
    KeyCode key;
    bool refused;
};

// A sequence of bytes that means a key where no rule covers it (the Linux console's F1-F5).
struct KeyForm {
    const char *bytes;
    KeyCode key;
};
std::span<const KeyForm> key_rules_builtin();

// Lengths that are no length: more bytes may complete the sequence; or its parameters run past
// KEY_RULES_MAX_SEQUENCE bytes, so that it is garbage to be dropped as it comes.
constexpr size_t KEY_RULES_INCOMPLETE = static_cast<size_t>(-1);
constexpr size_t KEY_RULES_OVERLONG = static_cast<size_t>(-2);
constexpr size_t KEY_RULES_MAX_SEQUENCE = 32;

// Length of the CSI or SS3 sequence at the start of s (which starts with Esc): the whole sequence
// when complete, the bytes before a byte that cannot continue it, KEY_RULES_INCOMPLETE while more
// bytes may complete it, KEY_RULES_OVERLONG when its parameters pass KEY_RULES_MAX_SEQUENCE bytes
// (complete or not), 0 when Esc does not start such a sequence. rxvt's $ after the parameters
// ends one.
size_t key_rules_length(std::string_view s);

// The key of a complete CSI sequence (Esc [ params final) and of a complete SS3 sequence (Esc O
// params final). Replies and reports (params starting with < = > ?) give no key.
KeyRule key_rules_csi(std::string_view params, char final);
KeyRule key_rules_ss3(std::string_view params, char final);

// Whether Esc and this byte (or, in a locale of single bytes, the C1 control of the byte plus
// 0x40) begin a control string: OSC ], DCS P, APC _, PM ^, SOS X, text up to ST or BEL that a
// terminal sends as a reply (a colour, a clipboard), which is no key.
bool key_rules_string_introducer(uint8_t byte);

// The terminal's reply that a complete CSI sequence (its parameters and final byte) is: to a
// device attributes request (CSI ? ... c), to the kitty keyboard query (CSI ? flags u), or none.
enum KeyReply { KEY_REPLY_NONE, KEY_REPLY_ATTRIBUTES, KEY_REPLY_KITTY };
KeyReply key_rules_reply(std::string_view params, char final);

// A character of more than one byte at the start of s (UTF-8), or one byte above 0x7F in another
// locale: its code point and length. length 0: s cannot start one (the lead byte is to be
// dropped); KEY_RULES_INCOMPLETE: more bytes may complete it.
struct KeyCharacter {
    uint32_t cp;
    size_t length;
};
KeyCharacter key_rules_character(std::string_view s, bool utf8);

// The key word of a single byte below 0x80: Backspace for both DEL and BS, Enter for CR and LF,
// the rest as key_for_char gives them. Inline: every typed character goes through it.
inline KeyCode key_rules_byte(uint8_t b)
{
    if (b == 0x7F || b == 0x08)
        return KC_BACKSPACE;
    if (b == '\r' || b == '\n')
        return KC_ENTER;
    return key_for_char(b);
}
