// Tests of fields' additions in second-version form files: read into the field by the table's
// rows, refused where their bytes do not fit, skipped or refused where the reader has no row;
// compiled from a source's keys, dumped back and compiled again to the same bytes.
#include "forms/field_addition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "form_source/form_source.h"
#include "forms/form.h"
#include "forms/form_file.h"
#include "forms/form_layout.h"
#include "tests/form_bytes.h"
#include "tests/form_round_trip.h"
#include "tests/utf8_mode.h"

namespace
{

// Checks the additions that fields and forms can carry, from two sides. In the first, FormBytes
// builds a file in memory, read_bytes passes it to the form reader, and the test looks at the form
// or at the error's status, field and offset. In the second, a form source is compiled to bytes,
// read, dumped to source again and recompiled. Both the reader and the compile return 1 for
// success and 2 for a refusal. The fixture's form is reused between reads, so a form that was read
// is freed before the next one.
std::string tag_bytes(uint16_t tag)
{
    return {static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8)};
}

// Reads the bytes as form_load does, or with the date words as stored (as dump reads them).
int read_bytes(const std::string &bytes, Form *form, FormFileError *error, bool stored = false)
{
    // The stream reads straight from the string's memory, so the string must live until fclose.
    // The cast only satisfies the signature, as the stream is opened for reading.
    std::FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    int read = stored ? form_file_read_stored(f, form, error) : form_file_read(f, form, error);
    std::fclose(f);
    return read;
}

// A form of one text field with the additions given, then a number field after it, which is
// found only if the list was consumed exactly.
FormBytes one_field(const std::vector<FormBytes::Addition> &list)
{
    // The order of calls is the order of the bytes: the form's own list comes first, then each
    // record followed by its list. An empty list is still given, because the reader expects one in
    // each of these places.
    FormBytes f = FormBytes::v2(2, 0x07, 30, 5, 1);
    f.additions({});
    f.record(FieldRecord("t", FT_TEXT, 8)).additions(list);
    f.record(FieldRecord("n", FT_NUMBER, 4).int32(40, 77)).additions({});
    return f;
}

// The form starts zeroed, so TearDown can free it even if a test never read one. Some tests free
// it themselves, and TearDown then frees it a second time, so form_free must accept a form already
// freed.
class FieldAdditionTest : public ::testing::Test
{
  protected:
    void TearDown() override { form_free(&form); }
    Utf8Mode utf8;
    Form form{};
};

TEST_F(FieldAdditionTest, KnownAdditionsAreKeptAndOthersSkipped)
{
    // The unknown tag comes first, so a wrong step over its bytes would also spoil the prompt and
    // the help after it. It is skipped because it lacks the bit 0x8000; the tag 0x81FF, which has
    // it, refuses the file in a later test.
    FormBytes f = one_field({{0x01FF, "an optional tag no row has"},
                             {ADD_PROMPT, "Surname, as on the card"},
                             {ADD_HELP, "Nachname — 山田"}});
    FormFileError error{};
    std::string bytes(f.bytes.begin(), f.bytes.end());
    // This check ends the test on failure, since the lines below follow pointers that exist only
    // after a successful read.
    ASSERT_EQ(read_bytes(bytes, &form, &error), 1) << form_file_status_text(error.status);
    EXPECT_STREQ(form.fields[0]->additions.prompt, "Surname, as on the card");
    EXPECT_STREQ(form.fields[0]->additions.help, "Nachname — 山田");
    // The second field must have no prompt of its own and still hold 77, which shows that the
    // first list ended at the right byte.
    EXPECT_EQ(form.fields[1]->additions.prompt, nullptr);
    EXPECT_EQ(form.fields[1]->value.number, 77);
}

