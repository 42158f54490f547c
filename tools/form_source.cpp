// Form sources: the TOML text of a form to form file bytes and back. The source names the form's
// size, colour and frame and every member of each field record; the bytes follow the form file
// layout (59-byte file header, 12-byte form header, 48-byte field records and trailing texts).
#include "tools/form_source.h"
#include "tools/form_lint.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <toml++/toml.h>

#include "ui/cp437.h"
#include "values/date.h"
#include "values/display.h"
#include "values/logical.h"

namespace {

// ---- Names --------------------------------------------------------------------------------

struct Named {
    const char *name;
    // The stored byte. The values of flag_names are combined with |, while those of date_words are
    // offsets and not bytes of the file.
    uint8_t value;
};

// Colour names in PC order; "gray" is read as "grey".
constexpr const char *colour_names[16] = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",
    "brown",     "light grey", "dark grey",   "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",   "white",
};

// The first value, 1, is also the frame that a source gets when its [form] table names none.
constexpr Named frame_names[] = {{"single", 1}, {"double", 2}, {"blank", 3}};

// named() accepts a plain number as well, so a type byte without a name here can still be
// compiled, and dump_field writes such a byte back as a number.
constexpr Named type_names[] = {
    {"number", FT_NUMBER}, {"decimal", FT_DECIMAL}, {"text", FT_TEXT},
    {"date", FT_DATE},     {"logical", FT_LOGICAL}, {"choice", FT_CHOICE},
};

// Two names share each value. name_of takes the first match, so a dump writes "day-first", and
// name_list leaves out names with a dot. Moving the dotted names to the front would change what
// dumps say.
constexpr Named date_order_names[] = {
    {"day-first", DO_DAY_FIRST},
    {"month-first", DO_MONTH_FIRST},
    {"dd.mm.yy", DO_DAY_FIRST},
    {"mm.dd.yy", DO_MONTH_FIRST},
};

constexpr Named logical_style_names[] = {
    {"true-false", LS_TRUE_FALSE},
    {"yes-no", LS_YES_NO},
    {"on-off", LS_ON_OFF},
    {"ja-nein", LS_JA_NEIN},
};

constexpr Named flag_names[] = {
    {"mark1", FF_MARK1}, {"hidden", FF_HIDDEN}, {"protected", FF_PROTECTED},
    {"mark2", FF_MARK2}, {"mark3", FF_MARK3},
};

// date_word looks these up without normalise, so "today" in small letters is not found. date_text
// goes the other way and indexes the array by the offset, so the entry with value n must stand at
// index n.
constexpr Named date_words[] = {
    {"YESTERDAY", 0}, {"TODAY", 1}, {"TOMORROW", 2}, // added to DATE_KW_YESTERDAY
};

// The free bytes of the file header hold a readable tag around the four signature bytes
// (T at 0, 2 at 22, 3 at 24, K at 41), ended for DOS type by CR LF and Ctrl-Z.
constexpr char header_tag[] = "Text form, medoffice v2.3 by formtool   OK\r\n\x1a";
// The 1 taken off is the literal's closing NUL, which is not copied. A tag longer than the header
// would make the memcpy in form_source_compile run past the header's bytes.
static_assert(sizeof header_tag - 1 <= FORM_FILE_HEADER_SIZE);
// Rewording the tag so that one of these characters moves stops the build here, before a file with
// a wrong signature can be written.
static_assert(header_tag[0] == 'T' && header_tag[22] == '2' && header_tag[24] == '3' &&
              header_tag[41] == 'K');

constexpr int max_field_width = DISPLAY_TEXT_MAX;  // a display text has at most 131 characters
constexpr int max_form_width = CONSOLE_MAX_COLUMNS; // a frame line is written in one piece
// The length of DD.MM.YY: the width of a date field that gives none, and the extent checked
// against the frame whatever width the field states.
constexpr int date_text_width = 8;

// Lower case, with '-', '_', '/' and runs of blanks made one '-' (for styles) or ' ' (colours).
std::string normalise(std::string_view text, char joiner)
{
    std::string out;
    // A separator is only remembered and is written when a further character follows. Leading and
    // trailing separators therefore vanish: " Light_Grey " with ' ' gives "light grey".
    bool pending = false;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '_' || c == '/') {
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += joiner;
        pending = false;
        // Only A to Z change. Bytes of a multi-byte UTF-8 sequence pass as they are, and so does
        // '.', which "dd.mm.yy" needs to be found.
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

// Compares exactly, so a caller that wants to accept other spellings must normalise the name
// first, as named() does.
template <std::size_t N> const Named *find_name(const Named (&table)[N], std::string_view name)
{
    for (const Named &entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// Gives the first name with this value, or nullptr, on which the dump falls back to writing the
// number.
template <std::size_t N> const char *name_of(const Named (&table)[N], uint8_t value)
{
    for (const Named &entry : table)
        if (entry.value == value)
            return entry.name;
    return nullptr;
}

// Builds the choices for an error message, for example "single", "double", "blank" with the
// quotes, so a name added to a table shows up in its messages by itself.
template <std::size_t N> std::string name_list(const Named (&table)[N])
{
    std::string out;
    for (const Named &entry : table) {
        // A dotted name is a second spelling of an entry already listed, so offering it would only
        // lengthen the message.
        if (std::strchr(entry.name, '.') != nullptr)
            continue;
        out += out.empty() ? "" : ", ";
        out += '"';
        out += entry.name;
        out += '"';
    }
    return out;
}

// Returns 0 to 15, which is the value stored in the attribute, or -1 for an unknown name. The
// order of colour_names is therefore part of the file format.
int colour_number(std::string_view name)
{
    std::string n = normalise(name, ' ');
    // The loop ends because "grey" does not contain "gray"; each pass removes one occurrence.
    for (std::size_t at = n.find("gray"); at != std::string::npos; at = n.find("gray"))
        n.replace(at, 4, "grey");
    for (int i = 0; i < 16; ++i)
        if (n == colour_names[i])
            return i;
    return -1;
}

// ---- Code page 437 texts ------------------------------------------------------------------

// The UTF-8 text (valid, as the TOML parser guarantees) as code page 437 bytes; false and the
// first code point without a byte in *bad otherwise.
bool utf8_to_cp437(std::string_view text, std::string *out, uint32_t *bad)
{
    // On failure *out keeps the characters converted so far, so callers must go by the return
    // value.
    out->clear();
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes follows from the lead byte alone, which suffices
        // because the text is known to be valid. For C3 A9, extra is 1, C3 & 1F gives 3, and 3 <<
        // 6 | 29 gives U+00E9.
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        i += static_cast<std::size_t>(extra) + 1;
        // NUL is refused like an unknown character: stored texts are padded with NUL, so one
        // inside a text could not be told from its end.
        int byte = cp == 0 ? -1 : cp437_from_unicode(cp);
        if (byte < 0) {
            *bad = cp;
            return false;
        }
        *out += static_cast<char>(byte);
    }
    return true;
}

// A TOML basic string of the code page 437 bytes, shown as their glyphs.
std::string quoted(std::string_view bytes)
{
    // The reverse of utf8_to_cp437, for use inside a dump: the result is UTF-8 and includes the
    // surrounding quotes.
    std::string out = "\"";
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        // These two would end the TOML string or start an escape in it, so they get a backslash.
        if (b == '"' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b == 0) {
            out += "\\u0000";
        } else {
            out += cp437_to_utf8(b);
        }
    }
    return out + "\"";
}

// The code point of the UTF-8 sequence at text[i] and its length; 0 where the bytes are not
// UTF-8 (a stray continuation byte, a sequence cut short or overlong, a surrogate).
std::size_t utf8_at(std::string_view text, std::size_t i, uint32_t *cp)
{
    auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[i + k]); };
    const uint8_t lead = byte(0);
    // C0, C1 and F5 to FF have no length here: the first two could only begin overlong forms, the
    // others lie beyond U+10FFFF. Continuation bytes 80 to BF get 0 as well.
    const std::size_t n = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    // Checked before any byte after the lead is read, so a sequence cut off by the end of the text
    // gives 0 and not a read past it.
    if (n == 0 || i + n > text.size())
        return 0;
    // Strips the length marker from the lead. For E2 94 82, n is 3 and E2 & 0F gives 2; the loop
    // then makes 0x94 and finally 0x2502.
    uint32_t v = n == 1 ? lead : lead & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        v = v << 6 | (byte(k) & 0x3Fu);
    }
    // The smallest code point that needs n bytes, indexed by n. E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong.
    constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return n;
}

