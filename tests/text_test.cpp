// Text of any script: the names a practice records, measured, normalized and converted; what is
// refused and why; the ASCII that a terminal without UTF-8 shows.
#include "ui/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Uses a 256-byte buffer that every row of the tables must fit, and builds the string from the
// returned length, not from a closing NUL. A negative return becomes "(refused)", so a table can
// hold the outcome of good and bad text in one string column.
std::string nfc(const std::string &text)
{
    char out[256];
    long n = text_nfc(text.data(), text.size(), out, sizeof out);
    return n < 0 ? "(refused)" : std::string(out, static_cast<size_t>(n));
}

// The text as code page 437 bytes, or why it is not one ("refused: ..." at its byte offset).
std::string cp437_of(const std::string &text)
{
    char out[256];
    int refusal = TEXT_OK;
    size_t at = 0;
    // The offset counts bytes of the UTF-8 input, not characters: in "Ærø" the Æ takes two bytes
    // and the r one, so the ø is refused at 3. Both out-parameters are read when the result is
    // negative and ignored otherwise.
    long n = text_to_cp437(text.data(), text.size(), out, sizeof out, &refusal, &at);
    if (n < 0)
        return "refused at " + std::to_string(at) + ": " + text_refusal_reason(refusal);
    return std::string(out, static_cast<size_t>(n));
}

// Holds the text mode at UTF-8 for one scope. The mode is shared by all tests of the program, so
// the destructor must put it back or later tests would measure in the wrong one. It goes back to
// TEXT_CP437, not to the mode found before, so an inner guard would end UTF-8 for an outer one
// too.
struct TextMode8 {
    TextMode8() { text_set_mode(TEXT_UTF8); }
    ~TextMode8() { text_set_mode(TEXT_CP437); }
};

TEST(TextTest, NamesOfEveryScriptAreMeasuredNormalizedAndConverted)
{
    const struct {
        const char *name;
        std::string text;
        // Screen columns, not bytes or characters: the four characters of "山田太郎" take 12 bytes and
        // 8 columns, while a letter with its combining marks takes a single column.
        int columns;
        // Differs from the text in the decomposed rows alone: e, U+0302 and U+0303 become the one
        // letter ễ. The micro sign stays itself, since NFC does not replace compatibility
        // characters, and so it still has its own byte in code page 437.
        std::string composed; // NFC
        // A refusal points at the base letter and not at a mark: in the decomposed "Nguyễn" the e
        // stands at byte 4 and its marks at 5 and 7, and the offset is 4, as in the precomposed
        // row.
        std::string cp437;    // as code page 437, or the refusal
    } rows[] = {
        {"Turkish", "Şahin", 5, "Şahin", "refused at 0: a character that code page 437 lacks"},
        {"Polish", "Łukasz", 6, "Łukasz", "refused at 0: a character that code page 437 lacks"},
        {"Vietnamese, precomposed", "Nguyễn", 6, "Nguyễn",
         "refused at 4: a character that code page 437 lacks"},
        {"Vietnamese, decomposed", "Nguye\u0302\u0303n", 6, "Nguyễn",
         "refused at 4: a character that code page 437 lacks"},
        {"Danish, the letter of a look-alike", "Søren", 5, "Søren",
         "refused at 1: a character that code page 437 lacks"},
        {"Danish with a glyph of the code page", "Ærø", 3, "Ærø",
         "refused at 3: a character that code page 437 lacks"},
        {"Greek", "Ελένη", 5, "Ελένη", "refused at 0: a character that code page 437 lacks"},
        {"Cyrillic", "Иванов", 6, "Иванов", "refused at 0: a character that code page 437 lacks"},
        {"Japanese, two columns a character", "山田太郎", 8, "山田太郎",
         "refused at 0: a character that code page 437 lacks"},
        {"Zoë", "Zoë", 3, "Zoë", "Zo\x89"},
        {"João", "João", 4, "João", "refused at 2: a character that code page 437 lacks"},
        {"Czech", "Dvořák", 6, "Dvořák", "refused at 3: a character that code page 437 lacks"},
        {"micro sign is not mu", "5µg", 3, "5µg", "5\xE6g"},
        {"mu is not the micro sign", "5μg", 3, "5μg",
         "refused at 1: a character that code page 437 lacks"},
        {"decomposed Müller in code page 437", "Mu\u0308ller", 6, "Müller", "M\x81ller"},
        {"box drawing and glyphs of control bytes", "═☺", 2, "═☺", "\xCD\x01"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text_width(row.text.data(), row.text.size()), row.columns);
        EXPECT_EQ(nfc(row.text), row.composed);
        EXPECT_EQ(cp437_of(row.text), row.cp437);
        // Printed if the check fails, to show where the text was refused. A value of 99 there
        // means that no offset was stored.
        size_t at = 99;
        EXPECT_EQ(text_check(row.text.data(), row.text.size(), &at), TEXT_OK) << at;
    }
}

