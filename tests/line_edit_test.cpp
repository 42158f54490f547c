// The line editor driven by key scripts on the virtual console: the result bytes, the field as
// drawn, the cursor index and the cursor shape, in both modes.
#include "ui/line_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/text.h"
#include "ui/virtual_console.h"

using namespace medoffice;

namespace
{

// A key script: plain characters, <Name> for other keys (<xHH> for a character byte) and
// <P:text> for a paste of the text.
void push_script(const std::string &script)
{
    // Names are matched whole and with their case. Tab, ^A, ^C, F1 and Up are listed so that
    // scripts can also send keys the editor must ignore.
    static const struct {
        const char *name;
        uint16_t key;
    } names[] = {{"Enter", KC_ENTER},
                 {"Esc", KC_ESC},
                 {"BS", KC_BACKSPACE},
                 {"Del", KC_DEL},
                 {"Ins", KC_INS},
                 {"Home", KC_HOME},
                 {"End", KC_END},
                 {"Left", KC_LEFT},
                 {"Right", KC_RIGHT},
                 {"Up", KC_UP},
                 {"F1", KC_F1},
                 {"Tab", KC_TAB},
                 {"^A", 0x1E01},
                 {"^C", KC_CTRL_C},
                 {"^W", KC_CTRL_W},
                 {"^T", KC_CTRL_T},
                 {"^K", KC_CTRL_K},
                 {"^Y", KC_CTRL_Y},
                 {"CLeft", KC_CTRL_LEFT},
                 {"CRight", KC_CTRL_RIGHT},
                 {"CDel", KC_CTRL_DEL},
                 {"AB", KC_ALT_B},
                 {"AF", KC_ALT_F},
                 {"AD", KC_ALT_D},
                 {"ABS", KC_ALT_BACKSPACE}};
    for (size_t i = 0; i < script.size(); ++i) {
        // In UTF-8 mode a letter and its combining marks go in together: u with U+0308 is three
        // bytes, so i moves on by two here and by one in the loop header. In the CP437 mode each
        // byte is a key of its own.
        size_t length = text_next(script.data() + i, script.size() - i).length;
        if (text_mode() == TEXT_UTF8 && length > 1) {
            // A character of any script (with the marks after it), typed as one key.
            vconsole_push_text(script.substr(i, length).c_str());
            i += length - 1;
            continue;
        }
        if (script[i] != '<') {
            vconsole_push_key(key_for_char(static_cast<uint8_t>(script[i])));
            continue;
        }
        // The first > ends the name, so a pasted text cannot contain one. A failed ASSERT leaves
        // push_script but not the test that called it, which goes on with the keys queued so far.
        size_t end = script.find('>', i);
        ASSERT_NE(end, std::string::npos) << script;
        std::string name = script.substr(i + 1, end - i - 1);
        i = end;
        // The whole text is queued as one paste and not as keys, so a line break in it reaches the
        // editor as text and not as Enter.
        if (name.rfind("P:", 0) == 0) {
            vconsole_push_paste(name.c_str() + 2);
            continue;
        }
        // The number becomes the whole key word, with scan code 0: <xB3> pushes 0x00B3.
        if (name.size() == 3 && name[0] == 'x') {
            vconsole_push_key(static_cast<uint16_t>(std::stoi(name.substr(1), nullptr, 16)));
            continue;
        }
        bool found = false;
        for (const auto &n : names)
            if (name == n.name) {
                vconsole_push_key(n.key);
                found = true;
            }
        ASSERT_TRUE(found) << "unknown key <" << name << ">";
    }
}

// Column and row of the field's first character, counted from 1. Starting at column 4 leaves
// background dots before the field, where a stray write would show.
constexpr int X0 = 4, Y0 = 2;
constexpr TextAttr FIELD_ATTR = 0x1F;

// Each test gets a fresh 20 by 4 console with a row of dots under the field. insert_mode is a
// global that outlives a call of line_edit, so it is cleared on both sides of a test; otherwise
// one test's Ins would change how the next one types.
class LineEdit : public ::testing::Test
{
  protected:
    // Byte 0 holds the maximum, byte 1 the length and the text starts at byte 2, closed by a zero.
    // The size is enough for the widest UTF-8 case too: 20 columns need 4 x 20 + 3 = 83 bytes.
    uint8_t s[260];

