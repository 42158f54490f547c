// The form file reader: every field type read back from files built byte by byte, the date codes,
// the signature, files cut short, failing allocations, and where a name leads (FORMS, drives,
// directories, the default extension).
#include "forms/form_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "forms/form.h"
#include "tests/console_fixture.h"
#include "tests/form_bytes.h"
#include "tests/form_round_trip.h"
#include "tests/forms_setting.h"
#include "tests/scratch_dir.h"
#include "tests/utf8_mode.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "ui/virtual_console.h"

namespace
{

// The virtual clock stands at 15 June 1996: day 35230 (1 January 1996 is day 35064).
constexpr DayNumber kToday = 35230;

// The tests share one form and its cleanup. A test that ends with a loaded form can leave it to
// TearDown. A test that reads several files in a loop frees the form itself after each successful
// read, so that the next read does not lose the blocks of the one before.
class FormFileTest : public ConsoleFixture
{
  protected:
    // The arguments after the screen size are day, month and year. They must agree with kToday:
    // day 35064 plus 152 days for January to May of a leap year plus 14 gives 35230.
    void SetUp() override { start(80, 25, 15, 6, 1996); }
    void TearDown() override
    {
        // This also covers a test that an ASSERT leaves early: whatever was loaded by then is
        // released here, before the base fixture's own TearDown.
        if (form.state != FS_EMPTY)
            form_free(&form);
        ConsoleFixture::TearDown();
    }
    // The check after a refused read: the form is back in its empty state and no block taken on
    // the way is still held.
    void expect_empty()
    {
        EXPECT_EQ(form.state, FS_EMPTY);
        EXPECT_EQ(form.field_count, 0);
        EXPECT_EQ(mem_live_blocks(), live_);
    }
    Form form{};
    // The number of live blocks that expect_empty accepts. Nothing assigns it again, so it stays 0
    // and a test must have freed its earlier forms before it calls expect_empty.
    long live_ = 0;
};

// One field of every type with its trailing data, a field of type 7, and a number field after
// them that is only found where it belongs if every trailing item was consumed exactly. Every
// byte and bit that the reader ignores holds `ignored`: the free header bytes, the record's bytes
// 19, 37 and 39, the limit and value bytes that a type does not use and the flag bits without a
// meaning.
FormBytes every_type_form(uint8_t ignored = 0)
{
    // Takes the record by value and returns the changed copy. It runs after the setters, so a
    // range that overlapped a byte in use would wipe out the value set there. Both ends of a range
    // belong to it: {28, 35} covers eight bytes.
    auto noisy = [ignored](FieldRecord r, std::initializer_list<std::pair<int, int>> unused) {
        for (int offset : {19, 37, 39})
            r.b[offset] = ignored;
        // Only the top three bits are added, so the flags that the record has set survive. With
        // `ignored` 0xFF, FF_MARK1 becomes FF_MARK1 | 0xE0; with 0 the byte is unchanged.
        r.b[38] = static_cast<uint8_t>(r.b[38] | (ignored & 0xE0));
        for (const auto &[from, to] : unused)
            for (int i = from; i <= to; ++i)
                r.b[i] = ignored;
        return r;
    };
    // The count of 9 must match the number of records below, as the reader takes the number of
    // fields from this header.
    FormBytes f(9, 0x1F, 40, 12, 2, ignored);
    // A number keeps its limits in bytes 20 to 23 and 24 to 27 and its value in 40 to 43, which
    // leaves 28 to 35 and 44 to 47 as noise.
    f.record(noisy(FieldRecord("num", FT_NUMBER, 6)
                       .at(2, 1)
                       .attr(0x1E)
                       .flags(FF_MARK1)
                       .byte(15, 1)
                       .byte(16, 1)
                       .int32(20, -50)
                       .int32(24, 900000)
                       .int32(40, -42)
                       .byte(17, 1), // has_init_text means nothing for a number
                   {{28, 35}, {44, 47}}));
    // Eight-byte reals fill both limits and the value completely, so no range is left over. Byte
    // 16 stays 0, yet the upper limit of 99.25 is still expected to be read.
    f.record(noisy(FieldRecord("dec", FT_DECIMAL, 8)
                       .byte(11, 2)
                       .byte(15, 1)
                       .real(20, -1.5)
                       .real(28, 99.25)
                       .real(40, 3.14159),
                   {}));
    // The initial text takes as many bytes as the field is wide, here 5 for "abc", and the extra
    // text follows it. A reader that took 3 bytes would start the extra text in the padding.
    f.record(noisy(FieldRecord("txt", FT_TEXT, 5).byte(17, 1).byte(18, 1), {{20, 35}, {40, 47}}))
        .init_text("abc", 5)
        .counted("extra!");
    // Dates are 16-bit words: the limits lie at 20 and 22 and the value at 40, so the noise begins
    // at 24 and at 42.
    f.record(
        noisy(FieldRecord("date", FT_DATE, 8).byte(12, 2).word(40, 36525), {{24, 35}, {42, 47}}));
    f.record(
        noisy(FieldRecord("logic", FT_LOGICAL, 3).byte(12, 2).byte(40, 1), {{20, 35}, {41, 47}}));
    // Byte 40 is the chosen item and byte 41 the number of items. The item list follows the record
    // although bytes 17 and 18 are 0: for a choice it does not depend on them.
    f.record(noisy(FieldRecord("pay", FT_CHOICE, 6).byte(40, 2).byte(41, 2), {{20, 35}, {42, 47}}))
        .counted("Cash^Card");
    // Both trailing-text bytes are set but no text follows. If the reader obeyed them for type 7,
    // it would take the next record as text and the later fields would be misplaced.
    f.record(noisy(FieldRecord("odd", 7, 4).byte(17, 1).byte(18, 1), {{20, 35}, {40, 47}}));
    // The name is nine characters long, one more than a field name keeps. Without an initial text
    // the field must still get an empty value buffer.
    f.record(noisy(FieldRecord("ninechars", FT_TEXT, 3).flags(FF_PROTECTED | FF_HIDDEN),
                   {{20, 35}, {40, 47}}));
    f.record(
        noisy(FieldRecord("last", FT_NUMBER, 4).at(9, 8).int32(40, 1234), {{28, 35}, {44, 47}}));
    return f;
}

TEST_F(FormFileTest, EveryTypeIsReadBackWithItsTrailingData)
{
    FormBytes file = every_type_form();
    FormFileError error{};
    // The checks below follow pointers into the form, so a failed read has to end the test here.
    ASSERT_EQ(read_form(file, &form, &error), 1);
    EXPECT_EQ(error.status, FORM_FILE_OK);
    EXPECT_EQ(form.state, FS_LOADED);
    ASSERT_EQ(form.field_count, 9);
    EXPECT_EQ(form.attr, 0x1F);
    EXPECT_EQ(form.width, 40);
    EXPECT_EQ(form.height, 12);
    EXPECT_EQ(form.frame_style, 2);
    EXPECT_EQ(form.saved_screen, nullptr);

    const FormField *num = form.fields[0];
    EXPECT_STREQ(num->name, "num");
    EXPECT_EQ(num->type, FT_NUMBER);
    EXPECT_EQ(num->width, 6);
    EXPECT_EQ(num->col, 2);
    EXPECT_EQ(num->row, 1);
    EXPECT_EQ(num->attr, 0x1E);
    EXPECT_EQ(num->flags, FF_MARK1);
    EXPECT_EQ(num->has_min, 1);
    EXPECT_EQ(num->has_max, 1);
    EXPECT_EQ(num->min.number, -50);
    EXPECT_EQ(num->max.number, 900000);
    EXPECT_EQ(num->value.number, -42);
    EXPECT_EQ(num->on_change, nullptr);
    EXPECT_EQ(num->extra_text, nullptr);

    const FormField *dec = form.fields[1];
    EXPECT_EQ(dec->decimals, 2);
    // Exact comparison is right for these reals: the eight bytes are stored and read back without
    // any arithmetic, so even 3.14159 returns as the same double.
    EXPECT_EQ(dec->min.decimal, -1.5);
    EXPECT_EQ(dec->max.decimal, 99.25);
    EXPECT_EQ(dec->value.decimal, 3.14159);

    const FormField *txt = form.fields[2];
    EXPECT_STREQ(txt->value.text, "abc");
    EXPECT_STREQ(txt->extra_text, "extra!");

    EXPECT_EQ(form.fields[3]->value.date, 36525);
    EXPECT_EQ(form.fields[3]->style, 2);
    EXPECT_EQ(form.fields[4]->value.logical, 1);

    const FormField *pay = form.fields[5];
    EXPECT_EQ(pay->value.choice, 2);
    EXPECT_EQ(pay->choice_count, 2);
    EXPECT_STREQ(pay->choice_list, "Cash^Card");

    EXPECT_EQ(form.fields[6]->type, 7);
    EXPECT_STREQ(form.fields[7]->name, "ninechar"); // a name without its NUL is cut at 8
    EXPECT_EQ(form.fields[7]->flags, FF_PROTECTED | FF_HIDDEN);
    EXPECT_STREQ(form.fields[7]->value.text, "");
    EXPECT_STREQ(form.fields[8]->name, "last");
    EXPECT_EQ(form.fields[8]->value.number, 1234);
    EXPECT_EQ(form.fields[8]->col, 9);
    EXPECT_EQ(form.fields[8]->row, 8);
}

TEST_F(FormFileTest, TrailingTextsAreConsumedExactly)
{
    struct Row {
        const char *name;
        FormBytes file;
        const char *text;
        const char *extra; // null: no extra text
    };
    // The header announces two fields but only the first is added here. The loop below appends the
    // second, after each row has put its own trailing bytes in place.
    auto text_field = [](uint8_t width, uint8_t init, uint8_t extra) {
        FormBytes f(2, 0x07, 20, 5, 1);
        f.record(FieldRecord("t", FT_TEXT, width).byte(17, init).byte(18, extra));
        return f;
    };
    // The explicit length in std::string("ab\0cd", 5) is needed, since a plain literal would end
    // at the NUL. That text is filled up to 6 bytes with 'x': all 6 are consumed, but the value
    // ends at "ab". At width 0 the initial text has no bytes at all, so the extra text follows the
    // record directly.
    Row rows[] = {
        {"NUL inside the width", text_field(6, 1, 0).init_text(std::string("ab\0cd", 5), 6, 'x'),
         "ab", nullptr},
        {"full width, no NUL", text_field(4, 1, 0).init_text("wxyz", 4), "wxyz", nullptr},
        {"extra without initial text", text_field(4, 0, 1).counted("note"), "", "note"},
        {"empty extra text", text_field(4, 1, 1).init_text("q", 4).counted(""), "q", ""},
        {"width 0 with initial text", text_field(0, 1, 1).counted("z"), "", "z"},
        {"extra with a NUL inside", text_field(2, 0, 1).counted(std::string("a\0b", 3)), "", "a"},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The number field is the probe: one byte too many or too few consumed before it would
        // spoil its name or its value of 77.
        row.file.record(FieldRecord("next", FT_NUMBER, 3).int32(40, 77));
        ASSERT_EQ(read_form(row.file, &form), 1);
        EXPECT_STREQ(form.fields[0]->value.text, row.text);
        if (row.extra == nullptr)
            EXPECT_EQ(form.fields[0]->extra_text, nullptr);
        else
            EXPECT_STREQ(form.fields[0]->extra_text, row.extra);
        EXPECT_STREQ(form.fields[1]->name, "next");
        EXPECT_EQ(form.fields[1]->value.number, 77);
        form_free(&form);
    }
}

TEST_F(FormFileTest, EmptyChoiceListAndNoFields)
{
    // An empty list still has its length stored, and it is read back as an empty string rather
    // than as a null pointer.
    FormBytes choice(1, 0x07, 10, 3, 1);
    choice.record(FieldRecord("c", FT_CHOICE, 4).byte(41, 0)).counted("");
    ASSERT_EQ(read_form(choice, &form), 1);
    EXPECT_STREQ(form.fields[0]->choice_list, "");
    EXPECT_EQ(form.fields[0]->choice_count, 0);
    form_free(&form);

    // Nothing after the form header is read: junk there does not matter.
    FormBytes none(0, 0x30, 10, 3, 1);
    none.junk(7);
    ASSERT_EQ(read_form(none, &form), 1);
    EXPECT_EQ(form.state, FS_LOADED);
    EXPECT_EQ(form.field_count, 0);
    EXPECT_EQ(form.attr, 0x30);
}

TEST_F(FormFileTest, DateCodesAreReplacedOnlyWhereTheirFlagsSay)
{
    struct Row {
        const char *name;
        uint8_t has_min, has_max;
        uint16_t min, max, value;
        DayNumber want_min, want_max, want_value;
    };
    // The value is replaced in any case, a limit only when its has_min or has_max byte is set. In
    // the fourth row both limits hold the code for today with those bytes 0, so the codes stay as
    // they are, and the value 36000 is not compared with them.
    const Row rows[] = {
        {"today in the value", 0, 0, 0, 0, DATE_KW_TODAY, 0, 0, kToday},
        {"yesterday and tomorrow", 0, 0, 0, 0, DATE_KW_YESTERDAY, 0, 0, kToday - 1},
        {"tomorrow in the value", 0, 0, 0, 0, DATE_KW_TOMORROW, 0, 0, kToday + 1},
        {"code in min without has_min", 0, 0, DATE_KW_TODAY, DATE_KW_TODAY, 36000, DATE_KW_TODAY,
         DATE_KW_TODAY, 36000},
        {"codes in both limits", 1, 1, DATE_KW_YESTERDAY, DATE_KW_TOMORROW, DATE_KW_TODAY,
         kToday - 1, kToday + 1, kToday},
        {"plain day numbers", 1, 1, 100, 40000, 36525, 100, 40000, 36525},
    };
    // The order of day and month concerns how a date is shown, so the same numbers are expected
    // under both styles.
    for (uint8_t style : {DO_DAY_FIRST, DO_MONTH_FIRST}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " style " + std::to_string(style));
            FormBytes f(1, 0x07, 20, 5, 1);
            f.record(FieldRecord("d", FT_DATE, 8)
                         .byte(12, style)
                         .byte(15, row.has_min)
                         .byte(16, row.has_max)
                         .word(20, row.min)
                         .word(22, row.max)
                         .word(40, row.value));
            ASSERT_EQ(read_form(f, &form), 1);
            EXPECT_EQ(form.fields[0]->min.date, row.want_min);
            EXPECT_EQ(form.fields[0]->max.date, row.want_max);
            EXPECT_EQ(form.fields[0]->value.date, row.want_value);
            form_free(&form);
        }
    }
}

