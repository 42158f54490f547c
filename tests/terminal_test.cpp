// The terminal backend's key decoder, driven with byte strings, and its writer, whose bytes a real
// terminal emulator (libvterm) interprets; the emulator's screen must then equal the grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <vterm.h>

#include "tests/terminfo_strings.h"
#include "tests/xterm_caps.h"
#include "ui/cp437.h"
#include "ui/key_decoder_int.h"
#include "ui/keys.h"
#include "ui/term_caps_int.h"
#include "ui/term_writer_int.h"
#include "ui/text.h"
#include "ui/virtual_console.h"

namespace
{

// ---- Decoder ------------------------------------------------------------------------------

KeyDecoder xterm_decoder()
{
    KeyDecoder d;
    d.add_builtin();
    return d;
}

struct KeyRow {
    std::string name;
    std::string bytes;
    KeyCode key;
};

// The key strings of a terminfo entry and the keys they name (kf1 is F1, kent the keypad's Enter,
// kcbt Shift-Tab).
struct KeyCap {
    const char *name;
    KeyCode key;
};
const KeyCap key_caps[] = {
    {"kf1", KC_F1},     {"kf2", KC_F2},     {"kf3", KC_F3},     {"kf4", KC_F4},
    {"kf5", KC_F5},     {"kf6", KC_F6},     {"kf7", KC_F7},     {"kf8", KC_F8},
    {"kf9", KC_F9},     {"kf10", KC_F10},   {"kf11", KC_F11},   {"kf12", KC_F12},
    {"kcuu1", KC_UP},   {"kcud1", KC_DOWN}, {"kcub1", KC_LEFT}, {"kcuf1", KC_RIGHT},
    {"khome", KC_HOME}, {"kend", KC_END},   {"kpp", KC_PGUP},   {"knp", KC_PGDN},
    {"kich1", KC_INS},  {"kdch1", KC_DEL},  {"kent", KC_ENTER}, {"kcbt", KC_SHIFT_TAB},
    {"kri", KC_UP},     {"kind", KC_DOWN},
};

// ncurses' extended names of the cursor and editing keys with modifiers: kUP is Shift with Up,
// kUP3 Alt, kUP4 Shift-Alt, kUP5 Ctrl, kUP6 Shift-Ctrl, kUP7 Ctrl-Alt. Shift leaves these keys
// as they are; Alt counts before Ctrl.
struct ModifiedCap {
    const char *name;
    KeyCode plain, ctrl, alt;
};
const ModifiedCap modified_caps[] = {
    {"kUP", KC_UP, KC_CTRL_UP, KC_ALT_UP},        {"kDN", KC_DOWN, KC_CTRL_DOWN, KC_ALT_DOWN},
    {"kLFT", KC_LEFT, KC_CTRL_LEFT, KC_ALT_LEFT}, {"kRIT", KC_RIGHT, KC_CTRL_RIGHT, KC_ALT_RIGHT},
    {"kHOM", KC_HOME, KC_CTRL_HOME, KC_ALT_HOME}, {"kEND", KC_END, KC_CTRL_END, KC_ALT_END},
    {"kIC", KC_INS, KC_CTRL_INS, KC_ALT_INS},     {"kDC", KC_DEL, KC_CTRL_DEL, KC_ALT_DEL},
    {"kPRV", KC_PGUP, KC_CTRL_PGUP, KC_ALT_PGUP}, {"kNXT", KC_PGDN, KC_CTRL_PGDN, KC_ALT_PGDN},
};

// F13 and up as each family of terminals numbers them: xterm's (and tmux's) twelve each of Shift,
// Ctrl, Ctrl-Shift, Alt, then Alt-Shift with F1-F3; the VT220's F13-F20, which xterm, rxvt and
// the Linux console send for Shift with F3-F10, and rxvt's Shift-F11 and F12, Ctrl and
// Ctrl-Shift with F1-F12 after them.
const KeyCode shift_f[] = {KC_SHIFT_F1, KC_SHIFT_F2,  KC_SHIFT_F3,  KC_SHIFT_F4,
                           KC_SHIFT_F5, KC_SHIFT_F6,  KC_SHIFT_F7,  KC_SHIFT_F8,
                           KC_SHIFT_F9, KC_SHIFT_F10, KC_SHIFT_F11, KC_SHIFT_F12};
const KeyCode ctrl_f[] = {KC_CTRL_F1, KC_CTRL_F2,  KC_CTRL_F3,  KC_CTRL_F4,
                          KC_CTRL_F5, KC_CTRL_F6,  KC_CTRL_F7,  KC_CTRL_F8,
                          KC_CTRL_F9, KC_CTRL_F10, KC_CTRL_F11, KC_CTRL_F12};
const KeyCode alt_f[] = {KC_ALT_F1, KC_ALT_F2, KC_ALT_F3, KC_ALT_F4,  KC_ALT_F5,  KC_ALT_F6,
                         KC_ALT_F7, KC_ALT_F8, KC_ALT_F9, KC_ALT_F10, KC_ALT_F11, KC_ALT_F12};
std::vector<KeyCode> xterm_high_f()
{
    std::vector<KeyCode> keys;
    for (const KeyCode *set : {shift_f, ctrl_f, ctrl_f, alt_f})
        keys.insert(keys.end(), set, set + 12);
    keys.insert(keys.end(), alt_f, alt_f + 3);
    return keys;
}
std::vector<KeyCode> vt220_high_f(bool rxvt)
{
    std::vector<KeyCode> keys(shift_f + 2, shift_f + 10);
    if (rxvt) {
        keys.insert(keys.end(), shift_f + 10, shift_f + 12);
        keys.insert(keys.end(), ctrl_f, ctrl_f + 12);
        keys.insert(keys.end(), ctrl_f + 2, ctrl_f + 12);
    }
    return keys;
}

// xterm and its kin, the Linux console, rxvt, tmux and screen: the terminals whose keys the
// decoder knows without their terminfo entry (a program run as TERM=xterm inside tmux, say).
const char *const builtin_terminals[] = {
    "xterm",           "xterm-256color", "xterm-r6",      "xterm-vt220",  "xterm-xfree86",
    "vt220",           "linux",          "rxvt",          "rxvt-unicode", "screen",
    "screen-256color", "tmux",           "tmux-256color",
};

// Every key string of those terminals' installed entries; an entry that is not installed is
// left out. Esc and one more byte is left out too: as a key of its own (the Linux console's
// Esc Tab for Shift-Tab) only the terminal's own entry knows it, and without it it is Alt.
std::vector<KeyRow> terminfo_rows()
{
    // The names asked for and the key each names: the plain ones, the cursor and editing keys
    // with modifiers, and F13-F63 (whose keys depend on the terminal's family).
    std::vector<std::string> names;
    std::vector<KeyCode> keys;
    for (const KeyCap &cap : key_caps) {
        names.push_back(cap.name);
        keys.push_back(cap.key);
    }
    for (const ModifiedCap &cap : modified_caps)
        for (const char *suffix : {"", "3", "4", "5", "6", "7"}) {
            names.push_back(std::string(cap.name) + suffix);
            char m = *suffix;
            keys.push_back(m == '5' || m == '6' ? cap.ctrl : m != 0 ? cap.alt : cap.plain);
        }
    const size_t first_high = names.size();
    for (int n = 13; n <= 63; ++n)
        names.push_back("kf" + std::to_string(n));
    std::vector<const char *> name_ptrs;
    for (const std::string &name : names)
        name_ptrs.push_back(name.c_str());

    std::vector<KeyRow> rows;
    for (const char *term : builtin_terminals) {
        std::optional<std::vector<std::string>> strings = terminfo_strings(term, name_ptrs);
        if (!strings)
            continue;
        const std::string &kf13 = (*strings)[first_high];
        bool xterm_family =
            kf13.find(";2") != std::string::npos || kf13.find("O2") != std::string::npos;
        std::vector<KeyCode> high =
            xterm_family ? xterm_high_f() : vt220_high_f(std::string(term).rfind("rxvt", 0) == 0);
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string &bytes = (*strings)[i];
            KeyCode key = i < first_high                 ? keys[i]
                          : i - first_high < high.size() ? high[i - first_high]
                                                         : 0;
            // rxvt's entries give Shift-Ctrl with an arrow the bytes of the plain arrow in
            // application mode (SS3 A): that is the plain arrow here, as on every terminal.
            bool arrow_bytes =
                bytes.size() == 3 && bytes[1] == 'O' && bytes[2] >= 'A' && bytes[2] <= 'D';
            bool modified_arrow = i >= std::size(key_caps) && i < first_high;
            if (bytes.size() > 2 && key != 0 && !(arrow_bytes && modified_arrow))
                rows.push_back({std::string(term) + " " + names[i], bytes, key});
        }
    }
    return rows;
}

