// The terminal backend's key decoder, driven with byte strings, and its writer, whose bytes a real
// terminal emulator (libvterm) interprets; the emulator's screen must then equal the grid.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <vterm.h>

#include "tests/terminfo_strings.h"
#include "tests/xterm_caps.h"
#include "ui/cp437.h"
#include "ui/key_decoder_int.h"
#include "ui/keys.h"
#include "ui/term_writer_int.h"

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

// The key strings of a terminfo entry and the keys they name (kf1 is F1, kent the keypad's Enter).
struct KeyCap {
    const char *name;
    KeyCode key;
};
const KeyCap key_caps[] = {
    {"kf1", KC_F1},     {"kf2", KC_F2},      {"kf3", KC_F3},     {"kf4", KC_F4},
    {"kf5", KC_F5},     {"kf6", KC_F6},      {"kf7", KC_F7},     {"kf8", KC_F8},
    {"kf9", KC_F9},     {"kf10", KC_F10},    {"kcuu1", KC_UP},   {"kcud1", KC_DOWN},
    {"kcub1", KC_LEFT}, {"kcuf1", KC_RIGHT}, {"khome", KC_HOME}, {"kend", KC_END},
    {"kpp", KC_PGUP},   {"knp", KC_PGDN},    {"kich1", KC_INS},  {"kdch1", KC_DEL},
    {"kent", KC_ENTER},
};

// xterm and its kin, the Linux console, rxvt, tmux and screen: the terminals whose keys the
// built-in forms know without their terminfo entry (a program run as TERM=xterm inside tmux, say).
const char *const builtin_terminals[] = {
    "xterm",           "xterm-256color", "xterm-r6",      "xterm-vt220",  "xterm-xfree86",
    "vt220",           "linux",          "rxvt",          "rxvt-unicode", "screen",
    "screen-256color", "tmux",           "tmux-256color",
};

// Every key string of those terminals' installed entries; an entry that is not installed is
// left out.
std::vector<KeyRow> terminfo_rows()
{
    std::vector<const char *> names;
    for (const KeyCap &cap : key_caps)
        names.push_back(cap.name);
    std::vector<KeyRow> rows;
    for (const char *term : builtin_terminals) {
        std::optional<std::vector<std::string>> strings = terminfo_strings(term, names);
        for (size_t i = 0; strings && i < names.size(); ++i)
            if (!(*strings)[i].empty())
                rows.push_back(
                    {std::string(term) + " " + names[i], (*strings)[i], key_caps[i].key});
    }
    return rows;
}