    void SetUp() override
    {
        vconsole_start(20, 4);
        put_text_at(1, Y0, "....................");
        insert_mode = 0;
    }
    void TearDown() override
    {
        insert_mode = 0;
        vconsole_stop();
    }
    void prepare(int m, const char *text)
    {
        // The filler marks bytes that nobody has written. It also stays in s[1], so a length found
        // there after the call was put there by line_edit and not by this helper.
        std::memset(s, 0xAA, sizeof s);
        s[0] = static_cast<uint8_t>(m);
        // The text may be longer than m, as in the case that enters "abcdef" into three columns;
        // cutting it is the editor's work.
        std::memcpy(s + 2, text, std::strlen(text) + 1);
        // line_edit takes the field's place from the cursor and its colours from the current
        // attribute, so both must be set before the call.
        console_goto(X0, Y0);
        console_set_attr(FIELD_ATTR);
    }
    // The row from the column before the field to the one after it.
    std::string shown(int m) { return vconsole_row(Y0).substr(X0 - 2, static_cast<size_t>(m) + 2); }
};

// Shared by the CP437, UTF-8 and paste tables. The result has no trailing blanks, though the field
// is drawn with them, and p may lie beyond the result's end, as after four Rights in an empty
// field of three columns, where p is 3.
struct EditCase {
    const char *name;
    int m;
    const char *text; // on entry
    bool insert;      // insert mode on entry
    // Without the Enter, line_edit would ask for a key the script does not have, and the virtual
    // console throws VirtualKeysExhausted.
    const char *keys; // ends with <Enter>
    const char *result;
    int p; // cursor index on return
};

// Blanks at the end of a field are its free room. Inserting needs a blank last column: "abcd" in
// five columns takes X after the a and becomes "aXbcd", then Y is ignored and p stays 2.
// Overwriting needs p below m: "ab" takes XYZ up to p = 5 and drops W. At p = m even a free blank
// does not help, as "ab " with Z in insert mode shows. End goes to the column after the last
// nonblank, so inner blanks count and an all-blank field gives 0.
const EditCase edit_cases[] = {
    // Overwrite typing at the start, middle and end.
    {"empty field, Enter at once", 5, "", false, "<Enter>", "", 0},
    {"overwrite at the start", 5, "abcde", false, "XY<Enter>", "XYcde", 2},
    {"overwrite in the middle", 5, "abcde", false, "<Right><Right>X<Enter>", "abXde", 3},
    {"overwrite after the text", 5, "ab", false, "<End>XYZ<Enter>", "abXYZ", 5},
    {"overwrite at p = m ignored", 5, "ab", false, "<End>XYZW<Enter>", "abXYZ", 5},
    {"overwrite full field at end ignored", 5, "abcde", false, "<End>X<Enter>", "abcde", 5},
    // Insert typing.
    {"insert at the start", 5, "abc", true, "X<Enter>", "Xabc", 1},
    {"insert shifts right, then full", 5, "abcd", true, "<Right>XY<Enter>", "aXbcd", 2},
    {"insert at the end", 5, "ab", true, "<End>X<Enter>", "abX", 3},
    {"insert in a full field ignored", 5, "abcde", true, "X<Right>Y<End>Z<Enter>", "abcde", 5},
    {"insert at p = m ignored", 3, "ab ", true, "<Right><Right><Right>Z<Enter>", "ab", 3},
    // Backspace and Del at both ends and inside.
    {"Backspace at p = 0", 5, "abc", false, "<BS><Enter>", "abc", 0},
    {"Backspace at p = m", 5, "abcde", false, "<End><BS><Enter>", "abcd", 4},
    {"Backspace inside", 5, "abcde", false, "<Right><Right><BS><Enter>", "acde", 1},
    {"Del at p = 0", 5, "abcde", false, "<Del><Enter>", "bcde", 0},
    {"Del at p = m", 5, "abcde", false, "<End><Del><Enter>", "abcde", 5},
    {"Del inside", 5, "abcde", false, "<Right><Right><Right><Del><Enter>", "abce", 3},
    // Home, End, Left, Right with trailing and inner blanks.
    {"End after two letters", 5, "ab", false, "<End><Enter>", "ab", 2},
    {"End after one letter", 5, "a", false, "<End><Enter>", "a", 1},
    {"End in an all-blank field", 5, "   ", false, "<End><Enter>", "", 0},
    {"End over inner blanks", 6, "a b", false, "<End><Enter>", "a b", 3},
    {"Home after End", 5, "abc", false, "<End><Home><Enter>", "abc", 0},
    {"Left stops at 0", 5, "abc", false, "<Right><Left><Left><Enter>", "abc", 0},
    {"Right stops at m", 3, "", false, "<Right><Right><Right><Right><Enter>", "", 3},
    {"leading blank kept, trailing cut", 4, " a  ", false, "<Enter>", " a", 0},
    // Esc clears and editing goes on.
    {"Esc clears", 5, "abc", false, "<End><Esc><Enter>", "", 0},
    {"Esc then typing", 5, "abc", false, "<End><Esc>Z<Enter>", "Z", 1},
    // Control codes ignored, 127..255 taken.
    {"control codes ignored", 5, "", false, "<Tab><^A><^C><F1><Up>a<Enter>", "a", 1},
    {"bytes 127..255 taken", 5, "", false, "<x7F><xB3><xFF><Enter>", "\x7F\xB3\xFF", 3},
    // Entry text longer than the field.
    {"entry text cut to m", 3, "abcdef", false, "<Enter>", "abc", 0},
};

TEST_F(LineEdit, KeyScripts)
{
    for (const EditCase &row : edit_cases) {
        SCOPED_TRACE(row.name);
        // The row before may have had a wider field; new dots keep its remains from being taken
        // for a write outside this one.
        put_text_at(1, Y0, "....................");
        prepare(row.m, row.text);
        insert_mode = row.insert ? 1 : 0;
        push_script(row.keys);

        char *result = line_edit(s);

        // The returned pointer leads into the caller's own buffer, so the text lasts as long as s
        // does and changes with the next edit of it.
        EXPECT_EQ(result, reinterpret_cast<char *>(s + 2));
        EXPECT_STREQ(result, row.result);
        EXPECT_EQ(s[1], std::strlen(row.result));
        EXPECT_EQ(s[0], row.m) << "the maximum is not written";
        // The index is not returned, so it is read from where the cursor was left.
        EXPECT_EQ(console_cursor_col() - X0, row.p);
        EXPECT_EQ(console_cursor_row(), Y0);
        std::string field = row.result;
        // The drawn field is filled up to m with blanks: "abX" in five columns must show as ".abX
        // .".
        field.resize(static_cast<size_t>(row.m), ' ');
        EXPECT_EQ(shown(row.m), "." + field + ".") << "nothing outside the field is written";
        for (int x = X0; x < X0 + row.m; ++x)
            EXPECT_EQ(vconsole_attr(x, Y0), FIELD_ATTR);
        // This holds for the insert cases too: the large cursor is shown while waiting for keys
        // and taken back before the return.
        EXPECT_EQ(vconsole_cursor_start(), 12) << "normal cursor on return";
        EXPECT_EQ(vconsole_keys_left(), 0);
    }
}

// A paste is text at the cursor and never ends the edit: the keys after it still edit.
TEST_F(LineEdit, PastesAreTextAndKeepTheEditOpen)
{
    // In the second row CR LF and the tab become one blank each, 0x01 and Esc vanish and 0x7F
    // stays, so six characters go in and the typed d makes p 7. In the third, Jo turns "Hans Xyz"
    // into "Jons Xyz", the trailing breaks write nothing, and Backspace then takes the o. In
    // insert mode "abc" leaves three free columns of six, so 123 goes in and 45 is dropped with
    // one beep for the whole paste.
    const struct {
        EditCase edit;
        int beeps;
    } rows[] = {
        {{"two lines become one", 14, "", false, "<P:Hans\nMueller>!<Enter>", "Hans Mueller!", 13},
         0},
        {{"CR LF one blank, tab a blank, other controls dropped", 10, "", false,
          "<P:a\r\nb\tc\x01\x1b\x7f>d<Enter>", "a b c\177d", 7},
         0},
        {{"line breaks at the end dropped, nothing overwritten", 10, "Hans Xyz", false,
          "<P:Jo\r\n\n><BS><Enter>", "Jns Xyz", 1},
         0},
        {{"inserted before the text in insert mode", 12, "Mueller", true, "<P:Hans\t><Enter>",
          "Hans Mueller", 5},
         0},
        {{"cut at the maximum with a beep", 5, "", false, "<P:abcdefg>x<Enter>", "abcde", 5}, 1},
        {{"cut where insert mode runs out of room", 6, "abc", true, "<P:12345><Enter>", "123abc",
          3},
         1},
        {{"only control bytes", 5, "ab", false, "<P:\x02\r\n><End><Enter>", "ab", 2}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.edit.name);
        put_text_at(1, Y0, "....................");
        prepare(row.edit.m, row.edit.text);
        insert_mode = row.edit.insert ? 1 : 0;
        push_script(row.edit.keys);
        // The console's count runs on from row to row, so just the difference belongs to this
        // edit.
        int beeps = vconsole_beeps();

        EXPECT_STREQ(line_edit(s), row.edit.result);
        EXPECT_EQ(console_cursor_col() - X0, row.edit.p);
        EXPECT_EQ(vconsole_beeps() - beeps, row.beeps);
        std::string field = row.edit.result;
        field.resize(static_cast<size_t>(row.edit.m), ' ');
        EXPECT_EQ(shown(row.edit.m), "." + field + ".");
        EXPECT_EQ(vconsole_keys_left(), 0);
    }
}

TEST_F(LineEdit, ResultBytesAfterTheText)
{
    // With m = 6 the text has bytes 2 to 7 and a full field's closing zero is byte 8, which makes
    // byte 9 the first that must keep its filler.
    prepare(6, "abcdef");
    push_script("<End><BS><BS><Enter>");
    line_edit(s);
    EXPECT_EQ(s[1], 4);
    // Five bytes are compared so that the closing zero, now at byte 6, is checked with the text.
    EXPECT_EQ(std::memcmp(s + 2, "abcd\0", 5), 0);
    EXPECT_EQ(s[9], 0xAA) << "nothing written past byte m + 2";
}

TEST_F(LineEdit, FieldDrawnBeforeTheFirstKey)
{
    prepare(5, "ab");
    // No key is queued, so the first read throws and leaves the screen exactly as it is while the
    // editor waits. This is how a state in the middle of an edit can be looked at.
    EXPECT_THROW(line_edit(s), VirtualKeysExhausted);
    EXPECT_EQ(shown(5), ".ab   .");
    EXPECT_EQ(console_cursor_col(), X0);
    EXPECT_EQ(vconsole_cursor_start(), 12) << "overwrite mode shows the normal cursor";
}

TEST_F(LineEdit, InsertModeAndLargeCursorCarriedToTheNextCall)
{
    prepare(5, "");
    push_script("<Ins><Enter>");
    line_edit(s);
    EXPECT_EQ(insert_mode, 1);
    EXPECT_EQ(vconsole_cursor_start(), 12);

    // prepare does not touch insert_mode, so the mode seen here is the one Ins left behind in the
    // call before.
    prepare(5, "bc");
    EXPECT_THROW(line_edit(s), VirtualKeysExhausted);
    EXPECT_EQ(vconsole_cursor_start(), 10) << "large cursor while waiting in insert mode";
    EXPECT_EQ(vconsole_cursor_end(), 13);

    // The edit broken off by the exception cannot be resumed; buffer and cursor are set up again
    // for a new call.
    prepare(5, "bc");
    // The a goes in before "bc" because insert mode is still on, and Ins then turns it off. In
    // overwrite mode the field would show "ac".
    push_script("a<Ins>");
    EXPECT_THROW(line_edit(s), VirtualKeysExhausted);
    EXPECT_EQ(shown(5), ".abc  .") << "the second call inserted";
    EXPECT_EQ(insert_mode, 0);
    EXPECT_EQ(vconsole_cursor_start(), 12) << "Ins switched back to the normal cursor";
}

TEST_F(LineEdit, EntryControlBytesDrawnAsGlyphs)
{
    // Control bytes are ignored when typed, but those already in the text are kept and take a
    // column each. Four bytes fill the four columns here, and the line feed must not move the
    // cursor to another row.
    prepare(4, "a\nb\b");
    push_script("<Enter>");
    line_edit(s);
    EXPECT_EQ(shown(4), ".a\nb\b.");
    EXPECT_EQ(console_cursor_row(), Y0);
}

// The steps for a widget's own loop: a filter sees each typed and pasted character at its place,
// and the keys the editor does not take are handed back untouched.
TextChar digits_and_leading_minus(const LineEditField *f, TextChar ch, void *)
{
    // Giving the character back accepts it; 0 refuses it.
    if (ch >= '0' && ch <= '9')
        return ch;
    // The index is the one at the moment the character goes in, so within a paste it moves on: in
    // "-45" the minus comes at 0, in "4x-5" it comes at 1 and is refused.
    return ch == '-' && f->p == 0 ? ch : 0;
}

TEST_F(LineEdit, StepsWithAFilterAndTheKeysLeftToTheCaller)
{
    const struct {
        const char *name;
        const char *keys;
        const char *result;
        int beeps;
    } rows[] = {
        {"digits typed", "12", "12", 0},
        {"a letter refused with a beep", "1a2", "12", 1},
        {"minus only at the start", "-1-", "-1", 1},
        {"paste filtered, one beep", "<P:4x-5\n>", "45", 1},
        {"paste with a leading minus", "<P:-45>", "-45", 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        put_text_at(1, Y0, "....................");
        console_goto(X0, Y0);
        console_set_attr(FIELD_ATTR);
        LineEditField f;
        line_edit_start(&f, "", 5);
        f.accept = digits_and_leading_minus;
        push_script(row.keys);
        int beeps = vconsole_beeps();
        int refused = 0;
        // The caller owns the loop: a step does not end the edit, and these scripts have no Enter,
        // so the loop runs until the queue is empty.
        while (vconsole_keys_left() > 0) {
            int result = line_edit_step(&f, key_read());
            EXPECT_TRUE(result == LINE_EDIT_DONE || result == LINE_EDIT_REFUSED);
            refused += result == LINE_EDIT_REFUSED ? 1 : 0;
        }
        // A paste is one step, however much of it is refused. "4x-5" loses two characters but
        // gives one LINE_EDIT_REFUSED and one beep, which is why the two counts agree.
        EXPECT_EQ(refused, row.beeps) << "each refusal is told";
        char out[LINE_EDIT_MAX + 1];
        // The text is written to the caller's array without trailing blanks and its length is
        // returned.
        EXPECT_EQ(line_edit_result(&f, out), static_cast<int>(std::strlen(row.result)));
        EXPECT_STREQ(out, row.result);
        EXPECT_EQ(vconsole_beeps() - beeps, row.beeps);
        std::string field = row.result;
        field.resize(5, ' ');
        EXPECT_EQ(shown(5), "." + field + ".");
    }

    LineEditField f;
    console_goto(X0, Y0);
    line_edit_start(&f, "ab", 5);
    // For these keys 0 tells the caller that the key is still its own to act on. Index and drawing
    // must be unchanged after all of them, which the two checks below cover.
    for (KeyCode key : {KC_ENTER, KC_ESC, KC_TAB, KC_SHIFT_TAB, KC_UP, KC_F1, KC_PGDN, KC_CTRL_C})
        EXPECT_EQ(line_edit_step(&f, key), 0) << key_name(key);
    EXPECT_EQ(f.p, 0);
    EXPECT_EQ(shown(5), ".ab   .");
    // The index asked for, 9, is cut to the field's five columns and not to the three characters
    // of the text.
    line_edit_set(&f, "xyz", 9);
    EXPECT_EQ(f.p, 5) << "the cursor index is kept within the field";
    EXPECT_EQ(shown(5), ".xyz  .");
    EXPECT_EQ(console_cursor_col(), X0 + 5);
}

// A character that finds no place is told to the caller, without a beep: line_edit ignores it,
// a form's entry loop beeps.
TEST_F(LineEdit, AStepTellsACharacterThatFindsNoPlace)
{
    // The text fills its three columns. After End both modes answer LINE_EDIT_FULL. After Home
    // overwriting replaces the a and is done, while inserting still lacks a blank last column.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "insert" : "overwrite");
        insert_mode = mode;
        console_goto(X0, Y0);
        LineEditField f;
        line_edit_start(&f, "abc", 3);
        int beeps = vconsole_beeps();
        EXPECT_EQ(line_edit_step(&f, KC_END), LINE_EDIT_DONE);
        EXPECT_EQ(line_edit_step(&f, key_for_char('x')), LINE_EDIT_FULL);
        EXPECT_EQ(line_edit_step(&f, KC_HOME), LINE_EDIT_DONE);
        EXPECT_EQ(line_edit_step(&f, key_for_char('y')), mode ? LINE_EDIT_FULL : LINE_EDIT_DONE);
        EXPECT_EQ(vconsole_beeps(), beeps);
    }
}

// A field of more characters than the columns it shows: the part shown follows the cursor,
// which stays in it or on the column after it; the characters not shown are kept.
TEST_F(LineEdit, AFieldWiderThanItsColumnsScrolls)
{
    console_goto(X0, Y0);
    console_set_attr(FIELD_ATTR);
    LineEditField f;
    // Of the two numbers the first is the most the field holds, the second the columns it shows.
    line_edit_start_scrolled(&f, "abcdefghij", 10, 4);
    const struct {
        KeyCode key;
        const char *shown; // the four columns and the one after them (a dot of the background)
        int cursor;        // the cursor's column from X0
    } steps[] = {
        {KC_END, "ghij.", 4},   {KC_LEFT, "ghij.", 3}, {KC_HOME, "abcd.", 0},
        {KC_RIGHT, "abcd.", 1}, {KC_DEL, "acde.", 1},  {key_for_char('X'), "aXde.", 2},
        {KC_END, "ghij.", 4},
    };
    int step = 0;
    for (const auto &row : steps) {
        SCOPED_TRACE(step++);
        EXPECT_NE(line_edit_step(&f, row.key), LINE_EDIT_NO_STEP);
        EXPECT_EQ(vconsole_row(Y0).substr(X0 - 1, 5), row.shown);
        EXPECT_EQ(console_cursor_col(), X0 + row.cursor);
    }
    char out[LINE_EDIT_MAX + 1];
    line_edit_result(&f, out);
    // The result is the whole text and not just the four columns on the screen.
    EXPECT_STREQ(out, "aXdefghij");
}

// The word and clearing keys of a field that has them on (a form's entry loop): the text, the
// cursor and the field as drawn after each script. line_edit itself ignores them, as it ignores
// every control code and unknown key.
TEST_F(LineEdit, EditingKeysMoveAndDeleteByWord)
{
    // In "ab  cd ef" the words start at 0, 4 and 7 and the text ends at 9. Moving right goes to
    // the next word's start or to the text's end, moving left to the start of the current or
    // previous word. Deleting uses the same stops: Ctrl-Del at 5 removes 5 and 6, so the c meets
    // "ef", while Alt-Backspace at 5 removes just the c. After Ctrl-K at 4 the blanks before the
    // cursor remain, so p is 4 though the result is "ab".
    const struct {
        const char *name;
        const char *text;
        const char *keys;
        const char *result;
        int p;
    } rows[] = {
        // word moves, both keys of each
        {"word right from the start", "ab  cd ef", "<CRight>", "ab  cd ef", 4},
        {"word right twice", "ab  cd ef", "<AF><AF>", "ab  cd ef", 7},
        {"word right stops at the text's end", "ab  cd ef", "<AF><AF><AF><AF>", "ab  cd ef", 9},
        {"word left from the end", "ab  cd ef", "<End><CLeft>", "ab  cd ef", 7},
        {"word left from inside a word goes to its start", "ab  cd ef", "<End><Left><AB>",
         "ab  cd ef", 7},
        {"word left over blanks to the word before", "ab  cd ef", "<End><AB><AB>", "ab  cd ef", 4},
        {"word left stops at 0", "ab  cd ef", "<AB><CLeft>", "ab  cd ef", 0},
        // deleting words
        {"Ctrl-W deletes the word before", "ab  cd ef", "<End><^W>", "ab  cd", 7},
        {"Alt-Backspace from inside a word deletes up to the cursor", "ab  cd ef",
         "<AF><Right><ABS>", "ab  d ef", 4},
        {"Ctrl-W at 0 changes nothing", "ab", "<^W>", "ab", 0},
        {"Ctrl-T deletes to the next word", "ab  cd ef", "<^T>", "cd ef", 0},
        {"Ctrl-Del from inside a word", "ab  cd ef", "<AF><Right><CDel>", "ab  cef", 5},
        {"Alt-D on the last word", "ab  cd ef", "<AF><AF><AD>", "ab  cd", 7},
        {"Ctrl-K deletes to the end", "ab  cd ef", "<AF><^K>", "ab", 4},
        {"Ctrl-Y clears the field", "ab  cd ef", "<End><^Y>x", "x", 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        put_text_at(1, Y0, "....................");
        console_goto(X0, Y0);
        console_set_attr(FIELD_ATTR);
        LineEditField f;
        line_edit_start(&f, row.text, 10);
        // Fields have these keys only on request, because the same key words are ignored by
        // line_edit.
        f.editing_keys = true;
        push_script(row.keys);
        while (vconsole_keys_left() > 0)
            line_edit_step(&f, key_read());
        char out[LINE_EDIT_MAX + 1];
        line_edit_result(&f, out);
        EXPECT_STREQ(out, row.result);
        EXPECT_EQ(f.p, row.p);
        // This field shows all its columns, so index and screen column go together; in a scrolled
        // field they would not.
        EXPECT_EQ(console_cursor_col(), X0 + row.p);
        std::string field = row.result;
        field.resize(10, ' ');
        EXPECT_EQ(shown(10), "." + field + ".");
    }
}

TEST_F(LineEdit, EditingKeysOfAnyScriptAndInAScrolledField)
{
    // This fixture does not set the text mode back, so the test has to do it itself at its end, or
    // later tests would run in UTF-8.
    text_set_mode(TEXT_UTF8);
    console_goto(X0, Y0);
    LineEditField f;
    line_edit_start_scrolled(&f, "Łukasz 山田 Nguyễn", 18, 6);
    f.editing_keys = true;
    EXPECT_EQ(line_edit_step(&f, KC_CTRL_RIGHT), LINE_EDIT_DONE);
    // Six letters and a blank put the second word at column 7. Its two characters take four
    // columns and a blank follows, which puts the third at 12.
    EXPECT_EQ(f.p, 7);
    EXPECT_EQ(line_edit_step(&f, KC_CTRL_RIGHT), LINE_EDIT_DONE);
    EXPECT_EQ(f.p, 12) << "山田 takes four columns";
    // The field shows six columns, so the cursor at index 12 stands on the column after them and
    // the part shown starts at 6.
    EXPECT_EQ(console_cursor_col(), X0 + 6) << "the part shown follows the cursor";
    EXPECT_EQ(line_edit_step(&f, KC_CTRL_W), LINE_EDIT_DONE);
    // Characters may take several bytes here, so the array is sized for the text's bytes and not
    // for its columns.
    char out[LINE_EDIT_TEXT_SIZE];
    line_edit_result(&f, out);
    EXPECT_STREQ(out, "Łukasz Nguyễn");
    EXPECT_EQ(f.p, 7);
    text_set_mode(TEXT_CP437);
}

TEST_F(LineEdit, LineEditIgnoresTheEditingKeys)
{
    prepare(8, "ab cd");
    // With the keys on, End, Ctrl-Left and Ctrl-W alone would leave "cd".
    push_script("<End><CLeft><^W><^Y><^K><AB><Enter>");
    EXPECT_STREQ(line_edit(s), "ab cd");
}

// ---- Characters of any script ---------------------------------------------------------------

class LineEditUtf8 : public LineEdit
{
  protected:
    void SetUp() override
    {
        // The mode is set before the console starts and taken back after it stops, so the whole
        // life of the console falls within one text mode.
        text_set_mode(TEXT_UTF8);
        LineEdit::SetUp();
    }
    void TearDown() override
    {
        LineEdit::TearDown();
        text_set_mode(TEXT_CP437);
    }
    // Columns are counted from 1 here, so the column before the field is X0 - 1; shown() cuts a
    // string counted from 0 and needs X0 - 2.
    std::string shown_utf8(int m) { return vconsole_text_utf8(X0 - 1, Y0, m + 2); }
};

// The editor moves, deletes and inserts by character, never half a UTF-8 sequence or half a wide
// character; a field counts its columns. p is the cursor's column.
const EditCase utf8_cases[] = {
    {"letters of any script", 10, "", false, "Dvořák<Enter>", "Dvořák", 6},
    {"Backspace after ř removes one character", 10, "", false, "Dvoř<BS><Enter>", "Dvo", 3},
    {"a decomposed letter typed is one character", 10, "", false, "Mu\u0308ller<Enter>", "Müller",
     6},
    {"wide characters take two columns", 10, "", false, "山田<Enter>", "山田", 4},
    {"Right and Left step over a wide character", 10, "山田太", false,
     "<Right><Right><Left><Enter>", "山田太", 2},
    {"End after wide characters", 10, "山田", false, "<End><Enter>", "山田", 4},
    {"Del removes a wide character", 10, "山田太", false, "<Right><Del><Enter>", "山太", 2},
    {"Backspace removes a wide character", 10, "Ł山田", false, "<End><BS><BS><Enter>", "Ł", 1},
    {"a narrow letter over a wide one blanks its second half", 10, "山田", false, "x<Enter>",
     "x 田", 1},
    {"a wide one over a narrow one and half of a wide one", 10, "ab田", false, "<Right>山<Enter>",
     "a山", 3},
    {"a wide one whose second half would pass the last column finds no place", 5, "abcd", false,
     "<End>山<Enter>", "abcd", 4},
    {"a wide one ending on the last column fits", 5, "abc", false, "<End>山<Enter>", "abc山", 5},
    {"five wide characters fill a 10-column field", 10, "", false, "山田太郎山田<Enter>",
     "山田太郎山", 10},
    {"insert before the text", 6, "ab", true, "<Home>山<Enter>", "山ab", 2},
    {"insert needs as many blank columns at the end as the character is wide", 4, "abc", true,
     "<Home>山Ł<Enter>", "Łabc", 1},
    {"entry text cut before a wide character the field would cut", 3, "山田", false, "<Enter>",
     "山", 0},
    {"Esc clears", 6, "山田", false, "<Esc>ř<Enter>", "ř", 1},
};

TEST_F(LineEditUtf8, KeyScripts)
{
    // A wide character is never left in half. An x over the first half of 山 blanks the other half,
    // giving "x 田" with p 1. In "ab田" a 山 typed at column 1 covers the b and the first half of 田,
    // whose second half turns blank, so "a山" remains with p 3. When inserting, "abc" in four
    // columns has one free column: 山 needs two and is ignored, Ł needs one and goes in.
    for (const EditCase &row : utf8_cases) {
        SCOPED_TRACE(row.name);
        put_text_at(1, Y0, "....................");
        prepare(row.m, row.text);
        insert_mode = row.insert ? 1 : 0;
        push_script(row.keys);
        int beeps = vconsole_beeps();

        EXPECT_STREQ(line_edit(s), row.result);
        // "Dvořák" has six columns but eight bytes, as ř and á take two bytes each.
        EXPECT_EQ(s[1], std::strlen(row.result)) << "byte 1 counts bytes";
        EXPECT_EQ(console_cursor_col() - X0, row.p);
        // Several rows type a character that finds no place, and line_edit must ignore it
        // silently.
        EXPECT_EQ(vconsole_beeps(), beeps);
        std::string field = row.result;
        // The blanks are counted by columns. Resizing to m, as the CP437 test does, would count
        // bytes: "山田" has six bytes but four columns and would get four blanks in place of six.
        field.append(static_cast<size_t>(row.m - text_columns(row.result)), ' ');
        EXPECT_EQ(shown_utf8(row.m), "." + field + ".") << "nothing outside the field is written";
        EXPECT_EQ(vconsole_keys_left(), 0);
    }
}

TEST_F(LineEditUtf8, PastesAreCutByColumnsAndLoseOnlyWhatIsRefused)
{
    // A paste stops at the first character that does not fit, even with a column left over: two
    // wide characters fill four of five columns and the third is refused. The last row needs 5 + 1
    // + 5 + 1 + 4 = 16 of its 20 columns, so nothing beeps.
    const struct {
        EditCase edit;
        int beeps;
    } rows[] = {
        {{"Dvořák into 5 columns", 5, "", false, "<P:Dvořák><Enter>", "Dvořá", 5}, 1},
        {{"Dvořák into 4 columns", 4, "", false, "<P:Dvořák><Enter>", "Dvoř", 4}, 1},
        {{"wide characters cut where the next would not fit", 5, "", false, "<P:山田太><Enter>",
          "山田", 4},
         1},
        {{"every script in one paste", 20, "", false, "<P:Şahin Ελένη 山田><Enter>",
          "Şahin Ελένη 山田", 16},
         0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.edit.name);
        put_text_at(1, Y0, "....................");
        prepare(row.edit.m, row.edit.text);
        push_script(row.edit.keys);
        int beeps = vconsole_beeps();
        EXPECT_STREQ(line_edit(s), row.edit.result);
        EXPECT_EQ(console_cursor_col() - X0, row.edit.p);
        EXPECT_EQ(vconsole_beeps() - beeps, row.beeps);
    }
}

// An EditString of m columns holds 4 x m bytes: a character that would pass them finds no room.
TEST_F(LineEditUtf8, AnEditStringKeepsItsTextWithinItsBytes)
{
    // One column gives four bytes for text. The q with two marks would fit the column but has five
    // bytes, so it is ignored, and the field is still empty for the four-byte letter after it.
    prepare(1, "");
    vconsole_push_text("q\u0303\u0304"); // one column, five bytes
    vconsole_push_text("\U0001D400");    // one column, four bytes
    vconsole_push_key(KC_ENTER);
    EXPECT_STREQ(line_edit(s), "\U0001D400");
    // Two bytes before the text, four for the column and a closing zero make 7; in CP437 the
    // column takes one byte, which makes 4.
    EXPECT_EQ(edit_size(1, TEXT_UTF8), 7);
    EXPECT_EQ(edit_size(1, TEXT_CP437), 4);
}

TEST_F(LineEditUtf8, StepsTellAWideCharacterThatFindsNoPlace)
{
    console_goto(X0, Y0);
    LineEditField f;
    line_edit_start(&f, "ab", 3);
    // End puts the index at 2, where one column is left and 山 needs two.
    EXPECT_EQ(line_edit_step(&f, KC_END), LINE_EDIT_DONE);
    vconsole_push_text("山");
    ASSERT_EQ(key_read(), KC_TEXT);
    EXPECT_EQ(line_edit_step(&f, KC_TEXT), LINE_EDIT_FULL);
    EXPECT_EQ(line_edit_step(&f, KC_LEFT), LINE_EDIT_DONE);
    // No other key has been read, so KC_TEXT still stands for the same 山. From index 1 it has room
    // and replaces the b together with the blank after it.
    EXPECT_EQ(line_edit_step(&f, KC_TEXT), LINE_EDIT_DONE);
    char out[LINE_EDIT_TEXT_SIZE];
    // The length is in bytes: one for the a and three for 山.
    EXPECT_EQ(line_edit_result(&f, out), 4);
    EXPECT_STREQ(out, "a山");
    // A field scrolled by columns shows a blank for a wide character its edge would cut.
    console_goto(X0, Y0);
    line_edit_start_scrolled(&f, "a山田", 5, 2);
    EXPECT_EQ(vconsole_text_utf8(X0, Y0, 2), "a ") << "the field's edge cuts 山";
}

} // namespace

TEST(LineEditCharArray, EditsAStringKeptInChars)
{
    vconsole_start(40, 5);
    // Eight chars are exactly what a maximum of 5 needs in CP437: two bytes before the text, five
    // for it and the closing zero.
    char text[8] = {5, 0, 'a', 'b', 0};
    // The carriage return in the pushed text acts as Enter and ends the edit; X overwrites the a
    // because insert mode is off.
    vconsole_push_text("X\r");
    EXPECT_STREQ(line_edit(text), "Xb");
    EXPECT_EQ(text[1], 2);
    vconsole_stop();
}
