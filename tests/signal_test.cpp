// The real programs on a pseudo-terminal, in each state that waits for keys (the menu bar, an open
// pull-down, a help box, the line editor), under every way a run can be cut short from outside:
// terminating signals, a crash signal, the terminal closed, a stop and continue, a burst of
// resizes down to 1 x 1 and back. Afterwards the terminal's modes are as before, the alternate
// screen is left, mouse tracking is off, and no process of the program is left behind; a stopped
// or resized program repaints (tracking on again) and goes on taking keys to its normal end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/pty_child.h"
#include "tests/terminal_bytes.h"
#include "ui/terminal.h"

namespace
{

bool program_exists(const char *path)
{
    return path[0] != 0 && access(path, X_OK) == 0;
}

// A program on a pseudo-terminal of 80 x 24 (see PtyChild), with the shipped forms and the
// settings given.
class PtyProgram : public PtyChild
{
  public:
    // A setting of the program's environment; a null value unsets the variable.
    struct Setting {
        const char *name;
        const char *value;
    };

    // nonblocking: the terminal's open file description is left non-blocking, as another
    // program sharing it may leave it.
    PtyProgram(const char *path, bool as_job, const std::vector<Setting> &settings = {},
               bool nonblocking = false)
        : PtyChild(as_job, [&] {
              if (nonblocking)
                  fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
              setenv("FORMS", FORMS_DIR, 1);
              for (const Setting &setting : settings) {
                  if (setting.value == nullptr)
                      unsetenv(setting.name);
                  else
                      setenv(setting.name, setting.value, 1);
              }
              execl(path, path, static_cast<char *>(nullptr));
          })
    {
    }