// Forms that no terminfo entry lists: xterm's Home and End with the cursor keys in normal mode
// (its entries describe keypad transmit mode), and a terminal in the kitty keyboard protocol
// with disambiguation, as that protocol defines them: CSI number u for the keys that would be
// ambiguous, CSI P, Q and S for F1, F2 and F4; the rest as xterm sends them.
const KeyRow protocol_rows[] = {
    {"Home CSI", "\x1b[H", KC_HOME},
    {"End CSI", "\x1b[F", KC_END},
    {"Esc kitty", "\x1b[27u", KC_ESC},
    {"Ctrl-C kitty", "\x1b[99;5u", KC_CTRL_C},
    {"Ctrl-C kitty with Caps Lock", "\x1b[99;69u", KC_CTRL_C},
    {"Enter kitty", "\x1b[13u", KC_ENTER},
    {"Tab kitty", "\x1b[9u", KC_TAB},
    {"Backspace kitty", "\x1b[127u", KC_BACKSPACE},
    {"Ctrl-Enter kitty", "\x1b[13;5u", KC_ENTER},
    {"F1 kitty", "\x1b[P", KC_F1},
    {"F2 kitty", "\x1b[Q", KC_F2},
    {"F4 kitty", "\x1b[S", KC_F4},
    {"keypad Enter kitty", "\x1b[57414u", KC_ENTER},
    {"keypad Down kitty", "\x1b[57420u", KC_DOWN},
    {"keypad PgUp kitty", "\x1b[57421u", KC_PGUP},
    {"keypad Del kitty", "\x1b[57426u", KC_DEL},
    {"keypad 7 kitty", "\x1b[57406u", 0x0837},
    {"keypad minus kitty", "\x1b[57412u", 0x0C2D},
    {"key press event kitty", "\x1b[27;1:1u", KC_ESC},
    {"e acute with shift kitty", "\x1b[233;2u", 0x0082},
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
    {"Backspace as BS", "\x08", true, {KC_BACKSPACE}},
    {"Ctrl-C as key 3", "\x03", true, {KC_CTRL_C}},
    {"Ctrl-S and Ctrl-Q as keys", "\x13\x11", true, {0x1F13, 0x1011}},
    {"Tab", "\t", true, {KC_TAB}},
    {"letters with their scan codes", "aZ ", true, {0x1E61, 0x2C5A, KC_SPACE}},
    // Esc
    {"lone Esc", "\x1b", true, {KC_ESC}},
    {"Esc then a letter", "\x1bx", true, {KC_ESC, 0x2D78}},
    {"Esc twice", "\x1b\x1b", true, {KC_ESC, KC_ESC}},
    {"Esc then F1 in one read", "\x1b\x1bOP", true, {KC_ESC, KC_F1}},
    {"keys run together", "\x1b[Aa\x1b[3~\r", true, {KC_UP, 0x1E61, KC_DEL, KC_ENTER}},
    // Sequences of no known key: dropped whole, the keys around them kept
    {"unknown tilde key", "a\x1b[99~b", true, {0x1E61, 0x3062}},
    {"Ctrl-Up", "\x1b[1;5A", true, {}},
    {"unknown SS3", "\x1bOz", true, {}},
    {"CSI cut by a control byte", "\x1b[1\x03", true, {KC_CTRL_C}},
    {"endless CSI", "\x1b[" + std::string(40, '1'), true, {}},
    {"endless CSI with its final byte", "\x1b[" + std::string(40, '1') + "~a", true, {0x1E61}},
    {"kitty key with overlong parameters", "\x1b[9:" + std::string(45, '8') + "u~", true, {0x297E}},
    {"incomplete CSI after the delay", "\x1b[1;5", true, {KC_ESC, 0x1A5B, 0x0231, 0x273B, 0x0635}},
    // Kitty forms that stand for no key here: dropped whole
    {"kitty key release", "\x1b[27;1:3u", true, {}},
    {"kitty Alt-x", "\x1b[120;3u", true, {}},
    {"kitty Ctrl-digit", "\x1b[49;5u", true, {}},
    {"kitty control number", "\x1b[3u", true, {}},
    {"kitty number too long", "\x1b[12345678u", true, {}},
    {"kitty flags reply", "a\x1b[?1ub", true, {0x1E61, 0x3062}},
    {"kitty euro sign", "\x1b[8364u", true, {}},
    // Typed Unicode characters
    {"e acute in UTF-8", "\xc3\xa9", true, {0x0082}},
    {"one half in UTF-8", "\xc2\xbd", true, {0x00AB}},
    {"box corner in UTF-8", "\xe2\x95\x94", true, {0x00C9}},
    // The glyphs of control bytes would act as the control keys of the same low byte
    {"smiling face in UTF-8", "\xe2\x98\xba", true, {}},
    {"note, the glyph of CR, is no Enter", "\xe2\x99\xaa", true, {}},
    {"left arrow, the glyph of Esc, is no Esc",
     "\xe2\x86\x90"
     "a",
     true,
     {0x1E61}},
    {"pilcrow in Latin-1, the glyph of 0x14", "\xb6", false, {}},
    {"house, the glyph of 0x7F, is a character", "\xe2\x8c\x82", true, {0x007F}},
    {"euro sign has no byte",
     "\xe2\x82\xac"
     "a",
     true,
     {0x1E61}},
    {"stray continuation byte",
     "\x80"
     "a",
     true,
     {0x1E61}},
    {"bad continuation", "\xc3(", true, {0x0A28}},
    {"overlong slash", "\xc0\xaf", true, {}},
    {"surrogate", "\xed\xa0\x80", true, {}},
    {"cut UTF-8 after the delay", "\xe2\x95", true, {}},
    {"NUL byte", std::string(1, '\0') + "a", true, {0x1E61}},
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
        while ((st = d.take(&key, true)) == KeyDecoder::KEY && keys.size() < 64)
            keys.push_back(key);
        EXPECT_EQ(st, KeyDecoder::EMPTY);
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(d.buffered(), 0u);
    }
}