// ---- NaNs ---------------------------------------------------------------------------------

// The bits of a binary64 NaN: all of the exponent, any fraction but 0 (the top bit of the
// fraction is the quiet bit; "nan" is the quiet NaN without payload).
constexpr uint64_t nan_exponent = 0x7FF0000000000000;
constexpr uint64_t nan_fraction_mask = 0x000FFFFFFFFFFFFF;
constexpr uint64_t quiet_nan_fraction = 0x0008000000000000;

// The bits of a NaN written "nan", "+nan" or "-nan", followed by "(0xHEX)" with the fraction
// bits for a NaN of another payload; false for any other text.
bool nan_bits(std::string_view t, uint64_t *bits)
{
    // The sign is kept apart and joined at the end, since a NaN's sign bit has no effect on its
    // other bits.
    uint64_t sign = 0;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        sign = t[0] == '-' ? uint64_t{1} << 63 : 0;
        t.remove_prefix(1);
    }
    if (t.substr(0, 3) != "nan")
        return false;
    t.remove_prefix(3);
    uint64_t fraction = quiet_nan_fraction;
    if (!t.empty()) {
        // Five characters are the shortest form, "(0x1)"; the size test comes first so that back()
        // has a character to look at.
        if (t.size() < 5 || t.substr(0, 3) != "(0x" || t.back() != ')')
            return false;
        // Leaves out "(0x" and ")": of the 5 characters of "(0x1)", size - 4 keeps the single
        // digit.
        const std::string_view hex = t.substr(3, t.size() - 4);
        const auto [end, error] =
            std::from_chars(hex.data(), hex.data() + hex.size(), fraction, 16);
        // The whole text between the brackets must be read as hex. A fraction of 0 would be the
        // bits of infinity, and one above the mask would spill into the exponent.
        if (error != std::errc() || end != hex.data() + hex.size() || fraction == 0 ||
            fraction > nan_fraction_mask)
            return false;
    }
    *bits = sign | nan_exponent | fraction;
    return true;
}

// ---- Bytes --------------------------------------------------------------------------------