TEST_F(FormFileTest, DateOutsideItsLimitsRefusesTheFile)
{
    FormBytes f(3, 0x07, 20, 5, 1);
    // The number breaks its limit as well, 500 against a maximum of 5, and is not refused for it.
    // The date in field 3 must be the one reported.
    f.record(FieldRecord("n", FT_NUMBER, 2).byte(16, 1).int32(24, 5).int32(40, 500));
    f.record(FieldRecord("t", FT_TEXT, 3).byte(17, 1)).init_text("abc", 3);
    // The codes are replaced before the comparison: the limit becomes 35229 and the value 35230,
    // one day too late. The two fields already read, with their text buffer, must then be freed.
    f.record(FieldRecord("d", FT_DATE, 8)
                 .byte(16, 1)
                 .word(22, DATE_KW_YESTERDAY)
                 .word(40, DATE_KW_TODAY));
    FormFileError error{};
    EXPECT_EQ(read_form(f, &form, &error), 2);
    expect_empty();
    EXPECT_EQ(error.status, FORM_FILE_BAD_DATE);
    EXPECT_EQ(error.field, 3);
    // The offset names the value's word at byte 40 of the record, not the start of the record.
    EXPECT_EQ(error.offset, f.items[5].start + 40); // items: headers, n, t, its text, d
}