    // Keys one by one, apart by more than the lone-Esc delay, as a person types them.
    void type(const std::vector<std::string> &keys)
    {
        for (const std::string &key : keys) {
            send(key);
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (std::chrono::steady_clock::now() < until)
                read_some(10);
        }
    }
    // CPU seconds the running program has used so far (user and system, from /proc).
    double cpu_so_far() const
    {
        std::FILE *stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
        if (stat == nullptr)
            return -1;
        char line[1024] = {};
        std::size_t n = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        line[n] = 0;
        // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
        const char *p = std::strrchr(line, ')');
        unsigned long utime = 0, stime = 0;
        if (p == nullptr ||
            std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                        &stime) != 2)
            return -1;
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // The program waits for a key without burning CPU: idle for 300 ms, it uses next to none.
    bool idles()
    {
        double start = cpu_so_far();
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            read_some(20);
        double after = cpu_so_far();
        return start >= 0 && after >= 0 && after - start < 0.1;
    }
    // The alternate screen was left, the cursor shown and bracketed paste turned off after the
    // last time the screen was entered.
    bool screen_given_back() const
    {
        std::string tail = after_last_entry(output);
        return !tail.empty() && tail.find(leave_alt) != std::string::npos &&
               tail.find(cursor_on) != std::string::npos &&
               tail.find("\x1b[?2004l") != std::string::npos;
    }
};

// A program with arguments on a pseudo-terminal of the given size, SIGHUP ignored from the start
// (as under nohup: a closed terminal then shows as the end of its input), its standard error
// going to a file.
class PtyCommand : public PtyChild
{
  public:
    PtyCommand(const std::vector<std::string> &args, const std::string &stderr_path,
               const std::vector<PtyProgram::Setting> &settings = {}, int cols = 80, int rows = 24)
        : PtyChild(
              false,
              [&] {
                  signal(SIGHUP, SIG_IGN);
                  setenv("FORMS", FORMS_DIR, 1);
                  for (const PtyProgram::Setting &setting : settings) {
                      if (setting.value == nullptr)
                          unsetenv(setting.name);
                      else
                          setenv(setting.name, setting.value, 1);
                  }
                  int fd = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                  dup2(fd, 2);
                  std::vector<char *> argv;
                  for (const std::string &arg : args)
                      argv.push_back(const_cast<char *>(arg.c_str()));
                  argv.push_back(nullptr);
                  execv(argv[0], argv.data());
              },
              cols, rows)
    {
    }
};

std::string file_text(const std::string &path)
{
    std::string text;
    if (std::FILE *f = std::fopen(path.c_str(), "r")) {
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

const char *const F1 = "\x1bOP", *const ESC = "\x1b", *const ENTER = "\r";

// The mouse tracking modes that the output leaves on, in order ("1000 1002 1006"), from every
// DEC private mode it sets and resets: X10 (9), press and release (1000), highlight (1001),
// drag (1002), any motion (1003), and the forms of the reports (1005 UTF-8, 1006 SGR, 1015).
std::string mouse_modes_on(const std::string &out)
{
    const int modes[] = {9, 1000, 1001, 1002, 1003, 1005, 1006, 1015};
    bool on[sizeof modes / sizeof *modes] = {};
    for (std::size_t at = 0; (at = out.find("\x1b[?", at)) != std::string::npos;) {
        std::size_t end = out.find_first_not_of("0123456789;", at + 3);
        if (end == std::string::npos)
            break;
        if (out[end] == 'h' || out[end] == 'l') {
            std::string params = out.substr(at + 3, end - at - 3) + ";";
            for (std::size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1)
                for (std::size_t i = 0; i < sizeof modes / sizeof *modes; ++i)
                    if (params.substr(p, q - p) == std::to_string(modes[i]))
                        on[i] = out[end] == 'h';
        }
        at = end;
    }
    std::string left;
    for (std::size_t i = 0; i < sizeof modes / sizeof *modes; ++i)
        if (on[i])
            left += (left.empty() ? "" : " ") + std::to_string(modes[i]);
    return left;
}

// The modes asked of a terminal that takes the mouse: press and release, drag, the SGR form.
const char *const TRACKING = "1000 1002 1006";

// A state that waits for keys: the program, the keys that lead there from the start, a text
// that shows once it is reached (and again after a repaint), and the keys that end the run
// normally from there with the exit status they give.
struct State {
    const char *name;
    const char *program;
    const char *started; // shown once the program waits for its first key
    std::vector<std::string> to_state;
    const char *shown;
    std::vector<std::string> to_end;
    int end_status;
    const char *tracking; // the mouse modes on while it runs
};

const State states[] = {
    {"menu bar", MEDOFFICE_PROGRAM, "LOGOUT", {}, "LOGOUT", {ESC}, 1, TRACKING},
    {"open pull-down",
     MEDOFFICE_PROGRAM,
     "LOGOUT",
     {ENTER},
     "Appointment",
     {ESC, ESC},
     1,
     TRACKING},
    {"help box", MEDOFFICE_PROGRAM, "LOGOUT", {F1}, "Sorry, no help", {ENTER, ESC}, 1, TRACKING},
    // A program that does not ask for the mouse.
    {"line editor", LINE_EDIT_PROGRAM, "Name:", {}, "Name:", {"o", "k", ENTER}, 0, ""},
};

// Starts the program and brings it to the state; false (with a failure recorded) when it cannot.
bool reach(PtyProgram &p, const State &state)
{
    EXPECT_GT(p.pid, 0);
    if (p.pid <= 0 || !p.read_until(state.started)) {
        ADD_FAILURE() << "the program did not start: " << p.output;
        return false;
    }
    std::size_t mark = p.output.size();
    p.type(state.to_state);
    if (!p.read_until(state.shown, state.to_state.empty() ? 0 : mark)) {
        ADD_FAILURE() << "the state was not reached: " << p.output.substr(mark);
        return false;
    }
    EXPECT_EQ(mouse_modes_on(p.output), state.tracking);
    return true;
}

// The normal end from the state: it still takes keys, ends with its status, gives all back.
void expect_normal_end(PtyProgram &p, const State &state)
{
    p.type(state.to_end);
    ASSERT_TRUE(p.wait_end()) << "the program did not end on its keys";
    ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
    EXPECT_EQ(WEXITSTATUS(p.status), state.end_status);
    if (state.program == std::string(LINE_EDIT_PROGRAM)) {
        EXPECT_NE(p.output.find("edited:ok"), std::string::npos) << p.output;
    }
}

void expect_given_back(const PtyProgram &p)
{
    EXPECT_TRUE(p.modes_as_before());
    EXPECT_TRUE(p.screen_given_back());
    EXPECT_EQ(mouse_modes_on(p.output), "") << "mouse tracking left on";
    EXPECT_TRUE(p.group_gone());
}

class SignalTable : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!program_exists(MEDOFFICE_PROGRAM) || !program_exists(LINE_EDIT_PROGRAM))
            GTEST_SKIP() << "medoffice or line_edit_program is not built";
    }
};

