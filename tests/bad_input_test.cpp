// Bad input from outside the program: FORMS settings that lead nowhere or into loops, special files
// where a form file is expected, and form files whose sizes, counts and lengths do not hold
// together. Each is refused or shown safely, nothing is held afterwards, and the screen under a
// form is put back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/form.h"
#include "forms/form_file.h"
#include "tests/console_fixture.h"
#include "tests/form_bytes.h"
#include "tests/forms_setting.h"
#include "tests/scratch_dir.h"
#include "ui/key_decoder_int.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/virtual_console.h"

namespace
{

// A scratch directory with forms/pulldown.CFO in it, made current; FORMS as it was is put back.
class BadFormsSetting : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch_.path().empty());
        dir_ = scratch_.path();
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ASSERT_EQ(mkdir("forms", 0755), 0);
        ASSERT_TRUE(FormBytes(0, 0x1F, 10, 3, 1).write("forms/pulldown.CFO"));
        vconsole_start(80, 25);
    }
    void TearDown() override
    {
        vconsole_stop();
        EXPECT_EQ(chdir(cwd_), 0);
    }
    // form_load of "pulldown": its result, with the form empty again and nothing held after.
    static int load_and_release()
    {
        long live = mem_live_blocks();
        Form form{};
        int result = form_load(&form, "pulldown");
        EXPECT_EQ(form.state, result == 1 ? FS_LOADED : FS_EMPTY);
        if (result == 1) {
            EXPECT_EQ(form_release(&form), 1);
        }
        EXPECT_EQ(mem_live_blocks(), live);
        return result;
    }

    ScratchDir scratch_;
    std::string dir_;
    char cwd_[PATH_MAX] = {};
    SavedForms saved_forms_;
};

TEST_F(BadFormsSetting, SettingsThatLeadNowhereAreRefused)
{
    ASSERT_TRUE(FormBytes(0, 0x1F, 10, 3, 1).write("plain_file"));
    ASSERT_EQ(symlink("loop", "loop"), 0);
    ASSERT_EQ(symlink("ping", "pong"), 0);
    ASSERT_EQ(symlink("pong", "ping"), 0);
    ASSERT_EQ(mkdir("looped", 0755), 0);
    ASSERT_EQ(symlink("pulldown.CFO", "looped/pulldown.CFO"), 0);
    std::string long_forms;
    while (long_forms.size() < 4096)
        long_forms += "forms/./";
    long_forms.resize(4096);
    struct Row {
        const char *name;
        const char *forms; // null: unset
        int expected;
    };
    const Row rows[] = {
        {"the folder", "forms", 1},
        {"the folder given by its full path", nullptr, 1}, // filled in below
        {"unset: the current directory has no such form", nullptr, 2},
        {"empty: the current directory", "", 2},
        {"4 KiB long", long_forms.c_str(), 2},
        {"a file instead of a folder", "plain_file", 2},
        {"a missing folder", "no_such_folder", 2},
        {"a folder that loops to itself", "loop", 2},
        {"two links that lead to each other", "ping", 2},
        {"the form file a link to itself", "looped", 2},
        {"only separators", "\\\\//", 2},
        {"a drive alone", "C:", 2},
    };
    const std::string full = dir_ + "/forms";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        set_forms(row.expected == 1 && row.forms == nullptr ? full.c_str() : row.forms);
        EXPECT_EQ(load_and_release(), row.expected);
    }
}

