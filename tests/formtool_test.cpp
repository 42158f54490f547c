// Tests of form sources: compile and dump round trips, the compile errors with their places, and
// the reasons that check gives for refused files. Fixture files are built byte by byte here.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "form_source/form_source.h"
#include "forms/form.h"
#include "forms/form_file.h"
#include "tests/form_bytes.h"
#include "tests/form_round_trip.h"
#include "tests/scratch_dir.h"
#include "tests/utf8_mode.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "values/date.h"
#include "values/logical.h"

namespace
{

// An open FILE holding the bytes; closed by the caller.
std::FILE *file_of(const std::string &bytes)
{
    // The temporary file is gone once it is closed. The write takes its length from the string, so
    // zero bytes inside a form file reach the reader as they are.
    std::FILE *f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // The write leaves the position at the end; without the rewind a reader would meet the end of
    // the file at once.
    std::rewind(f);
    return f;
}

// Compiles a source that the test expects to be right. A refusal is reported with the compiler's
// messages but does not stop the caller, which then goes on with empty bytes, as a failed compile
// leaves its output alone.
std::string compile_ok(const std::string &source)
{
    std::string bytes, errors;
    EXPECT_EQ(form_source_compile(source, "t.toml", &bytes, &errors), 1) << errors;
    return bytes;
}

// dump of the file's form as form_file_read_stored leaves it.
std::string dump_of(const std::string &bytes, bool ascii_only = false)
{
    // This goes through the stored read, not the one that load() uses, because a dump has to give
    // back what the file says: a date held as the code for YESTERDAY comes out as that word and
    // not as the day it means today.
    std::FILE *f = file_of(bytes);
    Form form{};
    FormFileError error{};
    int read = form_file_read_stored(f, &form, &error);
    std::fclose(f);
    EXPECT_EQ(read, 1) << form_source_refusal(error);
    // A refused file gives an empty text, so a caller that compares dumps fails as well. The form
    // is freed on both ways out, since the tests that count live blocks would otherwise see it.
    std::string text = read == 1 ? form_source_dump(&form, ascii_only) : "";
    form_free(&form);
    return text;
}

// Reads the bytes as a program would load a form. After true the caller owns what the form holds
// and has to call form_free, or a later check of mem_live_blocks() against 0 fails.
bool load(const std::string &bytes, Form *form)
{
    std::FILE *f = file_of(bytes);
    FormFileError error{};
    int read = form_file_read(f, form, &error);
    std::fclose(f);
    return read == 1;
}

// Every loaded member of two forms, the limits as far as the type uses them.
void expect_same_form(const Form &a, const Form &b)
{
    // The difference comes back as a text, empty for equal forms, so a failure names what differs
    // and not merely that something does.
    EXPECT_EQ(form_difference(a, b), "");
}

// A form without fields.
const char good_form[] = "[form]\nwidth = 20\nheight = 4\n";

// A source with every type, the date words, limits out of force, odd flags and glyphs.
const char rich_source[] = R"(
[form]
width = 60
height = 12
colour = "yellow on blue"
frame = "double"

[[field]]
type = "text"
col = 1
row = 1
value = "Name: ☺ ░▒▓ \"quoted\" \\"
colour = "light gray on blue"
flags = ["protected"]

[[field]]
name = "count"
type = "number"
col = 30
row = 1
width = 6
min = -99999
max = 999999
value = -42
colour = 0x9E
flags = ["mark1", "mark2", "mark3", "hidden"]

[[field]]
name = "price"
type = "decimal"
col = 1
row = 2
width = 10
decimals = 2
min = -0.0
has_min = false
max = 1e300
value = 0.1

[[field]]
name = "due"
type = "date"
col = 1
row = 3
style = "month-first"
min = "YESTERDAY"
max = "TOMORROW"
value = "TODAY"

[[field]]
name = "born"
type = "date"
col = 12
row = 3
min = "01.01.01"
max = 50000
value = "31.12.99"

[[field]]
name = "nodate"
type = "date"
col = 22
row = 3
width = 0
min = "TODAY"
has_min = false
value = 0

[[field]]
name = "paid"
type = "logical"
col = 1
row = 4
width = 3
style = "yes-no"
value = 2
has_min = true

[[field]]
name = "pay"
type = "choice"
col = 1
row = 5
width = 6
value = 2
items = ["Cash", "Card", "", "Bank"]

[[field]]
name = "none"
type = "choice"
col = 10
row = 5
width = 4
items = []
count = 3

[[field]]
name = "NOTE"
type = "text"
col = 1
row = 6
width = 20
extra = "kept for the program"
has_text = true

[[field]]
name = "odd"
type = 9
col = 1
row = 7
width = 4
style = 7
decimals = 3
flags = 255
has_text = true
has_extra = true
has_max = true
)";

// The source itself cannot be compared with the dump, as its layout and spelling are free. So the
// source is compiled, dumped and compiled again: the two compiled files must match byte for byte,
// and a dump of the second must repeat the first dump's text.
TEST(FormSourceRoundTrip, DumpThenCompileGivesTheSameBytes)
{
    std::ifstream shipped(MEDOFFICE_SOURCE_DIR "/app/forms/pulldown.toml");
    ASSERT_TRUE(shipped.good());
    std::stringstream pulldown;
    pulldown << shipped.rdbuf();
    struct Row {
        const char *name;
        std::string source;
    } rows[] = {
        {"every type and member", rich_source},
        {"the shipped status form", pulldown.str()},
        {"no fields", "[form]\nwidth = 3\nheight = 3\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string first = compile_ok(row.source);
        std::string text = dump_of(first);
        std::string second = compile_ok(text);
        EXPECT_EQ(first, second) << text;
        EXPECT_EQ(dump_of(second), text);
    }
}

// Pins the places of the first version's layout: a file header of 59 bytes, a form header of 12
// from byte 59, and the first record at byte 71. A record has 48 bytes, so the first field's text
// starts at byte 119. Compile and read could agree on a wrong layout and still pass the round
// trips; these fixed offsets catch that.
TEST(FormSourceRoundTrip, CompiledBytesFollowTheFileLayout)
{
    std::string b = compile_ok(rich_source);
    ASSERT_GT(b.size(), 71u + 48u);
    // These four letters, at 0, 22, 24 and 41, are the signature that the reader checks;
    // FileBuilder below sets the same four.
    EXPECT_EQ(b[0], 'T');
    EXPECT_EQ(b[22], '2');
    EXPECT_EQ(b[24], '3');
    EXPECT_EQ(b[41], 'K');
    EXPECT_EQ(b[59], 11); // field count, little-endian
    EXPECT_EQ(b[60], 0);
    // A colour is one byte with the background in the high four bits: blue is 1 and yellow 14,
    // which gives 0x1E. The label's light gray (7) on blue gives 0x17 in the same way.
    EXPECT_EQ(static_cast<uint8_t>(b[61]), 0x1E);
    // The file holds the height before the width, the other way round from the source.
    EXPECT_EQ(b[65], 12); // height
    EXPECT_EQ(b[66], 60); // width
    EXPECT_EQ(b[67], 2);  // double frame
    // The label: type text, width of its text, initial text in code page 437 after the record.
    const char *rec = b.data() + 71;
    EXPECT_EQ(rec[9], FT_TEXT);
    EXPECT_EQ(static_cast<uint8_t>(rec[36]), 0x17);
    EXPECT_EQ(rec[38], FF_PROTECTED);
    EXPECT_EQ(rec[17], 1);
    // The source gives the label no width, so the compiler took the length of its text, 22
    // characters of one byte each. The inner cast keeps a width above 127 from turning negative
    // where char is signed.
    std::string label(rec + 48, static_cast<std::size_t>(static_cast<uint8_t>(rec[10])));
    EXPECT_EQ(label, "Name: \x01 \xB0\xB1\xB2 \"quoted\" \\");

    Form form{};
    ASSERT_TRUE(load(b, &form));
    // The fields count from 0 in source order, so index 1 is "count" and index 9 is "NOTE"; a
    // field put into rich_source before these shifts the numbers below.
    EXPECT_EQ(form.fields[1]->value.number, -42);
    EXPECT_EQ(form.fields[1]->attr, 0x9E);
    EXPECT_EQ(form.fields[2]->value.decimal, 0.1);
    // Day 1 is 1900-01-01. The years 1900 to 1999 have 100 times 365 days and 24 leap days, so
    // 31.12.99 is day 36524. 1900 was no leap year, which makes 01.01.01 day 366.
    EXPECT_EQ(form.fields[4]->value.date, 36524);
    EXPECT_EQ(form.fields[4]->min.date, 366);
    EXPECT_EQ(form.fields[7]->choice_count, 4);
    // The empty third item stays as two separators side by side and counts as an item, so the
    // positions of the later ones do not move.
    EXPECT_STREQ(form.fields[7]->choice_list, "Cash^Card^^Bank");
    EXPECT_STREQ(form.fields[9]->extra_text, "kept for the program");
    // The source sets has_text without a value, so the field must load with an empty text; a null
    // pointer would fail this comparison.
    EXPECT_STREQ(form.fields[9]->value.text, "");
    form_free(&form);
}

// ---- The second version -------------------------------------------------------------------

// A form whose texts need the second version: names and texts of several scripts, wide
// characters, items and an extra text.
const char any_script_source[] = R"(
[form]
width = 40
height = 6

[[field]]
type = "text"
col = 1
row = 1
value = "Имя: 山田"
flags = ["protected"]

[[field]]
name = "ñame"
type = "text"
col = 12
row = 1
width = 12
value = "Nguyễn"
extra = "Ελένη \"q\" \\"

[[field]]
name = "kasse"
type = "choice"
col = 1
row = 2
width = 8
items = ["Şahin", "Łukasz", "Zoë"]
value = 3
)";