// A rule must name a field of the type it takes, which the reader checks once every field is
// read: a later field may be named.
TEST_F(FieldAdditionTest, RulesNameFieldsOfTheirType)
{
    FormBytes f = FormBytes::v2(2, 0x07, 30, 5, 1);
    f.additions({});
    // The rule says Later while the field is named later, so names match without regard to case,
    // and the rule keeps the spelling it was given.
    f.record(FieldRecord("t", FT_TEXT, 8)).additions({{ADD_REQUIRED_IF, "Later"}});
    f.record(FieldRecord("later", FT_LOGICAL, 3)).additions({});
    std::string bytes(f.bytes.begin(), f.bytes.end());
    FormFileError error{};
    ASSERT_EQ(read_bytes(bytes, &form, &error), 1) << form_file_status_text(error.status);
    EXPECT_STREQ(form.fields[0]->additions.required_if, "Later");
    // The same form receives the second file, so the first one's memory has to be released here.
    form_free(&form);

    FormBytes g = FormBytes::v2(2, 0x07, 30, 5, 1);
    g.additions({});
    // ADD_REQUIRED_IF takes a logical field, and n is a number, so the name is found but its type
    // refuses the file.
    g.record(FieldRecord("t", FT_TEXT, 8)).additions({{ADD_REQUIRED_IF, "n"}});
    g.record(FieldRecord("n", FT_NUMBER, 3)).additions({});
    bytes.assign(g.bytes.begin(), g.bytes.end());
    EXPECT_EQ(read_bytes(bytes, &form, &error), 2);
    EXPECT_EQ(error.status, FORM_FILE_BAD_ADDITION);
    // Fields count from 1 in the error, and the one reported is the field that carries the rule,
    // not the field it names.
    EXPECT_EQ(error.field, 1);
}

TEST_F(FieldAdditionTest, AdditionsThatDoNotFitRefuseTheFile)
{
    struct Row {
        const char *name;
        std::vector<FormBytes::Addition> list;
        FormFileStatus status;
    };
    // The field under test is a text of width 8. A picture of 999 has three places and so
    // disagrees with it, and the byte FC followed by a plain letter is not valid UTF-8. The text
    // with a NUL needs its length of 3 given, because a string made from the bare literal would
    // end after the first letter.
    const Row rows[] = {
        {"an empty text", {{ADD_PROMPT, ""}}, FORM_FILE_BAD_ADDITION},
        {"a text longer than its row",
         {{ADD_PROMPT, std::string(256, 'p')}},
         FORM_FILE_BAD_ADDITION},
        {"a text not UTF-8", {{ADD_HELP, "M\xFCller"}}, FORM_FILE_BAD_ADDITION},
        {"a NUL inside", {{ADD_HELP, std::string("a\0b", 3)}}, FORM_FILE_BAD_ADDITION},
        {"the same tag twice", {{ADD_PROMPT, "a"}, {ADD_PROMPT, "b"}}, FORM_FILE_BAD_ADDITION},
        {"more bytes than any row",
         {{ADD_HELP, std::string(FIELD_ADDITION_MOST + 1, 'h')}},
         FORM_FILE_BAD_ADDITION},
        {"a required tag without a row", {{0x81FF, ""}}, FORM_FILE_REQUIRED_ADDITION},
        {"a flag with bytes", {{ADD_REQUIRED, "1"}}, FORM_FILE_BAD_ADDITION},
        {"a picture of another width", {{ADD_PICTURE, "999"}}, FORM_FILE_BAD_ADDITION},
        {"a date's format on a text", {{ADD_DATE_FORMAT, "\x01"}}, FORM_FILE_BAD_ADDITION},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormBytes f = one_field(row.list);
        std::string bytes(f.bytes.begin(), f.bytes.end());
        FormFileError error{};
        EXPECT_EQ(read_bytes(bytes, &form, &error), 2);
        // A refused file must leave the form empty, not partly filled with what was read before
        // the mistake.
        EXPECT_EQ(form.state, FS_EMPTY);
        EXPECT_EQ(error.status, row.status);
        EXPECT_EQ(error.field, 1);
        // The refusal is told at the addition that does not fit: the last one given.
        long last = -1;
        // The builder records where each piece of the file starts. Keeping the last addition head
        // of field 1 gives the expected offset, because every row puts its faulty addition at the
        // end; for the repeated tag that is the second prompt, not the first.
        for (const FormItem &item : f.items)
            if (item.field == 1 && item.short_status == FORM_FILE_SHORT_ADDITION &&
                item.size == FORM_ADDITION_HEAD_SIZE)
                last = item.start;
        EXPECT_EQ(error.offset, last);
    }
}

const char source[] = R"([form]
width = 40
height = 6
confirm_cancel = true
language = "de"

[[field]]
name = "surname"
type = "text"
col = 2
row = 1
width = 20
prompt = "Surname, as on the insurance card"
help = "Any script: Łukasz, 山田, Ελένη."

[[field]]
name = "fee"
type = "decimal"
col = 2
row = 2
width = 8
decimals = 2
prompt = "Fee in euros"

[[field]]
name = "born"
type = "date"
col = 2
row = 3
format = "dd.mm.yyyy"
min = "1900-01-01"
max = "TODAY"
value = "1931-03-15"
)";