// Opening a named pipe waits for a writer unless told not to: a pipe where the form file
// should be must give a refusal, never a program that hangs at its start.
TEST_F(BadFormsSetting, APipeInPlaceOfTheFormIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkdir("piped", 0755), 0);
    ASSERT_EQ(mkfifo("piped/pulldown.CFO", 0644), 0);
    set_forms("piped");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5); // a load that waits for a writer ends the child by SIGALRM
        Form form{};
        _exit(form_load(&form, "pulldown"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "form_load waited on the pipe";
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// A folder that may not be read: as root the permission bits do not stop anyone, so the load
// runs in a child that has given up root first.
TEST_F(BadFormsSetting, AFolderThatMayNotBeReadIsRefused)
{
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod("forms", 0), 0);
    set_forms((dir_ + "/forms").c_str());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        Form form{};
        _exit(form_load(&form, "pulldown"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(chmod("forms", 0755), 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "could not give up root to test an unreadable folder";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(load_and_release(), 1); // the same folder, readable again
}

// ---- Form files whose parts do not agree ------------------------------------------------------

class BadFormFile : public ConsoleFixture
{
  protected:
    void SetUp() override { start(80, 25, 15, 6, 1996); }
    // The screen as cells, to compare before and after.
    static std::string screen()
    {
        std::string cells;
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                cells += static_cast<char>(vconsole_char(col, row));
                cells += static_cast<char>(vconsole_attr(col, row));
            }
        return cells;
    }
};

TEST_F(BadFormFile, FormsWhoseCountsAndLengthsDisagreeAreRefusedOrShownSafely)
{
    struct Row {
        const char *name;
        FormBytes file;
        int expected;            // form_file_read: 1 read, 2 refused
        FormFileStatus status;   // when refused
        const char *choice_text; // field 1's choice text when read; null: not a choice
    };
    auto header = [](int fields) {
        return FormBytes(static_cast<uint16_t>(fields), 0x1F, 40, 8, 1);
    };
    Row rows[] = {
        // Widths at both ends of a byte
        {"text of width 0", header(1).record(FieldRecord("t", FT_TEXT, 0).at(2, 2).byte(17, 1)), 1,
         FORM_FILE_OK, nullptr},
        {"text of width 255 with its 255 bytes",
         header(1)
             .record(FieldRecord("t", FT_TEXT, 255).at(2, 2).byte(17, 1))
             .init_text(std::string(255, 'w'), 255),
         1, FORM_FILE_OK, nullptr},
        {"number of width 0", header(1).record(FieldRecord("n", FT_NUMBER, 0).int32(40, -7)), 1,
         FORM_FILE_OK, nullptr},
        {"decimal of width 255 and 255 decimals",
         header(1).record(FieldRecord("d", FT_DECIMAL, 255).byte(11, 255).real(40, 1e300)), 1,
         FORM_FILE_OK, nullptr},
        {"choice of width 255",
         header(1).record(FieldRecord("c", FT_CHOICE, 255).byte(40, 1).byte(41, 1)).counted("one"),
         1, FORM_FILE_OK, "one"},
        // Lengths that pass the end of the file
        {"initial text longer than what is left",
         header(1).record(FieldRecord("t", FT_TEXT, 200).byte(17, 1)).init_text("abc", 3), 2,
         FORM_FILE_SHORT_TEXT, nullptr},
        {"extra text of 255 announced, 3 there",
         header(1)
             .record(FieldRecord("t", FT_TEXT, 4).byte(18, 1))
             .init_text(std::string("\xFF"
                                    "abc",
                                    4),
                        4),
         2, FORM_FILE_SHORT_TEXT, nullptr},
        {"item list of 255 announced, none there",
         header(1).record(FieldRecord("c", FT_CHOICE, 4).byte(41, 2)).init_text("\xFF", 1), 2,
         FORM_FILE_SHORT_TEXT, nullptr},
        {"two fields announced, one there", header(2).record(FieldRecord("n", FT_NUMBER, 3)), 2,
         FORM_FILE_SHORT_RECORD, nullptr},
        // Choice counts that do not match the list
        {"count 5, list of 2, value 5",
         header(1)
             .record(FieldRecord("c", FT_CHOICE, 6).byte(40, 5).byte(41, 5))
             .counted("Cash^Card"),
         1, FORM_FILE_OK, ""},
        {"count 1, list of 3, value 3",
         header(1).record(FieldRecord("c", FT_CHOICE, 6).byte(40, 3).byte(41, 1)).counted("a^b^c"),
         1, FORM_FILE_OK, "c"},
        {"count 0, empty list, value 255",
         header(1).record(FieldRecord("c", FT_CHOICE, 6).byte(40, 255).byte(41, 0)).counted(""), 1,
         FORM_FILE_OK, ""},
        {"count 255, list of separators only",
         header(1)
             .record(FieldRecord("c", FT_CHOICE, 6).byte(40, 200).byte(41, 255))
             .counted(std::string(255, '^')),
         1, FORM_FILE_OK, ""},
        {"list of one item of 255 characters",
         header(1)
             .record(FieldRecord("c", FT_CHOICE, 6).byte(40, 1).byte(41, 1))
             .counted(std::string(255, 'i')),
         1, FORM_FILE_OK, nullptr},
        // Field counts at and past the table
        {"field count 129", header(129), 2, FORM_FILE_TOO_MANY_FIELDS, nullptr},
        {"field count 65535", header(65535), 2, FORM_FILE_TOO_MANY_FIELDS, nullptr},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.name);
        Form form{};
        FormFileError error{};
        ASSERT_EQ(read_form(row.file, &form, &error), row.expected);
        if (row.expected == 2) {
            EXPECT_EQ(error.status, row.status);
            EXPECT_EQ(form.state, FS_EMPTY);
            EXPECT_EQ(mem_live_blocks(), live_);
            continue;
        }
        const std::string before = screen();
        ASSERT_EQ(form_open(&form, 20, 5), 1);
        const FormField *field = form.fields[0];
        if (field->type == FT_TEXT) {
            EXPECT_LE(std::strlen(field->value.text), field->width);
        }
        char item[256];
        if (row.choice_text != nullptr) {
            ASSERT_EQ(form_get_choice_text(&form, 1, item), 1);
            EXPECT_STREQ(item, row.choice_text);
        }
        // Nothing of the field is drawn outside the form's rectangle (20..59, 5..12).
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                if (c < 20 || c > 59 || r < 5 || r > 12) {
                    ASSERT_EQ(vconsole_char(c, r), ' ') << "column " << c << " row " << r;
                }
            }
        }
        EXPECT_EQ(form_release(&form), 1);
        EXPECT_EQ(screen(), before);
        EXPECT_EQ(mem_live_blocks(), live_);
    }
}