TEST_F(FormFileTest, StoredReadKeepsDateWordsAsTheFileHoldsThem)
{
    FormBytes f(1, 0x07, 20, 5, 1);
    // The lower limit lies after the upper one and the value is outside both, so a reader that
    // checked dates would refuse this record.
    f.record(FieldRecord("d", FT_DATE, 8)
                 .byte(15, 1)
                 .byte(16, 1)
                 .word(20, DATE_KW_TOMORROW)
                 .word(22, DATE_KW_YESTERDAY)
                 .word(40, DATE_KW_TODAY));
    // The reader does not close the stream, so the test does. The form does not need the stream
    // afterwards.
    std::FILE *stream = f.stream(f.bytes.size());
    FormFileError error{};
    ASSERT_EQ(form_file_read_stored(stream, &form, &error), 1) << "no date is checked";
    std::fclose(stream);
    EXPECT_EQ(error.status, FORM_FILE_OK);
    EXPECT_EQ(form.fields[0]->min.date, DATE_KW_TOMORROW);
    EXPECT_EQ(form.fields[0]->max.date, DATE_KW_YESTERDAY);
    EXPECT_EQ(form.fields[0]->value.date, DATE_KW_TODAY);
    EXPECT_EQ(form_release(&form), 1);
}

TEST_F(FormFileTest, OnlyTheFourSignatureBytesAreExamined)
{
    for (int offset = 0; offset < FORM_FILE_HEADER_SIZE; ++offset) {
        SCOPED_TRACE(offset);
        FormBytes f = every_type_form();
        // XOR with 0xFF changes a byte whatever it held, so each pass is sure to differ from the
        // good header in exactly one place.
        f.bytes[static_cast<std::size_t>(offset)] ^= 0xFF;
        FormFileError error{};
        // The signature is spread over the header at these four offsets. A change elsewhere must
        // leave the file readable, and a refusal must name the very byte that differs.
        bool signature = offset == 0 || offset == 22 || offset == 24 || offset == 41;
        ASSERT_EQ(read_form(f, &form, &error), signature ? 2 : 1);
        if (signature) {
            EXPECT_EQ(error.status, FORM_FILE_BAD_SIGNATURE);
            EXPECT_EQ(error.offset, offset);
            expect_empty();
        } else {
            form_free(&form);
        }
    }
    // All the free header bytes are changed at once here, where the loop changed one at a time.
    FormBytes filled(0, 0x07, 10, 3, 1, 0xFF);
    EXPECT_EQ(read_form(filled, &form), 1);
}