// Forms that no terminfo entry lists: xterm's Home and End with the cursor keys in normal mode
// (its entries describe keypad transmit mode) and its modifyOtherKeys form, the Linux console's
// keypad 5, the keypad in application mode, Alt sent as an Esc before a key, and a terminal in
// the kitty keyboard protocol with disambiguation, as that protocol defines them: CSI number u
// for the keys that would be ambiguous, CSI P, Q and S for F1, F2 and F4; the rest as xterm
// sends them.
const KeyRow protocol_rows[] = {
    {"Home CSI", "\x1b[H", KC_HOME},
    {"End CSI", "\x1b[F", KC_END},
    {"Ctrl-Alt-Left CSI", "\x1b[1;7D", KC_ALT_LEFT},
    {"Ctrl-Shift-F5", "\x1b[15;6~", KC_CTRL_F5},
    {"Alt-R modifyOtherKeys", "\x1b[27;3;114~", KC_ALT_R},
    {"Ctrl-C modifyOtherKeys", "\x1b[27;5;99~", KC_CTRL_C},
    {"Ctrl-Enter modifyOtherKeys", "\x1b[27;5;13~", KC_ENTER},
    {"Shift-Tab modifyOtherKeys", "\x1b[27;2;9~", KC_SHIFT_TAB},
    {"keypad 5 Linux", "\x1b[G", KC_CENTER},
    {"keypad plus application", "\x1bOk", 0x0D2B},
    {"keypad 0 application", "\x1bOp", 0x0B30},
    // Alt as an Esc before the key
    {"Alt-r", "\x1br", KC_ALT_R},
    {"Alt-Shift-R", "\x1bR", KC_ALT_R},
    {"Alt-1",
     "\x1b"
     "1",
     KC_ALT_1},
    {"Alt-minus", "\x1b-", KC_ALT_MINUS},
    {"Alt-Enter", "\x1b\r", KC_ALT_ENTER},
    {"Alt-Backspace", "\x1b\x7f", KC_ALT_BACKSPACE},
    {"Alt-Tab", "\x1b\t", KC_ALT_TAB},
    {"Ctrl-Alt-a", "\x1b\x01", KC_ALT_A},
    {"Alt-Up", "\x1b\x1b[A", KC_ALT_UP},
    {"Alt-F1", "\x1b\x1bOP", KC_ALT_F1},
    {"Alt-F12", "\x1b\x1b[24~", KC_ALT_F12},
    {"Alt-Esc kitty", "\x1b\x1b[27u", KC_ALT_ESC},
    // Kitty
    {"Esc kitty", "\x1b[27u", KC_ESC},
    {"Ctrl-C kitty", "\x1b[99;5u", KC_CTRL_C},
    {"Ctrl-C kitty with Caps Lock", "\x1b[99;69u", KC_CTRL_C},
    {"Alt-x kitty", "\x1b[120;3u", KC_ALT_X},
    {"Ctrl-Alt-x kitty", "\x1b[120;7u", KC_ALT_X},
    {"Alt-Enter kitty", "\x1b[13;3u", KC_ALT_ENTER},
    {"Shift-Tab kitty", "\x1b[9;2u", KC_SHIFT_TAB},
    {"Enter kitty", "\x1b[13u", KC_ENTER},
    {"Tab kitty", "\x1b[9u", KC_TAB},
    {"Backspace kitty", "\x1b[127u", KC_BACKSPACE},
    {"Ctrl-Enter kitty", "\x1b[13;5u", KC_ENTER},
    {"F1 kitty", "\x1b[P", KC_F1},
    {"F2 kitty", "\x1b[Q", KC_F2},
    {"F4 kitty", "\x1b[S", KC_F4},
    {"Alt-F4 kitty", "\x1b[1;3S", KC_ALT_F4},
    {"Ctrl-F3 kitty", "\x1b[13;5~", KC_CTRL_F3},
    {"keypad Enter kitty", "\x1b[57414u", KC_ENTER},
    {"keypad Down kitty", "\x1b[57420u", KC_DOWN},
    {"keypad PgUp kitty", "\x1b[57421u", KC_PGUP},
    {"keypad Del kitty", "\x1b[57426u", KC_DEL},
    {"keypad Ctrl-Home kitty", "\x1b[57423;5u", KC_CTRL_HOME},
    {"keypad 7 kitty", "\x1b[57406u", 0x0837},
    {"keypad minus kitty", "\x1b[57412u", 0x0C2D},
    {"key press event kitty", "\x1b[27;1:1u", KC_ESC},
    {"e acute with shift kitty", "\x1b[233;2u", 0x0082},
    {"a with shift kitty", "\x1b[97;2u", 0x1E41},
};

// The row's bytes give its key in one read, split after every byte into two reads, and byte by
// byte, each in its own read, every shorter prefix pending.
void expect_decodes_whole_and_split(const KeyRow &row)
{
    SCOPED_TRACE(row.name);
    for (size_t split = 1; split <= row.bytes.size(); ++split) {
        SCOPED_TRACE("split after byte " + std::to_string(split));
        KeyDecoder d = xterm_decoder();
        KeyCode key = 0;
        d.feed(row.bytes.data(), split);
        if (split < row.bytes.size()) {
            ASSERT_EQ(d.take(&key, false), KeyDecoder::PENDING);
            d.feed(row.bytes.data() + split, row.bytes.size() - split);
        }
        ASSERT_EQ(d.take(&key, false), KeyDecoder::KEY);
        EXPECT_EQ(key, row.key);
        EXPECT_EQ(d.take(&key, true), KeyDecoder::EMPTY);
    }
    KeyDecoder d = xterm_decoder();
    KeyCode key = 0;
    for (size_t i = 0; i + 1 < row.bytes.size(); ++i) {
        d.feed(&row.bytes[i], 1);
        ASSERT_EQ(d.take(&key, false), KeyDecoder::PENDING);
    }
    d.feed(&row.bytes.back(), 1);
    ASSERT_EQ(d.take(&key, false), KeyDecoder::KEY);
    EXPECT_EQ(key, row.key);
}

TEST(KeyDecoder, TerminfoKeyStringsDecodeWholeAndSplitAtEveryByte)
{
    std::vector<KeyRow> rows = terminfo_rows();
    if (rows.empty())
        GTEST_SKIP() << "no terminfo entry of these terminals is installed";
    for (const KeyRow &row : rows)
        expect_decodes_whole_and_split(row);
}

TEST(KeyDecoder, ProtocolSequencesDecodeWholeAndSplitAtEveryByte)
{
    for (const KeyRow &row : protocol_rows)
        expect_decodes_whole_and_split(row);
}

// In the keys of a stream: a character that was refused (REFUSED), not a key word.
constexpr KeyCode REFUSED_MARK = 0xFFFF;

struct StreamRow {
    const char *name;
    std::string bytes;
    bool utf8;
    std::vector<KeyCode> keys; // all keys, the Esc delay passing after the last byte
};

const StreamRow stream_rows[] = {
    // Single-byte keys
    {"Enter as CR", "\r", true, {KC_ENTER}},
    {"Enter as LF", "\n", true, {KC_ENTER}},
    {"Backspace as DEL", "\x7f", true, {KC_BACKSPACE}},
    {"Backspace as DEL before a character in the same read",
     "\x7f\xc3\xa9\x7f\xff",
     true,
     {KC_BACKSPACE, 0x0082, KC_BACKSPACE, REFUSED_MARK}},
    {"an invisible sign refused alone, the letter it would join kept",
     "\xd8\x80r",
     true,
     {REFUSED_MARK, 0x1372}},
    {"Backspace as BS", "\x08", true, {KC_BACKSPACE}},
    {"Ctrl-C as key 3", "\x03", true, {KC_CTRL_C}},
    {"Ctrl-S and Ctrl-Q as keys", "\x13\x11", true, {0x1F13, 0x1011}},
    {"Tab", "\t", true, {KC_TAB}},
    {"letters with their scan codes", "aZ ", true, {0x1E61, 0x2C5A, KC_SPACE}},
    // Esc
    {"lone Esc", "\x1b", true, {KC_ESC}},
    {"Esc before a letter is Alt with it", "\x1bx", true, {KC_ALT_X}},
    {"Esc twice", "\x1b\x1b", true, {KC_ESC, KC_ESC}},
    {"Esc twice then a letter", "\x1b\x1bx", true, {KC_ESC, KC_ALT_X}},
    {"Esc before F1's sequence is Alt-F1", "\x1b\x1bOP", true, {KC_ALT_F1}},
    {"Esc [ alone is Alt-[", "\x1b[", true, {KC_ALT_LBRACKET}},
    {"Esc O alone is Alt-O", "\x1bO", true, {KC_ALT_O}},
    {"Alt with a character outside the main block has no word",
     "\x1b\xc3\xa9"
     "a",
     true,
     {0x1E61}},
    {"keys run together", "\x1b[Aa\x1b[3~\r", true, {KC_UP, 0x1E61, KC_DEL, KC_ENTER}},
    // Sequences of no known key: dropped whole, the keys around them kept
    {"unknown tilde key", "a\x1b[99~b", true, {0x1E61, 0x3062}},
    {"Super-Up, a modifier no PC key has", "\x1b[1;9A", true, {}},
    {"cursor position report", "\x1b[24;80R", true, {}},
    {"unknown SS3", "\x1bOz", true, {}},
    {"CSI cut by a control byte", "\x1b[1\x03", true, {KC_CTRL_C}},
    {"endless CSI", "\x1b[" + std::string(40, '1'), true, {}},
    {"endless CSI with its final byte", "\x1b[" + std::string(40, '1') + "~a", true, {0x1E61}},
    {"kitty key with overlong parameters", "\x1b[9:" + std::string(45, '8') + "u~", true, {0x297E}},
    {"a sequence cut off is no key after the delay", "\x1b[1;5", true, {}},
    // Kitty forms that stand for no key here: dropped whole
    {"kitty key release", "\x1b[27;1:3u", true, {}},
    {"kitty Super-x", "\x1b[120;9u", true, {}},
    {"kitty Ctrl-digit", "\x1b[49;5u", true, {}},
    {"kitty control number", "\x1b[3u", true, {}},
    {"kitty number too long", "\x1b[12345678u", true, {}},
    {"kitty flags reply", "a\x1b[?1ub", true, {0x1E61, 0x3062}},
    {"kitty euro sign is refused", "\x1b[8364u", true, {REFUSED_MARK}},
    // Caps Lock and Num Lock count for nothing: a character code page 437 lacks is still refused
    // (Ctrl or Alt with it would drop it silently instead).
    {"kitty euro sign with Caps Lock is refused", "\x1b[8364;65u", true, {REFUSED_MARK}},
    {"kitty euro sign with Num Lock is refused", "\x1b[8364;129u", true, {REFUSED_MARK}},
    {"kitty euro sign with Ctrl is no key", "\x1b[8364;5u", true, {}},
    // Control strings a terminal sends (a late colour reply, a DCS reply, OSC 52, APC, PM, SOS)
    // are skipped to their terminator, never characters; Esc and the introducer alone are Alt
    {"OSC colour reply ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\a", true, {0x1E61}},
    {"OSC 52 ended by BEL", "\x1b]52;c;SGVsbG8=\x07x", true, {0x2D78}},
    {"DCS reply", "\x1bP1$r0m\x1b\\b", true, {0x3062}},
    {"APC, PM and SOS", "\x1b_Gi=1;OK\x1b\\\x1b^note\x1b\\\x1bXtext\x1b\\c", true, {0x2E63}},
    {"CAN and SUB end a string",
     "\x1bPabc\x18"
     "d\x1b]x\x1a"
     "e",
     true,
     {0x2064, 0x1265}},
    {"an Esc that begins a key ends a string", "\x1b]11;rgb\x1b[A", true, {KC_UP}},
    {"a string without its end, after the delay", "\x1b]11;rgb:00", true, {}},
    {"Esc ] alone is Alt-]", "\x1b]", true, {KC_ALT_RBRACKET}},
    {"Esc P alone is Alt-P", "\x1bP", true, {KC_ALT_P}},
    {"8-bit OSC in Latin-1",
     "\x9d"
     "11;rgb:0/0/0\x9cz",
     false,
     {0x2C7A}},
    // Typed Unicode characters
    {"e acute in UTF-8", "\xc3\xa9", true, {0x0082}},
    {"one half in UTF-8", "\xc2\xbd", true, {0x00AB}},
    {"box corner in UTF-8", "\xe2\x95\x94", true, {0x00C9}},
    // The glyphs of control bytes would act as the control keys of the same low byte
    {"smiling face in UTF-8", "\xe2\x98\xba", true, {REFUSED_MARK}},
    {"note, the glyph of CR, is no Enter", "\xe2\x99\xaa", true, {REFUSED_MARK}},
    {"left arrow, the glyph of Esc, is no Esc",
     "\xe2\x86\x90"
     "a",
     true,
     {REFUSED_MARK, 0x1E61}},
    {"pilcrow in Latin-1, the glyph of 0x14", "\xb6", false, {REFUSED_MARK}},
    {"house, the glyph of 0x7F, is a character", "\xe2\x8c\x82", true, {0x007F}},
    {"euro sign has no byte: refused",
     "\xe2\x82\xac"
     "a",
     true,
     {REFUSED_MARK, 0x1E61}},
    {"S cedilla and dotless i are refused, not dropped",
     "\xc5\x9e"
     "ah\xc4\xb1n",
     true,
     {REFUSED_MARK, 0x1E61, 0x2368, REFUSED_MARK, 0x316E}},
    // Bytes that are not UTF-8 are refused, one broken sequence at a time.
    {"stray continuation byte",
     "\x80"
     "a",
     true,
     {REFUSED_MARK, 0x1E61}},
    {"bad continuation", "\xc3(", true, {REFUSED_MARK, 0x0A28}},
    {"overlong slash", "\xc0\xaf", true, {REFUSED_MARK}},
    {"surrogate", "\xed\xa0\x80", true, {REFUSED_MARK}},
    {"cut UTF-8 after the delay", "\xe2\x95", true, {REFUSED_MARK}},
    {"NUL byte is Ctrl-2", std::string(1, '\0') + "a", true, {KC_CTRL_2, 0x1E61}},
    {"e acute in Latin-1", "\xe9", false, {0x0082}},
    {"Latin-1 control has no byte",
     "\x85"
     "a",
     false,
     {0x1E61}},
};