TEST_F(SignalTable, SignalsFromOutsideRestoreTheTerminalAndEndByThatSignal)
{
    // Every signal whose default action ends the process, the real-time ones at both ends of
    // their range included.
    const struct {
        const char *name;
        int signo;
    } signals[] = {
        {"SIGTERM", SIGTERM},   {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},
        {"SIGQUIT", SIGQUIT},   {"SIGSEGV", SIGSEGV},     {"SIGUSR1", SIGUSR1},
        {"SIGUSR2", SIGUSR2},   {"SIGALRM", SIGALRM},     {"SIGPIPE", SIGPIPE},
        {"SIGXCPU", SIGXCPU},   {"SIGXFSZ", SIGXFSZ},     {"SIGSYS", SIGSYS},
        {"SIGTRAP", SIGTRAP},   {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGPWR", SIGPWR},     {"SIGSTKFLT", SIGSTKFLT}, {"SIGIO", SIGIO},
        {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX},
    };
    for (const State &state : states) {
        for (const auto &sig : signals) {
            SCOPED_TRACE(std::string(state.name) + ", " + sig.name);
            PtyProgram p(state.program, false);
            if (!reach(p, state))
                continue;
            EXPECT_FALSE(p.modes_as_before()) << "raw modes were not set";
            kill(p.pid, sig.signo);
            ASSERT_TRUE(p.wait_end()) << "the program did not end";
            ASSERT_TRUE(WIFSIGNALED(p.status)) << "status " << p.status;
            EXPECT_EQ(WTERMSIG(p.status), sig.signo);
            expect_given_back(p);
        }
    }
}

// Closing the terminal (the SSH connection dropped): the program ends at once, by SIGHUP,
// without burning CPU on a terminal that is gone.
TEST_F(SignalTable, ClosedTerminalEndsTheProgramWithoutSpinning)
{
    for (const State &state : states) {
        SCOPED_TRACE(state.name);
        PtyProgram p(state.program, false);
        if (!reach(p, state))
            continue;
        p.close_master();
        ASSERT_TRUE(p.wait_end()) << "the program did not end after its terminal closed";
        EXPECT_TRUE(WIFSIGNALED(p.status) ? WTERMSIG(p.status) == SIGHUP
                                          : WEXITSTATUS(p.status) == TERMINAL_EXIT_LOST)
            << "status " << p.status;
        EXPECT_LT(p.cpu_seconds(), 2.0);
        // A terminal whose other side is closed takes no modes any more (EIO): nothing to check.
        EXPECT_TRUE(p.group_gone());
    }
}

// The terminal gone while a program waits for a key, its input ending: it ends at once with its
// own status for that, the one its man page gives, and says so in one line on standard error.
// formtool's 3 is a run cancelled with Esc, so its lost terminal is 4.
TEST_F(SignalTable, ALostTerminalEndsEachProgramWithItsStatusAndALine)
{
    if (!program_exists(FORMTOOL_PROGRAM))
        GTEST_SKIP() << "formtool is not built";
    const std::string card = std::string(FORMS_DIR) + "/card.CFO";
    const struct {
        const char *name;
        std::vector<std::string> args;
        const char *shown;
        int status;
    } rows[] = {
        {"medoffice", {MEDOFFICE_PROGRAM}, "LOGOUT", TERMINAL_EXIT_LOST},
        {"formtool run", {FORMTOOL_PROGRAM, "run", card}, "Surname:", 4},
        {"formtool preview", {FORMTOOL_PROGRAM, "preview", card}, "Surname:", 4},
    };
    const std::string err = testing::TempDir() + "lost_terminal_stderr";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PtyCommand p(row.args, err);
        ASSERT_TRUE(p.read_until(row.shown)) << p.output;
        p.close_master();
        ASSERT_TRUE(p.wait_end()) << "the program did not end after its terminal closed";
        ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
        EXPECT_EQ(WEXITSTATUS(p.status), row.status);
        EXPECT_EQ(file_text(err),
                  std::string(row.name) + ": the terminal went away (its input ended or failed)\n");
    }
    std::remove(err.c_str());
}

TEST_F(SignalTable, StopAndContinueGiveTheTerminalBackAndRepaint)
{
    const struct {
        const char *name;
        int signo;
    } stops[] = {{"SIGTSTP", SIGTSTP}, {"SIGTTIN", SIGTTIN}, {"SIGTTOU", SIGTTOU}};
    for (const State &state : states) {
        for (const auto &stop : stops) {
            SCOPED_TRACE(std::string(state.name) + ", " + stop.name);
            PtyProgram p(state.program, true);
            if (!reach(p, state))
                continue;
            kill(p.pid, stop.signo);
            ASSERT_TRUE(p.wait_stopped()) << "the program did not stop";
            ASSERT_TRUE(p.read_until(leave_alt));
            EXPECT_TRUE(p.modes_as_before()) << "the stopped program left its modes";
            EXPECT_EQ(mouse_modes_on(p.output), "") << "the stopped program left the mouse on";
            std::size_t mark = p.output.size();
            kill(p.pid, SIGCONT);
            ASSERT_TRUE(p.read_until(enter_alt, mark)) << p.output.substr(mark);
            ASSERT_TRUE(p.read_until(state.shown, mark)) << "no repaint: " << p.output.substr(mark);
            EXPECT_FALSE(p.modes_as_before()) << "raw modes were not set again";
            EXPECT_EQ(mouse_modes_on(p.output), state.tracking) << "after the continue";
            EXPECT_TRUE(p.idles()) << "the continued program spins";
            expect_normal_end(p, state);
            expect_given_back(p);
        }
    }
}

