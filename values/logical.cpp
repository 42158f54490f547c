// Logical values as words of a LogicalStyle and back, and single items of choice lists. Owns
// the table of words per style and the result buffers (7 characters for a word, 255 and a NUL
// for an item).
#include "values/logical.h"

#include <cstring>

namespace {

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

const StyleWords *words_of(LogicalStyle style)
{
    if (style < LS_TRUE_FALSE || style > LS_JA_NEIN)
        return nullptr;
    return &style_words[style - 1];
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
    static char item[256];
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