TEST_F(FormFileTest, EveryCutIsRefusedAtTheItemItFallsIn)
{
    FormBytes f = every_type_form();
    // The length stops one short of the whole file, so some item is incomplete in each pass.
    for (std::size_t length = 0; length < f.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const FormItem *cut = nullptr;
        // Finds the first item that ends beyond the cut. If the cut falls exactly between two
        // items, the second is the one reported: with length equal to FORM_FILE_HEADER_SIZE the
        // file header is whole and the form header is missing.
        for (const FormItem &item : f.items)
            if (cut == nullptr && item.start + item.size > static_cast<long>(length))
                cut = &item;
        ASSERT_NE(cut, nullptr);
        FormFileError error{};
        ASSERT_EQ(read_form(f, &form, &error, length), 2);
        expect_empty();
        EXPECT_EQ(error.status, cut->short_status);
        EXPECT_EQ(error.offset, cut->start);
        EXPECT_EQ(error.field, cut->field);
    }
}

TEST_F(FormFileTest, EveryFailingAllocationIsCleanedUp)
{
    FormBytes f = every_type_form();
    // The successful read is counted first, because the loop may only fail allocations that take
    // place. A number beyond the last would let the read succeed.
    long before = mem_allocations();
    ASSERT_EQ(read_form(f, &form), 1);
    long allocations = mem_allocations() - before;
    // A FormField per field, a buffer and an extra text for "txt", a buffer for "ninechars",
    // an item list for "pay".
    EXPECT_EQ(allocations, 9 + 2 + 1 + 1);
    form_free(&form);
    for (long n = 1; n <= allocations; ++n) {
        SCOPED_TRACE(n);
        // The n-th allocation from here on fails, so each pass stops the reader one allocation
        // later, with more already built that has to be freed.
        mem_fail_nth(n);
        FormFileError error{};
        EXPECT_EQ(read_form(f, &form, &error), 2);
        expect_empty();
        EXPECT_EQ(error.status, FORM_FILE_NO_MEMORY);
        // No allocation is made for the form as a whole, so the error can name a field in each
        // case.
        EXPECT_GT(error.field, 0);
        // Disarms the failure, in case the read ended before it reached the n-th allocation.
        mem_fail_nth(0);
    }
}