TEST_F(SignalTable, ResizesDownToOneCellAndBackRepaintAndInputGoesOn)
{
    const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {20, 5}, {1, 1}, {132, 60}, {3, 3}, {80, 24}};
    for (const State &state : states) {
        SCOPED_TRACE(state.name);
        PtyProgram p(state.program, false);
        if (!reach(p, state))
            continue;
        std::size_t mark = p.output.size();
        for (const auto &size : sizes)
            p.resize(size[0], size[1]);
        ASSERT_TRUE(p.read_until(state.shown, mark)) << "no repaint: " << p.output.substr(mark);
        EXPECT_TRUE(p.idles()) << "the resized program spins";
        expect_normal_end(p, state);
        expect_given_back(p);
    }
}

// ---- The mouse ---------------------------------------------------------------------------------

// Tracking is asked for exactly where the program wants the mouse and the terminal takes it (its
// terminfo entry has kmous, or it is of xterm's kind; not in a window of GNU screen), never any
// motion, and it is off again at the end.
TEST_F(SignalTable, TheMouseIsTrackedWhereTheTerminalTakesItAndOffAtTheEnd)
{
    if (!program_exists(FORMTOOL_PROGRAM))
        GTEST_SKIP() << "formtool is not built";
    const std::string card = std::string(FORMS_DIR) + "/card.CFO";
    const std::vector<std::string> medoffice = {MEDOFFICE_PROGRAM};
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::vector<PtyProgram::Setting> settings;
        const char *shown;
        const char *tracking;
    } rows[] = {
        {"xterm", medoffice, {}, "LOGOUT", TRACKING},
        {"MOUSE=off", medoffice, {{"MOUSE", "off"}}, "LOGOUT", ""},
        {"MOUSE=OFF", medoffice, {{"MOUSE", "OFF"}}, "LOGOUT", ""},
        {"MOUSE=0", medoffice, {{"MOUSE", "0"}}, "LOGOUT", ""},
        {"MOUSE=on", medoffice, {{"MOUSE", "on"}}, "LOGOUT", TRACKING},
        {"tmux, whose entry has kmous but no XM",
         medoffice,
         {{"TERM", "tmux-256color"}},
         "LOGOUT",
         TRACKING},
        {"the Linux console", medoffice, {{"TERM", "linux"}}, "LOGOUT", TRACKING},
        {"a VT220, which has no mouse", medoffice, {{"TERM", "vt220"}}, "LOGOUT", ""},
        {"a window of GNU screen",
         medoffice,
         {{"TERM", "screen"}, {"STY", "42.pts-0.host"}},
         "LOGOUT",
         ""},
        {"TERM=screen outside GNU screen (as tmux may set it)",
         medoffice,
         {{"TERM", "screen"}, {"STY", nullptr}},
         "LOGOUT",
         TRACKING},
        {"formtool run", {FORMTOOL_PROGRAM, "run", card}, {}, "Surname:", TRACKING},
        {"formtool run --no-mouse",
         {FORMTOOL_PROGRAM, "run", card, "--no-mouse"},
         {},
         "Surname:",
         ""},
        {"formtool preview, which takes no clicks",
         {FORMTOOL_PROGRAM, "preview", card},
         {},
         "Surname:",
         ""},
    };
    const std::string err = testing::TempDir() + "mouse_modes_stderr";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PtyCommand p(row.args, err, row.settings);
        ASSERT_TRUE(p.read_until(row.shown)) << p.output;
        EXPECT_EQ(mouse_modes_on(p.output), row.tracking);
        p.send(ESC);
        ASSERT_TRUE(p.wait_end()) << "Esc did not end it";
        EXPECT_EQ(mouse_modes_on(p.output), "") << "tracking left on";
    }
    std::remove(err.c_str());
}

