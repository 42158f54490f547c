// The colour names in PC order and the matching of written names against the tables.
#include "form_source/source_names.h"

#include <cstdio>
#include <cstring>

namespace
{

// "gray" is read as "grey".
constexpr const char *colour_names[16] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};

} // namespace

// A byte without names gets an empty span, so a caller can loop over the result without a test.
std::span<const Named> source_style_names(StyleMeaning meaning)
{
    switch (meaning) {
    case StyleMeaning::DATE_ORDER:
        return date_order_names;
    case StyleMeaning::LOGICAL_STYLE:
        return logical_style_names;
    case StyleMeaning::NONE:
        break;
    }
    return {};
}

// A separator only sets `pending`; the joiner is written once another character is kept.
// Separators at either end therefore vanish and a run gives one joiner: " Light_-Gray " with ' '
// gives "light gray".
std::string source_normalise(std::string_view text, char joiner)
{
    std::string out;
    bool pending = false;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '_' || c == '/') {
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += joiner;
        pending = false;
        // Only A to Z are lowered, so the bytes of a UTF-8 sequence pass through unchanged.
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

const Named *source_name_find(std::span<const Named> table, std::string_view name)
{
    for (const Named &entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// Table order matters where names share a value: DO_DAY_FIRST gives "day-first" because it stands
// before "dd.mm.yy".
const char *source_name_of(std::span<const Named> table, uint8_t value)
{
    for (const Named &entry : table)
        if (entry.value == value)
            return entry.name;
    return nullptr;
}

std::string source_name_list(std::span<const Named> table)
{
    std::string out;
    for (const Named &entry : table) {
        if (std::strchr(entry.name, '.') != nullptr)
            continue;
        out += out.empty() ? "" : ", ";
        out += '"';
        out += entry.name;
        out += '"';
    }
    return out;
}

int source_colour_number(std::string_view name)
{
    std::string n = source_normalise(name, ' ');
    // The replacement holds no "gray", so the loop ends. "Light-Gray" becomes "light gray", then
    // "light grey", and gives 7.
    for (std::size_t at = n.find("gray"); at != std::string::npos; at = n.find("gray"))
        n.replace(at, 4, "grey");
    for (int i = 0; i < 16; ++i)
        if (n == colour_names[i])
            return i;
    return -1;
}

std::string source_colour_text(TextAttr attr)
{
    // SourceReader::colour takes bit 7 only from a number, so such an attribute is written as one,
    // without quotes.
    if (attr & 0x80) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", attr);
        return hex;
    }
    // 0x1E has foreground 14 and background 1, which gives "yellow on blue" in its quotes.
    return std::string("\"") + colour_names[attr & 15] + " on " + colour_names[(attr >> 4) & 7] +
           "\"";
}