TEST_F(FormFileTest, FieldCountAboveTheTableIsRefused)
{
    // 128 is the largest count that fits, 129 the first that does not, and 0xFFFF the largest the
    // header can hold.
    for (uint16_t count : {uint16_t{128}, uint16_t{129}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(count);
        FormBytes f(count, 0x07, 20, 5, 1);
        // At most 128 records are written. For 129 and 0xFFFF the file is therefore short too, and
        // the expected status shows that the count is tested before any record is read.
        for (int i = 0; i < count && i < 128; ++i)
            f.record(FieldRecord("n", FT_NUMBER, 3).int32(40, i));
        FormFileError error{};
        long before = mem_allocations();
        int result = read_form(f, &form, &error);
        if (count == 128) {
            ASSERT_EQ(result, 1);
            EXPECT_EQ(form.field_count, 128);
            // Field i holds the value i, so the last slot of the table is shown to hold the last
            // record.
            EXPECT_EQ(form.fields[127]->value.number, 127);
            form_free(&form);
        } else {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(error.status, FORM_FILE_TOO_MANY_FIELDS);
            EXPECT_EQ(error.offset, FORM_FILE_HEADER_SIZE);
            // The refusal comes before the first allocation, so a huge count costs no memory.
            EXPECT_EQ(mem_allocations(), before);
            expect_empty();
        }
    }
}

TEST_F(FormFileTest, IgnoredBitsAndBytesChangeNothingReadOrDrawn)
{
    std::string screens[2];
    Form read[2];
    for (int i = 0; i < 2; ++i) {
        // The two files differ only in the bytes and bits that carry no meaning. The junk after
        // the last field must not matter either.
        FormBytes file = every_type_form(i == 0 ? 0x00 : 0xFF);
        file.junk(9);
        ASSERT_EQ(read_form(file, &read[i]), 1);
        ASSERT_EQ(form_open(&read[i], 3, 2), 1);
        // The screen is copied while the form is open. The form is closed before the next pass, so
        // that the second form is not drawn over the first.
        screens[i] = vconsole_screen();
        form_close(&read[i]);
    }
    EXPECT_EQ(screens[0], screens[1]);
    // The flag bits without a meaning are kept as stored; all else reads the same.
    for (uint16_t i = 0; i < read[1].field_count; ++i) {
        // The first file has these three bits at 0, so adding 0xE0 gives exactly what the second
        // must hold. The flags are then made equal, as form_difference would otherwise report
        // them.
        EXPECT_EQ(read[1].fields[i]->flags, read[0].fields[i]->flags | 0xE0);
        read[1].fields[i]->flags = read[0].fields[i]->flags;
    }
    EXPECT_EQ(form_difference(read[0], read[1]), "");
    form_free(&read[0]);
    form_free(&read[1]);
}

// ---- The second version ---------------------------------------------------------------------

// Every type in the second version: UTF-8 texts after length words, additions that a reader
// skips in the form's list and a field's, and a number after them that is found only where it
// belongs if every item was consumed exactly.
FormBytes every_type_v2()
{
    FormBytes f = FormBytes::v2(5, 0x1F, 40, 12, 2);
    // Neither number has its top bit set, which is what lets a reader skip an addition it does not
    // know. 0x7FFF is the highest such number, and its data is empty.
    f.additions({{0x0001, "form"}, {0x7FFF, ""}});
    // The text fills the field exactly: seven columns for "Łukasz " and two for each of the last
    // two characters make 11. In bytes it is 14. The 300 bytes of the addition need a length that
    // one byte could not hold.
    f.record(FieldRecord("näme", FT_TEXT, 11).byte(17, 1).byte(18, 1))
        .text2("Łukasz 山田")
        .text2("Ελένη")
        .additions({{0x0005, std::string(300, 'x')}});
    f.record(FieldRecord("kasse", FT_CHOICE, 8).byte(40, 2).byte(41, 2))
        .text2("Иванов^Ørsted")
        .additions({});
    // Byte 17 is 0, so the empty text after this record is the extra text, and the value is empty
    // because nothing was stored for it.
    f.record(FieldRecord("empty", FT_TEXT, 4).byte(18, 1)).text2("").additions({});
    f.record(FieldRecord("d", FT_DATE, 8).word(40, DATE_KW_TODAY)).additions({{2, "ab"}});
    f.record(FieldRecord("last", FT_NUMBER, 4).int32(40, 1234)).additions({});
    return f;
}

TEST_F(FormFileTest, SecondVersionReadsUtf8TextsAndSkipsAdditions)
{
    // Has to exist before the read: without it the reader refuses a second version file.
    Utf8Mode utf8;
    FormBytes file = every_type_v2();
    ASSERT_EQ(read_form(file, &form), 1);
    EXPECT_EQ(form.version, 2);
    ASSERT_EQ(form.field_count, 5);
    const FormField *name = form.fields[0];
    EXPECT_STREQ(name->name, "näme");
    EXPECT_EQ(name->text_kind, FIELD_TEXT_UTF8);
    EXPECT_STREQ(name->value.text, "Łukasz 山田");
    EXPECT_STREQ(name->extra_text, "Ελένη");
    EXPECT_STREQ(form.fields[1]->choice_list, "Иванов^Ørsted");
    EXPECT_EQ(form.fields[1]->choice_count, 2);
    EXPECT_STREQ(form.fields[2]->value.text, "");
    EXPECT_STREQ(form.fields[2]->extra_text, "");
    EXPECT_EQ(form.fields[3]->value.date, kToday);
    EXPECT_EQ(form.fields[4]->value.number, 1234);

    char text[FORM_TEXT_SIZE];
    EXPECT_EQ(form_get_text(&form, 1, text, sizeof text), 1);
    EXPECT_STREQ(text, "Łukasz 山田");
    // The text is 14 bytes long and its NUL needs a fifteenth, so a buffer of 14 is refused even
    // though the text is only 11 columns wide.
    EXPECT_EQ(form_get_text(&form, 1, text, std::strlen("Łukasz 山田")), 2) << "bytes, not columns";
    int16_t number = 0;
    // The call succeeds although nothing matches, and tells it through the number 0. N, M and E
    // would match their small letters; Ä does not match ä.
    EXPECT_EQ(form_find_field(&form, "NÄME", &number), 1);
    EXPECT_EQ(number, 0) << "only ASCII letters are found without regard to case";
    EXPECT_EQ(form_find_field(&form, "näme", &number), 1);
    EXPECT_EQ(number, 1);
}

TEST_F(FormFileTest, SecondVersionNeedsAProgramThatAskedForUtf8)
{
    FormBytes file = every_type_v2();
    FormFileError error{};
    EXPECT_EQ(read_form(file, &form, &error), 2);
    expect_empty();
    EXPECT_EQ(error.status, FORM_FILE_NEEDS_UTF8);
    EXPECT_EQ(error.offset, 0);

    // form_load says the same.
    ScratchDir dir;
    ASSERT_TRUE(file.write(dir.file("card.CFO")));
    // Cleared so that the status below must come from form_load and not from the read above.
    error = {};
    EXPECT_EQ(form_load(&form, dir.file("card.CFO").c_str(), &error), 2);
    EXPECT_EQ(error.status, FORM_FILE_NEEDS_UTF8);
    expect_empty();
    // From here to the end of the test the same file under the same name is accepted, so the
    // refusal came from the mode and not from the contents.
    Utf8Mode utf8;
    EXPECT_EQ(form_load(&form, dir.file("card.CFO").c_str(), &error), 1);
    EXPECT_EQ(error.status, FORM_FILE_OK);
}

TEST_F(FormFileTest, SecondVersionRefusals)
{
    Utf8Mode utf8;
    struct Row {
        const char *name;
        FormBytes file;
        FormFileStatus status;
        std::size_t item; // the item where the refusal is told
    };
    // Builds a form of one field up to its record. The rows add what follows the record, so item 3
    // is the record and item 4 the first thing after it.
    auto one = [](const FieldRecord &r) {
        FormBytes f = FormBytes::v2(1, 0x07, 20, 5, 1);
        f.additions({});
        f.record(r);
        return f;
    };
    const FieldRecord text = FieldRecord("t", FT_TEXT, 4).byte(17, 1);
    Row rows[] = {
        // items: file header, form header, the count of the form's additions, the record, ...
        {"overlong form", one(text).text2("\xC0\xAF"), FORM_FILE_BAD_TEXT, 4},
        {"cut sequence", one(text).text2("ab\xC5"), FORM_FILE_BAD_TEXT, 4},
        {"surrogate", one(text).text2("\xED\xA0\x80"), FORM_FILE_BAD_TEXT, 4},
        {"NUL inside", one(text).text2(std::string("a\0b", 3)), FORM_FILE_BAD_TEXT, 4},
        {"wider than the field", one(text).text2("山田太"), FORM_FILE_LONG_TEXT, 4},
        {"more bytes than the buffer", one(text).text2(std::string(17, 'a')), FORM_FILE_LONG_TEXT,
         4},
        {"a name not UTF-8", one(FieldRecord("\xFF", FT_NUMBER, 2)).additions({}),
         FORM_FILE_BAD_TEXT, 3},
        {"items too long", one(FieldRecord("c", FT_CHOICE, 4)).text2(std::string(1021, 'i')),
         FORM_FILE_LONG_TEXT, 4},
        {"extra not UTF-8", one(FieldRecord("t", FT_TEXT, 4).byte(18, 1)).text2("\x80"),
         FORM_FILE_BAD_TEXT, 4},
        {"a field's required addition", one(text).text2("ok").additions({{0x8001, "y"}}),
         FORM_FILE_REQUIRED_ADDITION, 7},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Puts further bytes behind the faulty item, so that the refusal cannot be mistaken for a
        // file that ends too soon.
        row.file.additions({}).record(FieldRecord("n", FT_NUMBER, 2)).additions({});
        FormFileError error{};
        EXPECT_EQ(read_form(row.file, &form, &error), 2);
        expect_empty();
        EXPECT_EQ(error.status, row.status);
        // Guards the index used on the next line: a wrong item number in a row should fail the
        // test, not read past the list.
        ASSERT_LT(row.item, row.file.items.size());
        EXPECT_EQ(error.offset, row.file.items[row.item].start);
        EXPECT_EQ(error.field, 1);
    }

    FormBytes required = FormBytes::v2(0, 0x07, 20, 5, 1);
    // The first addition is skipped and takes items 3 and 4, after the count in item 2. The
    // refusal is told at item 5, where the second begins, and for field 0, because the list
    // belongs to the form itself.
    required.additions({{0x0001, "skipped"}, {0xC000, ""}});
    FormFileError error{};
    EXPECT_EQ(read_form(required, &form, &error), 2);
    EXPECT_EQ(error.status, FORM_FILE_REQUIRED_ADDITION);
    EXPECT_EQ(error.offset, required.items[5].start);
    EXPECT_EQ(error.field, 0);

    // A reader that knows only the first version refuses the file at its first byte.
    FormBytes v2 = every_type_v2();
    EXPECT_NE(v2.bytes[0], 'T');
}

TEST_F(FormFileTest, EveryCutOfASecondVersionFileIsRefusedAtItsItem)
{
    // Without it the reader would refuse the version itself, and the place of the cut would not be
    // told.
    Utf8Mode utf8;
    FormBytes f = every_type_v2();
    for (std::size_t length = 0; length < f.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const FormItem *cut = nullptr;
        // The items are finer than in the first version: counts and additions have entries of
        // their own, so a cut inside a list is told at the exact part it falls in.
        for (const FormItem &item : f.items)
            if (cut == nullptr && item.start + item.size > static_cast<long>(length))
                cut = &item;
        ASSERT_NE(cut, nullptr);
        FormFileError error{};
        ASSERT_EQ(read_form(f, &form, &error, length), 2);
        expect_empty();
        EXPECT_EQ(error.status, cut->short_status);
        EXPECT_EQ(error.offset, cut->start);
        EXPECT_EQ(error.field, cut->field);
    }
}

TEST_F(FormFileTest, FirstVersionTextsAreConvertedWhereTheProgramAskedForUtf8)
{
    Utf8Mode utf8;
    FormBytes f(2, 0x07, 40, 5, 1);
    // The name is split into two literals because a hex escape takes all the hex digits that
    // follow: "\xE1e" would be read as one number. In code page 437 the bytes 94 and E1 are ö and
    // ß.
    f.record(FieldRecord("Gr\x94\xE1"
                         "e",
                         FT_TEXT, 8)
                 .byte(17, 1)
                 .byte(18, 1))
        .init_text("M\x81ller\x01", 8)
        .counted("\xC9\xCD\xBB");
    f.record(FieldRecord("c", FT_CHOICE, 6).byte(40, 1).byte(41, 2)).counted("\x9B^\xE6g");
    ASSERT_EQ(read_form(f, &form), 1);
    EXPECT_EQ(form.version, 1);
    const FormField *text = form.fields[0];
    EXPECT_EQ(text->text_kind, FIELD_TEXT_UTF8_CP437);
    EXPECT_STREQ(text->value.text, "Müller☺");
    EXPECT_STREQ(text->extra_text, "╔═╗");
    EXPECT_STREQ(text->name, "Gr\x94\xE1"
                             "e")
        << "a name stays the file's bytes";
    EXPECT_STREQ(form.fields[1]->choice_list, "¢^µg");
    int16_t number = 0;
    // The name is searched in UTF-8 although the field keeps the file's bytes, so the search has
    // to bring both to the same encoding before comparing.
    EXPECT_EQ(form_find_field(&form, "Größe", &number), 1);
    EXPECT_EQ(number, 1);
    char item[FORM_CHOICE_TEXT_SIZE];
    EXPECT_EQ(form_get_choice_text(&form, 2, item, sizeof item), 1);
    EXPECT_STREQ(item, "¢");
}

TEST(FormFileStatusText, EveryStatusHasItsOwnText)
{
    std::set<std::string> seen;
    // The loop runs over consecutive values from FORM_FILE_OK. Two statuses with the same text
    // would leave the set smaller than the count, and so would a new status that falls back to a
    // text already in use.
    for (int s = FORM_FILE_OK; s < FORM_FILE_STATUS_END; ++s)
        seen.insert(form_file_status_text(static_cast<FormFileStatus>(s)));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(FORM_FILE_STATUS_END));
}