// With the mouse turned off a report that comes all the same (tracking left on by another
// program) is no key: a click on a title opens nothing, and the Esc after it ends the program.
TEST_F(SignalTable, AReportThatWasNotAskedForIsNoClick)
{
    PtyProgram p(MEDOFFICE_PROGRAM, false, {{"MOUSE", "off"}});
    ASSERT_TRUE(p.read_until("LOGOUT")) << p.output;
    std::size_t mark = p.output.size();
    p.type({"\x1b[<0;8;1M\x1b[<0;8;1m", ESC});
    ASSERT_TRUE(p.wait_end()) << "the click opened the pull-down";
    ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
    EXPECT_EQ(WEXITSTATUS(p.status), 1);
    EXPECT_EQ(p.output.find("Appointment", mark), std::string::npos) << "a pull-down was drawn";
}

// The terminal's input lost while the program tracks the mouse, its output still read (a
// terminal of its own): the program ends with the lost terminal's status, tracking turned off.
TEST_F(SignalTable, ALostTerminalStillTurnsTheMouseOff)
{
    int in_master = -1, in_slave = -1;
    ASSERT_EQ(openpty(&in_master, &in_slave, nullptr, nullptr, nullptr), 0);
    const std::string in_path = ttyname(in_slave);
    PtyChild p(false, [&] {
        setenv("FORMS", FORMS_DIR, 1);
        int in = open(in_path.c_str(), O_RDONLY | O_NOCTTY);
        dup2(in, 0);
        close(in);
        close(in_slave);
        close(in_master); // its other side is the parent's alone, to close
        execl(MEDOFFICE_PROGRAM, MEDOFFICE_PROGRAM, static_cast<char *>(nullptr));
    });
    close(in_slave);
    ASSERT_TRUE(p.read_until("LOGOUT")) << p.output;
    EXPECT_EQ(mouse_modes_on(p.output), TRACKING);
    close(in_master);
    ASSERT_TRUE(p.wait_end()) << "the program did not end after its input was lost";
    ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
    EXPECT_EQ(WEXITSTATUS(p.status), TERMINAL_EXIT_LOST);
    EXPECT_EQ(mouse_modes_on(p.output), "") << "tracking left on";
}

// ---- A terminal that reads slowly ------------------------------------------------------------

// The terminal's open file description left non-blocking, and a terminal that reads nothing for
// a second while the program has frame after frame to write: the program waits until the
// terminal takes more. Afterwards it ends normally on its keys; a signal that ends it while it
// waits still gives the terminal back; a stop drops the rest of the frame it was writing instead
// of finishing it on the shell's screen after the continue.
TEST_F(SignalTable, ANonBlockingTerminalThatReadsSlowlyIsWaitedFor)
{
    enum Then { END_BY_KEYS, END_BY_SIGNAL, STOP_AND_CONTINUE };
    const struct {
        const char *name;
        Then then;
    } rows[] = {{"Esc ends it", END_BY_KEYS},
                {"SIGTERM while it waits", END_BY_SIGNAL},
                {"a stop while it waits", STOP_AND_CONTINUE}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PtyProgram p(MEDOFFICE_PROGRAM, row.then == STOP_AND_CONTINUE, {}, true);
        if (!reach(p, states[1]))
            continue;
        // Each Right opens the next pull-down, a frame to write; nothing is read meanwhile.
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(write(p.master, "\x1b[C", 3), 3);
            usleep(5000);
        }
        ASSERT_EQ(waitpid(p.pid, &p.status, WNOHANG), 0)
            << "the program ended while its terminal was slow, status " << p.status;
        if (row.then == END_BY_KEYS) {
            p.type({ESC, ESC});
            ASSERT_TRUE(p.wait_end());
            ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
            EXPECT_EQ(WEXITSTATUS(p.status), 1);
        } else if (row.then == END_BY_SIGNAL) {
            kill(p.pid, SIGTERM);
            ASSERT_TRUE(p.wait_end());
            ASSERT_TRUE(WIFSIGNALED(p.status)) << "status " << p.status;
            EXPECT_EQ(WTERMSIG(p.status), SIGTERM);
        } else {
            kill(p.pid, SIGTSTP);
            ASSERT_TRUE(p.wait_stopped());
            while (p.read_some(100)) {
            }
            ASSERT_TRUE(p.screen_given_back());
            std::size_t mark = p.output.size();
            kill(p.pid, SIGCONT);
            ASSERT_TRUE(p.read_until(enter_alt, mark));
            EXPECT_EQ(p.output.find(enter_alt, mark), mark)
                << "drawn after the stop: " << p.output.substr(mark, 200);
            p.type({ESC, ESC});
            ASSERT_TRUE(p.wait_end());
            ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
            EXPECT_EQ(WEXITSTATUS(p.status), 1);
        }
        expect_given_back(p);
    }
}

