// The typed readers of source values and the report of their diagnostics. Every text from the
// source in a message goes through source_text_shown, so that no line carries a control character.
#include "form_source/source_reader.h"

#include <algorithm>
#include <cstdio>

#include "form_source/source_text.h"
#include "ui/text.h"

namespace
{

// The words fit after "must be ..., not" in wrong_kind, article included. The default takes in the
// separate TOML kinds for dates, times and both together.
const char *kind_of(const toml::node &node)
{
    switch (node.type()) {
    case toml::node_type::string:
        return "a text";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a decimal number";
    case toml::node_type::boolean:
        return "true or false";
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    default:
        return "a date or time";
    }
}

} // namespace

void SourceReader::error(const toml::source_region &at, std::string text)
{
    // Only the start of the region is kept, as a diagnostic names one line and column. Any entry
    // in this list makes failed() true.
    errors_.push_back({at.begin.line, at.begin.column, std::move(text)});
}

void SourceReader::error(uint32_t line, uint32_t column, std::string text)
{
    errors_.push_back({line, column, std::move(text)});
}

void SourceReader::warning(const toml::source_region &at, std::string text)
{
    // Warnings have a list of their own, so that they leave failed() as it is.
    warnings_.push_back({at.begin.line, at.begin.column, "warning: " + std::move(text)});
}

void SourceReader::wrong_kind(const toml::node &node, const std::string &key, const char *wanted)
{
    error(node.source(), "'" + key + "' must be " + wanted + ", not " + kind_of(node));
}

void SourceReader::check_keys(const toml::table &table, std::span<const char *const> known,
                              const std::string &where)
{
    // The loop goes on after an unknown key, so one pass reports all of them. Keys are compared
    // exactly, without the normalising that colour and style names get.
    for (auto &&entry : table) {
        // A plain reference, not a structured binding: clang 14 cannot capture those.
        const toml::key &key = entry.first;
        bool ok =
            std::any_of(known.begin(), known.end(), [&](const char *k) { return key.str() == k; });
        if (ok)
            continue;
        std::string hint = key.str() == "color" ? " (did you mean 'colour'?)" : "";
        error(key.source(), "unknown key '" + std::string(key.str()) + "' in " + where + hint);
    }
}

bool SourceReader::integer(const toml::node &node, const std::string &key, int64_t lo, int64_t hi,
                           int64_t *out)
{
    // There is no conversion between kinds: 1.0 is a decimal number to TOML and gives null here.
    const auto *v = node.as_integer();
    if (v == nullptr) {
        wrong_kind(node, key, "an integer");
        return false;
    }
    // Both bounds are allowed values.
    if (v->get() < lo || v->get() > hi) {
        error(node.source(), "'" + key + "' is " + std::to_string(v->get()) + ", outside " +
                                 std::to_string(lo) + " to " + std::to_string(hi));
        return false;
    }
    *out = v->get();
    return true;
}

bool SourceReader::byte(const toml::node &node, const std::string &key, uint8_t *out)
{
    // The value is read at full width and held to 0 to 255 first, so the cast below cannot drop
    // bits: 256 is reported, not stored as 0.
    int64_t v = 0;
    if (!integer(node, key, 0, 255, &v))
        return false;
    *out = static_cast<uint8_t>(v);
    return true;
}

bool SourceReader::boolean(const toml::node &node, const std::string &key, bool *out)
{
    const auto *v = node.as_boolean();
    if (v == nullptr) {
        wrong_kind(node, key, "true or false");
        return false;
    }
    *out = v->get();
    return true;
}