// The literal is split because C and F are hexadecimal digits: written in one piece, the escape
// \x89 would swallow them. Together the parts make the eight bytes that open a file of the second
// version.
const char v2_signature[] = "\x89"
                            "CFO2\r\n\x1A";

// A text field of the source's form with `rest` as its further lines.
std::string text_field(const std::string &rest)
{
    return std::string(good_form) + "[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\n" + rest;
}

// Without a version in the source the compiler picks the first one as long as code page 437 can
// hold the texts, and the second otherwise. The rows stand on both sides of that choice: a
// decomposed ü is composed first and still fits, while ø has no character there and moves the form
// to version 2.
TEST(FormSourceVersion2, CompiledWhereATextNeedsItAndRoundTrips)
{
    Utf8Mode utf8;
    // The check after the loop takes the decomposed letter's row as rows[4], so new rows belong
    // below it or that index has to change with them.
    struct Row {
        const char *name;
        std::string source;
        int version;
    } rows[] = {
        {"texts of any script", any_script_source, 2},
        {"asked for", std::string(good_form) + "version = 2\n", 2},
        {"asked for the first", std::string(good_form) + "version = 1\n", 1},
        {"every type and member", rich_source, 1},
        {"a decomposed letter that code page 437 has composed",
         text_field("value = \"Mu\\u0308ller\"\n"), 1},
        {"a letter that only looks like a glyph", text_field("value = \"Søren\"\n"), 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string first = compile_ok(row.source);
        ASSERT_GT(first.size(), 8u);
        // Comparing two truth values tests both directions: a form of version 2 must have this
        // signature, and one of version 1 must not.
        EXPECT_EQ(first.compare(0, 8, v2_signature) == 0, row.version == 2);
        EXPECT_EQ(first[0] == 'T', row.version == 1);
        std::string text = dump_of(first);
        // The dump has to name version 2. A form of version 2 whose texts all fit code page 437,
        // like the "asked for" row, would otherwise compile back to version 1 and different bytes.
        EXPECT_EQ(text.find("version = 2\n") != std::string::npos, row.version == 2) << text;
        EXPECT_FALSE(holds_controls(text)) << text;
        EXPECT_EQ(compile_ok(text), first) << text;
        EXPECT_EQ(compile_ok(dump_of(first, true)), first);
    }
    // The decomposed ü went in as code page 437's byte of ü.
    EXPECT_EQ(compile_ok(rows[4].source).substr(71 + 48, 6), "M\x81ller");
}

TEST(FormSourceVersion2, AVersionGivenOverridesTheSource)
{
    Utf8Mode utf8;
    std::ifstream shipped(MEDOFFICE_SOURCE_DIR "/app/forms/card.toml");
    std::stringstream card;
    card << shipped.rdbuf();
    std::string v1, v2, errors;
    ASSERT_EQ(form_source_compile(card.str(), "card.toml", &v2, &errors), 1) << errors;
    // The last argument is the version wanted, which goes before the one the source names; the
    // null before it means that no warnings are collected.
    ASSERT_EQ(form_source_compile(card.str(), "card.toml", &v1, &errors, nullptr, 1), 1) << errors;
    EXPECT_EQ(v2.compare(0, 8, v2_signature), 0) << "the card asks for version 2";
    EXPECT_EQ(v1[0], 'T');
    Form first{}, second{};
    ASSERT_TRUE(load(v1, &first));
    ASSERT_TRUE(load(v2, &second));
    // The two files store their texts in different encodings, yet the loaded forms must be equal,
    // so a program need not know which version it read.
    EXPECT_EQ(form_difference(first, second), "");
    form_free(&first);
    form_free(&second);
    EXPECT_EQ(form_source_compile(good_form, "t.toml", &v2, &errors, nullptr, 2), 1);
    EXPECT_EQ(v2.compare(0, 8, v2_signature), 0);
    // An override does not lose text: a source that code page 437 cannot hold is refused with
    // result 2 when version 1 is demanded.
    EXPECT_EQ(form_source_compile(any_script_source, "t.toml", &v1, &errors, nullptr, 1), 2);
    EXPECT_NE(errors.find("which code page 437 has no character for"), std::string::npos) << errors;
}

// Walks the second version by hand. The form header stays at byte 59, but its additions follow at
// 71 with a length of two bytes, so the first record starts at 73. After a record come the text's
// length, the text and the field's own additions, which is why the place of the second record
// depends on the first one's text.
TEST(FormSourceVersion2, CompiledBytesFollowTheLayout)
{
    Utf8Mode utf8;
    std::string b = compile_ok(any_script_source);
    // Reads 16 bits with the low byte first. The casts to uint8_t stop a byte above 127 from being
    // extended with ones, which would spoil the other half.
    auto word = [&b](std::size_t at) {
        return static_cast<std::size_t>(static_cast<uint8_t>(b[at]) |
                                        static_cast<uint8_t>(b[at + 1]) << 8);
    };
    EXPECT_EQ(b.substr(0, 8), v2_signature);
    // Zeros fill the space from the signature to byte 59, so the form header stands at the same
    // offset in both versions.
    EXPECT_EQ(b.substr(8, 51), std::string(51, '\0'));
    EXPECT_EQ(word(59), 3u); // fields
    EXPECT_EQ(word(71), 0u); // the form's additions
    std::size_t at = 73;     // the label's record
    // The width counts columns and the length below counts bytes: "Имя: " takes five columns and
    // the two wide characters four, nine in all, while the same text has 6 + 2 + 6 = 14 bytes.
    EXPECT_EQ(b[at + 10], 9) << "its width in columns: 山田 takes four";
    at += 48;
    const std::string label = "Имя: 山田";
    EXPECT_EQ(word(at), label.size());
    EXPECT_EQ(b.substr(at + 2, label.size()), label);
    at += 2 + label.size();
    EXPECT_EQ(word(at), 0u); // the label's additions
    at += 2;
    // The name ñame has five bytes in UTF-8, as ñ takes two. The explicit length 6 brings the
    // closing NUL into the comparison; a plain literal would stop before it.
    EXPECT_EQ(b.substr(at, 6), std::string("ñame\0", 6));

    Form form{};
    ASSERT_TRUE(load(b, &form));
    EXPECT_STREQ(form.fields[1]->value.text, "Nguyễn");
    EXPECT_STREQ(form.fields[1]->extra_text, "Ελένη \"q\" \\");
    EXPECT_STREQ(form.fields[2]->choice_list, "Şahin^Łukasz^Zoë");
    form_free(&form);
}

// The limits of version 2 count bytes in some places and columns in others. Επώνυμο is 7 letters
// but 14 bytes; three wide characters take 6 columns; ệ with one more mark is 3 + 2 = 5 bytes in
// one column, above the 4 allowed; and the items come to 1019 + 1 + 2 = 1022 bytes with their
// separator.
TEST(FormSourceVersion2, MistakesOfUtf8Texts)
{
    Utf8Mode utf8;
    struct Row {
        const char *name;
        std::string source;
        const char *expected;
    } rows[] = {
        {"a NUL", text_field("value = \"Ł\\u0000\"\n"),
         "'value' holds U+0000, which no text can hold"},
        {"a name of more than 8 bytes", text_field("name = \"Επώνυμο\"\nvalue = \"Ł\"\n"),
         "takes 14 bytes of UTF-8, more than the 8 of a name"},
        {"wider than its field", text_field("width = 5\nvalue = \"山田太\"\n"),
         "the text has 6 columns, more than the field's width 5"},
        {"more bytes than its width holds", text_field("width = 1\nvalue = \"ệ\\u0301\"\n"),
         "more than the field's width 1 holds (4 a column)"},
        {"items too long",
         std::string(good_form) + "[[field]]\ntype = \"choice\"\ncol = 1\nrow = 1\nwidth = 4\n" +
             "items = [\"" + std::string(1019, 'x') + "\", \"Ł\"]\n",
         "the items take 1022 bytes of UTF-8 with their separators, more than 1020"},
        {"code page 437 asked for",
         std::string(good_form) + "version = 1\n[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\n" +
             "value = \"Łukasz\"\n",
         "'value' holds U+0141, which code page 437 has no character for (a form of version 2 "
         "holds it)"},
        {"no such version", std::string(good_form) + "version = 3\n", "'version'"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors;
        EXPECT_EQ(form_source_compile(row.source, "t.toml", &bytes, &errors), 2);
        EXPECT_NE(errors.find(row.expected), std::string::npos) << errors;
        EXPECT_FALSE(holds_controls(errors)) << errors;
    }
}

// Such characters are a warning and not a mistake: the result is 1 and the file holds them
// unchanged. The Ł in the values puts the forms into version 2, as code page 437 lacks it. For the
// joined emoji the warning names the first character of the sequence, U+1F468, and not the joiner.
TEST(FormSourceVersion2, CharactersThatWouldBeRefusedCompileWithAWarning)
{
    Utf8Mode utf8;
    const struct {
        const char *name;
        std::string value; // a TOML string's inside
        const char *warning;
    } rows[] = {
        {"a bidirectional control", "Łab\\u202Ecd", "'value' holds U+202E, which is refused ("},
        {"a zero-width space", "Ł\\u200B", "'value' holds U+200B, which is refused ("},
        {"a lone combining mark", "\\u0301a Ł", "'value' holds U+0301, which is refused ("},
        {"a joined emoji", "Ł \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
         "'value' holds U+1F468, which is refused ("},
        {"a control character", "Ł\\u0001", "'value' holds U+0001, which is refused ("},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors, warnings;
        // An ASSERT, as the steps below dump and compile the bytes again, which means nothing if
        // this compile fails.
        ASSERT_EQ(form_source_compile(text_field("width = 12\nvalue = \"" + row.value + "\"\n"),
                                      "t.toml", &bytes, &errors, &warnings),
                  1)
            << errors;
        EXPECT_NE(warnings.find(row.warning), std::string::npos) << warnings;
        EXPECT_NE(warnings.find("the form shows U+FFFD for it"), std::string::npos) << warnings;
        // The warning has to name the character by its number; printed raw, the control could act
        // on the terminal that shows the message.
        EXPECT_FALSE(holds_controls(warnings)) << warnings;
        // The dump writes the character as its escape, which compiles to the same bytes.
        std::string text = dump_of(bytes);
        EXPECT_FALSE(holds_controls(text)) << text;
        EXPECT_EQ(compile_ok(text), bytes) << text;
    }
}

// The file is put together by hand so that the check meets the texts without the compiler before
// it. Byte 17 of a record says that an initial text follows; bytes 40 and 41 of the choice field
// are its value and its number of items.
TEST(FormSourceVersion2, CheckWarnsOfCharactersThatWouldBeRefused)
{
    Utf8Mode utf8;
    FormBytes f = FormBytes::v2(2, 0x07, 30, 5, 1);
    f.additions({});
    f.record(FieldRecord("t", FT_TEXT, 8).at(1, 1).byte(17, 1))
        .text2("ab\xE2\x80\xAE"
               "cd") // U+202E, a bidirectional control
        .additions({});
    f.record(FieldRecord("c", FT_CHOICE, 6).at(1, 2).byte(40, 1).byte(41, 2))
        .text2("Zoë^\xE2\x80\x8B") // U+200B, a zero-width space
        .additions({});
    const std::string bytes(f.bytes.begin(), f.bytes.end());
    std::FILE *file = file_of(bytes);
    std::string line;
    std::vector<std::string> warnings;
    // The result stays 1, since a warning does not make a file refused.
    EXPECT_EQ(form_source_check(file, &line, &warnings), 1);
    std::fclose(file);
    ASSERT_EQ(warnings.size(), 2u);
    // A search from the end limited to position 0 matches at the start alone, so this tests how
    // the warning begins. Bytes count from 1: after "ab" the control starts at byte 3.
    EXPECT_EQ(
        warnings[0].rfind("field 1 \"t\": the text holds U+202E at byte 3, which is refused (", 0),
        0u)
        << warnings[0];
    // The place counts through the whole item list and not within one item: Z, o, two bytes of ë
    // and the separator come first, so the space starts at byte 6.
    EXPECT_NE(warnings[1].find("the item list holds U+200B at byte 6"), std::string::npos)
        << warnings[1];
    // A dump writes them as escapes.
    std::string text = dump_of(bytes);
    EXPECT_NE(text.find(R"("ab\u202Ecd")"), std::string::npos) << text;
}

// ---- Hand-made files ----------------------------------------------------------------------

struct FileBuilder {
    // The file so far: the constructor writes both headers, and a test then appends records, each
    // followed at once by its texts. The field count is fixed in the constructor and is not
    // adjusted, so a test has to append as many records as it announced, unless it wants a short
    // file.
    std::string bytes;

    // The count is 16 bits wide so that a test can announce more fields than a form may have, such
    // as 129.
    explicit FileBuilder(uint16_t fields, uint8_t width = 30, uint8_t height = 8)
    {
        bytes.assign(FORM_FILE_HEADER_SIZE, '\0');
        // The noise shows that the reader ignores the header beside its signature. It has to be
        // written before the four letters below, or it would overwrite them.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(0xA5 ^ i); // header bytes of another origin
        bytes[0] = 'T';
        bytes[22] = '2';
        bytes[24] = '3';
        bytes[41] = 'K';
        // The form header from byte 59: the count with its low byte first, the colour at byte 61,
        // then height and width at bytes 65 and 66 and the frame at 67.
        const uint8_t head[12] = {static_cast<uint8_t>(fields),
                                  static_cast<uint8_t>(fields >> 8),
                                  0x70,
                                  0xEE,
                                  9,
                                  9,
                                  height,
                                  width,
                                  1,
                                  7,
                                  0xEE,
                                  0xEE};
        bytes.append(reinterpret_cast<const char *>(head), sizeof head);
    }
    // A record with the ignored bytes filled with noise; `set` fills in the members.
    std::string record(const char *name, uint8_t type, uint8_t width, uint8_t col, uint8_t row)
    {
        // A record starts as noise, and bytes not set below keep it, among them the limits from
        // byte 20 and the value from byte 40. A test that depends on those has to write them
        // itself.
        std::string r(48, '\x5A');
        // The name takes 9 bytes, 8 characters and a NUL. Clearing them first ends the name,
        // because the copy below leaves its NUL out; a name longer than 8 would run into the type
        // at byte 9.
        std::memset(r.data(), 0, 9);
        std::memcpy(r.data(), name, std::strlen(name));
        // For the name "n" byte 1 is the NUL and byte 2 becomes the x. With 7 characters the x
        // lands on byte 8, the last of the name; with 8 there is no room and it would hit the
        // type.
        if (std::strlen(name) < 8)
            r[std::strlen(name) + 1] = 'x'; // bytes after the NUL are not read
        r[9] = static_cast<char>(type);
        r[10] = static_cast<char>(width);
        r[11] = 0;
        r[12] = type == FT_DATE || type == FT_LOGICAL ? 1 : 0;
        r[13] = static_cast<char>(col);
        r[14] = static_cast<char>(row);
        // Four switches, all off here: byte 15 puts the minimum in force, 16 the maximum, 17
        // announces an initial text and 18 an extra text. Tests turn on what they need.
        for (int i = 15; i <= 18; ++i)
            r[static_cast<std::size_t>(i)] = 0;
        r[36] = 0x1F;
        r[38] = 0;
        return r;
    }
};

// Stores 16 bits with the low byte first. A number of 32 bits takes two calls, low half first:
// 1234 at byte 40 and 0 at byte 42.
void put16(std::string *r, std::size_t at, uint16_t v)
{
    (*r)[at] = static_cast<char>(v & 0xFF);
    (*r)[at + 1] = static_cast<char>(v >> 8);
}

// The dump drops noise, unread bytes and the bytes after a NUL, so the compiled file cannot equal
// the one made by hand. What must agree is the form that each of them loads.
TEST(FormSourceRoundTrip, HandMadeFileLoadsTheSameAfterDumpAndCompile)
{
    FileBuilder fb(6);
    std::string r = fb.record("label", FT_TEXT, 6, 1, 1);
    r[17] = 1;
    r[38] = FF_PROTECTED;
    fb.bytes += r + std::string("Abc\0zz", 6); // the text ends at its NUL, all 6 bytes are read

    r = fb.record("num", FT_NUMBER, 5, 8, 1);
    r[15] = 1;
    r[17] = 1; // no trailing text for a number
    // The minimum 10 is in force and the value 1234 lies above it. The maximum keeps its noise,
    // which does no harm as byte 16 is off.
    put16(&r, 20, 10);
    put16(&r, 22, 0);
    put16(&r, 40, 1234);
    put16(&r, 42, 0);
    fb.bytes += r;

    r = fb.record("day", FT_DATE, 8, 1, 2);
    r[15] = 0; // min holds the TODAY code, but is not in force
    put16(&r, 20, DATE_KW_TODAY);
    // The initial date is yesterday and the maximum tomorrow, so the field loads on whatever day
    // the test runs.
    r[16] = 1;
    put16(&r, 22, DATE_KW_TOMORROW);
    put16(&r, 40, DATE_KW_YESTERDAY);
    fb.bytes += r;

    r = fb.record("pick", FT_CHOICE, 5, 10, 2);
    r[40] = 1;
    r[41] = 2;
    // The first byte is the length of the list that follows: "Yes^No!" has 7 bytes. Byte 41 above
    // gives its two items and byte 40 the one chosen.
    fb.bytes += r + "\x07Yes^No!";

    r = fb.record("flag", FT_LOGICAL, 1, 20, 2);
    r[12] = LS_ON_OFF;
    r[40] = 1;
    fb.bytes += r;

    r = fb.record("memo", FT_TEXT, 4, 1, 3);
    r[18] = 1;
    fb.bytes += r + "\x03xyz";
    fb.bytes += "trailing bytes are never read";

    Form original{};
    ASSERT_TRUE(load(fb.bytes, &original));
    std::string text = dump_of(fb.bytes);
    std::string compiled = compile_ok(text);
    Form again{};
    ASSERT_TRUE(load(compiled, &again));
    expect_same_form(original, again);
    // Equal forms alone would not show how the dump got there. These look at the text itself: the
    // date stays a word, a limit out of force is still written with its switch, and the list is
    // split at its separator.
    EXPECT_NE(text.find("value = \"YESTERDAY\""), std::string::npos) << text;
    EXPECT_NE(text.find("has_min = false"), std::string::npos) << text;
    EXPECT_NE(text.find("items = [\"Yes\", \"No!\"]"), std::string::npos) << text;
    form_free(&original);
    form_free(&again);
    // This has to come after both calls of form_free; what is still counted here was left behind
    // by a read, a dump or a compile.
    EXPECT_EQ(mem_live_blocks(), 0);
}

// A random form file: every byte of the headers and records at random (names and colours of
// any bytes, any size and place), texts and item lists of any bytes, NaNs of any sign and
// payload. Many are loadable; date fields whose initial date lies outside their limits are not.
std::string random_form_file(std::mt19937 &rng)
{
    auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
    auto one_in = [&](unsigned n) { return rng() % n == 0; };
    auto text = [&](std::size_t n) {
        std::string t;
        // Separators turn up about once in 8 characters so that lists fall into several items, and
        // a NUL now and then ends a text before its counted length.
        for (std::size_t i = 0; i < n; ++i)
            t += static_cast<char>(one_in(8) ? '^' : one_in(30) ? '\0' : byte());
        return t;
    };
    // A double is a NaN when its eleven exponent bits are ones and its fraction is not zero. The
    // first part of the mask sets the exponent; the second sets either the top or the lowest bit
    // of the fraction, without which the result might be an infinity. Sign and payload stay
    // random.
    auto nan = [&] {
        uint64_t bits = uint64_t{byte()} << 56 | uint64_t{rng()} << 20 | rng();
        bits |= uint64_t{0x7FF0000000000000} | (one_in(2) ? uint64_t{0x0008000000000000} : 1);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    };
    const auto count = static_cast<uint16_t>(rng() % 9);
    FormBytes file(count, byte(), byte(), byte(), byte(), byte());
    for (uint16_t i = 0; i < count; ++i) {
        // Seven times out of eight the type is one of the six known ones; otherwise it is a random
        // byte, as a file may hold a type that no program knows.
        const uint8_t type = one_in(8) ? byte() : static_cast<uint8_t>(1 + rng() % 6);
        FieldRecord r("", type, 0);
        for (uint8_t &b : r.b)
            b = byte();
        // The loop above has overwritten the type that the constructor set, so it is put back
        // before the switches and values that depend on it.
        r.b[9] = type;
        for (int flag = 15; flag <= 18; ++flag) // mostly no or yes, sometimes another byte
            r.b[flag] = one_in(4) ? byte() : static_cast<uint8_t>(rng() % 2);
        if (type == FT_DECIMAL)
            for (int at : {20, 28, 40})
                if (one_in(3))
                    r.real(at, nan());
        // Half of the date fields get no initial date and no minimum. Random dates and limits
        // seldom agree, and without this few files with a date field would load.
        if (type == FT_DATE && one_in(2))
            r.word(40, 0).byte(15, 0);
        file.record(r);
        // The text is as long as the width byte says, and a counted text stays below 256 to fit
        // its length byte. So the files are complete, and a refusal comes from their values and
        // not from a missing end.
        if (type == FT_TEXT && r.b[17] != 0)
            file.init_text(text(r.b[10]), r.b[10]);
        if ((type == FT_TEXT && r.b[18] != 0) || type == FT_CHOICE)
            file.counted(text(rng() % 256));
    }
    return std::string(file.bytes.begin(), file.bytes.end());
}

// Files that do not load are passed over. For the others the form must survive dump and compile,
// and from there on the compiled bytes may not change again, whether the dump writes its
// characters plainly or as escapes.
TEST(FormSourceRoundTrip, EveryLoadableFileLoadsTheSameAfterDumpAndCompile)
{
    // The fixed seed makes the engine give the same numbers on each run, so the attempt in the
    // trace finds a failing file again.
    std::mt19937 rng(15);
    int loadable = 0;
    // The loop ends at 300 loaded files or at the first one that fails, so that one mistake is not
    // reported hundreds of times. The limit on attempts stops it if loading breaks altogether.
    for (int attempt = 0; loadable < 300 && attempt < 10000 && !HasFailure(); ++attempt) {
        std::string bytes = random_form_file(rng);
        Form original{};
        if (!load(bytes, &original))
            continue;
        ++loadable;
        SCOPED_TRACE("file " + std::to_string(attempt));
        std::string text = dump_of(bytes);
        EXPECT_FALSE(holds_controls(text)) << text;
        std::string compiled, errors;
        // Called directly and not through compile_ok, so that a refusal prints the dump beside the
        // errors.
        EXPECT_EQ(form_source_compile(text, "dump.toml", &compiled, &errors), 1) << errors << text;
        Form again{};
        if (load(compiled, &again)) {
            expect_same_form(original, again);
            // A file that compile wrote dumps to a source that compiles to its very bytes, also
            // with its glyphs written as escapes.
            EXPECT_EQ(compile_ok(dump_of(compiled)), compiled);
            std::string ascii = dump_of(bytes, true);
            EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](char c) {
                return static_cast<uint8_t>(c) < 0x80;
            })) << ascii;
            EXPECT_EQ(compile_ok(ascii), compiled);
        } else {
            ADD_FAILURE() << "the compiled dump does not load:\n" << text;
        }
        form_free(&original);
        form_free(&again);
    }
    // Without this the test would pass when hardly a file loads, having compared next to nothing.
    EXPECT_EQ(loadable, 300);
}