// ---- Keys that stretch the input -------------------------------------------------------------

// A lone Esc as the last byte the terminal sends is the Esc key once the delay has passed: on
// the bar it ends the program without waiting for another byte.
TEST_F(SignalTable, LoneEscAtTheEndOfTheInputIsTheEscKey)
{
    PtyProgram p(MEDOFFICE_PROGRAM, false);
    ASSERT_TRUE(reach(p, states[0]));
    p.send(ESC);
    ASSERT_TRUE(p.wait_end()) << "a lone Esc stayed pending";
    ASSERT_TRUE(WIFEXITED(p.status));
    EXPECT_EQ(WEXITSTATUS(p.status), 1);
    expect_given_back(p);
}

// 64 KiB pasted into the line editor, with escape sequences of every kind among the text, once
// as the terminal marks a paste and once as raw input: the editor keeps taking keys, holds at
// most its 60 characters, and ends on the Enter after it.
TEST_F(SignalTable, A64KiBPasteIntoTheLineEditorEndsOnItsEnter)
{
    const char *const pieces[] = {
        "abcdefghij", "\x1b[A",      "\x1b[1;5C", "\x1b]52;c;SGVsbG8=\x07",
        "\x1b[200~",  "\xc3\xa9",    "\x1bOP",    "\x1b[99999999999999~",
        "\x9b",       "\xe2\x99\xaa"};
    for (bool bracketed : {true, false}) {
        SCOPED_TRACE(bracketed ? "bracketed paste" : "raw input");
        PtyProgram p(LINE_EDIT_PROGRAM, false);
        ASSERT_TRUE(reach(p, states[3]));
        std::string paste;
        for (std::size_t i = 0; paste.size() < 64 * 1024; ++i) {
            std::string piece = pieces[i * 7 % (sizeof pieces / sizeof *pieces)];
            if (bracketed || piece != "\x1b[200~") // raw, it would begin a paste
                paste += piece;
        }
        p.send(bracketed ? "\x1b[200~" + paste + "\x1b[201~" : paste);
        p.send(ENTER);
        ASSERT_TRUE(p.wait_end()) << "the editor did not end after the paste";
        ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
        EXPECT_EQ(WEXITSTATUS(p.status), 0);
        std::size_t at = p.output.find("edited:");
        ASSERT_NE(at, std::string::npos);
        std::string text = p.output.substr(at + 7, p.output.find('\n', at) - at - 7);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        EXPECT_LE(text.size(), 60u) << text;
        EXPECT_FALSE(text.empty());
        expect_given_back(p);
    }
}

// A paste of two lines into the line editor is one line and leaves the edit open; a typed
// character that code page 437 lacks beeps and is not taken.
TEST_F(SignalTable, APasteIsTextAndACharacterWithoutAByteBeeps)
{
    PtyProgram p(LINE_EDIT_PROGRAM, false);
    ASSERT_TRUE(reach(p, states[3]));
    ASSERT_NE(p.output.find("\x1b[?2004h"), std::string::npos) << "bracketed paste not turned on";
    p.send("\x1b[200~Hans\r\nMueller\x1b[201~");
    ASSERT_TRUE(p.read_until("Mueller")) << p.output;
    std::size_t mark = p.output.size();
    p.type({"\u015E"});
    ASSERT_TRUE(p.read_until("\a", mark)) << "no beep for a character without a byte";
    p.type({"!", ENTER});
    ASSERT_TRUE(p.wait_end()) << "the editor did not end on the Enter after the paste";
    EXPECT_NE(p.output.find("edited:Hans Mueller!"), std::string::npos) << p.output;
    expect_given_back(p);
}

// ---- Terminals that do not bracket pastes, slow links, refused keys, huge windows -----------

// The patient card in `formtool run` on a terminal of the given TERM, its answer to the start-up
// question given (or none), at its note, the last field, where an Enter would accept the form.
struct CardRun {
    explicit CardRun(const char *term, bool answers = false)
        : p({FORMTOOL_PROGRAM, "run", std::string(FORMS_DIR) + "/card.CFO"}, err, {{"TERM", term}})
    {
        EXPECT_TRUE(p.read_until("Surname:")) << p.output;
        if (answers)
            p.send("\x1b[?62;22c");
    }
    ~CardRun() { std::remove(err.c_str()); }
    void to_note()
    {
        std::size_t mark = p.output.size();
        p.send("\t\t\t\t\t\t");
        EXPECT_TRUE(p.read_until("\x1b[15;32H", mark)) << "the cursor did not reach the note";
    }
    // Ends the run with the keys (F10 accepts the form); its status.
    int end(const char *keys = "\x1b[21~")
    {
        usleep(100000); // a person's pause before the key
        p.send(keys);
        EXPECT_TRUE(p.wait_end()) << p.output;
        return WIFEXITED(p.status) ? WEXITSTATUS(p.status) : -1;
    }
    std::string values() const
    {
        std::size_t at = p.output.rfind("{\"");
        return at == std::string::npos ? "" : p.output.substr(at, p.output.find('}', at) - at + 1);
    }
    std::string err = testing::TempDir() + "card_run_stderr";
    PtyCommand p;
};

