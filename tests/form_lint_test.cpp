// Lints of loaded forms: overlapping fields, fields past the inside of the frame, and limits or
// items that the width cannot show. Each row builds its form from a few field records.
#include "form_source/form_lint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "values/logical.h"

namespace
{

// Each test turns short field records into a loaded form in memory and compares the lint's
// warnings with an exact list. The records of a table row go through Fixture, which builds the
// engine's own structures from them. The resulting form goes either to form_lint, for geometry and
// limits, or to form_lint_program_fields, for the types a program expects. Rows fill these records
// by position, so a new member belongs at the end, with a default, or the existing rows shift
// their values into other members.
struct FieldDef {
    const char *name;
    FieldType type;
    uint8_t width;
    uint8_t col;
    uint8_t row;
    int has_min = 0; // number fields: min.number; decimals: min.decimal
    double min = 0;
    int has_max = 0;
    double max = 0;
    uint8_t decimals = 0;
    int32_t number = 0;       // initial value of a number field
    const char *choices = ""; // items separated by CHOICE_SEPARATOR
    uint8_t choice_count = 0;
};

// A loaded form of width x height (frame included) holding the specified fields.
class Fixture
{
  public:
    // The form points into the two vectors beside it, so a copied Fixture would still refer to the
    // fields of the original. Nothing checks the number of records against the room in
    // form_.fields; a row must stay within it.
    Fixture(uint8_t width, uint8_t height, const std::vector<FieldDef> &defs)
    {
        form_.width = width;
        form_.height = height;
        form_.state = FS_LOADED;
        // Both vectors get their full size before the loop because the loop stores addresses of
        // their elements. Growing either one later could move the elements and leave those
        // pointers dangling.
        fields_.resize(defs.size());
        lists_.resize(defs.size());
        for (std::size_t i = 0; i < defs.size(); ++i) {
            const FieldDef &s = defs[i];
            FormField &f = fields_[i];
            // strncpy writes no NUL when the name fills the whole count, so the last byte is left
            // as resize value-initialised it.
            std::strncpy(f.name, s.name, FIELD_NAME_SIZE - 1);
            f.type = s.type;
            f.width = s.width;
            f.col = s.col;
            f.row = s.row;
            f.decimals = s.decimals;
            f.has_min = static_cast<uint8_t>(s.has_min);
            f.has_max = static_cast<uint8_t>(s.has_max);
            // Limits are copied even when has_min or has_max is 0; those flags tell whether they
            // count.
            if (s.type == FT_DECIMAL) {
                f.min.decimal = s.min;
                f.max.decimal = s.max;
                f.value.decimal = 0;
            } else {
                // Every type except decimal comes through here. The double holds any 32-bit
                // integer exactly, so -2147483648.0 arrives unchanged, but a limit outside that
                // range must not be used, as its conversion is undefined.
                f.min.number = static_cast<int32_t>(s.min);
                f.max.number = static_cast<int32_t>(s.max);
                f.value.number = s.number;
            }
            if (s.type == FT_TEXT)
                f.value.text = "";
            if (s.type == FT_CHOICE) {
                // The characters are copied into the fixture and the form points at that copy, so
                // the list lives as long as the form does.
                lists_[i] = s.choices;
                f.choice_list = lists_[i].data();
                // The count comes from the record and is not derived from the separators:
                // "Cash^Transfer" has to be given with 2.
                f.choice_count = s.choice_count;
                f.value.choice = 1;
            }
            form_.fields[i] = &f;
        }
        form_.field_count = static_cast<uint16_t>(defs.size());
    }
    // The pointer is valid only while the fixture lives.
    const Form *form() const { return &form_; }

