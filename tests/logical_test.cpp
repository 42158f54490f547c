// Logical words per style, read and written, and items of choice lists.
#include <gtest/gtest.h>

#include <string>

#include "values/logical.h"

namespace
{

// Runs tables of cases through three functions: one reads a word as 1, 0 or 2 for not recognised,
// one gives the word for a value, and one takes a single item out of a separated list. The style
// decides what a text means, so 1 is true under on/off but unknown under true/false. A loop
// between the tables ties writing to reading by feeding the start of each written word back to the
// parser.
TEST(LogicalParse, WordsOfEachStyle)
{
    struct Row {
        const char *name;
        const char *text;
        uint8_t style;
        uint8_t expected;
    };
    // Words must match whole and in capitals: true, TRU and YES with a blank at either end give 2.
    // Since 2 is nonzero, a caller has to compare with it before using the result as a truth
    // value.
    const Row rows[] = {
        {"TRUE", "TRUE", LS_TRUE_FALSE, 1},
        {"T", "T", LS_TRUE_FALSE, 1},
        {"FALSE", "FALSE", LS_TRUE_FALSE, 0},
        {"F", "F", LS_TRUE_FALSE, 0},
        {"YES", "YES", LS_YES_NO, 1},
        {"Y", "Y", LS_YES_NO, 1},
        {"N under yes/no", "N", LS_YES_NO, 0},
        {"NO", "NO", LS_YES_NO, 0},
        {"ON", "ON", LS_ON_OFF, 1},
        {"1 under on/off", "1", LS_ON_OFF, 1},
        {"OFF", "OFF", LS_ON_OFF, 0},
        {"0 under on/off", "0", LS_ON_OFF, 0},
        {"JA", "JA", LS_JA_NEIN, 1},
        {"J", "J", LS_JA_NEIN, 1},
        {"N under ja/nein", "N", LS_JA_NEIN, 0},
        {"NEIN", "NEIN", LS_JA_NEIN, 0},
        // not recognised
        {"1 under true/false", "1", LS_TRUE_FALSE, 2},
        {"YES under true/false", "YES", LS_TRUE_FALSE, 2},
        {"lower case", "true", LS_TRUE_FALSE, 2},
        {"mixed case", "Yes", LS_YES_NO, 2},
        {"leading blank", " YES", LS_YES_NO, 2},
        {"trailing blank", "YES ", LS_YES_NO, 2},
        {"prefix of a word", "TRU", LS_TRUE_FALSE, 2},
        {"empty", "", LS_TRUE_FALSE, 2},
        {"style 0", "TRUE", 0, 2},
        {"style 5", "TRUE", 5, 2},
        {"style 5 with a minus word", "-----", 5, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(logical_parse(row.text, row.style), row.expected);
    }
    // A null text gives the same 2 as an unknown word.
    EXPECT_EQ(logical_parse(nullptr, LS_TRUE_FALSE), 2);
}

TEST(LogicalText, WordForValue)
{
    struct Row {
        const char *name;
        uint8_t value, style, width;
        const char *expected;
    };
    // Width matters only for on/off at exactly 1, where the digits replace the words; width 0
    // still gives OFF in full. The function does not cut a word to the width, as TRUE at width 1
    // shows. Bytes 2, 7 and 255 count as true just like 1.
    const Row rows[] = {
        {"true", 1, LS_TRUE_FALSE, 5, "TRUE"},
        {"false", 0, LS_TRUE_FALSE, 5, "FALSE"},
        {"any nonzero is true", 7, LS_TRUE_FALSE, 5, "TRUE"},
        {"byte 2 is true", 2, LS_YES_NO, 3, "YES"},
        {"no", 0, LS_YES_NO, 3, "NO"},
        {"on/off width 1 true", 1, LS_ON_OFF, 1, "1"},
        {"on/off width 1 false", 0, LS_ON_OFF, 1, "0"},
        {"on/off width 2 true", 1, LS_ON_OFF, 2, "ON"},
        {"on/off width 5 false", 0, LS_ON_OFF, 5, "OFF"},
        {"on/off width 0", 0, LS_ON_OFF, 0, "OFF"},
        {"ja", 255, LS_JA_NEIN, 4, "JA"},
        {"nein", 0, LS_JA_NEIN, 4, "NEIN"},
        {"true/false width 1 is not digits", 1, LS_TRUE_FALSE, 1, "TRUE"},
        {"unknown style false", 0, 9, 5, "-----"},
        {"unknown style true", 1, 0, 5, "+++++"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(logical_text(row.value, row.style, row.width), row.expected);
    }
}

// A word cut to one character is a word that reads back to the same value.
TEST(LogicalText, FirstCharacterReadsBack)
{
    // Stepping from the first style to the last relies on the style constants being consecutive.
    for (uint8_t style = LS_TRUE_FALSE; style <= LS_JA_NEIN; ++style)
        for (uint8_t value = 0; value <= 1; ++value) {
            // ON and OFF share their first letter, so this works for on/off only because width 1
            // gives 1 and 0 instead.
            std::string first(logical_text(value, style, 1), 1);
            EXPECT_EQ(logical_parse(first.c_str(), style), value)
                << "style " << int{style} << " value " << int{value};
        }
}

TEST(ChoiceItem, Items)
{
    struct Row {
        const char *name;
        uint16_t index;
        const char *list;
        const char *expected;
    };
    // Indexes count from 0, and an empty item still counts: in A^^C index 1 is empty and C is
    // index 2. An index past the end gives an empty string too, so the result alone does not tell
    // the two apart. A 16-bit value 0 less 1 wraps to 65535, which lies past the end as well.
    const Row rows[] = {
        {"first of three", 0, "A^B^C", "A"},
        {"middle", 1, "A^B^C", "B"},
        {"last", 2, "A^B^C", "C"},
        {"one past the end", 3, "A^B^C", ""},
        {"value 0 as index 65535", 65535, "A^B^C", ""},
        {"longer items", 1, "Cash^Card^Cheque", "Card"},
        {"empty second item", 1, "A^^C", ""},
        {"item after an empty one", 2, "A^^C", "C"},
        {"list begins with a separator", 0, "^B", ""},
        {"after a leading separator", 1, "^B", "B"},
        {"trailing separator leaves an empty item", 1, "A^", ""},
        {"empty list index 0", 0, "", ""},
        {"empty list index 5", 5, "", ""},
        {"single item", 0, "Only", "Only"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(choice_item(row.index, CHOICE_SEPARATOR, row.list), row.expected);
    }
    EXPECT_STREQ(choice_item(1, ',', "a,b"), "b");
    EXPECT_STREQ(choice_item(0, CHOICE_SEPARATOR, nullptr), "");
}

TEST(ChoiceItem, LongItemIsCutAtTheLongestList)
{
    std::string list = "A^" + std::string(CHOICE_ITEM_MAX + 50, 'x') + "^C";
    EXPECT_EQ(std::string(choice_item(1, CHOICE_SEPARATOR, list.c_str())),
              std::string(CHOICE_ITEM_MAX, 'x'));
    // Cutting item 1 must not disturb the count: the search still passes the whole long item up to
    // its separator, so C stays at index 2.
    EXPECT_STREQ(choice_item(2, CHOICE_SEPARATOR, list.c_str()), "C");
    // An item of exactly the limit comes back whole, which pins the boundary.
    std::string longest(CHOICE_ITEM_MAX, 'y');
    EXPECT_EQ(std::string(choice_item(0, CHOICE_SEPARATOR, longest.c_str())), longest);
}

} // namespace
