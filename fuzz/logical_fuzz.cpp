// Fuzz target: logical_parse on arbitrary text in every style and a few outside them, and
// choice_item on the same bytes as a list. A word that reads as a value must be a word that
// logical_text gives for that value; an item is never longer than CHOICE_ITEM_MAX bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "values/logical.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    // The functions take C strings: the text ends at the first NUL.
    const auto *chars = reinterpret_cast<const char *>(data);
    std::string text(chars, strnlen(chars, size));
    for (int style = 0; style <= 5; ++style) {
        uint8_t value = logical_parse(text.c_str(), static_cast<LogicalStyle>(style));
        if (value > 2)
            std::abort();
        if (value == 2)
            continue;
        if (style < LS_TRUE_FALSE || style > LS_JA_NEIN)
            std::abort();
        // The long word and the one-letter word both read back as the same value.
        std::string word = logical_text(value, static_cast<LogicalStyle>(style), 8);
        std::string letter = logical_text(value, static_cast<LogicalStyle>(style), 1);
        if (logical_parse(word.c_str(), static_cast<LogicalStyle>(style)) != value ||
            logical_parse(letter.c_str(), static_cast<LogicalStyle>(style)) != value)
            std::abort();
        if (text != word && text.size() > 1)
            std::abort();
    }
    const char separator = !text.empty() ? text[0] : CHOICE_SEPARATOR;
    for (uint16_t index = 0; index < 4; ++index) {
        const char *item = choice_item(index, separator, text.c_str());
        if (std::strlen(item) > CHOICE_ITEM_MAX)
            std::abort();
        if (separator != 0 && std::strchr(item, separator) != nullptr)
            std::abort();
    }
    return 0;
}