bool SourceReader::text(const toml::node &node, const std::string &key, std::string *out,
                        bool line_breaks)
{
    const auto *v = node.as_string();
    if (v == nullptr) {
        wrong_kind(node, key, "a text");
        return false;
    }
    // Composing comes before the conversion, because code page 437 has single bytes for accented
    // letters but no combining marks: "e" followed by U+0301 becomes U+00E9, which has a byte.
    const std::string nfc = source_text_nfc(v->get());
    uint32_t bad = 0;
    char hex[16];
    if (version_ == 1) {
        if (source_text_to_cp437(nfc, out, &bad))
            return true;
        // `bad` is the character that stopped the conversion. Zero has its own wording because
        // version 2 refuses a NUL too, so the hint about that version would mislead.
        std::snprintf(hex, sizeof hex, "U+%04X", bad);
        error(node.source(), "'" + key + "' holds " + hex +
                                 (bad == 0 ? ", which no text can hold"
                                           : ", which code page 437 has no character for (a form "
                                             "of version 2 holds it)"));
        return false;
    }
    // This is an error, unlike the refused characters below, which only give a warning and are
    // stored.
    if (nfc.find('\0') != std::string::npos) {
        error(node.source(), "'" + key + "' holds U+0000, which no text can hold");
        return false;
    }
    // What ui/text.h refuses is kept, as a file may hold it, and said: the form shows U+FFFD.
    std::size_t at = 0;
    // The check runs on a copy, so that the line breaks of a note stay in the stored text. A break
    // and a blank are one byte each, so the offset `at` found in the copy also holds in `nfc`.
    std::string checked = nfc;
    if (line_breaks)
        std::replace(checked.begin(), checked.end(), '\n', ' ');
    int refusal = text_check(checked.data(), checked.size(), &at);
    if (refusal != TEXT_OK) {
        // `bad` is read again from `nfc` at the offset of the refusal, to name the character in
        // the warning.
        text_code_point(nfc.data() + at, nfc.size() - at, &bad);
        std::snprintf(hex, sizeof hex, "U+%04X", bad);
        warning(node.source(), "'" + key + "' holds " + hex + ", which is refused (" +
                                   text_refusal_reason(refusal) +
                                   "): typing cannot give it, and the form shows U+FFFD for it");
    }
    *out = nfc;
    return true;
}

bool SourceReader::colour(const toml::node &node, const std::string &key, uint8_t *out)
{
    // A number may be any byte, so this is the one way to give an attribute with bit 7 set.
    if (node.is_integer())
        return byte(node, key, out);
    const auto *v = node.as_string();
    if (v == nullptr) {
        wrong_kind(node, key, "a colour like \"yellow on blue\" or a number");
        return false;
    }
    // Normalising before the split lets "Yellow_ON-Blue" match: it becomes "yellow on blue", " on
    // " is found at 6, and the parts before 6 and from 10 give 14 and 1. A name alone gets
    // background 0, black.
    std::string s = source_normalise(v->get(), ' ');
    std::size_t on = s.find(" on ");
    int fg = source_colour_number(on == std::string::npos ? s : s.substr(0, on));
    int bg = on == std::string::npos ? 0 : source_colour_number(s.substr(on + 4));
    if (fg < 0 || bg < 0) {
        error(node.source(), "'" + key + "': \"" + v->get() +
                                 "\" is not a colour; write \"FOREGROUND on BACKGROUND\" with "
                                 "PC colour names, e.g. \"yellow on blue\"");
        return false;
    }
    // The background has three bits of the attribute, so 8 to 15 would run into bit 7, the blink
    // bit. The foreground may be any of the 16 colours.
    if (bg > 7) {
        error(node.source(), "'" + key +
                                 "': the background must be one of the eight dark "
                                 "colours (black to light grey)");
        return false;
    }
    *out = make_attr(fg, bg);
    return true;
}

bool SourceReader::named(const toml::node &node, const std::string &key,
                         std::span<const Named> table, uint8_t *out)
{
    // A number is held only to the range of a byte, not to the values of the table, so a byte
    // without a name can still be written.
    if (node.is_integer())
        return byte(node, key, out);
    const auto *v = node.as_string();
    if (v == nullptr) {
        // The joined string is a temporary that lives until the call returns, so the pointer from
        // c_str() is valid throughout wrong_kind.
        wrong_kind(node, key, ("one of " + source_name_list(table) + " or a number").c_str());
        return false;
    }
    // The joiner must be '-', as the table names are spelled with it and the search is exact: "Yes
    // No" becomes "yes-no". A '.' is kept, so "DD.MM.YY" is found as well.
    const Named *found = source_name_find(table, source_normalise(v->get(), '-'));
    if (found == nullptr) {
        error(node.source(),
              "'" + key + "': \"" + v->get() + "\" is not one of " + source_name_list(table));
        return false;
    }
    *out = found->value;
    return true;
}

// Each diagnostic is kept to its line: texts from the source may hold any character.
std::string SourceReader::report(std::vector<Diagnostic> *list)
{
    // Checks run in their own order, not that of the source, hence the sort. It is stable, so that
    // several messages at one place stay in the order they were found.
    std::stable_sort(list->begin(), list->end(), [](const auto &a, const auto &b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    std::string out;
    // The line break is added after the escaping, so that it ends the line instead of being taken
    // for a part of the text. The source name goes through the escaping too.
    for (const Diagnostic &d : *list)
        out += source_text_shown(name_ + ":" + std::to_string(d.line) + ":" +
                                     std::to_string(d.column) + ": " + d.text,
                                 false) +
               "\n";
    return out;
}