// The values are compared as bits, since a NaN is not equal even to itself. The list has both
// signs, a fraction with just its lowest bit set, one full of ones and one with a payload of its
// own.
TEST(FormSourceRoundTrip, NaNsKeepTheirSignAndPayload)
{
    const uint64_t nans[] = {0x7FF8000000000000, 0xFFF8000000000000, 0x7FF0000000000001,
                             0xFFFFFFFFFFFFFFFF, 0x7FF8000000000ABC};
    for (uint64_t bits : nans) {
        SCOPED_TRACE(bits);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        FormBytes file(1, 0x07, 20, 4, 1);
        // The same bits go into the minimum, put in force by byte 15, and into the value, because
        // the source writes the two under separate keys.
        file.record(FieldRecord("x", FT_DECIMAL, 5).at(1, 1).byte(15, 1).real(20, d).real(40, d));
        std::string text = dump_of(std::string(file.bytes.begin(), file.bytes.end()));
        Form form{};
        ASSERT_TRUE(load(compile_ok(text), &form)) << text;
        uint64_t value = 0, min = 0;
        std::memcpy(&value, &form.fields[0]->value.decimal, sizeof value);
        std::memcpy(&min, &form.fields[0]->min.decimal, sizeof min);
        EXPECT_EQ(value, bits) << text;
        EXPECT_EQ(min, bits) << text;
        form_free(&form);
    }
}