// On rxvt-unicode (its entry has no BE) a paste of 3 KB in one write, line breaks and all, goes
// into the note as one paste: cut at the field's width, the form still open for F10.
TEST_F(SignalTable, WithoutBracketedPasteALongPasteStaysOnePaste)
{
    if (!program_exists(FORMTOOL_PROGRAM))
        GTEST_SKIP() << "formtool is not built";
    std::string paste;
    for (int line = 0; paste.size() < 3000; ++line)
        paste += "Pays cash, line " + std::to_string(line) + " of the note\n";
    paste += "last line";
    CardRun run("rxvt-unicode-256color");
    EXPECT_NE(run.p.output.find("\x1b[?2004h"), std::string::npos) << "bracketed paste asked";
    run.to_note();
    run.p.send(paste);
    usleep(300000);
    while (run.p.read_some(0)) {
    }
    EXPECT_EQ(run.p.output.find("{\""), std::string::npos) << "a line break of the paste acted";
    EXPECT_EQ(run.end(), 0);
    EXPECT_NE(run.values().find("\"note\":\"Pays cash, line 0 of the note\""), std::string::npos)
        << run.values();
}

// A key sequence cut after its Esc by a pause longer than the Esc delay (a slow link): the
// program asks the terminal a question, whose answer comes after the rest of the sequence, so
// the sequence is its key and never an Esc that cancels the form. A lone Esc still cancels (after
// Y to the question whether to discard the changes).
TEST_F(SignalTable, AKeyCutAfterItsEscByAPauseNeverCancelsTheForm)
{
    if (!program_exists(FORMTOOL_PROGRAM))
        GTEST_SKIP() << "formtool is not built";
    const struct {
        const char *name;
        const char *rest; // after the Esc and the pause, then the terminal's answer
        int status;
        const char *surname; // in the values of an accepted form
    } rows[] = {
        {"Down cut after its Esc", "[B", 0, "Miller"},
        {"paste start cut after its Esc", "[200~Smith\r\nJohn\x1b[201~", 0, "MillerSmith John"},
        {"a lone Esc", "", 3, ""}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CardRun run("xterm-256color", true);
        run.p.send("Miller");
        std::size_t mark = run.p.output.size();
        run.p.send("\x1b");
        ASSERT_TRUE(run.p.read_until("\x1b[c", mark)) << "no question after the lone Esc";
        usleep(100000);
        run.p.send(std::string(row.rest) + "\x1b[?62;22c");
        // Y answers whether the changed card is discarded.
        EXPECT_EQ(run.end(row.status == 0 ? "\x1b[21~" : "y"), row.status);
        if (row.status == 0) {
            EXPECT_NE(run.values().find("\"surname\":\"" + std::string(row.surname) + "\""),
                      std::string::npos)
                << run.values();
        }
    }
}

// Refused keys never hold the keys after them back: a burst of characters code page 437 lacks
// and the Esc after it sound one bell, and the Esc ends the program.
TEST_F(SignalTable, RefusedKeysBeepOnceAndHoldNothingBack)
{
    PtyProgram p(MEDOFFICE_PROGRAM, false);
    ASSERT_TRUE(reach(p, states[0]));
    std::size_t mark = p.output.size();
    std::string burst;
    for (int i = 0; i < 150; ++i)
        burst += "\u20AC";
    p.send(burst + ESC);
    ASSERT_TRUE(p.wait_end());
    ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
    EXPECT_EQ(WEXITSTATUS(p.status), 1);
    std::string after = p.output.substr(mark);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 1) << "beeps coalesce";
}