// ---- Where a name leads ---------------------------------------------------------------------

class FormsVariable : public ::testing::Test
{
  protected:
    // Exists as long as the fixture object: it is made before a test first calls set_forms and
    // destroyed after TearDown, even when an assertion ends the test early.
    SavedForms saved_forms_;
};

TEST_F(FormsVariable, PathForName)
{
    struct Row {
        const char *name;
        const char *forms; // null: unset
        std::string name_text;
        const char *expected; // null: refused
    };
    // Two decisions are tested: whether FORMS applies, which it does only to a bare name, and
    // whether .CFO is added, which happens only if the last part of the name has no extension. So
    // "a.b/form" still gets one. Drive letters are dropped and backslashes become slashes, in
    // FORMS as in the name: "C:\FORMS" leads to "/FORMS".
    const Row rows[] = {
        // FORMS
        {"unset", nullptr, "pulldown", "pulldown.CFO"},
        {"folder", "/srv/forms", "pulldown", "/srv/forms/pulldown.CFO"},
        {"folder with slash", "/srv/forms/", "pulldown", "/srv/forms/pulldown.CFO"},
        {"folder with backslash", "/srv/forms\\", "pulldown", "/srv/forms/pulldown.CFO"},
        {"DOS folder", "C:\\FORMS", "pulldown", "/FORMS/pulldown.CFO"},
        {"empty is unset", "", "pulldown", "pulldown.CFO"},
        {"own extension through FORMS", "/srv/forms", "pulldown.dat", "/srv/forms/pulldown.dat"},
        {"lower-case extension kept", "/srv/forms", "pulldown.cfo", "/srv/forms/pulldown.cfo"},
        // Directories and drives are never looked up through FORMS
        {"directory", "/srv/forms", "sub/pulldown", "sub/pulldown.CFO"},
        {"DOS directory", "/srv/forms", "sub\\pulldown", "sub/pulldown.CFO"},
        {"drive", "/srv/forms", "A:pulldown", "pulldown.CFO"},
        {"drive and root", "/srv/forms", "A:\\forms\\pulldown", "/forms/pulldown.CFO"},
        {"absolute", "/srv/forms", "/tmp/x.CFO", "/tmp/x.CFO"},
        {"dot in a directory only", nullptr, "a.b/form", "a.b/form.CFO"},
        // Refused
        {"empty name", nullptr, "", nullptr},
        {"directory without a name", nullptr, "sub/", nullptr},
        {"drive alone", nullptr, "A:", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        set_forms(row.forms);
        // A marker in the buffer shows that a refused name leaves the caller's path as it was.
        char path[FORM_PATH_MAX + 1] = "untouched";
        int result = form_file_path(row.name_text.c_str(), path, sizeof path);
        if (row.expected == nullptr) {
            EXPECT_EQ(result, 2);
            EXPECT_STREQ(path, "untouched");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_STREQ(path, row.expected);
        }
    }
}

TEST_F(FormsVariable, LongPathsAreRefusedNeverCut)
{
    struct Row {
        const char *name;
        std::string forms; // empty: unset
        std::string name_text;
        std::size_t size; // of the caller's buffer
        int expected;
    };
    // 249 characters plus the six of "/a.CFO" make 255, the longest path accepted. One more is
    // refused although the buffer of 300 has room, so this limit is independent of the buffer.
    const std::string dirs(249, 'd');
    const Row rows[] = {
        {"name of 255", "", dirs + "/a.CFO", 300, 1}, {"name of 256", "", dirs + "d/a.CFO", 300, 2},
        {"FORMS path of 255", dirs, "a", 300, 1},     {"FORMS path of 256", dirs, "ab", 300, 2},
        {"buffer one short", "", "abc", 7, 2},        {"buffer just enough", "", "abc", 8, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        set_forms(row.forms.empty() ? nullptr : row.forms.c_str());
        char path[300] = "untouched";
        EXPECT_EQ(form_file_path(row.name_text.c_str(), path, row.size), row.expected);
        if (row.expected == 2) {
            EXPECT_STREQ(path, "untouched");
        }
    }
}

// Files in a temporary directory: here.CFO in it, pulldown.CFO and lower.cfo in forms/, other.CFO
// in sub/. Each file's form attribute tells which one was loaded.
class FormLookup : public FormsVariable
{
  protected:
    void SetUp() override
    {
        FormsVariable::SetUp();
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
        char templ[] = "/tmp/form_lookup_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        // Must be saved before the chdir at the end, as TearDown needs it to get back.
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(mkdir((dir_ + "/forms").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
        const struct {
            const char *path;
            uint8_t attr;
        } files[] = {{"/here.CFO", 0x11},        {"/forms/pulldown.CFO", 0x22},
                     {"/forms/lower.cfo", 0x33}, {"/forms/both.CFO", 0x44},
                     {"/forms/both.cfo", 0x55},  {"/sub/other.CFO", 0x66}};
        for (const auto &file : files) {
            // Noted before the file is written, so that TearDown also removes one whose writing
            // failed halfway.
            paths_.push_back(dir_ + file.path);
            ASSERT_TRUE(FormBytes(0, file.attr, 10, 3, 1).write(paths_.back()));
        }
        // Comes last, after the files are made by absolute path. From here on the tests' relative
        // names are resolved in the temporary directory.
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override
    {
        // Leaves the directory before it is removed, and gives later tests their working directory
        // back.
        EXPECT_EQ(chdir(cwd_), 0);
        // The files go first and the outer directory last, since rmdir refuses a directory that is
        // not empty.
        for (const std::string &path : paths_)
            std::remove(path.c_str());
        rmdir((dir_ + "/forms").c_str());
        rmdir((dir_ + "/sub").c_str());
        rmdir(dir_.c_str());
        FormsVariable::TearDown();
    }
    std::string dir_;
    char cwd_[PATH_MAX] = {};
    std::vector<std::string> paths_;
};

TEST_F(FormLookup, LoadFindsTheFileTheNameLeadsTo)
{
    struct Row {
        const char *forms; // null: unset
        const char *name;
        int expected_attr; // 0: not found
    };
    // A bare name under FORMS has no fallback: "here" is not found although it lies in the current
    // directory. Without an extension .CFO is tried first and .cfo second, so "lower" finds 0x33
    // and "both" gives 0x44. A written extension is taken literally, so "lower.CFO" fails. The
    // last row looks for forms.CFO, not for the directory.
    const Row rows[] = {
        {nullptr, "here", 0x11},       {"", "here", 0x11},
        {"forms", "pulldown", 0x22},   {"forms/", "pulldown", 0x22},
        {"forms\\", "pulldown", 0x22}, {"forms", "pulldown.CFO", 0x22},
        {"forms", "here", 0},          {"forms", "sub/other", 0x66},
        {"forms", "sub\\other", 0x66}, {"forms", "A:here", 0x11},
        {"forms", "lower", 0x33},      {"forms", "lower.CFO", 0},
        {"forms", "both", 0x44},       {nullptr, "pulldown", 0},
        {nullptr, "forms", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("FORMS=") + (row.forms ? row.forms : "(unset)") + " " + row.name);
        set_forms(row.forms);
        Form form{};
        form.state = FS_OPEN; // form_load starts from FS_EMPTY whatever the record held
        long live = mem_live_blocks();
        if (row.expected_attr == 0) {
            EXPECT_EQ(form_load(&form, row.name), 2);
            EXPECT_EQ(form.state, FS_EMPTY);
            // Releasing an empty form is refused with 2, here after a failed load and below after
            // a first release, so a second release cannot free anything twice.
            EXPECT_EQ(form_release(&form), 2);
        } else {
            ASSERT_EQ(form_load(&form, row.name), 1);
            EXPECT_EQ(form.state, FS_LOADED);
            EXPECT_EQ(form.attr, row.expected_attr);
            EXPECT_EQ(form_release(&form), 1);
            EXPECT_EQ(form_release(&form), 2);
        }
        // Compared with the count at the start of the row, so both a failed load and a load with
        // its release must leave no block behind.
        EXPECT_EQ(mem_live_blocks(), live);
    }
}

TEST_F(FormLookup, OpenReportsThePathItOpened)
{
    set_forms("forms");
    char path[FORM_PATH_MAX + 1] = "";
    FormFileError error{};
    std::FILE *file = form_file_open("lower", path, sizeof path, &error);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // The path is that of the file really opened, after the attempt with .CFO found nothing. If
    // neither exists, the path with .CFO is reported, as for "missing" below.
    EXPECT_STREQ(path, "forms/lower.cfo");
    EXPECT_EQ(error.status, FORM_FILE_OK);
    EXPECT_EQ(form_file_open("missing", path, sizeof path, &error), nullptr);
    EXPECT_STREQ(path, "forms/missing.CFO");
    EXPECT_EQ(error.status, FORM_FILE_CANNOT_OPEN);
    EXPECT_EQ(form_file_open("", path, sizeof path, &error), nullptr);
    EXPECT_EQ(error.status, FORM_FILE_BAD_PATH);

    // A directory opens, but is no form: the reader says it could not be read.
    ASSERT_EQ(mkdir("forms/dir.CFO", 0700), 0);
    file = form_file_open("dir", path, sizeof path, &error);
    ASSERT_NE(file, nullptr);
    Form form{};
    EXPECT_EQ(form_file_read(file, &form, &error), 2);
    // The stream is still the caller's to close after a failed read.
    std::fclose(file);
    // Removed before the checks and before TearDown, which could not remove forms/ with this
    // directory still in it.
    rmdir("forms/dir.CFO");
    EXPECT_EQ(error.status, FORM_FILE_READ_ERROR);
    EXPECT_EQ(error.offset, 0);
    EXPECT_EQ(form.state, FS_EMPTY);
}

} // namespace