// ---- Escape sequences the terminal may send that are no keys ---------------------------------

// The keys of the bytes with the delay passed at the end, fed in reads of `chunk` bytes.
std::vector<KeyCode> decode_in_reads(const std::string &bytes, std::size_t chunk)
{
    KeyDecoder decoder;
    decoder.add_builtin();
    std::vector<KeyCode> keys;
    KeyCode key = 0;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        decoder.feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
        for (KeyDecoder::Status st;
             (st = decoder.take(&key, false)) == KeyDecoder::KEY || st == KeyDecoder::REFUSED;)
            if (st == KeyDecoder::KEY)
                keys.push_back(key);
    }
    for (KeyDecoder::Status st;
         (st = decoder.take(&key, true)) == KeyDecoder::KEY || st == KeyDecoder::REFUSED;)
        if (st == KeyDecoder::KEY)
            keys.push_back(key);
    EXPECT_EQ(decoder.buffered(), 0u);
    return keys;
}

// The key words a US keyboard gives for typed characters.
std::vector<KeyCode> typed(const std::string &text)
{
    std::vector<KeyCode> keys;
    for (char c : text)
        keys.push_back(key_for_char(static_cast<uint8_t>(c)));
    return keys;
}

TEST(BadKeys, SequencesOfNoKeyAreDroppedTheSameHoweverSplit)
{
    struct Row {
        const char *name;
        std::string bytes;
        std::vector<KeyCode> keys;
    };
    const Row rows[] = {
        // Control strings: a terminal's late colour reply, OSC 52, a DCS reply, each to its end.
        {"OSC 52 ended by BEL", "\x1b]52;c;SGVsbG8=\x07x", typed("x")},
        {"late colour reply", "\x1b]11;rgb:0000/0000/0000\x1b\\y", typed("y")},
        {"DCS reply", "\x1bP1$r0;1m\x1b\\", {}},
        {"a bracketed paste is one key", "\x1b[200~ab\x1b[201~", {KC_PASTE}},
        {"mouse report", "\x1b[<0;12;5Mz", {KC_MOUSE, key_for_char('z')}},
        {"a modifier no PC key has", "\x1b[1;9A", {}},
        {"40 parameter bytes, then its final byte", "\x1b[" + std::string(40, '9') + "~q",
         typed("q")},
        {"40 intermediate bytes", "\x1b[1" + std::string(40, ' ') + "q", {}},
        {"control glyphs pasted as UTF-8", "\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x98", {}},
        {"a lone Esc at the end", "ab\x1b", typed("ab\x1b")},
        {"a paste end without its start", "a\x1b[201~b", typed("ab")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode_in_reads(row.bytes, row.bytes.size()), row.keys);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}})
            EXPECT_EQ(decode_in_reads(row.bytes, chunk), row.keys) << "reads of " << chunk;
    }
}

} // namespace
