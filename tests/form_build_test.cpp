// Forms built in code: the patient card built field by field is the form its source compiles to;
// mistakes are refused with the compiler's words, told by field; a Form that holds a form is
// released first.
#include "form_source/form_build.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "form_source/form_source.h"
#include "forms/form.h"
#include "tests/form_round_trip.h"
#include "tests/utf8_mode.h"
#include "ui/console.h"
#include "ui/mem.h"
#include "values/date.h"
#include "values/logical.h"

namespace
{

// Builds forms from a FormSpec and an array of FieldSpecs, compiles the same forms from TOML, and
// asks form_difference for an empty answer between the two. The fixture owns both Forms and counts
// live memory blocks around each test, so a block left behind by either path fails the test that
// left it. A result of 1 means the form was built, perhaps with warnings in the messages, and 2
// that it was refused and the Form left empty. The small helpers give fields in common shapes,
// which the tests then adjust.
const TextAttr LABEL = make_attr(15, 1), ENTRY = make_attr(0, 3);
// A FieldSpec takes the items as a bare pointer without a count, so the nullptr must stay last.
// The array is static, so the pointer is still good after card_fields has returned.
const char *const insurers[] = {"Statutory", "Private", "Accident", "Self-payer", nullptr};

// No width is given, so the text decides it: "Label:" counts as 6 characters in the narrow-form
// warning further down.
FieldSpec label(uint8_t row, const char *text)
{
    return {
        .type = FT_TEXT, .col = 2, .row = row, .attr = LABEL, .flags = FF_PROTECTED, .text = text};
}

// The width may be 0 for a date, as for "born"; a number without a width is refused.
FieldSpec entry(const char *name, FieldType type, uint8_t row, uint8_t width)
{
    return {.name = name, .type = type, .col = 14, .row = row, .width = width, .attr = ENTRY};
}

// app/forms/card.toml, field by field.
std::vector<FieldSpec> card_fields()
{
    FieldSpec born = entry("born", FT_DATE, 3, 0);
    born.style = DO_DAY_FIRST;
    FieldSpec insured = entry("insured", FT_LOGICAL, 4, 3);
    insured.style = LS_YES_NO;
    // The member set must be the one for the field's type: logical here, decimal for the limits of
    // the fee.
    insured.value.logical = 1;
    FieldSpec insurer = entry("insurer", FT_CHOICE, 5, 10);
    insurer.items = insurers;
    FieldSpec fee = entry("fee", FT_DECIMAL, 6, 7);
    fee.decimals = 2;
    // The flags tell a limit of 0, like this minimum, from no limit at all.
    fee.has_min = fee.has_max = true;
    fee.min.decimal = 0;
    fee.max.decimal = 500;
    FieldSpec help = label(8, "Tab/Shift-Tab move  F10 done  Esc cancel");
    help.attr = make_attr(7, 1);
    // The order here is the field numbering, from 1, that messages use. Labels start at column 2
    // and entries at 14: the longest label, "First name:" with 11 characters, ends at column 12.
    return {label(1, "Surname:"),
            entry("surname", FT_TEXT, 1, 24),
            label(2, "First name:"),
            entry("first", FT_TEXT, 2, 20),
            label(3, "Born:"),
            born,
            label(4, "Insured:"),
            insured,
            label(5, "Insurance:"),
            insurer,
            label(6, "Fee:"),
            fee,
            label(7, "Note:"),
            entry("note", FT_TEXT, 7, 30),
            help};
}

// The frame takes a column on each side, so 46 leaves 44 inside. The note, 30 wide from column 14,
// ends at 43 and draws no warning.
const FormSpec card_spec{
    .width = 46, .height = 10, .attr = make_attr(11, 1), .frame_style = FRAME_DOUBLE};

class FormBuild : public ::testing::Test
{
  protected:
    void SetUp() override { live = mem_live_blocks(); }
    // Both Forms are released before the count is compared, also when an ASSERT ended the test
    // early or a Form was never filled.
    void TearDown() override
    {
        form_release(&built);
        form_release(&compiled);
        EXPECT_EQ(mem_live_blocks(), live);
    }
    Form built;
    Form compiled;
    long live = 0;
};

TEST_F(FormBuild, ThePatientCardBuiltInCodeIsTheFormItsSourceCompilesTo)
{
    // The card is a form of version 2, which a program that asked for UTF-8 loads and builds.
    Utf8Mode utf8;
    // The preset text proves that a build without complaints empties the string rather than
    // leaving it alone.
    std::string messages = "untouched";
    std::vector<FieldSpec> fields = card_fields();
    ASSERT_EQ(form_build(&built, card_spec, fields.data(), fields.size(), &messages), 1)
        << messages;
    EXPECT_EQ(messages, "");
    ASSERT_EQ(
        form_source_load_file(&compiled, MEDOFFICE_SOURCE_DIR "/app/forms/card.toml", &messages), 1)
        << messages;
    EXPECT_EQ(form_difference(built, compiled), "");
    // Building again into the Form releases what it held (the fixture counts the blocks).
    ASSERT_EQ(form_build(&built, card_spec, fields.data(), fields.size()), 1);
    EXPECT_EQ(form_difference(built, compiled), "");
    EXPECT_EQ(built.version, 2);
    EXPECT_EQ(compiled.version, 2);
}

// A field's additions and the form's keys that have no member are lines of source: the built form
// is the form that the same source compiles to, of version 2 (which a program in UTF-8 loads).
TEST_F(FormBuild, AdditionsAreLinesOfSource)
{
    Utf8Mode utf8;
    const FormSpec form_shape{.width = 30, .height = 4, .source = "language = \"de\""};
    // No row is given here, while the source below says row = 1: the comparison holds only if that
    // is the default.
    const FieldSpec fields[] = {
        {.name = "born",
         .type = FT_DATE,
         .col = 8,
         .source = "required = true\nprompt = \"Date of birth\"\nformat = \"YYYY-MM-DD\""},
    };
    std::string messages;
    ASSERT_EQ(form_build(&built, form_shape, fields, std::size(fields), &messages), 1) << messages;
    EXPECT_EQ(messages, "");
    ASSERT_EQ(form_source_load(&compiled, R"([form]
width = 30
height = 4
language = "de"

[[field]]
name = "born"
type = "date"
col = 8
row = 1
required = true
prompt = "Date of birth"
format = "YYYY-MM-DD"
)",
                               "born", &messages),
              1)
        << messages;
    EXPECT_EQ(form_difference(built, compiled), "");
    EXPECT_EQ(built.version, 2);
}