TEST(TermReplies, RepliesToTheKittyQueryAreTakenOutOfTheInput)
{
    const struct {
        const char *name;
        std::vector<std::string> reads; // the bytes of successive reads
        bool kitty, attributes;
        std::string left; // what stays for the decoder
    } rows[] = {
        {"kitty terminal", {"\x1b[?0u\x1b[?62;22c"}, true, true, ""},
        {"device attributes only", {"\x1b[?1;2c"}, false, true, ""},
        {"nothing yet", {""}, false, false, ""},
        {"replies split across reads", {"\x1b[?", "1u\x1b[?6", "c"}, true, true, ""},
        {"keys typed around the replies",
         {"a\x1b[?0u\r", "\x1b[Ab\x1b[?1;2c"},
         true,
         true,
         "a\r\x1b[Ab"},
        {"a private sequence that is no reply", {"\x1b[?5n\x1b[?6c"}, false, true, "\x1b[?5n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes;
        TermReplies replies;
        for (const std::string &read : row.reads) {
            bytes += read;
            term_take_replies(&bytes, &replies);
        }
        EXPECT_EQ(replies.kitty, row.kitty);
        EXPECT_EQ(replies.attributes, row.attributes);
        EXPECT_EQ(bytes, row.left);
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

struct Grid {
    int cols, rows;
    std::vector<ConsoleCell> cells;
    Grid(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c * r), ConsoleCell{' ', 0x07})
    {
    }
    ConsoleCell &at(int col, int row)
    {
        return cells[static_cast<size_t>((row - 1) * cols + col - 1)];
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
            emu.feed(writer.present(grid.cells.data(), 1, 1, 0x20, 0));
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
    emu.feed(writer.present(grid.cells.data(), 1, 1, 0x20, 0));
    EXPECT_EQ(writer.present(grid.cells.data(), 1, 1, 0x20, 0), "");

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
    std::string second = writer.present(grid.cells.data(), 1, 1, 0x20, 0);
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
    // The run of three cells needed a single cursor move: "\x1b[3;5H" and no "\x1b[3;6H".
    EXPECT_NE(second.find("\x1b[3;5H"), std::string::npos);
    EXPECT_EQ(second.find("\x1b[3;6H"), std::string::npos);
    EXPECT_EQ(second.find("\x1b[3;7H"), std::string::npos);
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
        emu.feed(writer.present(grid.cells.data(), 8, 2, 12, 13));
        for (const auto &step : steps) {
            SCOPED_TRACE(step.name);
            if (step.put_col != 0)
                grid.at(step.put_col, 2) = {static_cast<uint8_t>(step.put), 0x07};
            std::string out = writer.present(grid.cells.data(), step.col, step.row, 12, 13);
            EXPECT_EQ(out, relative ? step.out : step.out_without_relative_moves);
            emu.feed(out);
            EXPECT_EQ(emu.cursor().col, step.col - 1);
            EXPECT_EQ(emu.cursor().row, step.row - 1);
        }
        expect_screen_equals(emu, grid, 20, 3, false);
    }
}

TEST(TermWriter, TerminalSmallerThanTheGridShowsWhatFits)
{
    TermCaps caps = xterm_caps();
    Grid grid(20, 6);
    grid_rows[2].fill(grid);
    TermWriter writer(caps);
    writer.set_size(20, 6);
    writer.set_visible(12, 4);
    Emulator emu(12, 4, true);
    emu.feed(writer.present(grid.cells.data(), 3, 2, 12, 13));
    expect_screen_equals(emu, grid, 12, 4, false);
    EXPECT_EQ(emu.cursor().row, 1);
    EXPECT_EQ(emu.cursor().col, 2);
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
        emu.feed(writer.present(grid.cells.data(), 4, 2, row.start, row.end));
        EXPECT_EQ(emu.cursor_visible, row.visible);
        if (row.visible) {
            EXPECT_EQ(emu.cursor_shape, row.shape);
            EXPECT_EQ(emu.cursor().row, 1);
            EXPECT_EQ(emu.cursor().col, 3);
        }
    }
    emu.feed(term_restore_sequence(caps));
    EXPECT_TRUE(emu.cursor_visible);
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
    std::string bytes = writer.present(grid.cells.data(), 1, 1, 0x20, 0);
    for (char b : bytes)
        ASSERT_LT(static_cast<uint8_t>(b), 0x80) << "a non-ASCII byte in a non-UTF-8 terminal";
    emu.feed(bytes);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(emu.glyph(i + 1, 1), rows[i].shown);
    }
}

} // namespace