TEST_F(FieldAdditionTest, CompiledFromTheSourceAndDumpedBack)
{
    std::string bytes, errors;
    ASSERT_EQ(form_source_compile(source, "t.toml", &bytes, &errors), 1) << errors;
    const std::string list = tag_bytes(ADD_PROMPT);
    // An addition is stored as its tag, its length and then its text. The prompt has 33 bytes, and
    // tag_bytes serves for the length too, since both are 16-bit values with the low byte first.
    EXPECT_NE(bytes.find(list + tag_bytes(33) + "Surname, as on the insurance card"),
              std::string::npos);
    FormFileError error{};
    ASSERT_EQ(read_bytes(bytes, &form, &error), 1) << form_file_status_text(error.status);
    // The source names no version, so the compile chooses the second one by itself because
    // additions are present.
    EXPECT_EQ(form.version, 2) << "an addition needs the second version";
    EXPECT_EQ(form.additions.confirm_cancel, FORM_CONFIRM_ASK);
    EXPECT_EQ(form.fields[2]->additions.language, FORM_LANGUAGE_DE) << "each field knows it";
    EXPECT_STREQ(form.fields[0]->additions.help, "Any script: Łukasz, 山田, Ελένη.");
    EXPECT_STREQ(form.fields[1]->additions.prompt, "Fee in euros");
    EXPECT_EQ(form.fields[1]->additions.help, nullptr);
    // The source writes the format in small letters, which the compile accepts; the dump below
    // writes it in capitals.
    EXPECT_EQ(form.fields[2]->additions.date_format, DATE_FORMAT_DMY);
    EXPECT_EQ(form.fields[2]->style, DO_DAY_FIRST) << "the order for a reader without the layout";

    // The dump needs a form read with its date words as stored. A plain read may put a day in
    // place of TODAY, and the recompiled bytes would then differ from the first ones.
    Form stored{};
    ASSERT_EQ(read_bytes(bytes, &stored, &error, true), 1);
    const std::string dumped = form_source_dump(&stored);
    form_free(&stored);
    EXPECT_NE(dumped.find("prompt = \"Fee in euros\""), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("format = \"DD.MM.YYYY\""), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("confirm_cancel = true"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("language = \"de\""), std::string::npos) << dumped;
    std::string again;
    ASSERT_EQ(form_source_compile(dumped, "dumped.toml", &again, &errors), 1) << errors;
    // Equal bytes show that the dump left out nothing the file holds, although spelling and layout
    // of the two sources differ.
    EXPECT_EQ(again, bytes);
    Form back{};
    ASSERT_EQ(read_bytes(again, &back, &error), 1);
    EXPECT_EQ(form_difference(form, back), "");
    form_free(&back);
}

// A version 1 given to the compile writes the form without its additions, warning of each.
TEST_F(FieldAdditionTest, AFirstVersionGivenToTheCompileLeavesThemOut)
{
    std::string bytes, errors, warnings;
    // The last argument asks for version 1. Leaving out additions is then only a warning, so the
    // compile still returns 1 and writes a file.
    ASSERT_EQ(form_source_compile(source, "t.toml", &bytes, &errors, &warnings, 1), 1) << errors;
    EXPECT_NE(warnings.find("t.toml:4:18: warning: 'confirm_cancel' is left out"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("t.toml:13:10: warning: 'prompt' is left out: a form of version 1 "
                            "has none"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("t.toml:30:10: warning: 'format'"), std::string::npos) << warnings;
    FormFileError error{};
    ASSERT_EQ(read_bytes(bytes, &form, &error), 1);
    EXPECT_EQ(form.version, 1);
    // The layout with its four-digit year is lost, but the order of day and month survives in the
    // style, which version 1 can store.
    EXPECT_EQ(form.fields[2]->additions.date_format, 0);
    EXPECT_EQ(form.fields[2]->style, DO_DAY_FIRST);
}

TEST_F(FieldAdditionTest, SourceMistakes)
{
    struct Row {
        const char *name;
        std::string source;
        const char *message;
    };
    const std::string head = "[form]\nwidth = 30\nheight = 5\n";
    const std::string field = "[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\nwidth = 5\n";
    const std::string date = "[[field]]\ntype = \"date\"\ncol = 1\nrow = 1\n";
    // Backslashes are halved twice, once by C++ and once by the source's own string rules, so the
    // picture reads 9999 with one backslash at its end. The date in the last row starts at column
    // 20 and takes 10 characters, so it ends at 20 + 10 - 1 = 29. Its unknown key makes the
    // compile fail in any case, so the row holds whether the column is reported as an error or as
    // a warning.
    const Row rows[] = {
        {"a first version asked for", head + "version = 1\n" + field + "prompt = \"p\"\n",
         "t.toml:10:10: 'prompt' needs a form of version 2"},
        {"a prompt that is no text", head + field + "prompt = 5\n",
         "t.toml:9:10: 'prompt' must be a text"},
        {"a prompt too long", head + field + "prompt = \"" + std::string(256, 'p') + "\"\n",
         "t.toml:9:10: 'prompt' takes 256 bytes of UTF-8, more than 255"},
        {"a key no row has", head + field + "promt = \"p\"\n", "unknown key 'promt'"},
        {"a rule naming no field", head + date + "not_before = \"born\"\n",
         "t.toml:8:14: 'not_before': no field is named \"born\""},
        {"a rule naming a field of another type",
         head + date + "name = \"visit\"\nnot_after = \"t\"\n" + field + "name = \"t\"\n",
         "'not_after': the field \"t\" is of another type"},
        {"a picture of another width", head + field + "picture = \"999\"\n",
         "t.toml:9:11: 'picture': the picture has 3 places, the field's width is 5"},
        {"a picture ending in its escape", head + field + "picture = \"9999\\\\\"\n",
         "'picture': the picture ends in '\\'"},
        {"a picture of a number", head + date + "picture = \"99\"\n",
         "a date field has no 'picture'"},
        {"a format of a text field", head + field + "format = \"DD.MM.YYYY\"\n",
         "t.toml:9:10: a text field has no 'format'"},
        {"a format that is none", head + date + "format = \"DD/MM/YY\"\n",
         "'format': \"DD/MM/YY\" is not one of \"DD.MM.YYYY\", \"MM.DD.YYYY\", \"YYYY-MM-DD\""},
        {"a style of another order",
         head + date + "style = \"day-first\"\nformat = \"MM.DD.YYYY\"\n",
         "t.toml:8:9: 'style' disagrees with 'format' \"MM.DD.YYYY\""},
        {"a four-digit date past the frame",
         head + "[[field]]\ntype = \"date\"\ncol = 20\nrow = 1\n" +
             "format = \"YYYY-MM-DD\"\nbad = 1\n",
         "with 10 characters ends at column 29"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors, warnings;
        EXPECT_EQ(form_source_compile(row.source, "t.toml", &bytes, &errors, &warnings), 2);
        // Errors and warnings are searched together, so a row does not fix which of the two
        // carries its message.
        EXPECT_NE((errors + warnings).find(row.message), std::string::npos) << errors << warnings;
    }
}

// The counts of a text field, columns and lines: one byte from 1 to 255, read and compiled.
TEST_F(FieldAdditionTest, ColumnsAndLinesOfATextField)
{
    const struct {
        const char *name;
        std::vector<FormBytes::Addition> list;
        int read; // 1 read, 2 refused (FORM_FILE_BAD_ADDITION)
    } rows[] = {
        {"columns and lines", {{ADD_COLUMNS, "\x05"}, {ADD_LINES, "\x03"}}, 1},
        {"a count of 0", {{ADD_COLUMNS, std::string(1, '\0')}}, 2},
        {"a count of two bytes", {{ADD_LINES, std::string("\x02\x00", 2)}}, 2},
        {"a count of no bytes", {{ADD_LINES, ""}}, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FormBytes f = one_field(row.list);
        std::string bytes(f.bytes.begin(), f.bytes.end());
        FormFileError error{};
        ASSERT_EQ(read_bytes(bytes, &form, &error), row.read);
        if (row.read == 1) {
            // The fixed values 5 and 3 belong to the first row, the only one that is accepted.
            EXPECT_EQ(form.fields[0]->additions.columns, 5);
            EXPECT_EQ(form.fields[0]->additions.lines, 3);
        } else {
            EXPECT_EQ(error.status, FORM_FILE_BAD_ADDITION);
        }
        // Each turn reads into the same form, so it is freed here and not only in TearDown.
        form_free(&form);
    }
    const std::string head = "[form]\nwidth = 50\nheight = 8\n[[field]]\nname = \"note\"\n";
    const struct {
        const char *name;
        std::string source;
        const char *message; // null: compiled
    } sources[] = {
        {"a note",
         head + "type = \"text\"\ncol = 1\nrow = 1\nwidth = 120\ncolumns = 40\nlines = 3\n",
         nullptr},
        {"no columns", head + "type = \"text\"\ncol = 1\nrow = 1\nwidth = 5\ncolumns = 0\n",
         "'columns' is 0, outside 1 to 255"},
        {"a number has no lines",
         head + "type = \"number\"\ncol = 1\nrow = 1\nwidth = 5\nlines = 2\n", "lines"},
    };
    for (const auto &row : sources) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors;
        EXPECT_EQ(form_source_compile(row.source, "t.toml", &bytes, &errors),
                  row.message == nullptr ? 1 : 2)
            << errors;
        if (row.message != nullptr) {
            EXPECT_NE(errors.find(row.message), std::string::npos) << errors;
            // A refused source has no form to read back, so only accepted rows go on to the read
            // and the dump.
            continue;
        }
        FormFileError error{};
        ASSERT_EQ(read_bytes(bytes, &form, &error), 1);
        EXPECT_EQ(form.fields[0]->additions.columns, 40);
        EXPECT_EQ(form.fields[0]->additions.lines, 3);
        // A plain read is enough for this dump, as the form has no date whose stored word could be
        // lost.
        const std::string dumped = form_source_dump(&form);
        // The two keys are searched as one text, so they must also be dumped next to each other
        // and in this order.
        EXPECT_NE(dumped.find("columns = 40\nlines = 3\n"), std::string::npos) << dumped;
        form_free(&form);
    }
}

// A masked text: a flag a reader must honour (an older one refuses the file), of one-row texts
// only; compiled and dumped back.
TEST_F(FieldAdditionTest, MaskedText)
{
    const struct {
        const char *name;
        std::vector<FormBytes::Addition> list;
        int read; // 1 read, 2 refused (FORM_FILE_BAD_ADDITION)
    } rows[] = {
        {"masked", {{ADD_MASKED, ""}}, 1},
        {"with bytes", {{ADD_MASKED, "\x01"}}, 2},
        {"twice", {{ADD_MASKED, ""}, {ADD_MASKED, ""}}, 2},
        {"a note", {{ADD_MASKED, ""}, {ADD_LINES, "\x02"}}, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FormBytes f = one_field(row.list);
        std::string bytes(f.bytes.begin(), f.bytes.end());
        FormFileError error{};
        ASSERT_EQ(read_bytes(bytes, &form, &error), row.read);
        if (row.read == 1)
            EXPECT_EQ(form.fields[0]->additions.masked, 1);
        else
            EXPECT_EQ(error.status, FORM_FILE_BAD_ADDITION);
        form_free(&form);
    }
    // Without this bit a reader that has no row for the tag would skip it, as it skips 0x01FF, and
    // treat the field as an ordinary text.
    EXPECT_NE(static_cast<int>(ADD_MASKED) & static_cast<int>(FORM_ADDITION_REQUIRED), 0)
        << "a reader without it refuses the file";

    const std::string head = "[form]\nwidth = 50\nheight = 8\n[[field]]\nname = \"pin\"\n";
    const struct {
        const char *name;
        std::string source;
        const char *message; // null: compiled
    } sources[] = {
        {"a text", head + "type = \"text\"\ncol = 1\nrow = 1\nwidth = 8\nmasked = true\n", nullptr},
        {"a number", head + "type = \"number\"\ncol = 1\nrow = 1\nwidth = 5\nmasked = true\n",
         "masked"},
        {"a note",
         head + "type = \"text\"\ncol = 1\nrow = 1\nwidth = 20\nlines = 2\nmasked = true\n",
         "'masked' is for a text of one row, not a note"},
    };
    for (const auto &row : sources) {
        SCOPED_TRACE(row.name);
        std::string bytes, errors;
        EXPECT_EQ(form_source_compile(row.source, "t.toml", &bytes, &errors),
                  row.message == nullptr ? 1 : 2)
            << errors;
        if (row.message != nullptr) {
            EXPECT_NE(errors.find(row.message), std::string::npos) << errors;
            continue;
        }
        FormFileError error{};
        ASSERT_EQ(read_bytes(bytes, &form, &error), 1);
        EXPECT_EQ(form.fields[0]->additions.masked, 1);
        const std::string dumped = form_source_dump(&form);
        // The flag has no bytes in the file but is written as true in the source, so the dump has
        // to turn its presence back into a value.
        EXPECT_NE(dumped.find("masked = true\n"), std::string::npos) << dumped;
        form_free(&form);
    }
}

} // namespace