TEST_F(FormBuild, MistakesAreRefusedByFieldWithTheCompilersWords)
{
    const char *const two[] = {"A", "B", nullptr};
    // The messages are compared whole, so each expected line needs its closing newline, and
    // warnings come in the order form, field 1, field 2.
    struct Row {
        const char *name;
        FormSpec form;
        FieldSpec field; // the second field, after a label
        int expected;
        const char *messages;
    };
    const FormSpec small{.width = 30, .height = 5};
    // The column warnings count the last column taken: 27 with 4 characters ends at 30, past the
    // 28 inside a form of 30.
    const Row rows[] = {
        {"a name longer than 8 characters",
         small,
         {.name = "surnames1", .type = FT_TEXT, .width = 5},
         2,
         "form_build: field 2: the name \"surnames1\" is longer than 8 characters\n"},
        {"a text longer than its width",
         small,
         {.type = FT_TEXT, .width = 3, .text = "long"},
         2,
         "form_build: field 2: the text has 4 characters, more than the field's width 3\n"},
        {"items of a date",
         small,
         {.type = FT_DATE, .items = two},
         2,
         "form_build: field 2: a date field has no 'items'\n"},
        {"no width for a number",
         small,
         {.type = FT_NUMBER},
         2,
         "form_build: field 2: field 2 has no 'width'\n"},
        {"past the frame: a warning",
         small,
         {.type = FT_NUMBER, .col = 27, .width = 4},
         1,
         "form_build: field 2: warning: field 2 at column 27 with 4 characters ends at column 30, "
         "outside the form, whose inside has 28 columns\n"},
        {"an addition the compiler refuses",
         small,
         {.type = FT_TEXT, .width = 5, .source = "required = 3"},
         2,
         "form_build: field 2: 'required' must be true or false, not an integer\n"},
        {"a form's key the compiler refuses",
         {.width = 30, .height = 5, .source = "language = \"fr\""},
         {.type = FT_TEXT, .width = 5},
         2,
         "form_build: form: 'language': \"fr\" is not one of \"en\", \"de\"\n"},
        {"a form too narrow: a warning",
         {.width = 2, .height = 5},
         {.type = FT_NUMBER, .width = 1},
         1,
         "form_build: form: warning: 'width' is 2: a form of fewer than 3 columns has no inside, "
         "and its fields are not shown\n"
         "form_build: field 1: warning: field 1 at column 2 with 6 characters ends at column 7, "
         "outside the form, whose inside has 0 columns\n"
         "form_build: field 2: warning: field 2 at column 1 with 1 characters ends at column 1, "
         "outside the form, whose inside has 0 columns\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The label comes first so that the field under test is number 2, which shows that the
        // number in the message is counted and not fixed.
        const FieldSpec fields[] = {label(1, "Label:"), row.field};
        std::string messages;
        EXPECT_EQ(form_build(&built, row.form, fields, std::size(fields), &messages), row.expected);
        EXPECT_EQ(messages, row.messages) << form_build_source(row.form, fields, 2);
        // The same Form serves every row without a release in between, so a refusal after a row
        // that built, as after "past the frame", must also drop the earlier form.
        EXPECT_EQ(built.state, row.expected == 1 ? FS_LOADED : FS_EMPTY);
    }
}

} // namespace