TEST(TextTest, WhatWouldGarbleTheScreenIsRefusedWithItsReason)
{
    const struct {
        const char *name;
        std::string text;
        size_t at;
        int refusal;
    } rows[] = {
        {"emoji joined by ZWJ", "ab\U0001F468\u200D\U0001F469", 2, TEXT_EMOJI_SEQUENCE},
        {"emoji with a variation selector", "a\u2764\uFE0F", 1, TEXT_EMOJI_SEQUENCE},
        {"a flag", "\U0001F1E9\U0001F1EA", 0, TEXT_EMOJI_SEQUENCE},
        {"a skin tone", "\U0001F44D\U0001F3FD", 0, TEXT_EMOJI_SEQUENCE},
        {"right-to-left override", "ab\u202Ecd", 2, TEXT_BIDI},
        {"right-to-left isolate", "\u2067x", 0, TEXT_BIDI},
        {"zero-width space", "a\u200Bb", 1, TEXT_INVISIBLE},
        {"zero-width joiner alone", "\u200D", 0, TEXT_INVISIBLE},
        {"byte order mark", "\uFEFFab", 0, TEXT_INVISIBLE},
        {"soft hyphen", "Mül\u00ADler", 4, TEXT_INVISIBLE},
        {"line separator", "a\u2028", 1, TEXT_INVISIBLE},
        {"a combining mark with no base", "\u0301a", 0, TEXT_LONE_MARK},
        {"C0 control", "a\x1b[2J", 1, TEXT_CONTROL},
        {"C1 control", "a\u009B2J", 1, TEXT_CONTROL},
        {"DEL", "\x7f", 0, TEXT_CONTROL},
        {"invalid byte", "ab\xFF", 2, TEXT_NOT_UTF8},
        {"overlong form of a slash", "a\xC0\xAF", 1, TEXT_NOT_UTF8},
        {"overlong form of NUL", "\xE0\x80\x80", 0, TEXT_NOT_UTF8},
        {"a surrogate", "\xED\xA0\x80", 0, TEXT_NOT_UTF8},
        {"a sequence cut short", "ab\xE5\xB1", 2, TEXT_NOT_UTF8},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, TEXT_NOT_UTF8},
        {"unassigned", "\U000E0080", 0, TEXT_UNASSIGNED},
        {"a noncharacter", "\uFFFF", 0, TEXT_UNASSIGNED},
        {"a letter under more marks than a cell holds",
         "xe\u0300\u0301\u0302\u0303\u0304\u0305\u0306\u0307\u0308\u0309\u030A\u030B\u030C"
         "\u030D\u030E\u030F",
         1, TEXT_TOO_LONG},
        // characters that would join the ones beside them on the screen
        {"a lone Hangul jamo", "ab\uD7D1", 2, TEXT_JOINING},
        {"jamo that make no syllable", "\u1100\u1100", 0, TEXT_JOINING},
        {"a syllable with a trailing jamo that does not compose", "\uAC00\uD7D1", 0, TEXT_JOINING},
        {"a sign written before the next character", "a\u0D4Eb", 1, TEXT_JOINING},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // No row expects 99, the largest offset being 4, so a refusal that leaves the offset unset
        // fails the comparison below.
        size_t at = 99;
        EXPECT_EQ(text_check(row.text.data(), row.text.size(), &at), row.refusal);
        EXPECT_EQ(at, row.at);
        // Compares two truth values, so it checks both directions: malformed UTF-8 must stop
        // normalization, and every other refusal here must not. A bidi override, for instance,
        // normalizes although text_check refuses it.
        EXPECT_EQ(nfc(row.text) == "(refused)", row.refusal == TEXT_NOT_UTF8);
        // Shows that a refusal has a text other than the one for TEXT_OK; two refusals sharing one
        // text would still pass.
        EXPECT_STRNE(text_refusal_reason(row.refusal), text_refusal_reason(TEXT_OK));
    }
}

