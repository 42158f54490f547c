// formtool run on a pseudo-terminal that libvterm emulates (in UTF-8, answering the program's
// questions as a terminal does): names of every script typed, pasted and set into the patient
// card, each checked on the emulated screen (a wide character over two cells), in the JSON and
// against the refusals of what would garble the screen, with their reasons and nothing else lost.
#include <gtest/gtest.h>

#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pty_child.h"
#include "tests/scratch_dir.h"

namespace
{

const std::string card = std::string(FORMS_DIR) + "/card.CFO";

// The emulated terminal: the program's output fed in, its answers written back to the program.
class Emulator
{
  public:
    Emulator(int cols, int rows) : vt_(vterm_new(rows, cols))
    {
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &Emulator::answer, this);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    // Feeds what the child wrote since the last call; the child gets the terminal's answers.
    void feed(PtyChild &child)
    {
        child_ = &child;
        while (child.read_some(0)) {
        }
        // A copy: an answer written to the child reads more of its output meanwhile.
        const std::string chunk = child.output.substr(fed_);
        fed_ = child.output.size();
        vterm_input_write(vt_, chunk.data(), chunk.size());
    }

    // One row (1-based) as the cells show it: each cell's characters, a wide one once.
    struct Cell {
        std::string text;
        int width;
    };
    std::vector<Cell> cells(int row) const
    {
        int rows = 0, cols = 0;
        vterm_get_size(vt_, &rows, &cols);
        std::vector<Cell> out;
        for (int col = 0; col < cols;) {
            VTermScreenCell c{};
            vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &c);
            std::string text;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
                text += utf8(c.chars[i]);
            out.push_back({text.empty() ? " " : text, c.width});
            col += c.width > 0 ? c.width : 1;
        }
        return out;
    }
    std::string row(int r) const
    {
        std::string text;
        for (const Cell &c : cells(r))
            text += c.text;
        return text;
    }
    // The row holding `text`, 0 for none.
    int row_of(const std::string &text) const
    {
        for (int r = 1; r <= 24; ++r)
            if (row(r).find(text) != std::string::npos)
                return r;
        return 0;
    }
    std::string screen() const
    {
        std::string all;
        for (int r = 1; r <= 24; ++r)
            all += row(r) + "\n";
        return all;
    }

  private:
    static void answer(const char *s, size_t len, void *user)
    {
        auto *self = static_cast<Emulator *>(user);
        if (self->child_ != nullptr)
            self->child_->send(std::string(s, len));
    }
    static std::string utf8(uint32_t cp)
    {
        std::string out;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return out;
    }

    VTerm *vt_;
    VTermScreen *screen_;
    PtyChild *child_ = nullptr;
    std::size_t fed_ = 0;
};

// formtool run on the card (or another form) with its output written to a file, the screen
// emulated.
class CardRun
{
  public:
    // The --set of each of `sets`, then the other options, on the form file (the card).
    explicit CardRun(const std::vector<std::string> &sets,
                     const std::vector<std::string> &options = {}, const std::string &form = card)
        : json_(scratch_.file("values.json")), child_(false, [this, sets, options, form] {
              std::vector<std::string> args = {FORMTOOL_PROGRAM, "run", form};
              for (const std::string &s : sets) {
                  args.push_back("--set");
                  args.push_back(s);
              }
              args.insert(args.end(), options.begin(), options.end());
              std::FILE *out = std::fopen(json_.c_str(), "w");
              if (out == nullptr)
                  _exit(126);
              dup2(fileno(out), 1);
              std::vector<char *> argv;
              for (std::string &a : args)
                  argv.push_back(a.data());
              argv.push_back(nullptr);
              execv(argv[0], argv.data());
          })
    {
    }