  private:
    // The braces value-initialise the form, so members that the constructor does not set have a
    // defined value.
    Form form_{};
    std::vector<FormField> fields_;
    std::vector<std::string> lists_;
};

// A field at column c that takes w columns ends at c + w - 1. "menu" at 8 with width 4 covers 8-11
// and "option" at 10 with width 2 covers 10-11, hence the shared columns 10-11. The columns taken
// may differ from the declared width: the value 123456 in width 3 covers 1-6 and so reaches a
// neighbour at 4.
TEST(FormLintTest, WarnsOfOverlapsFramesAndWidthFacts)
{
    struct Row {
        const char *name;
        // The frame takes one cell on each side, so 20 x 5 leaves 18 x 3 inside, counted from 1. A
        // date at column 31 of a form 40 wide ends at 38, the last inside column.
        uint8_t width, height;
        std::vector<FieldDef> fields;
        // A minus sign uses up a column, so width 2 shows 99 at most but -9 at least. For the same
        // reason -999999999 just fits width 10, and -2147483648, with 11 characters, fits width
        // 12.
        std::vector<std::string> expected;
    } rows[] = {
        // ---- Clean forms
        {"fields side by side and a date of width 0",
         40,
         5,
         {{"a", FT_TEXT, 5, 1, 1}, {"b", FT_NUMBER, 3, 6, 1}, {"d", FT_DATE, 0, 31, 2}},
         {}},
        {"the last column and row inside the frame",
         10,
         4,
         {{"a", FT_TEXT, 8, 1, 1}, {"b", FT_TEXT, 8, 1, 2}},
         {}},
        {"a decimal whose limits keep it in its width",
         20,
         3,
         {{"x", FT_DECIMAL, 6, 1, 1, 1, 0, 1, 999.99, 2}, {"y", FT_TEXT, 4, 7, 1}},
         {}},

        // ---- Overlaps
        {"two fields share columns",
         40,
         5,
         {{"menu", FT_NUMBER, 4, 8, 1}, {"option", FT_NUMBER, 2, 10, 1}},
         {"field 2 \"option\" overlaps field 1 \"menu\" on row 1, columns 10-11"}},
        {"a date takes 8 columns whatever its width",
         40,
         5,
         {{"day", FT_DATE, 2, 1, 1}, {"", FT_TEXT, 3, 8, 1}},
         {"field 2 overlaps field 1 \"day\" on row 1, columns 8-8"}},
        {"a decimal can take one column more than its width",
         40,
         5,
         {{"sum", FT_DECIMAL, 5, 1, 1, 0, 0, 0, 0, 2}, {"cur", FT_TEXT, 3, 6, 1}},
         {"field 2 \"cur\" overlaps field 1 \"sum\" on row 1, columns 6-6"}},
        {"a wider value in the file overlaps its neighbour",
         40,
         5,
         {{"n", FT_NUMBER, 3, 1, 1, 0, 0, 0, 0, 0, 123456}, {"t", FT_TEXT, 3, 4, 1}},
         {"field 1 \"n\": the value in the file takes 6 characters, more than the width 3",
          "field 2 \"t\" overlaps field 1 \"n\" on row 1, columns 4-6"}},
        {"fields on different rows and fields of width 0 never overlap",
         40,
         5,
         {{"a", FT_TEXT, 5, 1, 1}, {"b", FT_TEXT, 5, 1, 2}, {"c", FT_TEXT, 0, 2, 1}},
         {}},

        // ---- The frame
        {"a text runs past the right side",
         20,
         5,
         {{"message", FT_TEXT, 21, 1, 1}},
         {"field 1 \"message\": columns 1-21 of row 1 run past the inside of the frame, 18 x 3"}},
        {"a field below the last inside row",
         20,
         5,
         {{"a", FT_TEXT, 2, 1, 4}},
         {"field 1 \"a\": columns 1-2 of row 4 run past the inside of the frame, 18 x 3"}},
        {"a field in the frame's column 0",
         20,
         5,
         {{"a", FT_TEXT, 2, 0, 1}},
         {"field 1 \"a\": columns 0-1 of row 1 run past the inside of the frame, 18 x 3"}},
        {"a date of width 4 at column 15 of 18",
         20,
         5,
         {{"when", FT_DATE, 4, 15, 1}},
         {"field 1 \"when\": columns 15-22 of row 1 run past the inside of the frame, 18 x 3"}},

        // ---- Limits the width cannot show
        {"a maximum of 1000 in width 2",
         20,
         5,
         {{"n", FT_NUMBER, 2, 1, 1, 0, 0, 1, 1000}},
         {"field 1 \"n\": the maximum 1000 can never be shown in width 2, which shows at most 99"}},
        {"a minimum of -50 in width 2",
         20,
         5,
         {{"n", FT_NUMBER, 2, 1, 1, 1, -50, 0, 0}},
         {"field 1 \"n\": the minimum -50 can never be shown in width 2, which shows at least -9"}},
        {"a minimum above what the width shows leaves no value",
         20,
         5,
         {{"n", FT_NUMBER, 2, 1, 1, 1, 100, 0, 0}},
         {"field 1 \"n\": no value passes both the limits and the width 2"}},
        {"width 0 accepts no number",
         20,
         5,
         {{"n", FT_NUMBER, 0, 1, 1}},
         {"field 1 \"n\": the value in the file takes 1 character, more than the width 0",
          "field 1 \"n\": a number field of width 0 accepts no value"}},
        {"limits inside the width, widths 10 and 12 at the ends of 32 bits",
         20,
         5,
         {{"n", FT_NUMBER, 3, 1, 1, 1, -99, 1, 999},
          {"m", FT_NUMBER, 12, 4, 2, 1, -2147483648.0, 1, 2147483647},
          {"k", FT_NUMBER, 10, 4, 3, 1, -999999999, 0, 0}},
         {}},
        {"a decimal maximum at the width's limit",
         20,
         5,
         {{"x", FT_DECIMAL, 5, 1, 1, 1, -11, 1, 101, 2}},
         {"field 1 \"x\": the maximum 101 can never be reached in width 5 with 2 decimals, which "
          "takes only values below 101",
          "field 1 \"x\": the minimum -11 can never be reached in width 5 with 2 decimals, which "
          "takes only values above -11"}},
        {"a choice item longer than the width",
         20,
         5,
         {{"pay", FT_CHOICE, 4, 1, 1, 0, 0, 0, 0, 0, 0, "Cash^Transfer", 2}},
         {"field 1 \"pay\": the item \"Transfer\" has 8 characters and is cut to the width 4"}},
    };
    for (const Row &row : rows) {
        // The row's name is added to any failure message, and EXPECT_EQ lets the remaining rows
        // run after a mismatch.
        SCOPED_TRACE(row.name);
        Fixture fixture(row.width, row.height, row.fields);
        // The vectors must agree in number, order and wording of the warnings; an empty list
        // demands that there are none.
        EXPECT_EQ(form_lint(fixture.form()), row.expected);
    }
}

} // namespace