TEST(TextTest, GraphemesAreWholeCharactersWithTheirMarks)
{
    // 14 bytes in 8 graphemes: four letters of one byte, the e with two marks of two bytes each
    // (5), the n, the space, and 山 with 3 bytes in two columns.
    const std::string text = "Nguye\u0302\u0303n 山";
    const struct {
        size_t length;
        int width;
    } expected[] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {5, 1}, {1, 1}, {1, 1}, {3, 2}};
    size_t i = 0;
    for (const auto &e : expected) {
        // Each step starts where the previous length ended, so one wrong length shifts all the
        // steps after it; the offset in the messages tells where it began.
        TextGrapheme g = text_next(text.data() + i, text.size() - i);
        EXPECT_EQ(g.length, e.length) << "at " << i;
        EXPECT_EQ(g.width, e.width) << "at " << i;
        EXPECT_EQ(g.refusal, TEXT_OK);
        i += g.length;
    }
    EXPECT_EQ(i, text.size());
    // Empty input gives length 0, so a loop that advances by the length has to test for the end of
    // the text itself or it would never finish.
    EXPECT_EQ(text_next(text.data(), 0).length, 0u);
}

TEST(TextTest, CharactersOfCellsComeBackAsTheirText)
{
    const struct {
        const char *name;
        std::string grapheme;
        // The stored form, which may differ from the input: jamo come back as one syllable, and a
        // refused character as U+FFFD. A mark without a composed form stays behind its letter.
        std::string utf8; // of its character
        int width;
        int cp437;
    } rows[] = {
        {"ASCII", "A", "A", 1, 'A'},
        {"a glyph of code page 437", "é", "é", 1, 0x82},
        {"a letter it lacks", "ř", "ř", 1, -1},
        {"decomposed, stored composed", "u\u0308", "ü", 1, 0x81},
        {"wide", "山", "山", 2, -1},
        {"a letter with a mark of no composed form", "q\u0303", "q\u0303", 1, -1},
        {"Hangul in jamo, composed", "\u1100\u1161", "가", 2, -1},
        {"a refused one stands as U+FFFD", "\u202E", "\uFFFD", 1, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TextChar ch = text_char_of(row.grapheme.data(), row.grapheme.size());
        char out[TEXT_GRAPHEME_MAX + 1];
        EXPECT_EQ(std::string(out, text_char_utf8(ch, out)), row.utf8);
        EXPECT_EQ(text_char_width(ch), row.width);
        EXPECT_EQ(text_char_to_cp437(ch), row.cp437);
        // Equal characters must have equal values however they were written, so that cells can be
        // compared with ==. Here u with U+0308 and the ready-made ü give the same value.
        EXPECT_EQ(text_char_of(row.utf8.data(), row.utf8.size()), ch) << "one character, one value";
    }
    // Code page 437 bytes below 0x80 are their own characters, their glyphs included.
    char out[TEXT_GRAPHEME_MAX + 1];
    EXPECT_EQ(std::string(out, text_char_utf8(text_char_from_cp437(0x01), out)), "☺");
    EXPECT_EQ(text_char_to_cp437(text_char_from_cp437(0xCD)), 0xCD);
}

TEST(TextTest, TerminalsWithoutUtf8ShowALetterOrAQuestionMark)
{
    const struct {
        std::string grapheme;
        // One cell can show one character, so ß gives a single 's' here, while text_fold below
        // writes "ss". Letter case is kept, and a character with no Latin base letter becomes '?'.
        char ascii;
    } rows[] = {
        {"Ł", 'L'}, {"ø", 'o'}, {"Ø", 'O'}, {"ř", 'r'},  {"ễ", 'e'},  {"Ş", 'S'},
        {"đ", 'd'}, {"ß", 's'}, {"И", '?'}, {"山", '?'}, {"Ａ", 'A'}, {"q\u0303", 'q'},
    };
    for (const auto &row : rows)
        EXPECT_EQ(text_char_ascii(text_char_of(row.grapheme.data(), row.grapheme.size())),
                  row.ascii)
            << row.grapheme;
}

TEST(TextTest, NamesAreFoldedWithoutCaseOrAccentsInTheirOwnScript)
{
    const struct {
        // One letter may fold to two, as ß to "ss" and Æ to "ae", and the final sigma folds to the
        // ordinary one, so the place in a word does not matter. Invalid bytes are dropped and the
        // text goes on after them. That row's literal is split because "\xC3b" would be read as
        // one longer hex escape.
        std::string text, folded;
    } rows[] = {
        {"Müller", "muller"},
        {"MU\u0308LLER", "muller"}, // decomposed
        {"Şahin", "sahin"},
        {"Łukasz", "lukasz"},
        {"Nguyễn", "nguyen"},
        {"Ørsted", "orsted"},
        {"Straße Æbelø ƒ", "strasse aebelo f"},
        {"İstanbul", "istanbul"},
        {"Ελένη Νίκος", "ελενη νικοσ"},
        {"ИВАНОВ Иванов", "иванов иванов"},
        {"Ivanov", "ivanov"}, // no script written in another
        {"山田 太郎", "山田 太郎"},
        {"한국", "한국"}, // Hangul syllables composed again
        {"a\xFF\xC3"
         "b",
         "ab"},
    };
    for (const auto &row : rows) {
        char out[64];
        EXPECT_EQ(text_fold(row.text.data(), row.text.size(), out, sizeof out), row.folded.size())
            << row.text;
        EXPECT_EQ(std::string(out), row.folded) << row.text;
    }
    // Room for two Cyrillic letters of two bytes each and the closing NUL. The result counts the 4
    // bytes written, not the 12 that the whole name would need.
    char small[5];
    EXPECT_EQ(text_fold("Иванов", std::strlen("Иванов"), small, sizeof small), 4u);
    EXPECT_STREQ(small, "ив") << "cut at a whole character";
}

TEST(TextTest, TheToolkitsTextsAreMeasuredInTheProgramsMode)
{
    // Code page 437: one column a byte, whatever the byte.
    EXPECT_EQ(text_columns("M\x81ller"), 6);
    EXPECT_EQ(text_columns("Müller"), 7);
    // Two bytes end in the middle of the UTF-8 ü, which is right in this mode, where each byte is
    // a character of its own.
    EXPECT_EQ(text_fit("Müller", 2), 2u);
    char out[64];
    EXPECT_EQ(text_pad(out, sizeof out, "abc", 5), 5u);
    EXPECT_STREQ(out, "abc  ");

    // Lives until the end of the test, so the code page 437 checks have to stand above it.
    TextMode8 utf8;
    EXPECT_EQ(text_columns("Müller"), 6);
    // Two wide characters make 4 columns, the space 1 and the six letters 6.
    EXPECT_EQ(text_columns("山田 Łukasz"), 11);
    int taken = 0;
    // The result is in bytes and the last argument receives columns: "Dvoř" is 5 bytes in 4
    // columns, as ř takes two bytes.
    EXPECT_EQ(text_fit("Dvořák", 4, &taken), 5u);
    EXPECT_EQ(taken, 4);
    // A wide character that the last column would cut is left out, and its column blank.
    EXPECT_EQ(text_fit("山田", 3, &taken), 3u);
    EXPECT_EQ(taken, 2);
    text_pad(out, sizeof out, "山田", 3);
    EXPECT_STREQ(out, "山 ");
    text_pad(out, sizeof out, "Łukasz", 3);
    EXPECT_STREQ(out, "Łuk");
    // A buffer too small for the text keeps whole characters.
    EXPECT_EQ(text_pad(out, 4, "山田", 4), 3u);
    EXPECT_STREQ(out, "山");
}

TEST(TextTest, CodePage437TextBecomesTheUtf8OfItsGlyphs)
{
    char out[32];
    // Nine bytes in and 14 out: "Müller" takes 7, the space 1, and ═ and ☺ 3 each.
    EXPECT_EQ(text_from_cp437("M\x81ller \xCD\x01", 9, out, sizeof out), 14);
    EXPECT_STREQ(out, "Müller ═☺");
    EXPECT_EQ(text_from_cp437("\xCD\xCD", 2, out, 6), -1) << "6 bytes do not hold ══ and a NUL";
    // After a failure the buffer holds an empty string, not the one ═ that would have fitted.
    EXPECT_STREQ(out, "");
}

} // namespace