TEST(KeyDecoder, StreamsDecodeToKeysAndNothingElse)
{
    for (const StreamRow &row : stream_rows) {
        SCOPED_TRACE(row.name);
        KeyDecoder d = xterm_decoder();
        d.set_utf8(row.utf8);
        d.feed(row.bytes.data(), row.bytes.size());
        std::vector<KeyCode> keys;
        KeyCode key = 0;
        KeyDecoder::Status st;
        // The delay has passed: every call must give a key or end; nothing stays pending.
        while ((st = d.take(&key, true)) != KeyDecoder::EMPTY && st != KeyDecoder::PENDING &&
               keys.size() < 64)
            keys.push_back(st == KeyDecoder::REFUSED ? REFUSED_MARK : key);
        EXPECT_EQ(st, KeyDecoder::EMPTY);
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(d.buffered(), 0u);
    }
}

// What decoding gave: a key, a refused character, or a paste with its text.
struct Event {
    KeyCode key; // REFUSED_MARK for a refusal
    std::string paste = {};
    int refused = 0; // of the paste
    bool operator==(const Event &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Event &e)
{
    return out << std::hex << e.key << std::dec << " \"" << e.paste << "\"/" << e.refused;
}

// Everything the reads give, the delay passing after the last; d is left as they leave it.
std::vector<Event> events_of_decoder(KeyDecoder &d, const std::vector<std::string> &reads)
{
    std::vector<Event> events;
    auto drain = [&](bool timed_out) {
        KeyCode key = 0;
        for (KeyDecoder::Status st;
             (st = d.take(&key, timed_out)) == KeyDecoder::KEY || st == KeyDecoder::REFUSED;) {
            if (st == KeyDecoder::REFUSED)
                events.push_back({REFUSED_MARK});
            else if (key == KC_PASTE)
                events.push_back({key, d.paste(), d.paste_refused()});
            else
                events.push_back({key});
        }
    };
    for (const std::string &read : reads) {
        d.feed(read.data(), read.size());
        drain(false);
    }
    drain(true);
    EXPECT_EQ(d.buffered(), 0u);
    return events;
}
std::vector<Event> events_of(KeyDecoder d, const std::vector<std::string> &reads)
{
    return events_of_decoder(d, reads);
}

// A typed key as the decoder gives it in a text mode.
struct Typed {
    KeyCode key;           // REFUSED_MARK for a refusal
    std::string text = {}; // of a KC_TEXT
    int refusal = TEXT_OK; // of a refusal
    bool operator==(const Typed &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Typed &t)
{
    return out << std::hex << t.key << std::dec << " \"" << t.text << "\" " << t.refusal;
}

// What a typed character comes to in each text mode: its code page 437 key or KC_TEXT with its
// text, or a refusal with its reason; split at every byte into two reads, the same.
TEST(KeyDecoder, TypedCharactersOfAnyScriptInBothTextModes)
{
    const Typed refused_not_cp437{REFUSED_MARK, "", TEXT_NOT_CP437};
    const struct {
        const char *name;
        std::string bytes;
        bool utf8; // the locale
        std::vector<Typed> cp437, text;
        // A letter and the marks after it are one character within one read: waiting after every
        // letter for marks that may follow would slow every key.
        bool one_read = false;
    } rows[] = {
        {"a letter code page 437 lacks", "\xc5\x99", true, {refused_not_cp437}, {{KC_TEXT, "ř"}}},
        {"a letter it has", "\xc3\xa9", true, {{0x0082}}, {{KC_TEXT, "é"}}},
        {"a letter and a combining mark in one read are one character",
         "u\xcc\x88",
         true,
         {{0x0081}},
         {{KC_TEXT, "ü"}},
         true},
        {"decomposed Vietnamese",
         "ye\xcc\x82\xcc\x83n",
         true,
         {{0x1579}, refused_not_cp437, {0x316E}},
         {{0x1579}, {KC_TEXT, "ễ"}, {0x316E}},
         true},
        {"wide", "\xe5\xb1\xb1", true, {refused_not_cp437}, {{KC_TEXT, "山"}}},
        {"ASCII stays a key word", "a", true, {{0x1E61}}, {{0x1E61}}},
        {"Latin-1 locale", "\xf8", false, {refused_not_cp437}, {{KC_TEXT, "ø"}}},
        {"ZWJ emoji",
         "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9",
         true,
         {{REFUSED_MARK, "", TEXT_EMOJI_SEQUENCE}},
         {{REFUSED_MARK, "", TEXT_EMOJI_SEQUENCE}},
         true},
        {"right-to-left override",
         "\xe2\x80\xae",
         true,
         {{REFUSED_MARK, "", TEXT_BIDI}},
         {{REFUSED_MARK, "", TEXT_BIDI}}},
        {"a combining mark alone",
         "\xcc\x81",
         true,
         {{REFUSED_MARK, "", TEXT_LONE_MARK}},
         {{REFUSED_MARK, "", TEXT_LONE_MARK}}},
        {"zero-width space",
         "\xe2\x80\x8b",
         true,
         {{REFUSED_MARK, "", TEXT_INVISIBLE}},
         {{REFUSED_MARK, "", TEXT_INVISIBLE}}},
        {"invalid UTF-8, then a letter",
         "\xff"
         "a",
         true,
         {{REFUSED_MARK, "", TEXT_NOT_UTF8}, {0x1E61}},
         {{REFUSED_MARK, "", TEXT_NOT_UTF8}, {0x1E61}}},
        {"an overlong form",
         "\xe0\x80\xaf",
         true,
         {{REFUSED_MARK, "", TEXT_NOT_UTF8}},
         {{REFUSED_MARK, "", TEXT_NOT_UTF8}}},
    };
    auto typed = [](TextMode mode, bool utf8, const std::vector<std::string> &reads) {
        KeyDecoder d = xterm_decoder();
        d.set_utf8(utf8);
        d.set_text_mode(mode);
        std::vector<Typed> out;
        auto drain = [&](bool timed_out) {
            KeyCode key = 0;
            for (KeyDecoder::Status st;
                 (st = d.take(&key, timed_out)) == KeyDecoder::KEY || st == KeyDecoder::REFUSED;) {
                if (st == KeyDecoder::REFUSED)
                    out.push_back({REFUSED_MARK, "", d.refusal()});
                else
                    out.push_back({key, key == KC_TEXT ? d.text() : ""});
            }
        };
        for (const std::string &read : reads) {
            d.feed(read.data(), read.size());
            drain(false);
        }
        drain(true);
        return out;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (TextMode mode : {TEXT_CP437, TEXT_UTF8}) {
            const std::vector<Typed> &want = mode == TEXT_UTF8 ? row.text : row.cp437;
            EXPECT_EQ(typed(mode, row.utf8, {row.bytes}), want) << "mode " << int(mode);
            for (size_t split = 1; split < row.bytes.size() && !row.one_read; ++split)
                ASSERT_EQ(
                    typed(mode, row.utf8, {row.bytes.substr(0, split), row.bytes.substr(split)}),
                    want)
                    << "mode " << int(mode) << ", split after byte " << split;
        }
    }
}

// A paste's text is NFC in either mode; in code page 437 what it lacks is left out and counted.
TEST(KeyDecoder, PastesAreNormalizedAndInTheProgramsTextMode)
{
    const std::string S = "\x1b[200~", E = "\x1b[201~";
    const struct {
        const char *name;
        std::string text;
        Event cp437, utf8;
    } rows[] = {
        {"decomposed Müller", "Mu\xcc\x88ller", {KC_PASTE, "M\x81ller"}, {KC_PASTE, "Müller"}},
        {"Dvořák", "Dvořák", {KC_PASTE, "Dvo\xa0k", 1}, {KC_PASTE, "Dvořák"}},
        {"a bidirectional control", "ab\u202Ecd", {KC_PASTE, "abcd", 1}, {KC_PASTE, "abcd", 1}},
        {"lines of any script",
         "山田\r\nZoë",
         {KC_PASTE, "\r\nZo\x89", 2},
         {KC_PASTE, "山田\r\nZoë"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (TextMode mode : {TEXT_CP437, TEXT_UTF8}) {
            KeyDecoder d = xterm_decoder();
            d.set_text_mode(mode);
            EXPECT_EQ(events_of(d, {S + row.text + E}),
                      std::vector<Event>{mode == TEXT_UTF8 ? row.utf8 : row.cp437});
        }
    }
}

// A paste is one key whatever it holds; the keys around it stay keys. Split at every byte into
// two reads, it decodes the same.
TEST(KeyDecoder, BracketedPastesAreOneKeyWithTheirText)
{
    const std::string S = "\x1b[200~", E = "\x1b[201~";
    const struct {
        const char *name;
        std::string bytes;
        bool utf8;
        std::vector<Event> events;
    } rows[] = {
        {"two lines and an Enter after them",
         S + "Hans\r\nMueller" + E + "\r",
         true,
         {{KC_PASTE, "Hans\r\nMueller"}, {KC_ENTER}}},
        {"key sequences inside are text",
         S + "\x1b[A\x1b\r\x03" + E,
         true,
         {{KC_PASTE, "\x1b[A\x1b\r\x03"}}},
        {"keys before and after",
         "x" + S + "y" + E + "z",
         true,
         {{0x2D78}, {KC_PASTE, "y"}, {0x2C7A}}},
        {"UTF-8 to code page 437, characters it lacks counted",
         S + "\u015Eahin \u00E9\u266A" + E,
         true,
         {{KC_PASTE, "ahin \x82", 2}}},
        {"NUL and DEL dropped, broken UTF-8 refused",
         S + "a" + std::string(1, '\0') + "b\177\200c" + E,
         true,
         {{KC_PASTE, "abc", 1}}},
        {"Latin-1", S + "\xe9" + E, false, {{KC_PASTE, "\x82"}}},
        {"a second start marker inside is text",
         S + "a" + S + "b" + E,
         true,
         {{KC_PASTE, "a" + S + "b"}}},
        {"without its end it ends with what came when the delay passes",
         S + "abc\x1b[20",
         true,
         {{KC_PASTE, "abc"}}},
        {"empty", S + E, true, {{KC_PASTE, ""}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        KeyDecoder d = xterm_decoder();
        d.set_utf8(row.utf8);
        EXPECT_EQ(events_of(d, {row.bytes}), row.events);
        for (size_t split = 1; split < row.bytes.size(); ++split)
            ASSERT_EQ(events_of(d, {row.bytes.substr(0, split), row.bytes.substr(split)}),
                      row.events)
                << "split after byte " << split;
    }

    KeyDecoder d = xterm_decoder();
    std::vector<Event> long_paste = events_of(d, {S + std::string(5000, 'a') + E + "\r"});
    ASSERT_EQ(long_paste.size(), 2u);
    EXPECT_EQ(long_paste[0].paste, std::string(KeyDecoder::paste_max, 'a')) << "cut at its bound";
    EXPECT_EQ(long_paste[1].key, KC_ENTER);

    d.set_paste_markers("\x1bP[", "\x1bP]");
    std::vector<Event> own_markers = {{KC_PASTE, "ab"}};
    EXPECT_EQ(events_of(d, {"\x1bP", "[ab\x1bP]"}), own_markers) << "a terminal's own markers";
}

// The keys of typed characters, one event each.
std::vector<Event> typed(const std::string &text)
{
    std::vector<Event> events;
    for (char c : text)
        events.push_back({key_for_char(static_cast<uint8_t>(c))});
    return events;
}

// Without bracketed paste, text that arrived at once (no person types that fast), long and with
// a line break or tab, is a paste, over as many reads as it takes until a pause or a key
// sequence ends it; a line break or tab at its end stays its key, as a barcode scanner's Enter
// must. Text typed ahead stays keys, and so does a fast typist's short text and Enter.
TEST(KeyDecoder, WithoutBracketedPasteTextThatCameAtOnceIsAPaste)
{
    struct Read {
        std::string bytes;
        bool at_once = true;
        bool pause_after = false; // the burst's pause passes after it
    };
    const std::string S = "\x1b[200~", E = "\x1b[201~";
    const std::string line = std::string(60, 'x') + "\n";
    const struct {
        const char *name;
        std::vector<Read> reads;
        std::vector<Event> events;
    } rows[] = {
        {"two lines", {{"Hans Mueller\nsecond line"}}, {{KC_PASTE, "Hans Mueller\nsecond line"}}},
        {"fields with tabs",
         {{"Hans\tMueller\t12.05.61"}},
         {{KC_PASTE, "Hans\tMueller\t12.05.61"}}},
        {"a long paste over three reads is one paste",
         {{"first line\nsecond"}, {" line\nthird line\nfou"}, {"rth line", false}},
         {{KC_PASTE, "first line\nsecond line\nthird line\nfourth line"}}},
        {"a pause ends it",
         {{"first line\nsecond", true, true}, {" line\nthird line"}},
         {{KC_PASTE, "first line\nsecond"}, {KC_PASTE, " line\nthird line"}}},
        {"a scanner's code and Enter: the Enter is a key",
         {{"(01)04006381333931\r"}},
         {{KC_PASTE, "(01)04006381333931"}, {KC_ENTER}}},
        {"a break as CR LF at the end is one Enter",
         {{"Hans Mueller\r\nBerlin\r\n"}},
         {{KC_PASTE, "Hans Mueller\r\nBerlin"}, {KC_ENTER}}},
        {"a Tab at the end is a key",
         {{"Hans\tMueller\tBerlin\t"}},
         {{KC_PASTE, "Hans\tMueller\tBerlin"}, {KC_TAB}}},
        {"a key sequence after it ends it",
         {{"Hans Mueller\nBerlin"}, {"\x1b[B"}},
         {{KC_PASTE, "Hans Mueller\nBerlin"}, {KC_DOWN}}},
        {"a key sequence in the read of its last part ends it there",
         {{"Hans Mueller\nBerlin"}, {" Street\n\x1b[Bx"}},
         {{KC_PASTE, "Hans Mueller\nBerlin Street"}, {KC_ENTER}, {KC_DOWN}, {0x2D78}}},
        {"past its bound the Enter at the end stays a key",
         {{std::string(5000, 'a') + "\n"}},
         {{KC_PASTE, std::string(KeyDecoder::paste_max, 'a')}, {KC_ENTER}}},
        // Keys
        {"text typed ahead", {{"Smithers\tJohnny\t", false}}, typed("Smithers\tJohnny\t")},
        {"a fast typist's name and Enter", {{"Hans Mueller\r"}}, typed("Hans Mueller\r")},
        {"arrows and Enter",
         {{"\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r"}},
         {{KC_DOWN}, {KC_DOWN}, {KC_DOWN}, {KC_DOWN}, {KC_DOWN}, {KC_ENTER}}},
        {"a control key among the text",
         {{"abcdefgh\x03ijklmnop\r"}},
         typed("abcdefgh\x03ijklmnop\r")},
        {"a terminal that brackets its pastes",
         {{S + "ab" + E}, {"Hans Mueller\rBerlin"}},
         [] {
             std::vector<Event> events = {{KC_PASTE, "ab"}};
             for (const Event &e : typed("Hans Mueller\rBerlin"))
                 events.push_back(e);
             return events;
         }()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        KeyDecoder d = xterm_decoder();
        d.set_burst_paste(true);
        std::vector<Event> events;
        auto drain = [&](bool timed_out) {
            KeyCode key = 0;
            while (d.take(&key, timed_out) == KeyDecoder::KEY)
                events.push_back(key == KC_PASTE ? Event{key, d.paste()} : Event{key});
        };
        for (const Read &read : row.reads) {
            d.feed(read.bytes.data(), read.bytes.size(), read.at_once);
            drain(read.pause_after);
        }
        drain(true);
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(d.buffered(), 0u);
    }
}

// The terminal's answers to the start-up question and to the question after a lone Esc are no
// keys: dropped as they come, split or not, and counted; the keys around them stay keys, and a
// lone Esc before one still waits for the rest of its key.
TEST(KeyDecoder, RepliesToTheTerminalsQuestionsAreCountedAndNoKeys)
{
    const struct {
        const char *name;
        std::vector<std::string> reads; // the bytes of successive reads
        unsigned attributes;
        bool kitty;
        std::vector<KeyCode> keys; // the delay passing after the last read
    } rows[] = {
        {"kitty terminal", {"\x1b[?0u\x1b[?62;22c"}, 1, true, {}},
        {"device attributes only", {"\x1b[?1;2c"}, 1, false, {}},
        {"replies split across reads", {"\x1b[?", "1u\x1b[?6", "c"}, 1, true, {}},
        {"keys typed around the replies",
         {"a\x1b[?0u\r", "\x1b[Ab\x1b[?1;2c"},
         1,
         true,
         {0x1E61, KC_ENTER, KC_UP, 0x3062}},
        {"a lone Esc before the answer waits on for its key",
         {"\x1b", "\x1b[?62c", "[B"},
         1,
         false,
         {KC_DOWN}},
        {"a lone Esc and the answer", {"\x1b", "\x1b[?62c"}, 1, false, {KC_ESC}},
        {"a report that is no answer", {"\x1b[?5n\x1b[>1;2c"}, 0, false, {}},
        {"two answers", {"\x1b[?6c", "x\x1b[?6c"}, 2, false, {0x2D78}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        KeyDecoder d = xterm_decoder();
        std::vector<KeyCode> keys;
        for (const Event &e : events_of_decoder(d, row.reads))
            keys.push_back(e.key);
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(d.attributes_replies(), row.attributes);
        EXPECT_EQ(d.kitty_replied(), row.kitty);
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheDelayAndLaterBytes)
{
    KeyDecoder d = xterm_decoder();
    KeyCode key = 0;
    d.feed("\x1b", 1);
    EXPECT_EQ(d.take(&key, false), KeyDecoder::PENDING);
    EXPECT_EQ(d.peek(&key, false), KeyDecoder::PENDING);
    EXPECT_EQ(d.take(&key, true), KeyDecoder::KEY);
    EXPECT_EQ(key, KC_ESC);
    EXPECT_EQ(d.take(&key, false), KeyDecoder::EMPTY);
}

TEST(KeyDecoder, PeekLeavesTheKeyWaiting)
{
    KeyDecoder d = xterm_decoder();
    KeyCode key = 0;
    d.feed("\x1b[99~\x1bOPa", 9);
    EXPECT_EQ(d.peek(&key, false), KeyDecoder::KEY);
    EXPECT_EQ(key, KC_F1);
    EXPECT_EQ(d.peek(&key, false), KeyDecoder::KEY);
    EXPECT_EQ(key, KC_F1);
    EXPECT_EQ(d.take(&key, false), KeyDecoder::KEY);
    EXPECT_EQ(key, KC_F1);
    EXPECT_EQ(d.take(&key, false), KeyDecoder::KEY);
    EXPECT_EQ(key, 0x1E61);
}

TEST(KeyDecoder, TerminfoStringsAddAndReplaceSequences)
{
    KeyDecoder d = xterm_decoder();
    d.add("\x1b[25~", KC_F1);  // a terminal's own F1
    d.add("\x1b[11~", KC_F10); // replaces the rxvt F1 form
    d.add("\x08", KC_LEFT);    // a one-byte key string would shadow Backspace: ignored
    const KeyRow rows[] = {
        {"own F1", "\x1b[25~", KC_F1},
        {"replaced form", "\x1b[11~", KC_F10},
        {"Backspace kept", "\x08", KC_BACKSPACE},
    };
    for (const KeyRow &row : rows) {
        SCOPED_TRACE(row.name);
        KeyCode key = 0;
        d.feed(row.bytes.data(), row.bytes.size());
        ASSERT_EQ(d.take(&key, false), KeyDecoder::KEY);
        EXPECT_EQ(key, row.key);
    }
}

// A key string that begins a longer one: the shorter waits while the longer may still come, and
// the longest that the bytes begin with wins.
TEST(KeyDecoder, AKeyStringThatBeginsALongerOneWaitsForIt)
{
    KeyDecoder d = xterm_decoder(); // Esc [ [ A is F1
    d.add("\x1b[[AB", KC_F10);
    KeyCode key = 0;
    d.feed("\x1b[[AB", 5);
    ASSERT_EQ(d.take(&key, false), KeyDecoder::KEY);
    EXPECT_EQ(key, KC_F10);

    d.feed("\x1b[[A", 4);
    EXPECT_EQ(d.take(&key, false), KeyDecoder::PENDING);
    ASSERT_EQ(d.take(&key, true), KeyDecoder::KEY);
    EXPECT_EQ(key, KC_F1);
    EXPECT_EQ(d.take(&key, false), KeyDecoder::EMPTY);

    d.feed("\x1b[[Ax", 5);
    ASSERT_EQ(d.take(&key, false), KeyDecoder::KEY);
    EXPECT_EQ(key, KC_F1);
    ASSERT_EQ(d.take(&key, false), KeyDecoder::KEY);
    EXPECT_EQ(key_char(key), 'x');
}

// ---- Writer checked by libvterm -----------------------------------------------------------

// A terminal of 8 colours: bright foregrounds become bold.
TermCaps eight_colour_caps()
{
    TermCaps c = xterm_caps();
    c.setaf = "\x1b[3%p1%dm";
    c.setab = "\x1b[4%p1%dm";
    c.sgr0 = "\x1b[m";
    c.colors = 8;
    return c;
}

// A libvterm screen of the given size that records the cursor's visibility and shape.
class Emulator
{
  public:
    Emulator(int cols, int rows, bool utf8) : vt_(vterm_new(rows, cols))
    {
        vterm_set_utf8(vt_, utf8 ? 1 : 0);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = [](VTermProp prop, VTermValue *val, void *user) {
            auto *self = static_cast<Emulator *>(user);
            if (prop == VTERM_PROP_CURSORVISIBLE)
                self->cursor_visible = val->boolean != 0;
            if (prop == VTERM_PROP_CURSORSHAPE)
                self->cursor_shape = val->number;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    void feed(const std::string &bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int cols, int rows) { vterm_set_size(vt_, rows, cols); }
    // A row's characters from a column on, as UTF-8 would show them (ASCII here).
    std::string text(int row, int col = 1, int count = 200) const
    {
        std::string out;
        int cols = 0, rows = 0;
        vterm_get_size(vt_, &rows, &cols);
        for (int c = col; c < col + count && c <= cols; ++c)
            out += static_cast<char>(glyph(c, row) < 0x80 ? glyph(c, row) : '?');
        return out;
    }
    VTermScreenCell cell(int col, int row) const
    {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        return c;
    }
    uint32_t glyph(int col, int row) const
    {
        uint32_t ch = cell(col, row).chars[0];
        return ch == 0 ? ' ' : ch;
    }
    VTermPos cursor() const
    {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    bool cursor_visible = true;
    int cursor_shape = 0;

  private:
    VTerm *vt_;
    VTermScreen *screen_;
    VTermScreenCallbacks callbacks_{};
};

int colour_index(const VTermColor &c)
{
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A grid of code page 437 cells, as the code page 437 calls draw them.
struct Grid {
    int cols, rows;
    std::vector<ConsoleCell> cells;
    std::vector<ScreenCell> drawn;
    Grid(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c * r), ConsoleCell{' ', 0x07})
    {
    }
    ConsoleCell &at(int col, int row)
    {
        return cells[static_cast<size_t>((row - 1) * cols + col - 1)];
    }
    // The cells as the console holds them.
    const ScreenCell *screen()
    {
        drawn.clear();
        for (const ConsoleCell &c : cells)
            drawn.push_back({text_char_from_cp437(c.ch), c.attr, CELL_NARROW, 0});
        return drawn.data();
    }
};

// Glyph and colour of every cell as the grid says, on a terminal of 16 or more colours.
void expect_screen_equals(const Emulator &emu, Grid &grid, int cols, int rows, bool bold_bright)
{
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col) {
            const ConsoleCell &want = grid.at(col, row);
            VTermScreenCell got = emu.cell(col, row);
            SCOPED_TRACE(testing::Message()
                         << "cell " << col << "," << row << " byte 0x" << std::hex << int(want.ch)
                         << " attr 0x" << int(want.attr));
            ASSERT_EQ(emu.glyph(col, row), cp437_to_unicode(want.ch));
            int fg = want.attr & 15;
            int want_fg = ansi_of_pc[fg & 7] + (!bold_bright && fg >= 8 ? 8 : 0);
            ASSERT_EQ(colour_index(got.fg), want_fg);
            ASSERT_EQ(colour_index(got.bg), ansi_of_pc[(want.attr >> 4) & 7]);
            ASSERT_EQ(got.attrs.bold != 0, bold_bright && fg >= 8);
        }
}

struct GridRow {
    const char *name;
    int cols, rows;
    void (*fill)(Grid &);
};

const GridRow grid_rows[] = {
    {"all 256 characters", 32, 8,
     [](Grid &g) {
         for (int i = 0; i < 256; ++i)
             g.at(i % 32 + 1, i / 32 + 1) = {static_cast<uint8_t>(i), 0x07};
     }},
    {"all 128 attributes", 16, 8,
     [](Grid &g) {
         for (int i = 0; i < 128; ++i)
             g.at(i % 16 + 1, i / 16 + 1) = {'X', static_cast<uint8_t>(i)};
     }},
    {"changes at the edges of the screen", 20, 6,
     [](Grid &g) {
         for (int col = 1; col <= 20; ++col) {
             g.at(col, 1) = {0xCD, 0x1F};
             g.at(col, 6) = {0xC4, 0x4E};
         }
         for (int row = 1; row <= 6; ++row) {
             g.at(1, row) = {0xBA, 0x70};
             g.at(20, row) = {0xB3, 0x0E};
         }
         g.at(20, 6) = {'Z', 0x2F}; // the bottom-right cell
     }},
    {"cell bytes that would be control sequences", 24, 2,
     [](Grid &g) {
         const char text[] = "\x1b[2J\x1b[H\r\n\b\a\x0e\x0f\x9b"
                             "1m end";
         for (int i = 0; text[i] != 0; ++i)
             g.at(i + 1, 2) = {static_cast<uint8_t>(text[i]), 0x07};
         g.at(1, 1) = {'A', 0x07};
     }},
};

TEST(TermWriter, EmulatorShowsEveryGridCellByCell)
{
    struct CapsRow {
        const char *name;
        TermCaps caps;
        bool bold_bright;
    };
    const CapsRow caps_rows[] = {{"16 colours", xterm_caps(), false},
                                 {"8 colours", eight_colour_caps(), true}};
    for (const CapsRow &c : caps_rows)
        for (const GridRow &row : grid_rows) {
            SCOPED_TRACE(std::string(c.name) + ": " + row.name);
            Grid grid(row.cols, row.rows);
            row.fill(grid);
            TermWriter writer(c.caps);
            writer.set_size(row.cols, row.rows);
            Emulator emu(row.cols, row.rows, true);
            emu.feed(term_setup_sequence(c.caps));
            emu.feed(writer.present(grid.screen(), 1, 1, 0x20, 0));
            expect_screen_equals(emu, grid, row.cols, row.rows, c.bold_bright);
        }
}

TEST(TermWriter, SecondPresentationWritesOnlyTheChangedCells)
{
    TermCaps caps = xterm_caps();
    Grid grid(20, 6);
    grid_rows[2].fill(grid);
    TermWriter writer(caps);
    writer.set_size(20, 6);
    Emulator emu(20, 6, true);
    emu.feed(writer.present(grid.screen(), 1, 1, 0x20, 0));
    EXPECT_EQ(writer.present(grid.screen(), 1, 1, 0x20, 0), "");

    const struct {
        int col, row;
        ConsoleCell cell;
    } changes[] = {
        {5, 3, {'a', 0x07}},   {6, 3, {'b', 0x07}}, {7, 3, {'c', 0x1F}}, // a run
        {20, 2, {0xDB, 0x4E}},                                           // last column
        {1, 4, {0x01, 0x07}},                                            // after a wrap
        {20, 6, {0x1B, 0x07}},                                           // bottom-right
    };
    for (const auto &ch : changes)
        grid.at(ch.col, ch.row) = ch.cell;
    std::string second = writer.present(grid.screen(), 1, 1, 0x20, 0);
    emu.feed(second);
    expect_screen_equals(emu, grid, 20, 6, false);

    // On a blank terminal the second presentation's bytes show the changed cells and nothing else.
    Emulator blank(20, 6, true);
    blank.feed(second);
    for (int row = 1; row <= 6; ++row)
        for (int col = 1; col <= 20; ++col) {
            bool changed = false;
            for (const auto &ch : changes)
                changed = changed || (ch.col == col && ch.row == row);
            SCOPED_TRACE(testing::Message() << "cell " << col << "," << row);
            EXPECT_EQ(blank.cell(col, row).chars[0] != 0, changed);
        }
    // The run of three cells needed a single cursor move: "\x1b[3;5H" and no "\x1b[3;6H"; its
    // last cell's two colours came in one sequence.
    EXPECT_NE(second.find("\x1b[3;5H"), std::string::npos);
    EXPECT_NE(second.find("\x1b[97;44mc"), std::string::npos) << second;
    EXPECT_EQ(second.find("\x1b[3;6H"), std::string::npos);
    EXPECT_EQ(second.find("\x1b[3;7H"), std::string::npos);
}

// A scroll that the grid reports is made on the terminal where that is shorter, by a scroll
// region or by deleting and inserting lines; the screen always ends as the grid is, never in more
// bytes than without the hint, also when the hint does not match what changed.
TEST(TermWriter, ScrolledRowsUseTheTerminalsScrollingWhereShorter)
{
    TermCaps no_region = xterm_caps();
    no_region.csr.clear();
    TermCaps no_lines = xterm_caps();
    no_lines.il1.clear();
    TermCaps neither = no_region;
    neither.il1.clear();
    TermCaps no_bce = xterm_caps();
    no_bce.bce = false;
    const struct {
        const char *name;
        TermCaps caps;
        int lines;       // the grid's rows 3..10 moved by this many (up when positive)
        int hint;        // the hint given: lines, or something else
        const char *way; // the scrolling the output holds, or null for the cells alone
    } rows[] = {
        {"one row up: a line deleted and one inserted", xterm_caps(), 1, 1,
         "\x1b[3d\x1b[M\x1b[10d\x1b[L"},
        {"one row down", xterm_caps(), -1, -1, "\x1b[10d\x1b[M\x1b[3d\x1b[L"},
        {"one row up where erasing does not take the colour", no_bce, 1, 1,
         "\x1b[3d\x1b[M\x1b[10d\x1b[L"},
        {"three rows up: a scroll region is shorter", xterm_caps(), 3, 3,
         "\x1b[3;10r\x1b[10;1H\n\n\n\x1b[1;12r"},
        {"one row down without inserting lines", no_lines, -1, -1,
         "\x1b[3;10r\x1b[3;1H\x1bM\x1b[1;12r"},
        {"no region: lines deleted and inserted", no_region, 1, 1, "\x1b[M"},
        {"neither: the cells written", neither, 1, 1, nullptr},
        {"a hint that does not match: the cells written", xterm_caps(), 0, 1, nullptr},
        {"a hint the other way: the cells written", xterm_caps(), 1, -1, nullptr},
    };
    const char *names[] = {"Andersen", "Bauer",    "Castillo", "Dubois",  "Eriksson",
                           "Fischer",  "Garcia",   "Hansen",   "Iversen", "Jensen",
                           "Keller",   "Lefebvre", "Moreau",   "Nielsen"};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Grid grid(30, 12);
        auto list_rows = [&](int moved) {
            for (int r = 3; r <= 10; ++r) {
                char text[32];
                std::snprintf(text, sizeof text, "| %-12s %10d  |", names[r + moved], r + moved);
                for (int c = 0; c < 30; ++c)
                    grid.at(c + 1, r) = {static_cast<uint8_t>(text[c]), 0x1F};
            }
        };
        list_rows(0);
        TermWriter writer(row.caps), plain(row.caps);
        writer.set_size(30, 12);
        plain.set_size(30, 12);
        Emulator emu(30, 12, true);
        emu.feed(writer.present(grid.screen(), 1, 1, 0x20, 0));
        plain.present(grid.screen(), 1, 1, 0x20, 0);

        list_rows(row.lines);
        if (row.lines == 0)
            grid.at(5, 5) = {'#', 0x1F};
        writer.scrolled(3, 10, row.hint);
        std::string out = writer.present(grid.screen(), 1, 1, 0x20, 0);
        std::string without_hint = plain.present(grid.screen(), 1, 1, 0x20, 0);
        emu.feed(out);
        expect_screen_equals(emu, grid, 30, 12, false);
        EXPECT_EQ(writer.present(grid.screen(), 1, 1, 0x20, 0), "");
        if (row.way != nullptr) {
            EXPECT_NE(out.find(row.way), std::string::npos);
            EXPECT_LT(out.size(), without_hint.size());
        } else {
            EXPECT_EQ(out, without_hint);
        }
    }
}

// A list scrolled by one row with its highlight on the row below the rows that move, the cursor
// resting on the highlight: the highlight's changes are written first, where the cursor already
// is; the cursor goes back by the terminal's restoring of its place where the colours are as they
// were at the start, never where they differ or where the full-screen mode itself saves the
// cursor in that one place. The screen and the cursor end as the grid says.
TEST(TermWriter, ACursorThatEndsWhereItStartedIsRestored)
{
    TermCaps no_bce = xterm_caps();
    no_bce.bce = false;
    TermCaps own_save = xterm_caps();
    own_save.smcup = "\x1b"
                     "7\x1b[?47h";
    own_save.rmcup = "\x1b[?47l\x1b"
                     "8";
    const struct {
        const char *name;
        TermCaps caps;
        int scrolls;   // the last one is looked at
        bool restored; //
    } rows[] = {
        {"the colours as they were", xterm_caps(), 2, true},
        {"the blanks written, not erased", no_bce, 2, true},
        {"other colours at the start (the first after the whole screen)", xterm_caps(), 1, false},
        {"the full-screen mode saves the cursor", own_save, 2, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Grid grid(40, 12);
        auto draw = [&](int first) {
            for (int r = 2; r <= 10; ++r) {
                char text[64];
                std::snprintf(text, sizeof text, "| %2d Patient %-13d|", (first + r) % 100,
                              (first + r) % 100);
                for (int c = 0; c < 30; ++c)
                    grid.at(c + 6, r) = {static_cast<uint8_t>(text[c]),
                                         static_cast<uint8_t>(r == 10 ? 0x1F : 0x70)};
            }
            char place[16];
            std::snprintf(place, sizeof place, "%d", (first + 10) % 100);
            for (int c = 0; place[c] != 0; ++c)
                grid.at(31 + c, 11) = {static_cast<uint8_t>(place[c]), 0x4E};
        };
        draw(10);
        TermWriter writer(row.caps);
        writer.set_size(40, 12);
        Emulator emu(40, 12, true);
        emu.feed(writer.present(grid.screen(), 8, 10, 0x20, 0));
        std::string out;
        for (int first = 11; first <= 10 + row.scrolls; ++first) {
            draw(first);
            writer.scrolled(2, 9, 1);
            out = writer.present(grid.screen(), 8, 10, 0x20, 0);
            emu.feed(out);
        }
        expect_screen_equals(emu, grid, 40, 12, false);
        EXPECT_EQ(emu.cursor().col, 7);
        EXPECT_EQ(emu.cursor().row, 9);
        // The highlight's changes (a digit in two places) came before the scroll, from where the
        // cursor was: the unchanged cell before the first written again rather than moved over.
        size_t highlight = out.find(row.scrolls == 2 ? "22\x1b[10C2" : "21\x1b[10C1");
        EXPECT_LT(highlight, out.find("\x1b[M")) << out;
        EXPECT_EQ(out.rfind("\x1b"
                            "7",
                            0) == 0,
                  row.restored)
            << out;
        EXPECT_EQ(out.size() >= 2 && out.compare(out.size() - 2, 2,
                                                 "\x1b"
                                                 "8") == 0,
                  row.restored)
            << out;
    }
}

// Where erased cells take the background set, a run of blanks is erased instead of written when
// that is shorter, at the end of the changed cells or (with a move past it) inside them; the
// screen ends as the grid is, colours of the blanks included.
TEST(TermWriter, RunsOfBlanksAreErasedWhereTheTerminalErasesInItsBackground)
{
    TermCaps no_bce = xterm_caps();
    no_bce.bce = false;
    const struct {
        const char *name;
        TermCaps caps;
        const char *text; // row 2 from column 3, in white on blue
        const char *erased;
    } rows[] = {
        {"trailing blanks", xterm_caps(), "Patient 12                ", "\x1b[16X"},
        {"blanks inside, a move past them", xterm_caps(), "A                        B",
         "\x1b[24X\x1b[24C"},
        {"a short run is written", xterm_caps(), "A    B", nullptr},
        {"without bce nothing is erased", no_bce, "Patient 12                ", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Grid grid(30, 3);
        TermWriter writer(row.caps);
        writer.set_size(30, 3);
        Emulator emu(30, 3, true);
        emu.feed(writer.present(grid.screen(), 1, 1, 0x20, 0));
        for (int i = 0; row.text[i] != 0; ++i)
            grid.at(3 + i, 2) = {static_cast<uint8_t>(row.text[i]), 0x1F};
        std::string out = writer.present(grid.screen(), 1, 1, 0x20, 0);
        emu.feed(out);
        expect_screen_equals(emu, grid, 30, 3, false);
        if (row.erased != nullptr) {
            EXPECT_NE(out.find(row.erased), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find('X'), std::string::npos) << out;
        }
    }
}

// Typing and editing on a row: each cursor move is the shortest the terminal has, and the
// emulated terminal's cursor ends where the grid's is.
TEST(TermWriter, CursorMovesAreTheShortest)
{
    const struct {
        const char *name;
        int col, row;    // the cursor after the step
        int put_col;     // a cell of row 2 written before it, 0 none
        char put;        //
        const char *out; // the bytes for the step
        const char *out_without_relative_moves;
    } steps[] = {
        {"a character typed", 9, 2, 8, 'd', "d", "d"},
        {"Backspace", 8, 2, 8, ' ', "\b \b", "\x1b[2;8H \x1b[2;8H"},
        {"three columns left", 5, 2, 0, 0, "\b\b\b", "\x1b[2;5H"},
        {"ten columns right", 15, 2, 0, 0, "\x1b[10C", "\x1b[2;15H"},
        {"one column right", 16, 2, 0, 0, "\x1b[C", "\x1b[2;16H"},
        {"another row", 5, 3, 0, 0, "\x1b[3;5H", "\x1b[3;5H"},
    };
    TermCaps plain = xterm_caps();
    plain.cub1 = plain.cuf1 = plain.cub = "";
    plain.cuf = "\x1b[%p1%dC$<5>"; // a delay marker: not used
    for (bool relative : {true, false}) {
        SCOPED_TRACE(relative ? "xterm" : "without relative moves");
        TermCaps caps = relative ? xterm_caps() : plain;
        Grid grid(20, 3);
        for (int col = 5; col <= 7; ++col)
            grid.at(col, 2) = {static_cast<uint8_t>('a' + col - 5), 0x07};
        TermWriter writer(caps);
        writer.set_size(20, 3);
        Emulator emu(20, 3, true);
        emu.feed(writer.present(grid.screen(), 8, 2, 12, 13));
        for (const auto &step : steps) {
            SCOPED_TRACE(step.name);
            if (step.put_col != 0)
                grid.at(step.put_col, 2) = {static_cast<uint8_t>(step.put), 0x07};
            std::string out = writer.present(grid.screen(), step.col, step.row, 12, 13);
            EXPECT_EQ(out, relative ? step.out : step.out_without_relative_moves);
            emu.feed(out);
            EXPECT_EQ(emu.cursor().col, step.col - 1);
            EXPECT_EQ(emu.cursor().row, step.row - 1);
        }
        expect_screen_equals(emu, grid, 20, 3, false);
    }
}

// Smaller than the screen, the terminal shows a notice of both sizes and no cut screen; back at
// the screen's size it shows the screen exactly; larger, the rest is blank in the terminal's own
// colours, as everywhere beyond the grid, and costs nothing.
TEST(TermWriter, WindowSmallerShowsANoticeLargerTheScreensBlank)
{
    TermCaps caps = xterm_caps();
    Grid grid(20, 6);
    grid_rows[2].fill(grid);
    TermWriter writer(caps);
    writer.set_size(20, 6);
    Emulator emu(20, 6, true);
    emu.feed(writer.present(grid.screen(), 3, 2, 12, 13));

    const struct {
        int cols, rows;
        std::vector<std::string> lines; // the notice's rows from the top, blank rows included
    } small[] = {
        {12, 4, {"", "", "Needs 20 x 6", ""}},
        {19, 6, {"", "", "   Window 19 x 6", "   Needs 20 x 6", "", ""}},
        {40, 3, {"         This window is 40 x 3.", "        The screen needs 20 x 6.", ""}},
        {4, 1, {"20x6"}},
    };
    for (const auto &row : small) {
        SCOPED_TRACE(testing::Message() << row.cols << " x " << row.rows);
        writer.set_visible(row.cols, row.rows);
        EXPECT_TRUE(writer.too_small());
        emu.resize(row.cols, row.rows);
        emu.feed(writer.present(grid.screen(), 3, 2, 12, 13));
        for (int r = 1; r <= row.rows; ++r) {
            std::string shown = emu.text(r);
            shown.erase(shown.find_last_not_of(' ') + 1);
            EXPECT_EQ(shown, row.lines[static_cast<size_t>(r - 1)]) << "row " << r;
        }
        EXPECT_FALSE(emu.cursor_visible);
        EXPECT_EQ(writer.present(grid.screen(), 3, 2, 12, 13), "") << "nothing new to show";
    }

    writer.set_visible(20, 6);
    EXPECT_FALSE(writer.too_small());
    emu.resize(20, 6);
    emu.feed(writer.present(grid.screen(), 3, 2, 12, 13));
    expect_screen_equals(emu, grid, 20, 6, false);
    EXPECT_TRUE(emu.cursor_visible);
    EXPECT_EQ(emu.cursor().row, 1);
    EXPECT_EQ(emu.cursor().col, 2);

    // A terminal that showed something in colours there before.
    writer.set_visible(24, 8);
    Emulator large(24, 8, true);
    large.feed("\x1b[45;33m" + std::string(24 * 8, '#'));
    std::string larger = writer.present(grid.screen(), 3, 2, 12, 13);
    large.feed(larger);
    expect_screen_equals(large, grid, 20, 6, false);
    for (int row = 1; row <= 8; ++row)
        for (int col = row <= 6 ? 21 : 1; col <= 24; ++col) {
            SCOPED_TRACE(testing::Message() << "cell " << col << "," << row);
            EXPECT_EQ(large.glyph(col, row), ' ');
            VTermScreenCell cell = large.cell(col, row);
            EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) << "the terminal's own colours";
            EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
        }

    // However large the window, the repaint costs what the grid costs.
    writer.set_visible(65535, 65535);
    EXPECT_EQ(writer.present(grid.screen(), 3, 2, 12, 13).size(), larger.size());
}

// Start and end on every kind of terminal: bracketed paste asked of each (by its entry's own
// strings where it has them), Meta and Alt as Esc asked of xterm's kind and given back as they
// were; and what the program leaves, with or without an alternate screen, is blank in the
// terminal's own colours.
TEST(TermWriter, StartAndEndSequencesLeaveTheTerminalInItsOwnColours)
{
    TermCaps xterm = xterm_caps();
    TermCaps rxvt = xterm_caps(); // rxvt-unicode: no BE, not xterm
    rxvt.be = rxvt.bd = rxvt.ps = rxvt.pe = "";
    rxvt.xterm_like = false;
    TermCaps linux_console = rxvt; // no alternate screen
    linux_console.smcup = linux_console.rmcup = "";
    const struct {
        const char *name;
        TermCaps caps;
        bool meta;
    } rows[] = {{"xterm", xterm, true}, {"rxvt", rxvt, false}, {"linux", linux_console, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string setup = term_setup_sequence(row.caps),
                    restore = term_restore_sequence(row.caps);
        EXPECT_NE(setup.find("\x1b[?2004h"), std::string::npos);
        EXPECT_NE(restore.find("\x1b[?2004l"), std::string::npos);
        EXPECT_EQ(setup.find("\x1b[?1036;1039s\x1b[?1036;1039h") != std::string::npos, row.meta);
        EXPECT_EQ(restore.find("\x1b[?1036;1039r") != std::string::npos, row.meta);

        Grid grid(10, 3);
        for (ConsoleCell &c : grid.cells)
            c = {0xDB, 0x1E};
        grid.at(1, 1) = {' ', 0x07};
        TermWriter writer(row.caps);
        writer.set_size(10, 3);
        Emulator emu(10, 3, true);
        emu.feed(setup + writer.present(grid.screen(), 1, 1, 12, 13) + restore);
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 10; ++col) {
                SCOPED_TRACE(testing::Message() << "cell " << col << "," << r);
                VTermScreenCell cell = emu.cell(col, r);
                EXPECT_EQ(emu.glyph(col, r), ' ');
                EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
                EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
            }
    }
}

TEST(TermWriter, CursorTypesBecomeVisibleShapes)
{
    struct Row {
        const char *name;
        int start, end;
        bool visible;
        int shape;
    };
    const Row rows[] = {
        {"normal 12-13: underline", 12, 13, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
        {"insert 10-13: block", 10, 13, true, VTERM_PROP_CURSORSHAPE_BLOCK},
        {"hidden 0x20", 0x20, 13, false, 0},
        {"back to normal", 12, 13, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
    };
    TermCaps caps = xterm_caps();
    Grid grid(10, 3);
    TermWriter writer(caps);
    writer.set_size(10, 3);
    Emulator emu(10, 3, true);
    emu.feed(term_setup_sequence(caps));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        emu.feed(writer.present(grid.screen(), 4, 2, row.start, row.end));
        EXPECT_EQ(emu.cursor_visible, row.visible);
        if (row.visible) {
            EXPECT_EQ(emu.cursor_shape, row.shape);
        }
        // Hidden too, for the tools that follow the cursor.
        EXPECT_EQ(emu.cursor().row, 1);
        EXPECT_EQ(emu.cursor().col, 3);
    }
    emu.feed(term_restore_sequence(caps));
    EXPECT_TRUE(emu.cursor_visible);

    // A terminal that cannot hide the cursor (no civis) keeps it in the bottom-right corner.
    caps.civis.clear();
    TermWriter parking(caps);
    parking.set_size(10, 3);
    Emulator parked(10, 3, true);
    parked.feed(parking.present(grid.screen(), 4, 2, 0x20, 13));
    EXPECT_EQ(parked.cursor().row, 2);
    EXPECT_EQ(parked.cursor().col, 9);
}

// A terminal without colours (xterm-mono, vt220: reverse, bold, underline; some with dim too)
// shows every highlight of the program's widgets other than what is around it.
TEST(TermWriter, WithoutColoursEveryHighlightDiffersFromItsNeighbours)
{
    // The program's colours (app/app.cpp, app/help.cpp, the status form), by widget.
    const struct {
        const char *name;
        std::vector<uint8_t> attrs; // each must look different from the others
    } groups[] = {
        {"bar: title, highlighted title", {0x1E, 0x4E}},
        {"pull-down: item, highlighted item, disabled item", {0x5F, 0x1F, 0x57}},
        {"pull-down: title, frame, item", {0x3E, 0x31, 0x5F}},
        {"help box over the bar and an item", {0x71, 0x1F, 0x5F}},
        {"status form: field, label", {0x1E, 0x1F}},
        {"plain and reverse", {0x07, 0x70}},
    };
    TermCaps mono = xterm_caps();
    mono.colors = 0;
    mono.setaf.clear();
    mono.setab.clear();
    mono.rev = "\x1b[7m";
    mono.smul = "\x1b[4m";
    mono.dim = "\x1b[2m";
    TermCaps no_dim = mono;
    no_dim.dim.clear();
    for (const TermCaps &caps : {mono, no_dim})
        for (const auto &group : groups) {
            SCOPED_TRACE(std::string(group.name) + (caps.dim.empty() ? ", no dim" : ""));
            int n = static_cast<int>(group.attrs.size());
            Grid grid(n, 1);
            for (int i = 0; i < n; ++i)
                grid.at(i + 1, 1) = {'X', group.attrs[static_cast<size_t>(i)]};
            TermWriter writer(caps);
            writer.set_size(n, 1);
            Emulator emu(n, 1, true);
            std::string bytes = writer.present(grid.screen(), 1, 1, 0x20, 0);
            EXPECT_EQ(bytes.find("\x1b[3"), std::string::npos) << "no colour without colours";
            emu.feed(bytes);
            auto looks = [&](int col) {
                VTermScreenCellAttrs a = emu.cell(col, 1).attrs;
                return std::to_string(a.reverse) + std::to_string(a.bold) +
                       std::to_string(a.underline);
            };
            for (int i = 1; i <= n; ++i)
                for (int j = i + 1; j <= n; ++j)
                    EXPECT_NE(looks(i), looks(j)) << "cells " << i << " and " << j;
        }
    EXPECT_EQ(term_video_of(0x07), 0u) << "the normal colour stays plain";
    EXPECT_EQ(term_video_of(0x70), unsigned{TERM_VIDEO_REVERSE});
}

// The padding of old terminals ($<5> in vt100's strings) never reaches the terminal.
TEST(TermCaps, DelayMarkersNeverReachTheTerminal)
{
    const struct {
        const char *cap, *sent;
    } rows[] = {
        {"\x1b[7m$<2>", "\x1b[7m"},
        {"$<5*>x", "x"},
        {"a$<1.5/>b", "ab"},
        {"$<10*/>$<3>", ""},
        {"$<x>", "$<x>"},
        {"$<>", "$<>"},
        {"$<5", "$<5"},
        {"50$", "50$"},
        {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.cap);
        EXPECT_EQ(term_caps_without_delays(row.cap), row.sent);
    }

    // Whole runs of the writer on the entries that have padding: set-up, every cell byte in
    // every attribute, cursor moves and shapes, the notice, the restore.
    const char *saved = std::getenv("TERM");
    std::string saved_term = saved != nullptr ? saved : "";
    int fd = open("/dev/null", O_RDWR);
    for (const char *term : {"vt100", "vt102", "vt220", "xterm-mono"}) {
        SCOPED_TRACE(term);
        setenv("TERM", term, 1);
        TermCaps caps;
        if (!term_caps_load(fd, &caps))
            continue; // the entry is not installed
        Grid grid(32, 16);
        for (int i = 0; i < 512; ++i)
            grid.at(i % 32 + 1, i / 32 + 1) = {static_cast<uint8_t>(i),
                                               static_cast<uint8_t>(i / 4)};
        TermWriter writer(caps);
        writer.set_size(32, 16);
        std::string out = term_setup_sequence(caps);
        out += writer.present(grid.screen(), 1, 1, 0x20, 0);
        out += writer.present(grid.screen(), 5, 9, 12, 13);
        out += writer.present(grid.screen(), 6, 9, 10, 13);
        writer.set_visible(20, 10);
        out += writer.present(grid.screen(), 6, 9, 10, 13);
        out += term_restore_sequence(caps);
        EXPECT_EQ(out.find("$<"), std::string::npos) << out;
    }
    close(fd);
    if (saved != nullptr)
        setenv("TERM", saved_term.c_str(), 1);
    else
        unsetenv("TERM");
}

TEST(TermWriter, WithoutUtf8BoxesUseTheLineDrawingSet)
{
    TermCaps caps = xterm_caps();
    caps.utf8 = false;
    struct Row {
        const char *name;
        uint8_t ch;
        uint32_t shown;
    };
    const Row rows[] = {
        {"double corner", 0xC9, 0x250C},
        {"double line", 0xCD, 0x2500},
        {"letter after a line", 'A', 'A'},
        {"double vertical", 0xBA, 0x2502},
        {"single line", 0xC4, 0x2500},
        {"single vertical", 0xB3, 0x2502},
        {"shade", 0xB1, 0x2592},
        {"degree", 0xF8, 0x00B0},
        {"full block: not in acsc", 0xDB, '#'},
        {"e acute", 0x82, 'e'},
        {"smiling face", 0x01, 'o'},
        {"Esc byte", 0x1B, '<'},
        {"house", 0x7F, '^'},
        {"NUL", 0x00, ' '},
    };
    const int n = static_cast<int>(sizeof rows / sizeof rows[0]);
    Grid grid(n, 1);
    for (int i = 0; i < n; ++i)
        grid.at(i + 1, 1) = {rows[i].ch, 0x07};
    TermWriter writer(caps);
    writer.set_size(n, 1);
    Emulator emu(n, 1, false);
    std::string bytes = writer.present(grid.screen(), 1, 1, 0x20, 0);
    for (char b : bytes)
        ASSERT_LT(static_cast<uint8_t>(b), 0x80) << "a non-ASCII byte in a non-UTF-8 terminal";
    emu.feed(bytes);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(emu.glyph(i + 1, 1), rows[i].shown);
    }
}

// Text of any script drawn by the console: in a UTF-8 locale its exact UTF-8 goes out, a wide
// character over two columns and a letter with its marks in one; without UTF-8 no byte above
// 0x7F, each character its ASCII letter or '?' (a wide one two), and the grid in place; the code
// page 437 glyphs as they always were in both.
TEST(TermWriter, TextOfAnyScriptKeepsTheGridInEveryLocale)
{
    text_set_mode(TEXT_UTF8);
    vconsole_start(24, 2);
    put_text_at(1, 1, "Łukasz 山田 Nguyễn q\u0303|");
    put_cp437_at(1, 2, "\xC9\xCD\x82|");
    text_set_mode(TEXT_CP437);
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "no UTF-8");
        TermCaps caps = xterm_caps();
        caps.utf8 = utf8;
        TermWriter writer(caps);
        writer.set_size(24, 2);
        Emulator emu(24, 2, utf8);
        std::string bytes = writer.present(console_cells(), 1, 1, 0x20, 0);
        emu.feed(bytes);
        // The last column written: the grid is in place when '|' is where the console put it.
        EXPECT_EQ(emu.glyph(21, 1), '|');
        EXPECT_EQ(emu.glyph(4, 2), '|');
        if (utf8) {
            for (const char *name : {"Łukasz ", "山田 ", "Nguyễn ", "q\u0303|"})
                EXPECT_NE(bytes.find(name), std::string::npos) << name;
            EXPECT_EQ(emu.glyph(8, 1), 0x5C71u);
            EXPECT_EQ(emu.cell(8, 1).width, 2);
            EXPECT_EQ(emu.glyph(10, 1), 0x7530u);
            EXPECT_EQ(emu.cell(20, 1).chars[1], 0x0303u) << "the mark on its letter";
            EXPECT_EQ(emu.glyph(1, 2), 0x2554u);
            EXPECT_EQ(emu.glyph(3, 2), 0x00E9u);
        } else {
            for (char b : bytes)
                ASSERT_LT(static_cast<uint8_t>(b), 0x80) << "a byte above 0x7F without UTF-8";
            EXPECT_EQ(emu.text(1, 1, 21), "Lukasz ???? Nguyen q|");
            EXPECT_EQ(emu.glyph(1, 2), 0x250Cu) << "the line-drawing set, as always";
            EXPECT_EQ(emu.glyph(3, 2), static_cast<uint32_t>('e'));
        }
    }
    vconsole_stop();
}

} // namespace