// Names are matched without regard to case: "MENU" counts as "menu" and "PullDown" as "pulldown".
// The warning quotes the field's name as the form spells it and the program's name in lower case.
// A field that is missing altogether gives no warning, as the row holding only "note" shows.
TEST(FormLintTest, WarnsOfProgramFieldsOfAnotherType)
{
    // All three names are ones the program looks for, each with a type other than the one it
    // needs, so one list yields three warnings under "pulldown" and none under "invoice".
    const std::vector<FieldDef> wrong = {{"MENU", FT_TEXT, 2, 1, 1},
                                         {"option", FT_DECIMAL, 2, 4, 1},
                                         {"message", FT_NUMBER, 2, 7, 1}};
    const std::vector<FieldDef> right = {{"menu", FT_NUMBER, 2, 1, 1},
                                         {"option", FT_NUMBER, 2, 4, 1},
                                         {"message", FT_TEXT, 2, 7, 1}};
    // The first field of a name is the one the program finds; a later one is not looked at.
    const std::vector<FieldDef> first = {{"menu", FT_NUMBER, 2, 1, 1}, {"menu", FT_TEXT, 2, 4, 1}};
    struct Row {
        const char *name;
        // The form's name is passed to the lint separately, since Fixture stores none in the form.
        const char *form_name;
        std::vector<FieldDef> fields;
        std::vector<std::string> expected;
    } rows[] = {
        {"every field of the wrong type",
         "PullDown",
         wrong,
         {"field 1 \"MENU\" is a text field, but the program needs a number field \"menu\" in its "
          "form \"pulldown\" and takes this one as absent",
          "field 2 \"option\" is a decimal field, but the program needs a number field \"option\" "
          "in its form \"pulldown\" and takes this one as absent",
          "field 3 \"message\" is a number field, but the program needs a text field \"message\" "
          "in its form \"pulldown\" and takes this one as absent"}},
        {"the right types", "pulldown", right, {}},
        {"the first field of the name", "pulldown", first, {}},
        {"a form of another name", "invoice", wrong, {}},
        {"no fields of those names", "pulldown", {{"note", FT_DATE, 8, 1, 1}}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // One size serves all rows here, because the expected warnings depend on names and types
        // and not on the geometry.
        Fixture fixture(40, 5, row.fields);
        EXPECT_EQ(form_lint_program_fields(fixture.form(), row.form_name), row.expected);
    }
}
