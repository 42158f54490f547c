// Logical values as words of a LogicalStyle and back, and single items of choice lists. Owns
// the table of words per style, the words that every style takes from a user (TRUE, FALSE) and
// the result buffers (7 characters for a word, 255 and a NUL for an item).
#include "values/logical.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace
{

struct StyleWords {
    const char *true_words[2];  // read as true; the first is the text for true
    const char *false_words[2]; // read as false; the first is the text for false
};

// Indexed by LogicalStyle - 1.
constexpr StyleWords style_words[] = {
    {{"TRUE", "T"}, {"FALSE", "F"}},
    {{"YES", "Y"}, {"NO", "N"}},
    {{"ON", "1"}, {"OFF", "0"}},
    {{"JA", "J"}, {"NEIN", "N"}},
};

// What a user may type in every style, whatever its own words.
constexpr StyleWords typed_in_every_style = style_words[LS_TRUE_FALSE - 1];

const StyleWords *words_of(LogicalStyle style)
{
    if (style < LS_TRUE_FALSE || style > LS_JA_NEIN)
        return nullptr;
    return &style_words[style - 1];
}

// Whether text is the word or a beginning of it, without regard to case; *exact when it is the
// whole word.
bool begins(const char *word, const char *text, bool *exact)
{
    std::size_t i = 0;
    for (; text[i] != '\0'; ++i) {
        char c =
            text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (word[i] != c)
            return false;
    }
    *exact = word[i] == '\0';
    return true;
}

} // namespace

uint8_t logical_parse(const char *text, LogicalStyle style)
{
    const StyleWords *words = words_of(style);
    if (words == nullptr || text == nullptr)
        return 2;
    for (const char *word : words->true_words)
        if (std::strcmp(text, word) == 0)
            return 1;
    for (const char *word : words->false_words)
        if (std::strcmp(text, word) == 0)
            return 0;
    return 2;
}

uint8_t logical_parse_typed(const char *text, LogicalStyle style, LogicalStyle also)
{
    if (text == nullptr || text[0] == '\0')
        return 2;
    bool begins_true = false, begins_false = false;
    for (const StyleWords *words : {words_of(style), &typed_in_every_style, words_of(also)}) {
        if (words == nullptr)
            continue;
        for (int value = 0; value <= 1; ++value)
            for (const char *word : value == 1 ? words->true_words : words->false_words) {
                bool exact = false;
                if (!begins(word, text, &exact))
                    continue;
                if (exact)
                    return static_cast<uint8_t>(value);
                (value == 1 ? begins_true : begins_false) = true;
            }
    }
    if (begins_true && begins_false)
        return LOGICAL_AMBIGUOUS;
    return begins_true ? 1 : begins_false ? 0 : 2;
}

const char *logical_text(uint8_t value, LogicalStyle style, uint8_t width)
{
    static char text[7];
    const char *word;
    const StyleWords *words = words_of(style);
    if (words == nullptr)
        word = value != 0 ? "+++++" : "-----";
    else if (style == LS_ON_OFF && width == 1)
        word = value != 0 ? "1" : "0";
    else
        word = value != 0 ? words->true_words[0] : words->false_words[0];
    std::strncpy(text, word, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    return text;
}

const char *choice_item(uint16_t index, char separator, const char *list)
{
    static char item[CHOICE_ITEM_MAX + 1];
    item[0] = '\0';
    if (list == nullptr)
        return item;
    const char *p = list;
    for (; index != 0 && *p != '\0'; ++p)
        if (*p == separator)
            --index;
    if (*p == '\0')
        return item;
    size_t length = 0;
    while (p[length] != '\0' && p[length] != separator && length < sizeof item - 1)
        ++length;
    std::memcpy(item, p, length);
    item[length] = '\0';
    return item;
}