    // Waits until the condition on the screen holds; false at the deadline.
    bool wait(const std::function<bool(const Emulator &)> &holds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            child_.read_some(20);
            screen_.feed(child_);
            if (holds(screen_))
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
    }
    bool wait_for(const std::string &text)
    {
        return wait([&text](const Emulator &s) { return s.row_of(text) != 0; });
    }
    void send(const std::string &bytes) { child_.send(bytes); }
    void paste(const std::string &text) { send("\x1b[200~" + text + "\x1b[201~"); }
    std::size_t bells() const
    {
        std::size_t n = 0;
        for (char c : child_.output)
            n += c == '\a' ? 1 : 0;
        return n;
    }
    // F10, the end, and the JSON printed.
    std::string accept()
    {
        send("\x1b[21~");
        EXPECT_TRUE(child_.wait_end());
        EXPECT_TRUE(WIFEXITED(child_.status) && WEXITSTATUS(child_.status) == 0);
        std::ifstream in(json_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits for the end; its exit status, -1 for none.
    int end()
    {
        EXPECT_TRUE(child_.wait_end()) << screen_.screen();
        return WIFEXITED(child_.status) ? WEXITSTATUS(child_.status) : -1;
    }
    const Emulator &screen() const { return screen_; }

  private:
    ScratchDir scratch_;
    std::string json_;
    PtyChild child_;
    Emulator screen_{80, 24};
};

// The cells that a field shows from its label on: the text after the label and its blanks, as
// wide as `columns`, each cell as the emulator holds it.
std::vector<Emulator::Cell> field_cells(const Emulator &screen, const std::string &label,
                                        int columns)
{
    int row = screen.row_of(label);
    std::vector<Emulator::Cell> cells = screen.cells(row);
    std::string text;
    std::size_t i = 0;
    for (; i < cells.size() && text.find(label) == std::string::npos; ++i)
        text += cells[i].text;
    while (i < cells.size() && cells[i].text == " ")
        ++i;
    std::vector<Emulator::Cell> out;
    for (int taken = 0; i < cells.size() && taken < columns; ++i) {
        out.push_back(cells[i]);
        taken += cells[i].width;
    }
    return out;
}

struct Name {
    const char *given; // as typed, pasted and set
    const char *nfc;   // as stored and printed
    int columns;       // cells on the screen
    bool wide;         // each character over two cells
};
const Name names[] = {
    {"Şahin", "Şahin", 5, false},
    {"Łukasz", "Łukasz", 6, false},
    {"Nguyễn", "Nguyễn", 6, false},
    {"Nguye\xCC\x82\xCC\x83n", "Nguyễn", 6, false}, // decomposed: e, circumflex, tilde
    {"Ørsted", "Ørsted", 6, false},
    {"Søren", "Søren", 5, false},
    {"Ærø", "Ærø", 3, false},
    {"Ελένη", "Ελένη", 5, false},
    {"Иванов", "Иванов", 6, false},
    {"山田太郎", "山田太郎", 8, true},
    {"Zoë", "Zoë", 3, false},
    {"João", "João", 4, false},
    {"Dvořák", "Dvořák", 6, false},
    {"5μg", "5μg", 3, false},
};

TEST(FormtoolRun, NamesOfEveryScriptTypedPastedAndSet)
{
    for (const Name &name : names) {
        SCOPED_TRACE(name.given);
        CardRun run({std::string("note=") + name.given});
        ASSERT_TRUE(run.wait_for("Surname:")) << run.screen().screen();
        run.send(name.given); // typed into the surname
        run.send("\t");
        run.paste(name.given); // pasted into the first name
        const std::string want = name.nfc;
        ASSERT_TRUE(run.wait([&want](const Emulator &s) {
            return s.row_of("Surname:    " + want) != 0 && s.row_of("First name: " + want) != 0 &&
                   s.row_of("Note:       " + want) != 0;
        })) << run.screen().screen();
        for (const char *label : {"Surname:", "First name:", "Note:"}) {
            int columns = 0;
            for (const Emulator::Cell &cell : field_cells(run.screen(), label, name.columns)) {
                EXPECT_EQ(cell.width, name.wide ? 2 : 1) << label << " " << cell.text;
                columns += cell.width;
            }
            EXPECT_EQ(columns, name.columns) << label;
        }
        EXPECT_EQ(run.bells(), 0u);
        std::string json = run.accept();
        for (const char *key : {"surname", "first", "note"})
            EXPECT_NE(json.find(std::string("\"") + key + "\":\"" + want + "\""), std::string::npos)
                << json;
    }
}

TEST(FormtoolRun, WhatWouldGarbleTheScreenIsRefusedAndNothingElseLost)
{
    CardRun run({});
    ASSERT_TRUE(run.wait_for("Surname:")) << run.screen().screen();
    // Typed, each in its own read between "ab" and "cd": each goes nowhere, and what may not be
    // shown beeps (bytes that are not UTF-8 no key ever sends: they are dropped).
    const struct {
        const char *bytes;
        bool beeps;
    } refused[] = {
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", true}, // two emoji joined by ZWJ
        {"\xE2\x80\xAE", true},                                 // RLO, a bidirectional control
        {"\xCC\x81", true},                                     // a combining mark with no base
        {"\xE2\x80\x8B", true},                                 // a zero-width space
        {"\xFF", false},                                        // not UTF-8
        {"\xC0\xAF", false},                                    // an overlong '/'
    };
    run.send("ab");
    ASSERT_TRUE(run.wait_for("Surname:    ab"));
    for (const auto &r : refused) {
        SCOPED_TRACE(r.bytes);
        std::size_t before = run.bells();
        run.send(r.bytes);
        if (r.beeps) {
            ASSERT_TRUE(run.wait([&](const Emulator &) { return run.bells() > before; }))
                << run.screen().screen();
        }
    }
    run.send("cd\t");
    // Pasted: what may be shown goes in, the rest is left out with the reason said.
    run.paste("\xC5\x81\xE2\x80\xAEukasz");
    ASSERT_TRUE(run.wait_for("First name: Łukasz")) << run.screen().screen();
    ASSERT_TRUE(run.wait_for("refused: ")) << run.screen().screen();
    EXPECT_NE(run.screen().screen().find("bidirectional"), std::string::npos)
        << run.screen().screen();
    EXPECT_EQ(run.screen().row_of("Surname:    abcd "), run.screen().row_of("Surname:"));
    std::string json = run.accept();
    EXPECT_NE(json.find(R"("surname":"abcd","first":"Łukasz")"), std::string::npos) << json;
}

// --set of what typing refuses: the reason names it, and nothing is run.
TEST(FormtoolRun, SetRefusesWhatTypingRefusesWithTheReason)
{
    const struct {
        const char *value;
        const char *reason;
    } rows[] = {
        {"Ł\xE2\x80\xAEukasz", "U+202E (byte 3) is refused: "},
        {"a\xE2\x80\x8B", "U+200B (byte 2) is refused: "},
        {"\xCC\x81"
         "a",
         "U+0301 (byte 1) is refused: "},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", "U+1F468 (byte 1) is refused: "},
        {"ab\xFF", "not UTF-8: byte 3 is 0xFF"},
        {"\xC0\xAF", "not UTF-8: byte 1 is 0xC0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.reason);
        std::string command = std::string("'") + FORMTOOL_PROGRAM + "' run '" + card +
                              "' --set 'surname=" + row.value + "' 2>&1 </dev/null";
        std::FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string said;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            said += buffer;
        int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
        EXPECT_NE(said.find(row.reason), std::string::npos) << said;
    }
}

// What a command prints on standard output and standard error together, and its exit status.
std::string command_output(const std::string &command, int *status)
{
    std::FILE *p = popen((command + " 2>&1 </dev/null").c_str(), "r");
    std::string said;
    if (p == nullptr)
        return said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        said += buffer;
    int ended = pclose(p);
    *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    return said;
}

// A form of the second version whose one text holds what typing never gives (a line break, an
// Esc and a colour code) beside quotes, $(...), backquotes and letters of other scripts; its
// other field, a note of two rows, is set with --set, a line break included.
class HostileForm
{
  public:
    HostileForm()
    {
        std::ofstream source(scratch_.file("hostile.toml"));
        source << "[form]\nwidth = 50\nheight = 5\nversion = 2\n"
                  "[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\nvalue = \"Hostile:\"\n"
                  "flags = [\"protected\"]\n"
                  "[[field]]\nname = \"held\"\ntype = \"text\"\ncol = 10\nrow = 1\nwidth = 38\n"
                  "value = \"a\\nb\\u001B[31mc'$(x)`y`\\\\\"\n"
                  "[[field]]\nname = \"typed\"\ntype = \"text\"\ncol = 10\nrow = 2\n"
                  "width = 76\ncolumns = 38\nlines = 2\n";
        source.close();
        int status = 0;
        std::string said =
            command_output(std::string("'") + FORMTOOL_PROGRAM + "' compile '" +
                               scratch_.file("hostile.toml") + "' -o '" + path() + "'",
                           &status);
        EXPECT_EQ(status, 0) << said;
    }
    std::string path() const { return scratch_.file("hostile.CFO"); }
    std::string file(const std::string &name) const { return scratch_.file(name); }

  private:
    ScratchDir scratch_;
};

const std::string held_value = "a\nb\x1b[31mc'$(x)`y`\\";
const std::string typed_value = "O'Brien \"$(id)\" `id` 'Ł山' \\n\nline two";

// --format shell: eval in a POSIX shell gives back every byte of every value, those a form file
// holds (a line break, an Esc) and those set (quotes, $(...), backquotes, other scripts), and no
// control byte but the line break reaches the output.
TEST(FormtoolRun, ShellAssignmentsEvalBackToEveryByte)
{
    HostileForm form;
    CardRun run({"typed=" + typed_value}, {"--format", "shell"}, form.path());
    ASSERT_TRUE(run.wait_for("Hostile:")) << run.screen().screen();
    std::string out = run.accept();
    for (char c : out)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << out;
    {
        std::ofstream script(form.file("out.sh"));
        script << out;
    }
    int status = 0;
    std::string values = command_output(
        "sh -c '. \"$0\"; printf \"%s|%s\" \"$held\" \"$typed\"' '" + form.file("out.sh") + "'",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(values, held_value + "|" + typed_value) << out;
}

// --format lines: a line NAME=VALUE a field, the line break, Esc and backslash escaped; and the
// JSON keeps the line break as its escape.
TEST(FormtoolRun, LinesAndJsonKeepEveryByteAsAnEscape)
{
    HostileForm form;
    const struct {
        const char *format;
        const char *expected;
    } rows[] = {
        {"lines", "held=a\\nb\\x1B[31mc'$(x)`y`\\\\\n"
                  "typed=O'Brien \"$(id)\" `id` 'Ł山' \\\\n\\nline two\n"},
        {"json", "{\"held\":\"a\\nb\\u001b[31mc'$(x)`y`\\\\\","
                 "\"typed\":\"O'Brien \\\"$(id)\\\" `id` 'Ł山' \\\\n\\nline two\"}\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.format);
        CardRun run({"typed=" + typed_value}, {"--format", row.format}, form.path());
        ASSERT_TRUE(run.wait_for("Hostile:")) << run.screen().screen();
        EXPECT_EQ(run.accept(), row.expected);
    }
}

// --values: the JSON a run printed fills the next run's form, which prints it again unchanged.
TEST(FormtoolRun, ValuesOfTheLastRunFillTheNext)
{
    ScratchDir scratch;
    std::string first;
    {
        CardRun run({"surname=Nguyễn", "first=O'Brien", "born=15.03.1931", "insured=yes",
                     "insurer=private", "fee=45.5", "note=Pays cash"});
        ASSERT_TRUE(run.wait_for("Surname:")) << run.screen().screen();
        first = run.accept();
    }
    EXPECT_NE(first.find(R"("born":"1931-03-15")"), std::string::npos) << first;
    {
        std::ofstream out(scratch.file("last.json"));
        out << first;
    }
    CardRun run({"note=Pays by card"}, {"--values", scratch.file("last.json")});
    ASSERT_TRUE(run.wait_for("Note:       Pays by card")) << run.screen().screen();
    std::string second = run.accept();
    std::string expected = first;
    expected.replace(expected.find("Pays cash"), 9, "Pays by card");
    EXPECT_EQ(second, expected) << "--set after --values";
}

// --check: the values given checked without a screen (no terminal here), nothing printed but
// what is wrong.
TEST(FormtoolRun, CheckTellsWhatIsWrongWithoutAScreen)
{
    ScratchDir scratch;
    const struct {
        const char *name;
        const char *json; // the --values file, "" for none
        const char *options;
        int status;
        const char *said; // "" for nothing
    } rows[] = {
        {"good values", R"({"surname":"Smith","born":"1931-03-15","insurer":null,"fee":45.5})",
         "--set first=John --format shell", 0, ""},
        {"a --set that typing refuses", "", "--set born=31.02.1990", 1,
         "--set born=31.02.1990: February 1990 has 28 days"},
        {"a value of the file refused", R"({"fee":"much"})", "", 1, "fee=much: not a number"},
        {"a field the form lacks", R"({"age":3})", "", 1,
         "age: the form has no field of that name"},
        {"a list", R"({"surname":["a"]})", "", 1, "a list or object fills no field"},
        {"no JSON object", "[1, 2]", "", 1, "--values: not a JSON object"},
        {"broken JSON", "{\"surname\":", "", 1, "--values: not a JSON object"},
        {"an unknown format", "", "--format xml", 2, "--format needs json, lines or shell"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string command = std::string("'") + FORMTOOL_PROGRAM + "' run '" + card + "' --check ";
        if (row.json[0] != 0) {
            std::ofstream(scratch.file("v.json")) << row.json;
            command += "--values '" + scratch.file("v.json") + "' ";
        }
        int status = -1;
        std::string said = command_output(command + row.options, &status);
        EXPECT_EQ(status, row.status) << said;
        if (row.said[0] == 0)
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(row.said), std::string::npos) << said;
    }
}

// Esc on a changed form: a form of the second version asks unless its source or --no-confirm
// says not to; a first-version form ends at once, as it always has. Y cancels (status 3).
TEST(FormtoolRun, EscAsksOnAChangedSecondVersionForm)
{
    ScratchDir dir;
    const struct {
        const char *name;
        const char *form; // the [form] table's lines beside its size
        std::vector<std::string> options;
        bool asks;
    } rows[] = {
        {"version 2 asks by default", "version = 2\n", {}, true},
        {"confirm_cancel = true", "version = 2\nconfirm_cancel = true\n", {}, true},
        {"confirm_cancel = false", "version = 2\nconfirm_cancel = false\n", {}, false},
        {"--no-confirm", "version = 2\n", {"--no-confirm"}, false},
        {"--no-confirm over the form's true",
         "version = 2\nconfirm_cancel = true\n",
         {"--no-confirm"},
         false},
        {"version 1 never asks", "version = 1\n", {}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::ofstream source(dir.file("esc.toml"));
            source << "[form]\nwidth = 30\nheight = 4\n"
                   << row.form
                   << "[[field]]\ntype = \"text\"\ncol = 1\nrow = 1\nvalue = \"Name:\"\n"
                      "flags = [\"protected\"]\n"
                      "[[field]]\nname = \"name\"\ntype = \"text\"\ncol = 7\nrow = 1\n"
                      "width = 10\n";
        }
        int status = 0;
        std::string said =
            command_output(std::string("'") + FORMTOOL_PROGRAM + "' compile '" +
                               dir.file("esc.toml") + "' -o '" + dir.file("esc.CFO") + "'",
                           &status);
        ASSERT_EQ(status, 0) << said;
        CardRun run({}, row.options, dir.file("esc.CFO"));
        ASSERT_TRUE(run.wait_for("Name:")) << run.screen().screen();
        run.send("Kim");
        ASSERT_TRUE(run.wait_for("Name: Kim"));
        run.send("\x1b");
        if (row.asks) {
            ASSERT_TRUE(run.wait_for("Discard the changes? Y yes, N no")) << run.screen().screen();
            run.send("y");
        }
        EXPECT_EQ(run.end(), 3);
    }
}

// --format shell refuses, before any screen, a form whose field names no shell variable can have.
TEST(FormtoolRun, ShellNeedsNamesOfShellVariables)
{
    ScratchDir scratch;
    std::ofstream(scratch.file("names.toml"))
        << "[form]\nwidth = 20\nheight = 4\n"
           "[[field]]\nname = \"a-b\"\ntype = \"number\"\ncol = 1\nrow = 1\nwidth = 2\n";
    int status = 0;
    std::string said =
        command_output(std::string("'") + FORMTOOL_PROGRAM + "' compile '" +
                           scratch.file("names.toml") + "' -o '" + scratch.file("names.CFO") + "'",
                       &status);
    ASSERT_EQ(status, 0) << said;
    said = command_output(std::string("'") + FORMTOOL_PROGRAM + "' run '" +
                              scratch.file("names.CFO") + "' --check --format shell",
                          &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("'a-b' has a name that no shell variable can have"), std::string::npos)
        << said;
}

} // namespace