void put_u16(uint8_t *at, uint16_t v)
{
    // Low byte first whatever the machine's own order: 0x1234 is stored as 34 12.
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// Goes through uint32_t so that the shifts work on the two's complement pattern: -2 is stored as
// FE FF FF FF.
void put_i32(uint8_t *at, int32_t v)
{
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

// Copies the bits instead of converting the value, which keeps negative zero and a NaN's sign and
// payload.
void put_f64(uint8_t *at, double v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

// Field record offsets.
enum {
    // Offsets from the start of the 48-byte record. The name takes bytes 0 to 8, and the gaps at
    // 19, 37 and 39 stay 0 because compile_field starts from a zeroed record.
    REC_NAME = 0, REC_TYPE = 9, REC_WIDTH = 10, REC_DECIMALS = 11, REC_STYLE = 12, REC_COL = 13,
    REC_ROW = 14, REC_HAS_MIN = 15, REC_HAS_MAX = 16, REC_HAS_TEXT = 17, REC_HAS_EXTRA = 18,
    // The limits share the 16 bytes from REC_MIN to REC_ATTR, and the value has 8 bytes from 40 to
    // the record's end; how they are divided depends on the field's type.
    REC_MIN = 20, REC_ATTR = 36, REC_FLAGS = 38, REC_VALUE = 40,
};

// Decides both whether a source may give min and max and whether a dump writes them, so the two
// directions stay in step.
bool has_limits(uint8_t type)
{
    return type == FT_NUMBER || type == FT_DECIMAL || type == FT_DATE;
}

// For messages such as "a text field has no 'min'"; it gives a result for a type byte without a
// name too.
const char *type_text(uint8_t type)
{
    const char *name = name_of(type_names, type);
    return name != nullptr ? name : "unknown-type";
}

// ---- Compiling ----------------------------------------------------------------------------

struct Diagnostic {
    // Position in the source, counted from 1, by which report() sorts.
    uint32_t line;
    uint32_t column;
    std::string text;
};

const char *kind_of(const toml::node &node)
{
    switch (node.type()) {
    case toml::node_type::string: return "a text";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a decimal number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    // The kinds left over are TOML's dates, times and date-times. They are not what a date field
    // takes: date_word wants a text or a day number.
    default: return "a date or time";
    }
}

// Collects what is wrong with one source and reads typed values out of TOML nodes. The readers
// report a failure themselves and return false, so a caller only has to pass the failure on.
// Faults are gathered and not thrown, which lets one run show several of them; the caller asks
// failed() before it writes bytes.
class Compiler {
public:
    explicit Compiler(const std::string &source_name) : name_(source_name) {}

    void error(const toml::source_region &at, std::string text)
    {
        errors_.push_back({at.begin.line, at.begin.column, std::move(text)});
    }
    void error(uint32_t line, uint32_t column, std::string text)
    {
        errors_.push_back({line, column, std::move(text)});
    }
    // Kept in a list apart from the errors, so a warning does not make failed() true and the form
    // is still compiled.
    void warning(const toml::source_region &at, std::string text)
    {
        warnings_.push_back({at.begin.line, at.begin.column, "warning: " + std::move(text)});
    }
    void wrong_kind(const toml::node &node, const std::string &key, const char *wanted)
    {
        error(node.source(), "'" + key + "' must be " + wanted + ", not " + kind_of(node));
    }
    // The one test of success for a whole compile; results of single steps may be dropped because
    // an error recorded here is not lost.
    bool failed() const { return !errors_.empty(); }
    // Sorts the stored list in place, which is why neither this nor warnings() is const.
    std::string errors() { return report(&errors_); }
    std::string warnings() { return report(&warnings_); }

    // An integer from lo to hi; false (reported) otherwise.
    bool integer(const toml::node &node, const std::string &key, int64_t lo, int64_t hi, int64_t *out)
    {
        // Takes TOML integers alone: 5.0 is a wrong kind here, not a 5.
        const auto *v = node.as_integer();
        if (v == nullptr) {
            wrong_kind(node, key, "an integer");
            return false;
        }
        // Compared as 64-bit values before a caller narrows them, so 256 for a byte is reported
        // and does not become 0.
        if (v->get() < lo || v->get() > hi) {
            error(node.source(), "'" + key + "' is " + std::to_string(v->get()) + ", outside " +
                                     std::to_string(lo) + " to " + std::to_string(hi));
            return false;
        }
        *out = v->get();
        return true;
    }
    // The full range 0 to 255 is accepted without asking whether the byte has a meaning, so a
    // source can state what a file holds even where no name exists.
    bool byte(const toml::node &node, const std::string &key, uint8_t *out)
    {
        int64_t v = 0;
        if (!integer(node, key, 0, 255, &v))
            return false;
        *out = static_cast<uint8_t>(v);
        return true;
    }
    bool boolean(const toml::node &node, const std::string &key, bool *out)
    {
        const auto *v = node.as_boolean();
        if (v == nullptr) {
            wrong_kind(node, key, "true or false");
            return false;
        }
        *out = v->get();
        return true;
    }
    // A text in code page 437 without NUL.
    bool text(const toml::node &node, const std::string &key, std::string *out)
    {
        // A failure may leave part of the text in *out, so callers use it only after true.
        const auto *v = node.as_string();
        if (v == nullptr) {
            wrong_kind(node, key, "a text");
            return false;
        }
        // Stays the offending code point, where 0 stands for a NUL in the text and gets a message
        // of its own.
        uint32_t bad = 0;
        if (!utf8_to_cp437(v->get(), out, &bad)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", bad);
            error(node.source(), "'" + key + "' holds " + hex +
                                     (bad == 0 ? ", which no text can hold"
                                               : ", which code page 437 has no character for"));
            return false;
        }
        return true;
    }
    // "fg on bg" by name, or the attribute byte as a number.
    bool colour(const toml::node &node, const std::string &key, uint8_t *out)
    {
        // A number may set the top bit of the attribute, which no pair of colour names can;
        // colour_text dumps such an attribute as a number for this reason.
        if (node.is_integer())
            return byte(node, key, out);
        const auto *v = node.as_string();
        if (v == nullptr) {
            wrong_kind(node, key, "a colour like \"yellow on blue\" or a number");
            return false;
        }
        // Blanks, '-', '_' and '/' become one space first, so "Yellow-on-Blue" also holds the " on
        // " looked for next.
        std::string s = normalise(v->get(), ' ');
        std::size_t on = s.find(" on ");
        // Without " on " the whole text is the foreground and the background is black: "white"
        // means "white on black". For "yellow on blue" the two parts give 14 and 1.
        int fg = colour_number(on == std::string::npos ? s : s.substr(0, on));
        int bg = on == std::string::npos ? 0 : colour_number(s.substr(on + 4));
        if (fg < 0 || bg < 0) {
            error(node.source(), "'" + key + "': \"" + v->get() +
                                     "\" is not a colour; write \"FOREGROUND on BACKGROUND\" with "
                                     "PC colour names, e.g. \"yellow on blue\"");
            return false;
        }
        // The background has three bits of the attribute, as colour_text reads it, so colours 8 to
        // 15 cannot be stored there.
        if (bg > 7) {
            error(node.source(), "'" + key + "': the background must be one of the eight dark "
                                             "colours (black to light grey)");
            return false;
        }
        *out = make_attr(fg, bg);
        return true;
    }
    // A name of the table (normalised with '-') or a byte.
    template <std::size_t N>
    bool named(const toml::node &node, const std::string &key, const Named (&table)[N], uint8_t *out)
    {
        // A number skips the table and need not be one of its values. This is how an unnamed style
        // or type written by a dump compiles again.
        if (node.is_integer())
            return byte(node, key, out);
        const auto *v = node.as_string();
        if (v == nullptr) {
            wrong_kind(node, key, ("one of " + name_list(table) + " or a number").c_str());
            return false;
        }
        // Joined with '-' to match the tables: "Day First" and "day_first" both become
        // "day-first".
        const Named *found = find_name(table, normalise(v->get(), '-'));
        if (found == nullptr) {
            error(node.source(), "'" + key + "': \"" + v->get() + "\" is not one of " +
                                     name_list(table));
            return false;
        }
        *out = found->value;
        return true;
    }

private:
    // One line per diagnostic in source order, each kept to its line: texts from the source may
    // hold any character.
    std::string report(std::vector<Diagnostic> *list)
    {
        // Stable, so several messages for one position stay in the order in which they were found.
        std::stable_sort(list->begin(), list->end(), [](const auto &a, const auto &b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        std::string out;
        // Goes through form_source_shown because a key or value quoted in a message can hold a
        // line break, which would split one diagnostic into two lines. The real line break is
        // added after it.
        for (const Diagnostic &d : *list)
            out += form_source_shown(name_ + ":" + std::to_string(d.line) + ":" +
                                         std::to_string(d.column) + ": " + d.text,
                                     false) +
                   "\n";
        return out;
    }

    // The source's name as it stands at the head of each diagnostic line.
    std::string name_;
    std::vector<Diagnostic> errors_;
    std::vector<Diagnostic> warnings_;
};

// ---- Bounds before parsing ----------------------------------------------------------------

constexpr int max_key_parts = 16;           // a form source needs two: form.width
constexpr std::size_t max_key_length = 256; // every key a source knows has a dozen characters
// The seventeenth opening bracket is the first one refused.
constexpr std::size_t max_nesting = 16;     // arrays and inline tables inside each other

// Refuses, before it is parsed, a source that would take the TOML parser too deep: it nests a
// table for every part of a dotted key and recurses for every array or inline table inside
// another, on the stack. Keys are where a line starts (or a table header, or an inline table's
// entry); strings and comments are stepped over. false when something was reported.
class BoundsScan
{
  public:
    BoundsScan(std::string_view text, Compiler *c) : text_(text), c_(c) {}

    // Tells keys from values with two facts, whether a line starts here and what is open. It does
    // not check the syntax; mistakes are left to the parser, which runs only when this reported
    // nothing.
    bool run()
    {
        bool line_start = true;
        bool entry = false; // an inline table's entry, a key, comes next
        while (at_ < text_.size()) {
            const char ch = text_[at_];
            // Blanks before a key leave line_start set, so an indented key is still recognised as
            // one.
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
                line_start = line_start || ch == '\n';
                next();
                continue;
            }
            if (ch == '#') {
                skip_comment();
                continue;
            }
            // Inside an open array a new line goes on with the value, so a line start counts as
            // the place of a key only when nothing is open.
            const bool top = line_start && nest_.empty();
            line_start = false;
            // At the top a '[' opens a header and not an array, so it is not pushed on nest_.
            // scan_key stops at the ']', which the loop then passes over because nothing is open.
            if (top && ch == '[') { // a table header, [key] or [[key]]
                next();
                if (at_ < text_.size() && text_[at_] == '[')
                    next();
                if (!scan_key())
                    return false;
                continue;
            }
            // The '}' is left for the branch below: it closes an empty inline table, where a key
            // was expected but does not come.
            if ((top || entry) && ch != '}') {
                entry = false;
                if (!scan_key())
                    return false;
                continue;
            }
            entry = false;
            if (ch == '"' || ch == '\'') {
                skip_string();
                continue;
            }
            if (ch == '[' || ch == '{') {
                if (!open(ch))
                    return false;
                entry = ch == '{';
            } else if ((ch == ']' || ch == '}') && !nest_.empty()) {
                // The kind of bracket is not compared with the one that was opened; a mismatch is
                // a syntax error for the parser to report.
                nest_.pop_back();
            } else if (ch == ',') {
                // A comma leads to a key only directly inside an inline table. In {a = [1, 2], b =
                // 3} the first comma has '[' on top and the second has '{'.
                entry = !nest_.empty() && nest_.back() == '{';
            }
            next();
        }
        return true;
    }

  private:
    // The one place that moves at_, so line_ and column_ cannot drift from it. It must not be
    // called at the end of the text. Columns count bytes here.
    void next()
    {
        if (text_[at_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++at_;
    }
    bool starts(std::string_view s) const { return text_.substr(at_, s.size()) == s; }

    bool open(char ch)
    {
        // Pushed before the test, so nest_.size() is the depth including this bracket, 1 for an
        // array that is not nested.
        nest_.push_back(ch);
        if (nest_.size() <= max_nesting)
            return true;
        c_->error(line_, column_,
                  "arrays and inline tables nest more than " + std::to_string(max_nesting) +
                      " deep");
        return false;
    }

    void skip_comment()
    {
        while (at_ < text_.size() && text_[at_] != '\n')
            next();
    }

    // A basic or literal string, on one line or several; a one-line string ends at the line's
    // end also when its closing quote is missing.
    void skip_string()
    {
        const char quote = text_[at_];
        const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
        // Must be decided before the opening quotes are passed, as three quotes together begin a
        // multi-line string while two are an empty one.
        const bool multi = starts(triple);
        for (std::size_t i = 0; i < (multi ? 3u : 1u); ++i)
            next();
        while (at_ < text_.size()) {
            if (multi ? starts(triple) : text_[at_] == quote) {
                for (std::size_t i = 0; i < (multi ? 3u : 1u); ++i)
                    next();
                // Up to two more quotes belong to a multi-line string's text.
                for (int i = 0; multi && i < 2 && at_ < text_.size() && text_[at_] == quote; ++i)
                    next();
                return;
            }
            if (!multi && text_[at_] == '\n')
                return;
            // In a basic string a backslash takes the next character with it, so \" does not end
            // the string. Literal strings in single quotes have no escapes.
            if (quote == '"' && text_[at_] == '\\' && at_ + 1 < text_.size())
                next();
            next();
        }
    }

    // A key up to its '=' or the ']' of a header, with its parts counted.
    bool scan_key()
    {
        // Remembered because the scan moves on: the error is to point at the start of the key, not
        // at the part that was too much.
        const uint32_t line = line_;
        const uint32_t column = column_;
        const std::size_t start = at_;
        int parts = 1;
        while (at_ < text_.size()) {
            char ch = text_[at_];
            // A line end, a comment or a '}' stops a key that lacks its '='; run() goes on from
            // there and the parser reports the fault.
            if (ch == '=' || ch == ']' || ch == '\n' || ch == '#' || ch == '}')
                break;
            // A quoted part is passed as a whole, so its dots do not count: "a.b".c has two parts,
            // a.b.c has three.
            if (ch == '"' || ch == '\'')
                skip_string();
            else {
                parts += ch == '.' ? 1 : 0;
                next();
            }
            if (parts > max_key_parts) {
                c_->error(line, column,
                          "the key has more than " + std::to_string(max_key_parts) +
                              " dotted parts");
                return false;
            }
            // Measured in bytes from the first character, with quotes and blanks around the dots
            // included. It is tested after a quoted part was passed, so such a part is measured in
            // full.
            if (at_ - start > max_key_length) {
                c_->error(line, column,
                          "the key is longer than " + std::to_string(max_key_length) +
                              " characters");
                return false;
            }
        }
        // Takes the '=' so that run() continues at the value. A ']' or '}' is left, since run()
        // has to see it.
        if (at_ < text_.size() && text_[at_] == '=')
            next();
        return true;
    }

    std::string_view text_;
    Compiler *c_;
    std::size_t at_ = 0;
    uint32_t line_ = 1;
    uint32_t column_ = 1;
    // The last element tells whether a comma separates array values or the entries of an inline
    // table.
    std::vector<char> nest_; // the open '[' and '{' of values
};

const std::array<const char *, 4> form_keys = {"width", "height", "colour", "frame"};
// The keys of all field types together. A key that is known but does not fit the field's type is
// refused later, in compile_field, with the type named in the message.
const std::array<const char *, 19> field_keys = {
    "name",    "type",    "col",     "row",      "width",    "decimals", "style",
    "colour",  "flags",   "value",   "min",      "max",      "has_min",  "has_max",
    "has_text", "has_extra", "extra", "items",   "count",
};

// Reports each unknown key at its own place and returns nothing, as the error in c is enough to
// fail the compile. Without this a misspelt key would be ignored silently.
template <std::size_t N>
void check_keys(Compiler *c, const toml::table &table, const std::array<const char *, N> &known,
                const std::string &where)
{
    for (auto &&entry : table) {
        // A plain reference, not a structured binding: clang 14 cannot capture those.
        const toml::key &key = entry.first;
        bool ok = std::any_of(known.begin(), known.end(),
                              [&](const char *k) { return key.str() == k; });
        if (ok)
            continue;
        // The hint is for the American spelling; the key itself stays an error.
        std::string hint = key.str() == "color" ? " (did you mean 'colour'?)" : "";
        c->error(key.source(), "unknown key '" + std::string(key.str()) + "' in " + where + hint);
    }
}

// What the fields need from [form]: the size for warn_outside_frame and the colour for fields that
// give none.
struct FormHeader {
    int width = -1;  // -1 while unknown
    int height = -1; // -1 while unknown
    // Light grey on black, for a [form] table without 'colour'.
    uint8_t attr = 0x07;
};

// Warns of a field whose text does not lie inside the frame: the form cuts it or draws it over
// the frame.
void warn_outside_frame(Compiler *c, const std::string &where, const toml::node &col_node,
                        const toml::node &row_node, int64_t col, int64_t row, int64_t shown,
                        const FormHeader &form)
{
    // The size is unknown when the [form] table is missing or was refused, and warnings about a
    // guessed frame would only mislead beside that error.
    if (form.width < 0)
        return;
    // The frame takes one column on each side and one row above and below; a form of fewer than 3
    // has nothing inside, hence the floor of 0.
    const int64_t inside_w = std::max(form.width - 2, 0);
    const int64_t inside_h = std::max(form.height - 2, 0);
    // Column 1 is the first one inside. In a form 80 wide the inside has 78 columns, so 10
    // characters at column 70 end at 79 and are warned about. A width of 0 is tested as 1.
    if (col < 1)
        c->warning(col_node.source(), where + " at column 0 is on the frame, left of the inside");
    else if (col + std::max<int64_t>(shown, 1) - 1 > inside_w)
        c->warning(col_node.source(), where + " at column " + std::to_string(col) + " with " +
                                          std::to_string(shown) + " characters ends at column " +
                                          std::to_string(col + shown - 1) +
                                          ", outside the form, whose inside has " +
                                          std::to_string(inside_w) + " columns");
    if (row < 1)
        c->warning(row_node.source(), where + " at row 0 is on the frame, above the inside");
    else if (row > inside_h)
        c->warning(row_node.source(), where + " at row " + std::to_string(row) +
                                          " is outside the form, whose inside has " +
                                          std::to_string(inside_h) + " rows");
}

// A date as DD.MM.YY, a date word, or a day number; false (reported) otherwise.
bool date_word(Compiler *c, const toml::node &node, const std::string &key, uint16_t *out)
{
    if (node.is_integer()) {
        // The upper bound keeps day numbers below the codes of the date words, so a number cannot
        // turn into TODAY by accident.
        int64_t v = 0;
        if (!c->integer(node, key, 0, DATE_KW_YESTERDAY - 1, &v))
            return false;
        *out = static_cast<uint16_t>(v);
        return true;
    }
    const auto *s = node.as_string();
    if (s == nullptr) {
        c->wrong_kind(node, key, "a date \"DD.MM.YY\", \"TODAY\", \"TOMORROW\", \"YESTERDAY\" or a day number");
        return false;
    }
    const std::string &t = s->get();
    // Stores the code of the word and not a day, so the date is worked out when the form is used
    // and not when it is compiled.
    if (const Named *word = find_name(date_words, t)) {
        *out = static_cast<uint16_t>(DATE_KW_YESTERDAY + word->value);
        return true;
    }
    // The size is tested first, which makes the fixed positions 2 and 5 valid to read. "1.2.90"
    // fails here because days and months need two digits.
    bool shape = t.size() == 8 && t[2] == '.' && t[5] == '.';
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        shape = shape && t[i] >= '0' && t[i] <= '9';
    // date_to_days gives 0 for a date that does not exist, so 0 serves as failure for a wrong
    // shape as well. A day number 0 can be written only as the integer 0.
    DayNumber day = shape ? date_to_days(t.c_str(), DO_DAY_FIRST) : 0;
    if (day == 0) {
        c->error(node.source(), "'" + key + "': \"" + t +
                                    "\" is not a date; write DD.MM.YY (day first), TODAY, TOMORROW "
                                    "or YESTERDAY");
        return false;
    }
    *out = day;
    return true;
}

// The date words have the highest codes, so a single comparison separates them from fixed days.
bool is_date_code(uint16_t w)
{
    return w >= DATE_KW_YESTERDAY;
}

// A decimal: a number, or a NaN written as a text to keep its sign and payload; false
// (reported) otherwise.
bool decimal(Compiler *c, const toml::node &node, const std::string &key, double *out)
{
    // The test of the node's kind limits this to TOML numbers. An integer is welcome: 5 is read as
    // 5.0.
    if (auto d = node.value<double>(); d && (node.is_floating_point() || node.is_integer())) {
        *out = *d;
        return true;
    }
    const auto *s = node.as_string();
    uint64_t bits = 0;
    if (s != nullptr && nan_bits(s->get(), &bits)) {
        // Copied as bits, since arithmetic or a conversion could lose the NaN's sign or payload.
        std::memcpy(out, &bits, sizeof bits);
        return true;
    }
    if (s == nullptr)
        c->wrong_kind(node, key, "a number");
    else
        c->error(node.source(), "'" + key + "': \"" + s->get() +
                                    "\" is not a number; a NaN of another sign or payload is "
                                    "written \"-nan\" or \"nan(0x8000000000001)\"");
    return false;
}

// One [[field]] table to its record and trailing bytes; false when something was reported.
bool compile_field(Compiler *c, const toml::table &t, int number, const FormHeader &form,
                   std::string *out)
{
    // Fields are numbered from 1 in source order, the same way as in the other messages about a
    // form.
    const std::string where = "field " + std::to_string(number);
    check_keys(c, t, field_keys, where);
    std::array<uint8_t, FORM_FIELD_RECORD_SIZE> rec{};
    std::string trailing;
    // Faults that leave the rest of the table readable set ok to false and go on, so that one run
    // reports more of them. Faults on which later steps depend, such as a missing type or width,
    // return at once.
    bool ok = true;

    const toml::node *type_node = t.get("type");
    uint8_t type = 0;
    if (type_node == nullptr) {
        c->error(t.source(), where + " has no 'type'");
        return false;
    }
    if (!c->named(*type_node, "type", type_names, &type))
        return false;
    rec[REC_TYPE] = type;
    // A type outside this range still becomes a record, but without a value, limits, an extra text
    // or items, whose layout would be unknown.
    bool known_type = type >= FT_NUMBER && type <= FT_CHOICE;

    if (const toml::node *n = t.get("name")) {
        std::string name;
        if (c->text(*n, "name", &name)) {
            // The array has one place more than the longest name, so the zeroed record always
            // leaves a closing NUL. The length is counted in code page bytes, so an umlaut counts
            // as one.
            if (name.size() > FIELD_NAME_SIZE - 1) {
                c->error(n->source(), "the name \"" + std::string(n->as_string()->get()) +
                                          "\" is longer than 8 characters");
                ok = false;
            } else {
                std::memcpy(&rec[REC_NAME], name.data(), name.size());
            }
        } else {
            ok = false;
        }
    }

    // Initial text first: it gives a text field its default width.
    std::string init_text;
    const toml::node *value = t.get("value");
    // A text field with a 'value' has a text unless has_text denies it, and that contradiction is
    // refused below. In other types 'value' is not a text and has no effect on this flag.
    bool has_text = type == FT_TEXT && value != nullptr;
    if (has_text && !c->text(*value, "value", &init_text))
        return false;
    if (const toml::node *n = t.get("has_text")) {
        bool flag = false;
        if (!c->boolean(*n, "has_text", &flag))
            return false;
        if (!flag && has_text) {
            c->error(n->source(), "'has_text' is false, but the field has a 'value'");
            return false;
        }
        // true without a 'value' is allowed: a text field then stores as many NUL bytes as its
        // width.
        has_text = flag;
    }

    int64_t width = 0;
    const toml::node *width_node = t.get("width");
    if (width_node != nullptr) {
        if (!c->integer(*width_node, "width", 0, 255, &width))
            return false;
    } else if (type == FT_TEXT && value != nullptr) {
        // The bytes after conversion, not the UTF-8 length: "Größe" gives 5.
        width = static_cast<int64_t>(init_text.size());
        // From here on width_node is the place to blame for the width, and it is set on the path
        // that leads to a width above 255. Only an initial text can exceed 255 here, because a
        // stated width was already limited.
        width_node = value;
    } else if (type == FT_DATE) {
        width = date_text_width;
    } else {
        c->error(t.source(), where + " has no 'width'");
        return false;
    }
    if (width > 255) {
        c->error(value->source(), "the text has " + std::to_string(width) +
                                      " characters, more than the 255 that a field holds");
        return false;
    }
    if (width > max_field_width)
        c->warning(width_node->source(), "width " + std::to_string(width) +
                                             " is more than a field shows: at most " +
                                             std::to_string(max_field_width) + " characters");
    rec[REC_WIDTH] = static_cast<uint8_t>(width);

    // A width stated smaller than the text is an error and not a cut, since the file stores
    // exactly width characters of initial text.
    if (type == FT_TEXT && has_text && init_text.size() > static_cast<std::size_t>(width)) {
        c->error(value->source(), "the text has " + std::to_string(init_text.size()) +
                                      " characters, more than the field's width " +
                                      std::to_string(width));
        ok = false;
    }

    if (const toml::node *n = t.get("decimals"))
        ok = c->byte(*n, "decimals", &rec[REC_DECIMALS]) && ok;
    // The default differs by type: 1 for dates and logicals, 0 for the rest. dump_field relies on
    // it when it leaves out a style of 0 for the other types.
    rec[REC_STYLE] = type == FT_DATE || type == FT_LOGICAL ? 1 : 0;
    if (const toml::node *n = t.get("style")) {
        if (type == FT_DATE)
            ok = c->named(*n, "style", date_order_names, &rec[REC_STYLE]) && ok;
        else if (type == FT_LOGICAL)
            ok = c->named(*n, "style", logical_style_names, &rec[REC_STYLE]) && ok;
        else
            ok = c->byte(*n, "style", &rec[REC_STYLE]) && ok;
    }

    // Place: the whole display text should lie inside the frame.
    int64_t col = 0;
    int64_t row = 0;
    const toml::node *col_node = t.get("col");
    const toml::node *row_node = t.get("row");
    // There is no default place. Both nodes must exist from here on, as warn_outside_frame takes
    // them by reference.
    if (col_node == nullptr || row_node == nullptr) {
        c->error(t.source(), where + " needs both 'col' and 'row'");
        return false;
    }
    if (!c->integer(*col_node, "col", 0, 255, &col) || !c->integer(*row_node, "row", 0, 255, &row))
        return false;
    rec[REC_COL] = static_cast<uint8_t>(col);
    rec[REC_ROW] = static_cast<uint8_t>(row);
    warn_outside_frame(c, where, *col_node, *row_node, col, row,
                       type == FT_DATE ? date_text_width : width, form);

    // Set first and overwritten by a 'colour' of the field, so a field without one looks like the
    // form around it.
    rec[REC_ATTR] = form.attr;
    if (const toml::node *n = t.get("colour"))
        ok = c->colour(*n, "colour", &rec[REC_ATTR]) && ok;

    if (const toml::node *n = t.get("flags")) {
        if (n->is_integer()) {
            ok = c->byte(*n, "flags", &rec[REC_FLAGS]) && ok;
        } else if (const auto *list = n->as_array()) {
            uint8_t bits = 0;
            // The names are joined by |, so repeating one changes nothing. An item may also be a
            // number, and the loop goes on after a bad item to report the others.
            for (const toml::node &item : *list) {
                uint8_t bit = 0;
                if (c->named(item, "flags", flag_names, &bit))
                    bits = static_cast<uint8_t>(bits | bit);
                else
                    ok = false;
            }
            rec[REC_FLAGS] = bits;
        } else {
            c->wrong_kind(*n, "flags", "a list of flag names or a number");
            ok = false;
        }
    }

    // Limits: present means in force unless has_min / has_max say otherwise.
    const toml::node *limit_nodes[2] = {t.get("min"), t.get("max")};
    const char *limit_keys[2] = {"min", "max"};
    const char *flag_keys[2] = {"has_min", "has_max"};
    uint16_t date_limits[2] = {0, 0};
    bool limit_set[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        const toml::node *n = limit_nodes[k];
        bool flag = n != nullptr;
        // The flag is taken back too, so that a limit the type cannot have does not count as set
        // in the steps below.
        if (n != nullptr && !has_limits(type)) {
            c->error(n->source(), std::string("a ") + type_text(type) + " field has no '" +
                                      limit_keys[k] + "'");
            ok = false;
            flag = false;
        } else if (n != nullptr && type == FT_NUMBER) {
            // The place of the second limit depends on the type: bytes 20 and 24 for numbers, 20
            // and 28 for decimals, 20 and 22 for dates.
            int64_t v = 0;
            if (c->integer(*n, limit_keys[k], INT32_MIN, INT32_MAX, &v))
                put_i32(&rec[static_cast<std::size_t>(REC_MIN + 4 * k)], static_cast<int32_t>(v));
            else
                ok = false;
        } else if (n != nullptr && type == FT_DECIMAL) {
            double d = 0;
            if (decimal(c, *n, limit_keys[k], &d))
                put_f64(&rec[static_cast<std::size_t>(REC_MIN + 8 * k)], d);
            else
                ok = false;
        } else if (n != nullptr && type == FT_DATE) {
            if (date_word(c, *n, limit_keys[k], &date_limits[k]))
                put_u16(&rec[static_cast<std::size_t>(REC_MIN + 2 * k)], date_limits[k]);
            else
                ok = false;
        }
        // Read after the limit and with the last word: min = 5 with has_min = false stores the 5
        // but leaves it without force, and has_min = true without 'min' puts a limit of zero bytes
        // in force.
        if (const toml::node *f = t.get(flag_keys[k]))
            ok = c->boolean(*f, flag_keys[k], &flag) && ok;
        // Kept for the date check below, which must pass over limits that are stored but not in
        // force.
        limit_set[k] = flag;
        rec[static_cast<std::size_t>(REC_HAS_MIN + k)] = flag ? 1 : 0;
    }

    // The initial value in the shape of the type.
    if (value != nullptr && !known_type) {
        c->error(value->source(), "a field of type " + std::to_string(type) + " has no 'value'");
        ok = false;
    } else if (value != nullptr && type == FT_NUMBER) {
        int64_t v = 0;
        if (c->integer(*value, "value", INT32_MIN, INT32_MAX, &v))
            put_i32(&rec[REC_VALUE], static_cast<int32_t>(v));
        else
            ok = false;
    } else if (value != nullptr && type == FT_DECIMAL) {
        double d = 0;
        if (decimal(c, *value, "value", &d))
            put_f64(&rec[REC_VALUE], d);
        else
            ok = false;
    } else if (value != nullptr && type == FT_LOGICAL) {
        // true and false are stored as 1 and 0; an integer can give the byte any other value, as a
        // dump does for one above 1.
        if (value->is_boolean())
            rec[REC_VALUE] = value->as_boolean()->get() ? 1 : 0;
        else if (value->is_integer())
            ok = c->byte(*value, "value", &rec[REC_VALUE]) && ok;
        else {
            c->wrong_kind(*value, "value", "true, false or a byte");
            ok = false;
        }
    } else if (value != nullptr && type == FT_CHOICE) {
        ok = c->byte(*value, "value", &rec[REC_VALUE]) && ok;
    }
    if (type == FT_DATE) {
        // 0 stands for a date field without a value. It is compared with the limits like a day, so
        // a 'min' in force with no 'value' is refused: 0 lies before it.
        uint16_t day = 0;
        // Without a 'value' the message points at the field's table instead.
        const toml::node *at = value != nullptr ? value : &t;
        if (value != nullptr && !date_word(c, *value, "value", &day))
            return false;
        put_u16(&rec[REC_VALUE], day);
        // The loader refuses a form whose initial date lies outside its limits. Words and fixed
        // days compare only on the day of loading; the other pairs are decided here.
        for (int k = 0; k < 2; ++k) {
            // Day 0 is compared even with the code of a word, because it is smaller than those
            // codes on whatever day the form is loaded.
            if (!limit_set[k] || (day != 0 && is_date_code(day) != is_date_code(date_limits[k])))
                continue;
            bool outside = k == 0 ? day < date_limits[0] : day > date_limits[1];
            if (outside) {
                c->error(at->source(), std::string("the initial date lies ") +
                                           (k == 0 ? "before 'min'" : "after 'max'") +
                                           ", so the form would not load");
                ok = false;
            }
        }
    }

    // Texts.
    if (type == FT_TEXT && has_text) {
        // The text is filled up with NUL to exactly width bytes: "Name" with width 10 stores 4
        // characters and 6 NULs. The subtraction takes the smaller size because a text that is too
        // long got here with ok false.
        trailing += init_text;
        trailing.append(static_cast<std::size_t>(width) - std::min<std::size_t>(init_text.size(), static_cast<std::size_t>(width)), '\0');
    }
    // For a type other than text the flag is stored as given, but no bytes follow for it.
    rec[REC_HAS_TEXT] = has_text ? 1 : 0;
    const toml::node *extra = t.get("extra");
    bool has_extra = extra != nullptr;
    std::string extra_text;
    if (extra != nullptr && type != FT_TEXT) {
        c->error(extra->source(), std::string("a ") + type_text(type) + " field has no 'extra'");
        ok = false;
        // Keeps the refused text from setting the flag in the record; has_extra below may still
        // give its own answer.
        has_extra = false;
    } else if (extra != nullptr) {
        if (!c->text(*extra, "extra", &extra_text))
            ok = false;
        else if (extra_text.size() > 255) {
            c->error(extra->source(), "the extra text has " + std::to_string(extra_text.size()) +
                                          " characters, more than 255");
            ok = false;
        }
    }
    if (const toml::node *f = t.get("has_extra")) {
        bool flag = false;
        if (c->boolean(*f, "has_extra", &flag)) {
            if (!flag && extra != nullptr) {
                c->error(f->source(), "'has_extra' is false, but the field has an 'extra'");
                ok = false;
            }
            has_extra = flag;
        } else {
            ok = false;
        }
    }
    rec[REC_HAS_EXTRA] = has_extra ? 1 : 0;
    if (type == FT_TEXT && has_extra) {
        // One length byte precedes the text, which is why 255 is the limit. A longer text has
        // already set ok to false, so its cut length is not written.
        trailing += static_cast<char>(extra_text.size() & 0xFF);
        trailing += extra_text;
    }

    // Choice items, joined by the separator, and their count.
    const toml::node *items = t.get("items");
    const toml::node *count = t.get("count");
    if (type != FT_CHOICE) {
        // Both keys belong to choice fields alone, and both are reported when both are there.
        for (const toml::node *n : {items, count})
            if (n != nullptr) {
                c->error(n->source(), std::string("a ") + type_text(type) + " field has no '" +
                                          (n == items ? "items" : "count") + "'");
                ok = false;
            }
    } else {
        std::string list;
        std::size_t item_count = 0;
        if (items != nullptr && !items->is_array()) {
            c->wrong_kind(*items, "items", "a list of texts");
            ok = false;
        } else if (items != nullptr) {
            for (const toml::node &item : *items->as_array()) {
                std::string text;
                if (!c->text(item, "items", &text)) {
                    ok = false;
                    continue;
                }
                // The stored list has no way to escape the separator, so an item "A^B" would come
                // back as two.
                if (text.find(CHOICE_SEPARATOR) != std::string::npos) {
                    c->error(item.source(), "an item cannot hold '^', which separates the items");
                    ok = false;
                }
                // The separator goes before every item but the first: "A", "B" become "A^B" with a
                // count of 2. An empty first item is counted too, so the comma between items
                // cannot be decided from the list being empty.
                list += item_count++ == 0 ? "" : "^";
                list += text;
            }
            if (list.size() > 255) {
                c->error(items->source(), "the items take " + std::to_string(list.size()) +
                                              " characters with their separators, more than 255");
                ok = false;
            }
        }
        // Limited before the cast, as 256 items would otherwise be stored as 0.
        uint8_t stored_count = static_cast<uint8_t>(std::min<std::size_t>(item_count, 255));
        if (count != nullptr)
            ok = c->byte(*count, "count", &stored_count) && ok;
        // The byte after the chosen item's number; 'count' may state a number that differs from
        // the items.
        rec[REC_VALUE + 1] = stored_count;
        // Written for every choice field, also without 'items': the length byte is then 0 and no
        // text follows.
        trailing += static_cast<char>(list.size() & 0xFF);
        trailing += list;
    }

    if (!ok)
        return false;
    // Record and trailing bytes are appended together and only after the last check, so a refused
    // field leaves nothing half written in *out.
    out->append(reinterpret_cast<const char *>(rec.data()), rec.size());
    *out += trailing;
    return true;
}

// Fills *form and *frame and goes on after a fault to report the others. On false *form may be
// half filled, and the caller resets it.
bool compile_form_header(Compiler *c, const toml::table &t, FormHeader *form, uint8_t *frame)
{
    check_keys(c, t, form_keys, "[form]");
    bool ok = true;
    const char *keys[2] = {"width", "height"};
    const char *units[2] = {"columns", "rows"};
    int *dims[2] = {&form->width, &form->height};
    for (int k = 0; k < 2; ++k) {
        const toml::node *n = t.get(keys[k]);
        int64_t v = 0;
        if (n == nullptr) {
            c->error(t.source(), std::string("[form] has no '") + keys[k] + "'");
            ok = false;
        } else if (c->integer(*n, keys[k], 0, 255, &v)) {
            *dims[k] = static_cast<int>(v);
            std::string is = std::string("'") + keys[k] + "' is " + std::to_string(v);
            // Both remarks are warnings: the file can hold such a size, and a dump of an existing
            // form with it must compile again.
            if (v < 3)
                c->warning(n->source(), is + ": a form of fewer than 3 " + units[k] +
                                            " has no inside, and its fields are not shown");
            else if (k == 0 && v > max_form_width)
                c->warning(n->source(), is + ": a form wider than " +
                                            std::to_string(max_form_width) +
                                            " columns fits on no screen");
        } else {
            ok = false;
        }
    }
    // Without the key form->attr keeps the default of FormHeader.
    if (const toml::node *n = t.get("colour"))
        ok = c->colour(*n, "colour", &form->attr) && ok;
    *frame = 1;
    if (const toml::node *n = t.get("frame"))
        ok = c->named(*n, "frame", frame_names, frame) && ok;
    return ok;
}

} // namespace

int form_source_compile(std::string_view text, const std::string &source_name, std::string *bytes,
                        std::string *errors, std::string *warnings)
{
    // Works in stages: size and nesting first, then the parser, then the tables, and the bytes
    // last. A stage is reached only when the text could be read that far, while faults within the
    // tables are gathered over the whole source. Returns 1 with *bytes set, or 2 with *errors set
    // and *bytes untouched.
    Compiler c(source_name);
    if (text.size() > FORM_SOURCE_MAX_BYTES)
        c.error(1, 1,
                "the source has more than " + std::to_string(FORM_SOURCE_MAX_BYTES) + " bytes");
    else
        BoundsScan(text, &c).run();
    toml::table doc;
    if (!c.failed()) {
        try {
            // The parser stops at its first syntax error and throws it, so such a source gives one
            // message.
            doc = toml::parse(text, source_name);
        } catch (const toml::parse_error &e) {
            c.error(e.source(), std::string(e.description()));
        }
    }
    // Covers the size, the scan and the parser alike. Without a parsed document there are no
    // warnings, and *warnings is not written on this path.
    if (c.failed()) {
        *errors = c.errors();
        return 2;
    }
    for (auto &&[key, node] : doc) {
        (void)node;
        if (key.str() != "form" && key.str() != "field")
            c.error(key.source(), "unknown key '" + std::string(key.str()) +
                                      "'; a source holds [form] and [[field]] tables");
    }

    FormHeader form;
    uint8_t frame = 1;
    const toml::node *form_node = doc.get("form");
    if (form_node == nullptr) {
        c.error(doc.source(), "the source has no [form] table");
    } else if (!form_node->is_table()) {
        // Also catches [[form]], which the parser turns into an array.
        c.wrong_kind(*form_node, "form", "a table");
    } else if (!compile_form_header(&c, *form_node->as_table(), &form, &frame)) {
        // Back to an unknown size, so the fields are still checked for their own faults but not
        // against a frame that was refused.
        form = FormHeader{};
    }

    std::string body;
    int count = 0;
    // A source without fields is allowed and makes a form with a count of 0.
    if (const toml::node *fields = doc.get("field")) {
        const toml::array *list = fields->as_array();
        if (list == nullptr || !list->is_array_of_tables()) {
            c.wrong_kind(*fields, "field", "a list of [[field]] tables");
        } else {
            for (const toml::node &f : *list) {
                // Stops at the first field too many, since further ones would only repeat the
                // message.
                if (++count > FORM_MAX_FIELDS) {
                    c.error(f.source(), "field " + std::to_string(count) + " is one too many: a form holds at most " +
                                            std::to_string(FORM_MAX_FIELDS) + " fields");
                    break;
                }
                // The result may be dropped: a failed field has recorded its error in c, and the
                // test of failed() below keeps the incomplete body from being used.
                compile_field(&c, *f.as_table(), count, form, &body);
            }
        }
    }
    // Handed over before the test for errors, so a source that fails in its tables still shows its
    // warnings.
    if (warnings != nullptr)
        *warnings = c.warnings();
    if (c.failed()) {
        *errors = c.errors();
        return 2;
    }

    // The header is made at full size with NULs, so the bytes after the tag are 0.
    std::string file(FORM_FILE_HEADER_SIZE, '\0');
    std::memcpy(file.data(), header_tag, sizeof header_tag - 1);
    // Zeroed, so bytes 3 to 5 and 9 to 11 are written as 0.
    std::array<uint8_t, FORM_HEADER_SIZE> head{};
    // FORM_MAX_FIELDS bounds the count: a source with more fields has already failed.
    put_u16(&head[0], static_cast<uint16_t>(count));
    head[2] = form.attr;
    // Height comes before width. Both are 0 to 255 here, because a missing or refused size would
    // have left an error.
    head[6] = static_cast<uint8_t>(form.height);
    head[7] = static_cast<uint8_t>(form.width);
    head[8] = frame;
    file.append(reinterpret_cast<const char *>(head.data()), head.size());
    *bytes = file + body;
    return 1;
}

// ---- Dumping ------------------------------------------------------------------------------

namespace {

std::string colour_text(TextAttr attr)
{
    // The names cover a foreground of 16 and a background of 8 colours. An attribute with the top
    // bit set goes out as a number, which Compiler::colour takes back as a byte.
    if (attr & 0x80) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", attr);
        return hex;
    }
    // The low four bits are the foreground, the next three the background: 0x1E gives "yellow on
    // blue".
    return std::string("\"") + colour_names[attr & 15] + " on " + colour_names[(attr >> 4) & 7] + "\"";
}

// The shortest TOML float that reads back as the same double; a NaN other than the plain "nan"
// as the text that keeps its sign and payload.
std::string decimal_text(double v)
{
    // TOML's own nan has neither a stated sign nor a payload, so the other NaNs are written as
    // texts in the form that nan_bits reads.
    if (std::isnan(v)) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        const uint64_t fraction = bits & nan_fraction_mask;
        if (!std::signbit(v) && fraction == quiet_nan_fraction)
            return "nan";
        // Stays empty for the quiet NaN with the sign set, which is then written "-nan"; a
        // fraction of 1 gives "nan(0x1)".
        char payload[24] = "";
        if (fraction != quiet_nan_fraction)
            std::snprintf(payload, sizeof payload, "(0x%" PRIX64 ")", fraction);
        return std::string("\"") + (std::signbit(v) ? "-" : "") + "nan" + payload + "\"";
    }
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    char buf[40];
    // Tries ever more digits until the text reads back as the same value: 0.1 is done at the
    // first. Seventeen significant digits are enough for every binary64 value, so the last pass
    // needs no fallback.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    std::string s = buf;
    // TOML would read "5" as an integer, so it becomes "5.0". Negative zero becomes "-0.0" and
    // keeps its sign.
    if (s.find_first_of(".en") == std::string::npos)
        s += ".0";
    return s;
}

std::string date_text(uint16_t day)
{
    if (is_date_code(day))
        return std::string("\"") + date_words[day - DATE_KW_YESTERDAY].name + "\"";
    // The text has a two-digit year, so a day of another century may read back as a different day.
    // The date is written only if it converts back to the same number, else the number itself; 0
    // stays 0.
    if (day != 0) {
        std::string text = days_to_date(day, DO_DAY_FIRST);
        if (date_to_days(text.c_str(), DO_DAY_FIRST) == day)
            return "\"" + text + "\"";
    }
    return std::to_string(day);
}

// A style byte without a name is written as a number, which named() accepts.
template <std::size_t N>
std::string style_text(const Named (&table)[N], uint8_t style)
{
    const char *name = name_of(table, style);
    return name != nullptr ? std::string("\"") + name + "\"" : std::to_string(style);
}

// The value must already be TOML, with its quotes if it is a text.
void line(std::string *out, const char *key, const std::string &value)
{
    *out += key;
    *out += " = ";
    *out += value;
    *out += '\n';
}

void dump_field(std::string *out, const FormField &f)
{
    *out += "\n[[field]]\n";
    // The length is bounded, so a name that fills its array without a NUL is not read past its
    // end. An unnamed field gets name = "".
    line(out, "name", quoted(std::string_view(f.name, strnlen(f.name, FIELD_NAME_SIZE - 1))));
    const char *type = name_of(type_names, f.type);
    line(out, "type", type != nullptr ? std::string("\"") + type + "\"" : std::to_string(f.type));
    line(out, "col", std::to_string(f.col));
    line(out, "row", std::to_string(f.row));
    line(out, "width", std::to_string(f.width));
    // Zero is what compile_field stores without the key, so it is left out except for decimals,
    // where the number of places is of interest.
    if (f.type == FT_DECIMAL || f.decimals != 0)
        line(out, "decimals", std::to_string(f.decimals));
    // Written even for the default here, because for these two types a missing key means 1 and not
    // 0.
    if (f.type == FT_DATE)
        line(out, "style", style_text(date_order_names, f.style));
    else if (f.type == FT_LOGICAL)
        line(out, "style", style_text(logical_style_names, f.style));
    else if (f.style != 0)
        line(out, "style", std::to_string(f.style));
    line(out, "colour", colour_text(f.attr));
    if (f.flags != 0) {
        uint8_t named_bits = 0;
        for (const Named &n : flag_names)
            named_bits = static_cast<uint8_t>(named_bits | n.value);
        // A single bit without a name turns the whole byte into a number, as a list of names would
        // lose that bit.
        if ((f.flags & ~named_bits) != 0) {
            line(out, "flags", std::to_string(f.flags));
        } else {
            std::string list = "[";
            for (const Named &n : flag_names)
                if (f.flags & n.value)
                    list += std::string(list.size() > 1 ? ", " : "") + "\"" + n.name + "\"";
            line(out, "flags", list + "]");
        }
    }

    // Limits are written whenever in force or holding anything; has_min says which.
    const uint8_t has[2] = {f.has_min, f.has_max};
    const FieldValue *limit[2] = {&f.min, &f.max};
    const char *limit_keys[2] = {"min", "max"};
    const char *flag_keys[2] = {"has_min", "has_max"};
    for (int k = 0; k < 2; ++k) {
        std::string text;
        bool holds = false;
        if (f.type == FT_NUMBER) {
            text = std::to_string(limit[k]->number);
            holds = limit[k]->number != 0;
        } else if (f.type == FT_DECIMAL) {
            text = decimal_text(limit[k]->decimal);
            uint64_t bits = 0;
            std::memcpy(&bits, &limit[k]->decimal, sizeof bits);
            // Tested on the bits because negative zero equals 0 as a value but is not stored as
            // zero bytes.
            holds = bits != 0;
        } else if (f.type == FT_DATE) {
            text = date_text(limit[k]->date);
            holds = limit[k]->date != 0;
        }
        // min = 5 together with has_min = false keeps a limit that is stored but not in force,
        // where leaving the key out would lose it. A limit in force with the value 0 is written as
        // min = 0.
        if (has_limits(f.type) && (has[k] != 0 || holds)) {
            line(out, limit_keys[k], text);
            if (has[k] == 0)
                line(out, flag_keys[k], "false");
        } else if (!has_limits(f.type) && has[k] != 0) {
            // A type without limits can carry the flag but no value, so the flag is written alone;
            // compile_field accepts has_min for any type.
            line(out, flag_keys[k], "true");
        }
    }

    switch (f.type) {
    case FT_NUMBER: line(out, "value", std::to_string(f.value.number)); break;
    case FT_DECIMAL: line(out, "value", decimal_text(f.value.decimal)); break;
    case FT_DATE: line(out, "value", date_text(f.value.date)); break;
    case FT_LOGICAL:
        // Bytes above 1 are written as numbers, since true would come back as 1.
        line(out, "value", f.value.logical <= 1 ? (f.value.logical ? "true" : "false")
                                                : std::to_string(f.value.logical));
        break;
    case FT_CHOICE: line(out, "value", std::to_string(f.value.choice)); break;
    case FT_TEXT:
        // The text ends at its first NUL, so the padding is not dumped; compile_field restores it
        // from the width, which the dump states.
        if (f.has_init_text)
            line(out, "value", quoted(f.value.text != nullptr ? f.value.text : ""));
        break;
    default: break;
    }
    // In these types the flag has no text behind it in the file, so it is written as has_text. A
    // text field needs no such line, as its 'value' implies the flag.
    if (f.type != FT_TEXT && f.has_init_text)
        line(out, "has_text", "true");
    if (f.has_extra_text && f.type == FT_TEXT)
        line(out, "extra", quoted(f.extra_text != nullptr ? f.extra_text : ""));
    else if (f.has_extra_text)
        line(out, "has_extra", "true");

    if (f.type == FT_CHOICE) {
        // An empty list is written as [], since splitting it would yield one empty item.
        std::string list = f.choice_list != nullptr ? f.choice_list : "";
        std::string items = "[";
        std::size_t n = 0;
        if (!list.empty()) {
            std::size_t start = 0;
            for (;;) {
                std::size_t end = list.find(CHOICE_SEPARATOR, start);
                // Splits at the separator and keeps empty parts: "A^" gives ["A", ""], which joins
                // to "A^" again.
                items += std::string(n++ ? ", " : "") +
                         quoted(std::string_view(list).substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        line(out, "items", items + "]");
        // The count is written only where it is not the number of items found. A list of one empty
        // item dumps as [] with count = 1 and compiles to the same bytes.
        if (n != f.choice_count)
            line(out, "count", std::to_string(f.choice_count));
    }
}

// Every character outside ASCII of a dump as its TOML escape (\u2502): the dump holds such
// characters only in its strings, as the glyphs of their bytes.
std::string ascii_escaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const std::size_t n = utf8_at(text, i, &cp);
        // One byte means ASCII and 0 means not UTF-8; both go through as they are. Four hex digits
        // suffice, as the glyphs of code page 437 lie below U+10000.
        if (n > 1) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04" PRIX32, cp);
            out += escape;
        } else {
            out += text[i];
        }
        // Advances by at least one byte, or the loop would stand still at a byte that is not
        // UTF-8.
        i += std::max<std::size_t>(n, 1);
    }
    return out;
}

} // namespace

std::string form_source_dump(const Form *form, bool ascii_only)
{
    // The first line is a TOML comment, which the parser skips when the dump is compiled.
    std::string out = "# A form source: compile it with \"formtool compile SOURCE -o FILE.CFO\".\n";
    out += "[form]\n";
    line(&out, "width", std::to_string(form->width));
    line(&out, "height", std::to_string(form->height));
    line(&out, "colour", colour_text(form->attr));
    const char *frame = name_of(frame_names, form->frame_style);
    line(&out, "frame", frame != nullptr ? std::string("\"") + frame + "\"" : std::to_string(form->frame_style));
    // Stops at the size of the field array even if field_count says more, and passes over places
    // without a field.
    for (uint16_t i = 0; i < form->field_count && i < FORM_MAX_FIELDS; ++i)
        if (form->fields[i] != nullptr)
            dump_field(&out, *form->fields[i]);
    return ascii_only ? ascii_escaped(out) : out;
}

std::string form_source_refusal(const FormFileError &error)
{
    std::string line = "refused";
    // A negative offset means that the error has no place in the file, and a field of 0 that it
    // lies in none. With both the line reads "refused at byte 71, field 1: " and the reason;
    // without the offset "refused in field 1: ".
    if (error.offset >= 0)
        line += " at byte " + std::to_string(error.offset);
    if (error.field > 0)
        line += std::string(error.offset >= 0 ? "," : " in") + " field " + std::to_string(error.field);
    return line + ": " + form_file_status_text(error.status);
}

int form_source_check(std::FILE *file, std::string *line, std::vector<std::string> *warnings,
                      std::string_view form_name)
{
    Form form{};
    FormFileError error{};
    // On a refusal *line holds the reason and the result is 2; *warnings is left as it was.
    if (form_file_read(file, &form, &error) != 1) {
        *line = form_source_refusal(error);
        return 2;
    }
    std::string names;
    // Unnamed fields are left out, so the line can state more fields than it names.
    for (uint16_t i = 0; i < form.field_count; ++i)
        if (form.fields[i]->name[0] != 0)
            names += std::string(names.empty() ? " (" : ", ") +
                     form_source_shown_cp437(form.fields[i]->name);
    *line = "a form of " + std::to_string(form.width) + " x " + std::to_string(form.height) +
            " with " + std::to_string(form.field_count) +
            (form.field_count == 1 ? " field" : " fields") + (names.empty() ? "" : names + ")");
    // The findings are appended, so a caller can gather the warnings of several forms in one list.
    if (warnings != nullptr) {
        std::vector<std::string> found = form_lint(&form);
        std::vector<std::string> program = form_lint_program_fields(&form, form_name);
        warnings->insert(warnings->end(), found.begin(), found.end());
        warnings->insert(warnings->end(), program.begin(), program.end());
    }
    // The names and warnings are strings of their own by now, so nothing returned points into the
    // form.
    form_free(&form);
    return 1;
}

std::string form_source_shown(std::string_view text, bool ascii_only)
{
    std::string out;
    char escape[16];
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const std::size_t n = utf8_at(text, i, &cp);
        // A byte that is not UTF-8 is shown as \xNN and passed alone, so reading picks up again at
        // the next byte.
        if (n == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<uint8_t>(text[i]));
            out += escape;
            ++i;
            continue;
        }
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        if (control || (ascii_only && cp >= 0x80)) {
            if (cp > 0xFFFF)
                std::snprintf(escape, sizeof escape, "\\U%08" PRIX32, cp);
            else
                std::snprintf(escape, sizeof escape, "\\u%04" PRIX32, cp);
            out += escape;
        } else {
            out += text.substr(i, n);
        }
        i += n;
    }
    return out;
}

std::string form_source_shown_cp437(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        // Unlike quoted(), which shows the low bytes as glyphs, this writes them as \xNN, so a
        // message tells byte 1 from a printed character. Bytes from 0x80 on appear as their
        // glyphs.
        if (b < 0x20 || b == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        } else {
            out += cp437_to_utf8(b);
        }
    }
    return out;
}