// ---- Compile errors -----------------------------------------------------------------------

TEST(FormSourceCompile, MistakesAreReportedWithTheirPlace)
{
    // Lines and columns count from 1, and good_form takes the first three lines. An unknown key is
    // placed at the key and a wrong value at the value: in "value = ..." that is column 9. The day
    // numbers end at 65532, which is 2079-06-02, so the day after it is refused as a text and so
    // is 65534 as a number.
    struct Row {
        const char *name;
        std::string source;
        const char *expected; // the first line of the report
    } rows[] = {
        {"unknown key",
         std::string(good_form) +
             "\n[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\nwidth = 3\ncolur = 7\n",
         "t.toml:10:1: unknown key 'colur' in field 1"},
        {"color spelt the other way", "[form]\nwidth = 20\nheight = 4\ncolor = 7\n",
         "t.toml:4:1: unknown key 'color' in [form] (did you mean 'colour'?)"},
        {"wrong type",
         std::string(good_form) +
             "\n[[field]]\ntype = \"number\"\ncol = \"2\"\nrow = 1\nwidth = 3\n",
         "t.toml:7:7: 'col' must be an integer, not a text"},
        {"a text longer than a field holds, without a width",
         std::string(good_form) + "[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\nvalue = \"" +
             std::string(300, 'M') + "\"\n",
         "t.toml:8:9: the text has 300 characters, more than the 255 that a field holds"},
        {"text longer than its width",
         std::string(good_form) +
             "[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\nwidth = 3\nvalue = \"long\"\n",
         "t.toml:9:9: the text has 4 characters, more than the field's width 3"},
        {"date that is not a date",
         std::string(good_form) +
             "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\nvalue = \"30.02.99\"\n",
         "t.toml:8:9: 'value': \"30.02.99\" is not a date; write YYYY-MM-DD, DD.MM.YY (day first), "
         "TODAY, TOMORROW or YESTERDAY"},
        {"date word in lower case",
         std::string(good_form) + "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\nmin = \"today\"\n",
         "t.toml:8:7: 'min': \"today\" is not a date; write YYYY-MM-DD, DD.MM.YY (day first), "
         "TODAY, TOMORROW or YESTERDAY"},
        {"date past the last day a file can hold",
         std::string(good_form) +
             "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\nmax = \"2079-06-03\"\n",
         "t.toml:8:7: 'max': \"2079-06-03\" is not a date; write YYYY-MM-DD, DD.MM.YY (day "
         "first), TODAY, TOMORROW or YESTERDAY"},
        {"TOML date before the first day",
         std::string(good_form) +
             "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\nmin = 1899-12-31\n",
         "t.toml:8:7: 'min': the date lies outside 1900-01-01 to 2079-06-02"},
        {"day number that is a date code",
         std::string(good_form) + "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\nvalue = 65534\n",
         "t.toml:8:9: 'value' is 65534, outside 0 to 65532"},
        {"initial date before its minimum",
         std::string(good_form) + "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\nmin = "
                                  "\"01.01.99\"\nvalue = \"31.12.98\"\n",
         "t.toml:9:9: the initial date lies before 'min', so the form would not load"},
        {"no date under a minimum",
         std::string(good_form) + "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\nmin = \"TODAY\"\n",
         "t.toml:4:1: the initial date lies before 'min', so the form would not load"},
        {"name too long",
         std::string(good_form) +
             "[[field]]\nname = \"ninechars\"\ntype = \"text\"\ncol = 1\nrow = 1\nwidth = 1\n",
         "t.toml:5:8: the name \"ninechars\" is longer than 8 characters"},
        {"unknown colour", std::string(good_form) + "colour = \"purple on blue\"\n",
         "t.toml:4:10: 'colour': \"purple on blue\" is not a colour; write \"FOREGROUND on "
         "BACKGROUND\" with PC colour names, e.g. \"yellow on blue\""},
        {"bright background", std::string(good_form) + "colour = \"blue on yellow\"\n",
         "t.toml:4:10: 'colour': the background must be one of the eight dark colours (black to "
         "light grey)"},
        {"unknown type", std::string(good_form) + "[[field]]\ntype = \"money\"\ncol = 1\nrow = 1\n",
         "t.toml:5:8: 'type': \"money\" is not one of \"number\", \"decimal\", \"text\", \"date\", "
         "\"logical\", \"choice\""},
        {"character outside code page 437 in a form of version 1",
         std::string(good_form) +
             "version = 1\n[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\nvalue = \"€\"\n",
         "t.toml:9:9: 'value' holds U+20AC, which code page 437 has no character for"},
        {"limit on a text field",
         std::string(good_form) +
             "[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\nwidth = 2\nmin = 1\n",
         "t.toml:9:7: a text field has no 'min'"},
        {"separator inside an item",
         std::string(good_form) +
             "[[field]]\ntype = \"choice\"\ncol = 1\nrow = 1\nwidth = 2\nitems = [\"a^b\"]\n",
         "t.toml:9:10: an item cannot hold '^', which separates the items"},
        {"no form table", "[[field]]\ntype = \"text\"\n",
         "t.toml:1:1: the source has no [form] table"},
        {"form wider than a byte", "[form]\nwidth = 256\nheight = 4\n",
         "t.toml:2:9: 'width' is 256, outside 0 to 255"},
        {"NaN text of no NaN",
         std::string(good_form) +
             "[[field]]\ntype = \"decimal\"\ncol = 1\nrow = 1\nwidth = 3\nvalue = \"nan(0x0)\"\n",
         "t.toml:9:9: 'value': \"nan(0x0)\" is not a number; a NaN of another sign or payload is "
         "written \"-nan\" or \"nan(0x8000000000001)\""},
        {"TOML syntax", "[form]\nwidth = = 3\n", "t.toml:2:9: "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The output starts with a text of its own so that the check below shows a failed compile
        // does not write to it.
        std::string bytes = "untouched";
        std::string errors;
        EXPECT_EQ(form_source_compile(row.source, "t.toml", &bytes, &errors), 2);
        EXPECT_EQ(bytes, "untouched");
        // The first line is cut to the length of the expected text before comparing. That lets the
        // last row give the place alone, as the wording after it belongs to the TOML parser.
        EXPECT_EQ(errors.substr(0, errors.find('\n')).substr(0, std::strlen(row.expected)),
                  row.expected)
            << errors;
    }
}

// Dates of any year from 1900 on, written in full as a text or as a TOML date; DD.MM.YY keeps
// the stored dates' reading (00 is 2000, 01 to 99 are 1901 to 1999). A dump writes them in full.
TEST(FormSourceCompile, DatesInFullFromAnyYear)
{
    const std::string source = std::string(R"([form]
width = 40
height = 5

[[field]]
name = "visit"
type = "date"
col = 1
row = 1
min = "2020-01-01"
max = 2026-12-31
value = "01.01.20"
has_min = false
)");
    // The short date 01.01.20 means 1920, which lies before the minimum of 2020. The form loads
    // because has_min = false takes that limit out of force.
    std::string bytes = compile_ok(source);
    Form form{};
    ASSERT_TRUE(load(bytes, &form));
    const FormField *f = form.fields[0];
    EXPECT_EQ(f->min.date, date_join(2020, 1, 1));
    EXPECT_EQ(f->max.date, date_join(2026, 12, 31));
    EXPECT_EQ(f->value.date, date_join(1920, 1, 1));
    form_free(&form);
    std::string text = dump_of(bytes);
    // The source wrote one date as a full text, one as a TOML date and one in the short form; the
    // dump writes the three alike, so the century can no longer be misread.
    for (const char *line :
         {"min = \"2020-01-01\"", "max = \"2026-12-31\"", "value = \"1920-01-01\""})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(compile_ok(text), bytes);
}

TEST(FormSourceCompile, EveryMistakeIsReportedInSourceOrder)
{
    std::string source = std::string(good_form) +
                         "[[field]]\ntype = \"text\"\ncol = \"30\"\nrow = 1\nwidth = 2\nbogus = 1\n"
                         "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\nvalue = \"1.1.99\"\n";
    std::string bytes, errors;
    ASSERT_EQ(form_source_compile(source, "t.toml", &bytes, &errors), 2);
    // The whole report is compared, so a mistake must not hide later ones or bring further
    // messages with it, and the errors of both fields stand in the order of their lines: 6, 9 and
    // 14.
    EXPECT_EQ(errors, "t.toml:6:7: 'col' must be an integer, not a text\n"
                      "t.toml:9:1: unknown key 'bogus' in field 1\n"
                      "t.toml:14:9: 'value': \"1.1.99\" is not a date; write YYYY-MM-DD, DD.MM.YY "
                      "(day first), "
                      "TODAY, TOMORROW or YESTERDAY\n");
}

TEST(FormSourceCompile, AtMost128Fields)
{
    std::string source = "[form]\nwidth = 20\nheight = 4\n";
    for (int i = 0; i < 129; ++i)
        source += "[[field]]\ntype = \"logical\"\ncol = 1\nrow = 1\nwidth = 1\n";
    std::string bytes, errors;
    ASSERT_EQ(form_source_compile(source, "t.toml", &bytes, &errors), 2);
    EXPECT_EQ(errors, "t.toml:644:1: field 129 is one too many: a form holds at most 128 fields\n");
}

// A form may be drawn badly and still be valid, so the result is 1 and the bytes load. The frame
// takes a column on either side and a row above and below: a form of 20 x 4 has 18 columns and 2
// rows inside. A field ends at column + width - 1, so 15 and 5 give 19, one too far.
TEST(FormSourceCompile, WhatCannotShowWellCompilesWithAWarning)
{
    const std::string number = "[[field]]\ntype = \"number\"\n";
    struct Row {
        const char *name;
        std::string source;
        const char *expected;
    } rows[] = {
        {"a field wider than any field shows",
         "[form]\nwidth = 132\nheight = 4\n[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\n"
         "width = 200\n",
         "t.toml:6:7: warning: field 1 at column 1 with 200 characters ends at column 200, outside "
         "the form, whose inside has 130 columns\n"
         "t.toml:8:9: warning: width 200 is more than a field shows: at most 131 characters\n"},
        {"a field past the right frame", good_form + number + "col = 15\nrow = 1\nwidth = 5\n",
         "t.toml:6:7: warning: field 1 at column 15 with 5 characters ends at column 19, outside "
         "the form, whose inside has 18 columns\n"},
        {"a field below the bottom frame", good_form + number + "col = 1\nrow = 3\nwidth = 5\n",
         "t.toml:7:7: warning: field 1 at row 3 is outside the form, whose inside has 2 rows\n"},
        {"a date field is 8 wide whatever its width",
         good_form + std::string("[[field]]\ntype = \"date\"\ncol = 12\nrow = 1\nwidth = 1\n"),
         "t.toml:6:7: warning: field 1 at column 12 with 8 characters ends at column 19, outside "
         "the form, whose inside has 18 columns\n"},
        {"a field on the frame", good_form + number + "col = 0\nrow = 0\nwidth = 1\n",
         "t.toml:6:7: warning: field 1 at column 0 is on the frame, left of the inside\n"
         "t.toml:7:7: warning: field 1 at row 0 is on the frame, above the inside\n"},
        {"a form without an inside", "[form]\nwidth = 2\nheight = 0\n",
         "t.toml:2:9: warning: 'width' is 2: a form of fewer than 3 columns has no inside, and its "
         "fields are not shown\n"
         "t.toml:3:10: warning: 'height' is 0: a form of fewer than 3 rows has no inside, and its "
         "fields are not shown\n"},
        {"a form wider than any screen", "[form]\nwidth = 133\nheight = 3\n",
         "t.toml:2:9: warning: 'width' is 133: a form wider than 132 columns fits on no screen\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors, warnings;
        EXPECT_EQ(form_source_compile(row.source, "t.toml", &bytes, &errors, &warnings), 1)
            << errors;
        // An exact comparison, so a needless second warning fails the row as well as a missing
        // one.
        EXPECT_EQ(warnings, row.expected);
        Form form{};
        EXPECT_TRUE(load(bytes, &form));
        form_free(&form);
    }
}

// The limits are checked on the plain text, before the TOML parser runs, so that a deep key or
// nesting does not reach it. The report is compared whole: one line, with nothing from the parser
// after it.
TEST(FormSourceCompile, SourcesTooLargeOrTooDeepAreRefusedBeforeParsing)
{
    // Makes a key of that many parts: dotted(3) is "a.a.a".
    auto dotted = [](int parts) {
        std::string key = "a";
        for (int i = 1; i < parts; ++i)
            key += ".a";
        return key;
    };
    // The place is that of the first thing beyond the limit. In the row of arrays the value starts
    // at column 5, so the seventeenth bracket stands at column 21; a table header's key begins at
    // column 2, after its bracket.
    struct Row {
        const char *name;
        std::string source;
        const char *expected;
    } rows[] = {
        {"a dotted key of 40,000 parts", dotted(40000) + " = 1\n",
         "t.toml:1:1: the key has more than 16 dotted parts\n"},
        {"a table header of 17 parts", good_form + ("[" + dotted(17) + "]\n"),
         "t.toml:4:2: the key has more than 16 dotted parts\n"},
        {"a key of an inline table", "x = {" + dotted(17) + " = 1}\n",
         "t.toml:1:6: the key has more than 16 dotted parts\n"},
        {"a quoted key of 300 characters", "\"" + std::string(300, 'k') + "\" = 1\n",
         "t.toml:1:1: the key is longer than 256 characters\n"},
        {"arrays 17 deep", "x = " + std::string(17, '[') + std::string(17, ']') + "\n",
         "t.toml:1:21: arrays and inline tables nest more than 16 deep\n"},
        {"a source of more than 1 MiB", std::string(FORM_SOURCE_MAX_BYTES + 1, '#'),
         "t.toml:1:1: the source has more than 1048576 bytes\n"},
        {"a character outside ASCII after a value", "x = 1 \u00e9\n",
         "t.toml:1:7: a character outside ASCII stands outside a string\n"},
        {"and in a bare key", "k\u00e9 = 1\n",
         "t.toml:1:2: a character outside ASCII stands outside a string\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors;
        EXPECT_EQ(form_source_compile(row.source, "t.toml", &bytes, &errors), 2);
        EXPECT_EQ(errors, row.expected);
    }
    // Dots, brackets and quotes inside strings and comments are neither keys nor nesting.
    compile_ok("# [[[[[[[[[[[[[[[[[ " + dotted(40) + "\n" + R"(form.width = 30
form . height = 4
[[field]]
type = "choice"
col = 1
row = 1
width = 2
items = [")" + dotted(40) +
               R"(", '[[[[[[[[[[[[[[[[[[', "\"{{{{{{{{{{{{{{{{{{",
  """
{{{{{{{{{{{{{{{{{{
""""", '''x"]]''''']
)");
}

// The escapes in the first two rows are TOML's own, so the compiler holds real control characters
// by the time it reports them. Printed as they are, they could clear the screen, change the title
// or split a message over several lines.
TEST(FormSourceCompile, TextsOfTheSourceAreShownEscaped)
{
    struct Row {
        const char *name;
        std::string source;
        const char *expected; // a part of the report
    } rows[] = {
        {"an unknown key and a colour that set the title and clear the screen",
         good_form + std::string(R"(colour = "\u001B[2J\u009B1m")"
                                 "\n"
                                 R"("\u001B]0;title\u0007" = 1)"
                                 "\n"),
         R"('colour': "\u001B[2J\u009B1m" is not a colour)"},
        {"a key that would break the report's lines", "[form]\n\"a\\nb\\rc\" = 1\n",
         R"(unknown key 'a\u000Ab\u000Dc' in [form])"},
        {"raw control bytes that TOML refuses", "[form]\nwidth = \x1b]52;c;eA==\x07\n",
         "t.toml:2:"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors;
        EXPECT_EQ(form_source_compile(row.source, "t.toml", &bytes, &errors), 2);
        // Checked on the whole report, as the expected part covers just a piece of it. In the last
        // row it is the sole check of the wording, which comes from the parser.
        EXPECT_FALSE(holds_controls(errors)) << errors;
        EXPECT_NE(errors.find(row.expected), std::string::npos) << errors;
    }
}

TEST(FormSourceShown, ControlCharactersAndBytesOutsideUtf8AreEscaped)
{
    struct Row {
        std::string text;
        bool ascii_only;
        const char *expected;
    } rows[] = {
        {R"(plain, "quoted" and \ kept)", false, R"(plain, "quoted" and \ kept)"},
        {"\x1b]0;title\x07 and \x1b[2J", false, R"(\u001B]0;title\u0007 and \u001B[2J)"},
        {"tab\tline\nend\x7f", false, R"(tab\u0009line\u000Aend\u007F)"},
        {"\xC2\x9B"
         "2J and \xC2\x85",
         false, R"(\u009B2J and \u0085)"},
        {"\x9b\xff\xc3", false, R"(\x9B\xFF\xC3)"},
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", false,
         R"(\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80)"},
        {"Größe ╛ 😀", false, "Größe ╛ 😀"},
        {"Größe ╛ 😀", true, R"(Gr\u00F6\u00DFe \u255B \U0001F600)"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(form_source_shown(row.text, row.ascii_only), row.expected);
    EXPECT_EQ(form_source_shown_cp437("\x1b[2J\x07\x9b\x94\x7f ok"), R"(\x1B[2J\x07)"
                                                                     "¢ö"
                                                                     R"(\x7F ok)");
}

// ---- load ---------------------------------------------------------------------------------

TEST(FormSourceLoad, LoadsWithTheChecksAndMessagesOfCompile)
{
    struct Row {
        const char *name;
        std::string source;
        int expected;
    };
    const std::string field = "[[field]]\nname = \"when\"\ntype = \"date\"\ncol = 1\nrow = 1\n";
    const Row rows[] = {
        {"a form", std::string(good_form) + field, 1},
        {"a form with a warning",
         std::string(good_form) + field +
             "[[field]]\ntype = \"number\"\n"
             "col = 30\nrow = 1\nwidth = 2\n",
         1},
        {"a mistake",
         std::string(good_form) + "[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\n"
                                  "width = 3\nvalue = \"long\"\n",
         2},
        {"a date outside its limits on the day of loading",
         std::string(good_form) + field + "value = \"TODAY\"\nmax = \"YESTERDAY\"\n", 2},
        {"not TOML", "[form\n", 2},
    };
    // Taken before the first load, so that the comparison at the end measures this test's forms
    // alone.
    const long live = mem_live_blocks();
    Form form;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors, warnings, messages = "untouched";
        // Compile serves as the yardstick: load must give the same result and the same messages,
        // which are the warnings after a success and the errors after a refusal.
        int compiled = form_source_compile(row.source, "t.toml", &bytes, &errors, &warnings);
        // Loaded over the form of the row before, which is released first.
        EXPECT_EQ(form_source_load(&form, row.source, "t.toml", &messages), row.expected);
        // A refused source must leave the form empty, although a form of an earlier row may have
        // been loaded in it.
        EXPECT_EQ(form.state, row.expected == 1 ? FS_LOADED : FS_EMPTY);
        EXPECT_EQ(compiled, row.expected);
        EXPECT_EQ(messages, compiled == 1 ? warnings : errors);
        // The first row is the one that has nothing to say. It is picked out by its name, so
        // renaming it changes what this expects.
        EXPECT_EQ(messages.empty(), std::string(row.name) == "a form") << messages;
    }
    form_release(&form);
    EXPECT_EQ(mem_live_blocks(), live);
}

TEST(FormSourceLoad, FromAFileAsCompileReadsIt)
{
    ScratchDir scratch;
    const std::string dir = scratch.path();
    const std::string fifo = scratch.file("fifo.toml");
    // Opening a pipe for reading normally waits for a writer, and there is none here. The loader
    // has to refuse it as no regular file without getting stuck, or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = scratch.file("missing.toml");
    const struct {
        std::string path;
        std::string messages;
    } refused[] = {
        {missing, missing + ": cannot open: No such file or directory\n"},
        {dir, dir + ": not a regular file\n"},
        {fifo, fifo + ": not a regular file\n"}, // without a writer: must not wait
    };
    Form form;
    std::string messages;
    // A good form is loaded first, so the refusals below also show that a failed load empties the
    // form that was there.
    ASSERT_EQ(
        form_source_load_file(&form, MEDOFFICE_SOURCE_DIR "/app/forms/pulldown.toml", &messages), 1)
        << messages;
    // Starts at 0 so that the check for more than 0 proves the search has stored a position.
    int16_t option = 0;
    EXPECT_EQ(form_find_field(&form, "option", &option), 1);
    EXPECT_GT(option, 0);
    for (const auto &row : refused) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(form_source_load_file(&form, row.path, &messages), 2);
        // The same string is passed to each load, so an exact match also shows that messages are
        // replaced and not added to.
        EXPECT_EQ(messages, row.messages);
        EXPECT_EQ(form.state, FS_EMPTY);
    }
}

// ---- check --------------------------------------------------------------------------------

TEST(FormSourceCheck, NamesTheReaderReasonForRefusedFiles)
{
    // Takes the bytes by value and changes its own copy, so one valid file can serve several rows.
    auto with = [](std::string bytes, std::size_t at, char c) {
        bytes[at] = c;
        return bytes;
    };
    // A header of 71 bytes and one record of 48 make a valid file of 119 bytes. The rows cut it
    // one byte short of a part, change a letter of the signature, or end the file at byte 119
    // where a text or its length should start.
    FileBuilder one(1);
    std::string number = one.record("n", FT_NUMBER, 3, 1, 1);
    std::string valid = one.bytes + number;
    FileBuilder text(1);
    std::string rec = text.record("t", FT_TEXT, 5, 1, 1);
    rec[17] = 1;
    FileBuilder date(1);
    // A maximum of day 100 in force and an initial date of day 200: the file is complete, so its
    // values alone are the reason for the refusal.
    std::string drec = date.record("d", FT_DATE, 8, 1, 1);
    drec[16] = 1;
    put16(&drec, 22, 100);
    put16(&drec, 40, 200);
    FileBuilder choice(1);
    std::string crec = choice.record("c", FT_CHOICE, 5, 1, 1);

    struct Row {
        const char *name;
        std::string bytes;
        FormFileStatus status;
        const char *where;
    } rows[] = {
        {"short header", valid.substr(0, 58), FORM_FILE_SHORT_HEADER, ""},
        {"signature T", with(valid, 0, 't'), FORM_FILE_BAD_SIGNATURE, ""},
        {"signature 2", with(valid, 22, '0'), FORM_FILE_BAD_SIGNATURE, ""},
        {"signature 3", with(valid, 24, '0'), FORM_FILE_BAD_SIGNATURE, ""},
        {"signature K", with(valid, 41, 'k'), FORM_FILE_BAD_SIGNATURE, ""},
        {"short form header", valid.substr(0, 65), FORM_FILE_SHORT_FORM_HEADER, "byte 59"},
        {"too many fields", FileBuilder(129).bytes, FORM_FILE_TOO_MANY_FIELDS, "byte 59"},
        {"short record", valid.substr(0, 71 + 47), FORM_FILE_SHORT_RECORD, "byte 71, field 1"},
        {"short text", text.bytes + rec + "abc", FORM_FILE_SHORT_TEXT, "byte 119, field 1"},
        {"no length byte", choice.bytes + crec, FORM_FILE_SHORT_LENGTH, "byte 119, field 1"},
        {"date outside its limits", date.bytes + drec, FORM_FILE_BAD_DATE, "field 1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::FILE *f = file_of(row.bytes);
        std::string line;
        EXPECT_EQ(form_source_check(f, &line), 2);
        std::fclose(f);
        // The expected words come from the reader's own status text, so this test stays right when
        // a message is reworded and still fails when the wrong reason is given.
        EXPECT_NE(line.find(form_file_status_text(row.status)), std::string::npos) << line;
        EXPECT_NE(line.find(row.where), std::string::npos) << line;
    }
    std::FILE *f = file_of(valid);
    std::string line;
    EXPECT_EQ(form_source_check(f, &line), 1);
    std::fclose(f);
    EXPECT_EQ(line, "a form of 30 x 8 with 1 field (n)");
    // Also covers the refused files above: a read that stops halfway has to release the fields it
    // had already made.
    EXPECT_EQ(mem_live_blocks(), 0);
}

// Names and items in a file of the first version are bytes of code page 437 and may hold terminal
// codes. The line and the warning must show control bytes as escapes, while 0x9B, a control in
// other encodings, is the plain character ¢ here.
TEST(FormSourceCheck, TextsOfTheFileAreShownEscaped)
{
    FileBuilder fb(2);
    std::string r = fb.record("\x1b]0;t\x07", FT_CHOICE, 2, 1, 1);
    r[41] = 1;
    // The length byte 6 counts Esc, [, 2, J, ¢ and !, which are also the 6 characters that the
    // warning sets against the width 2.
    fb.bytes += r + "\x06\x1b[2J\x9b!";
    r = fb.record("\x9b"
                  "1m",
                  FT_NUMBER, 2, 10, 1);
    // Zero replaces the noise that record() leaves in the value, which would read as 1515870810,
    // ten digits in a field two wide.
    put16(&r, 40, 0);
    put16(&r, 42, 0);
    std::FILE *f = file_of(fb.bytes + r);
    std::string line;
    std::vector<std::string> warnings;
    EXPECT_EQ(form_source_check(f, &line, &warnings), 1);
    std::fclose(f);
    EXPECT_EQ(line, R"(a form of 30 x 8 with 2 fields (\x1B]0;t\x07, ¢1m))");
    EXPECT_EQ(warnings, std::vector<std::string>{R"(field 1 "\x1B]0;t\x07": the item "\x1B[2J¢!" )"
                                                 "has 6 characters and is cut to the width 2"});
}

} // namespace