// A window of 65535 x 65535: the program and formtool run start with their screen, end normally,
// and cost what a window a little larger than the screen costs.
TEST_F(SignalTable, AHugeWindowCostsWhatTheScreenCosts)
{
    if (!program_exists(FORMTOOL_PROGRAM))
        GTEST_SKIP() << "formtool is not built";
    const struct {
        const char *name;
        std::vector<std::string> args;
        const char *shown;
        int status;
    } rows[] = {
        {"medoffice", {MEDOFFICE_PROGRAM}, "LOGOUT", 1},
        {"formtool run",
         {FORMTOOL_PROGRAM, "run", std::string(FORMS_DIR) + "/card.CFO"},
         "Surname:",
         3},
    };
    const std::string err = testing::TempDir() + "huge_window_stderr";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PtyCommand p(row.args, err, {}, 65535, 65535);
        ASSERT_TRUE(p.read_until(row.shown)) << p.output.substr(0, 2000);
        p.send(ESC);
        ASSERT_TRUE(p.wait_end());
        ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
        EXPECT_EQ(WEXITSTATUS(p.status), row.status);
        EXPECT_LT(p.output.size(), 64u * 1024) << "bytes written";
        EXPECT_LT(p.usage.ru_maxrss, 200L * 1024) << "kB of memory at most";
    }
    std::remove(err.c_str());
}

// ---- A bad environment ---------------------------------------------------------------------

// Settings the program cannot use: a terminal type it cannot drive is refused before the terminal
// is touched, with a message and exit status 3; anything else runs safely (a locale it does not
// know as plain ASCII, a bad ESCDELAY as the default, FORMS leading nowhere without the form).
// Either way every byte written is text or the writer's own sequences.
TEST_F(SignalTable, ABadEnvironmentIsRefusedOrRunsSafely)
{
    struct Row {
        const char *name;
        std::vector<PtyProgram::Setting> settings;
        bool runs;      // false: refused at the start
        int end_status; // after Esc on the bar, or of the refusal
        bool utf8;
        const char *says = ""; // the refusal's message names what was refused
    };
    const Row rows[] = {
        {"TERM unset", {{"TERM", nullptr}}, false, TERMINAL_EXIT_LOST, true, "TERM is not set"},
        {"TERM empty", {{"TERM", ""}}, false, TERMINAL_EXIT_LOST, true, "TERM is not set"},
        {"TERM of no terminal",
         {{"TERM", "no-such-terminal"}},
         false,
         TERMINAL_EXIT_LOST,
         true,
         "TERM=\"no-such-terminal\" is unknown"},
        {"TERM a path",
         {{"TERM", "../../../../etc/passwd"}},
         false,
         TERMINAL_EXIT_LOST,
         true,
         "TERM=\"../../../../etc/passwd\""},
        {"TERM holding OSC 52",
         {{"TERM", "\x1b]52;c;SGVsbG8=\x07"}},
         false,
         TERMINAL_EXIT_LOST,
         true,
         "TERM=\"\\x1B]52;c;SGVsbG8=\\x07\""},
        {"TERM dumb, which cannot place the cursor",
         {{"TERM", "dumb"}},
         false,
         TERMINAL_EXIT_LOST,
         true,
         "TERM=\"dumb\" is unknown to terminfo or cannot place the cursor"},
        {"an unknown locale", {{"LC_ALL", "xx_XX.NOPE"}}, true, 1, false},
        {"TERM vt100 without colours, locale C",
         {{"TERM", "vt100"}, {"LC_ALL", "C"}},
         true,
         1,
         false},
        {"ESCDELAY not a number", {{"ESCDELAY", "soon"}}, true, 1, true},
        {"ESCDELAY of a day", {{"ESCDELAY", "86400000"}}, true, 1, true},
        {"FORMS leading nowhere", {{"FORMS", "/no/such/folder"}}, true, 2, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PtyProgram p(MEDOFFICE_PROGRAM, false, row.settings);
        ASSERT_GT(p.pid, 0);
        if (row.runs) {
            ASSERT_TRUE(p.read_until("LOGOUT")) << p.output;
            p.type({ESC});
        }
        ASSERT_TRUE(p.wait_end()) << p.output;
        ASSERT_TRUE(WIFEXITED(p.status)) << "status " << p.status;
        EXPECT_EQ(WEXITSTATUS(p.status), row.end_status);
        EXPECT_TRUE(p.modes_as_before());
        EXPECT_EQ(unsafe_terminal_bytes(p.output, row.utf8), "");
        if (!row.runs) {
            EXPECT_EQ(p.output.find('\x1b'), std::string::npos) << "the terminal was touched";
            EXPECT_NE(p.output.find(row.says), std::string::npos) << p.output;
        } else if (p.output.find(enter_alt) != std::string::npos) { // vt100 has none to leave
            EXPECT_TRUE(p.screen_given_back());
        }
    }
}

} // namespace
