// The terminal backend's lifecycle on a pseudo-terminal: a child takes the terminal and waits for
// a key; signals from outside and a closed terminal must end it with the terminal's modes as they
// were, the alternate screen left and the cursor visible, and without burning CPU.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/pty_child.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/term_writer_int.h"
#include "ui/terminal.h"

namespace
{

enum ChildSetup {
    OWN_SESSION,   // the pty is the child's controlling terminal: hang-ups and resizes reach it
    IGNORE_HANGUP, // as OWN_SESSION, with SIGHUP ignored from the start
    OWN_USR1,      // as OWN_SESSION, with a SIGUSR1 handler of its own that ends it with 42
    // Only a process group of its own in the test's session, as a shell's job is: a stop signal
    // stops it (in a session of its own it would be an orphaned group, which stop signals skip).
    JOB_OF_SESSION,
    UNKNOWN_TERM, // TERM names no terminfo entry: the child reports what terminal_start() did
    KEY_NAMES,    // as OWN_SESSION; shows "key=<name>|" for every key and ends normally on Enter
    // As OWN_SESSION; the first key makes the child crash.
    CRASH_WILD_WRITE,     // a write to an address where nothing is mapped
    CRASH_STACK_OVERFLOW, // a recursion without end
    CRASH_HEAP_OVERFLOW,  // a write past the end of a heap block (found only by the sanitizers)
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// Recurses until the stack runs out; the array keeps every frame alive.
int recurse(int depth)
{
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (depth == INT_MAX)
        return 0;
    return recurse(depth + 1) + frame[0];
}

[[noreturn]] void crash(ChildSetup setup)
{
    if (setup == CRASH_WILD_WRITE) {
        int *volatile wild = reinterpret_cast<int *>(16);
        *wild = 1;
    } else if (setup == CRASH_STACK_OVERFLOW) {
        recurse(0);
    } else {
        char *block = new char[8];
        volatile std::size_t past_end = 8;
        block[past_end] = 1;
        delete[] block;
    }
    _exit(101); // the crash did not happen
}

// The child's side: runs the backend, shows READY and waits for keys.
[[noreturn]] void run_backend(ChildSetup setup)
{
    if (setup == UNKNOWN_TERM)
        setenv("TERM", "no-such-terminal", 1);
    if (setup == IGNORE_HANGUP)
        signal(SIGHUP, SIG_IGN);
    if (setup == OWN_USR1)
        signal(SIGUSR1, [](int) { _exit(42); });
    int rc = terminal_start();
    if (setup == UNKNOWN_TERM) {
        TextInfo info{};
        console_get_info(&info);
        _exit(rc == TERMINAL_NO_TERMINFO && info.screen_width == 0 ? 0 : 1);
    }
    if (rc != TERMINAL_OK)
        _exit(100);
    put_text_at(1, 1, "READY");
    for (;;) {
        KeyCode key = key_read();
        if (setup >= CRASH_WILD_WRITE)
            crash(setup);
        if (setup != KEY_NAMES)
            continue;
        if (key == KC_ENTER) {
            terminal_stop();
            _exit(0);
        }
        char text[32];
        std::snprintf(text, sizeof text, "key=%s|         ", key_name(key));
        put_text_at(1, 2, text);
    }
}

// A child on the slave side of a fresh pseudo-terminal of 80 x 24 that runs the backend.
class BackendChild : public PtyChild
{
  public:
    explicit BackendChild(ChildSetup setup)
        : PtyChild(setup == JOB_OF_SESSION, [setup] { run_backend(setup); })
    {
    }
};

TEST(TerminalPty, SignalsFromOutsideRestoreTheTerminalAndEndByThatSignal)
{
    const struct {
        const char *name;
        int signo;
    } rows[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},
                {"SIGQUIT", SIGQUIT}, {"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BackendChild child(OWN_SESSION);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(child.read_until("READY")) << child.output;
        EXPECT_FALSE(child.modes_as_before()) << "raw modes were not set";
        kill(child.pid, row.signo);
        ASSERT_TRUE(child.wait_end());
        ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status;
        EXPECT_EQ(WTERMSIG(child.status), row.signo);
        EXPECT_TRUE(child.modes_as_before());
        std::string tail = after_last_entry(child.output);
        EXPECT_NE(tail.find(leave_alt), std::string::npos);
        EXPECT_NE(tail.find(cursor_on), std::string::npos);
    }
}

// A program that handles a signal itself keeps its handler: the backend does not take it over.
TEST(TerminalPty, ASignalTheProgramHandlesStaysItsOwn)
{
    BackendChild child(OWN_USR1);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(child.read_until("READY")) << child.output;
    kill(child.pid, SIGUSR1);
    ASSERT_TRUE(child.wait_end());
    ASSERT_TRUE(WIFEXITED(child.status)) << "status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 42);
}

// Whether two actions of a signal are the same: handler, the flags a program sets (the C library
// adds one of its own to every action set) and mask.
bool same_action(const struct sigaction &a, const struct sigaction &b)
{
    constexpr auto program_flags =
        static_cast<int>(SA_NOCLDSTOP | SA_NOCLDWAIT | SA_SIGINFO | SA_ONSTACK | SA_RESTART |
                         SA_NODEFER | SA_RESETHAND);
    if (a.sa_handler != b.sa_handler ||
        (a.sa_flags & program_flags) != (b.sa_flags & program_flags))
        return false;
    for (int signo = 1; signo < NSIG; ++signo)
        if (sigismember(&a.sa_mask, signo) != sigismember(&b.sa_mask, signo))
            return false;
    return true;
}

// terminal_stop puts back every action the backend replaced as it was found, whether the
// program's own handler (with its flags and mask), ignored or the default; and again after a
// second start. The child ends with 0, or with 100 plus the first signal whose action differs
// (99: the backend did not take SIGCONT at all).
TEST(TerminalPty, StopPutsBackEverySignalsActionAsFound)
{
    PtyChild child(false, [] {
        struct sigaction own {
        };
        own.sa_handler = [](int) {};
        own.sa_flags = SA_RESTART;
        sigemptyset(&own.sa_mask);
        sigaddset(&own.sa_mask, SIGUSR2);
        sigaction(SIGCONT, &own, nullptr);
        sigaction(SIGUSR1, &own, nullptr);
        signal(SIGWINCH, SIG_IGN);
        signal(SIGPIPE, SIG_IGN);
        struct sigaction on_fault {
        };
        on_fault.sa_sigaction = [](int, siginfo_t *, void *) { _exit(1); };
        on_fault.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigfillset(&on_fault.sa_mask);
        sigaction(SIGSEGV, &on_fault, nullptr);
        struct sigaction before[NSIG] {
        };
        for (int signo = 1; signo < NSIG; ++signo)
            sigaction(signo, nullptr, &before[signo]);
        for (int run = 0; run < 2; ++run) {
            if (terminal_start() != TERMINAL_OK)
                _exit(98);
            struct sigaction during {
            };
            sigaction(SIGCONT, nullptr, &during);
            if (same_action(during, before[SIGCONT]))
                _exit(99);
            terminal_stop();
            for (int signo = 1; signo < NSIG; ++signo) {
                struct sigaction now {
                };
                sigaction(signo, nullptr, &now);
                if (!same_action(now, before[signo]))
                    _exit(100 + signo);
            }
        }
        _exit(0);
    });
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(child.wait_end());
    ASSERT_TRUE(WIFEXITED(child.status)) << "status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
}

// A crash gives the terminal back before it takes its course: with the sanitizers, their report
// comes after the restore, on the user's own screen; without, the signal ends the process.
TEST(TerminalPty, ACrashGivesTheTerminalBackBeforeItsReport)
{
    const struct {
        const char *name;
        ChildSetup setup;
        const char *report; // what the sanitizers' report says
    } rows[] = {
        {"a wild write", CRASH_WILD_WRITE, "ERROR: AddressSanitizer: SEGV"},
        {"a stack overflow", CRASH_STACK_OVERFLOW, "ERROR: AddressSanitizer: stack-overflow"},
        {"a heap overflow", CRASH_HEAP_OVERFLOW, "ERROR: AddressSanitizer: heap-buffer-overflow"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (!sanitized && row.setup == CRASH_HEAP_OVERFLOW)
            continue;
        BackendChild child(row.setup);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(child.read_until("READY")) << child.output;
        ASSERT_EQ(write(child.master, "x", 1), 1);
        ASSERT_TRUE(child.wait_end());
        EXPECT_TRUE(child.modes_as_before());
        std::string tail = after_last_entry(child.output);
        std::size_t leave = tail.find(leave_alt);
        ASSERT_NE(leave, std::string::npos) << "the alternate screen was not left";
        EXPECT_NE(tail.find(cursor_on), std::string::npos);
        if (sanitized) {
            EXPECT_NE(tail.find(row.report, leave), std::string::npos) << tail;
        } else {
            ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status;
            EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
        }
    }
}

TEST(TerminalPty, StopFromOutsideRestoresAndContinueRepaints)
{
    BackendChild child(JOB_OF_SESSION);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(child.read_until("READY")) << child.output;
    kill(child.pid, SIGTSTP);
    ASSERT_EQ(waitpid(child.pid, &child.status, WUNTRACED), child.pid);
    ASSERT_TRUE(WIFSTOPPED(child.status));
    ASSERT_TRUE(child.read_until(leave_alt));
    EXPECT_TRUE(child.modes_as_before());

    size_t mark = child.output.size();
    kill(child.pid, SIGCONT);
    ASSERT_TRUE(child.read_until(enter_alt, mark)) << child.output.substr(mark);
    ASSERT_TRUE(child.read_until("READY", mark)) << child.output.substr(mark);
    EXPECT_FALSE(child.modes_as_before()) << "raw modes were not set again";

    kill(child.pid, SIGTERM);
    ASSERT_TRUE(child.wait_end());
    EXPECT_TRUE(child.modes_as_before());
}

// Shrunk below the screen's size the terminal shows what size it needs, and every key meanwhile
// only beeps; back at its size the screen is repainted and the next key acts.
TEST(TerminalPty, ResizeShowsANoticeWhileTooSmallAndRepaintsAfter)
{
    BackendChild child(KEY_NAMES);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(child.read_until("READY")) << child.output;
    size_t mark = child.output.size();
    child.resize(60, 20);
    ASSERT_TRUE(child.read_until("The screen needs 80 x 24.", mark)) << child.output.substr(mark);
    EXPECT_NE(child.output.find("This window is 60 x 20.", mark), std::string::npos);
    EXPECT_EQ(child.output.find("READY", mark), std::string::npos) << "a cut screen was shown";

    mark = child.output.size();
    child.send("x");
    ASSERT_TRUE(child.read_until("\a", mark)) << "no beep for a key while too small";
    mark = child.output.size();
    child.send("\r"); // Enter would end the child, if it acted
    ASSERT_TRUE(child.read_until("\a", mark));

    mark = child.output.size();
    child.resize(80, 24);
    ASSERT_TRUE(child.read_until("READY", mark)) << child.output.substr(mark);
    EXPECT_NE(child.output.find("\x1b[2J", mark), std::string::npos);
    child.send("y");
    ASSERT_TRUE(child.read_until("key='y'|", mark)) << child.output.substr(mark);
    EXPECT_EQ(child.output.find("key='x'", 0), std::string::npos) << "a refused key acted";
    child.send("\r");
    ASSERT_TRUE(child.wait_end());
    EXPECT_TRUE(child.modes_as_before());
}

// Closing the terminal while the child waits for a key: with SIGHUP it dies by that signal; with
// SIGHUP ignored it sees the hang-up on input and ends with the lost-terminal status. Either way
// it ends, and the idle wait before used next to no CPU.
TEST(TerminalPty, ClosedTerminalEndsTheProgramWithoutSpinning)
{
    const struct {
        const char *name;
        bool ignore_hangup;
    } rows[] = {{"SIGHUP delivered", false}, {"SIGHUP ignored", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BackendChild child(row.ignore_hangup ? IGNORE_HANGUP : OWN_SESSION);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(child.read_until("READY")) << child.output;
        usleep(300000); // the child idles, waiting for a key
        child.close_master();
        ASSERT_TRUE(child.wait_end()) << "the child did not end after its terminal closed";
        if (row.ignore_hangup) {
            ASSERT_TRUE(WIFEXITED(child.status)) << "status " << child.status;
            EXPECT_EQ(WEXITSTATUS(child.status), TERMINAL_EXIT_LOST);
        } else {
            ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status;
            EXPECT_EQ(WTERMSIG(child.status), SIGHUP);
        }
        EXPECT_LT(child.cpu_seconds(), 0.2);
    }
}

// A fake terminal answers the start-up question: as a kitty terminal, as one that only gives its
// device attributes, or not at all. The program shows its first frame without waiting for it.
// Disambiguation is turned on only for the kitty terminal, and then turned off before the
// alternate screen is left, on a normal end and on a signal.
TEST(TerminalPty, KittyKeyboardIsNegotiatedAndTurnedOffOnEveryWayOut)
{
    const struct {
        const char *name;
        // Written once the first frame came, a pause longer than the Esc delay between the
        // parts; none for a silent terminal.
        std::vector<std::string> reply;
        bool kitty;
        bool end_by_signal;
    } rows[] = {
        {"kitty, normal end", {"\x1b[?0u\x1b[?62;22c"}, true, false},
        {"kitty, SIGTERM", {"\x1b[?0u\x1b[?62;22c"}, true, true},
        {"kitty, reply cut after its Esc", {"\x1b", "[?0u\x1b[?62;22c"}, true, false},
        {"device attributes only", {"\x1b[?1;2c"}, false, false},
        {"device attributes cut", {"\x1b[?1;", "2c"}, false, false},
        {"silent terminal", {}, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BackendChild child(KEY_NAMES);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(child.read_until(std::string(term_kitty_query))) << child.output;
        ASSERT_TRUE(child.read_until("READY")) << child.output;
        size_t mark = child.output.size();
        for (const std::string &part : row.reply) {
            ASSERT_EQ(write(child.master, part.data(), part.size()),
                      static_cast<ssize_t>(part.size()));
            usleep(35000);
        }

        // Esc as the kitty terminal sends it, then the Ctrl-C it sends.
        const struct {
            std::string bytes, shown;
        } keys[] = {{"\x1b[27u", "Esc|"}, {"\x1b[99;5u", "Ctrl-C|"}};
        for (const auto &key : keys) {
            ASSERT_EQ(write(child.master, key.bytes.data(), key.bytes.size()),
                      static_cast<ssize_t>(key.bytes.size()));
            ASSERT_TRUE(child.read_until(key.shown, mark)) << child.output.substr(mark);
        }
        EXPECT_EQ(child.output.find(std::string(term_kitty_on)) != std::string::npos, row.kitty);
        EXPECT_EQ(child.output.find("key", mark), child.output.find("key=Esc|", mark))
            << "a reply was taken for a key: " << child.output.substr(mark);

        if (row.end_by_signal)
            kill(child.pid, SIGTERM);
        else
            ASSERT_EQ(write(child.master, "\r", 1), 1);
        ASSERT_TRUE(child.wait_end());
        EXPECT_TRUE(child.modes_as_before());
        std::string tail = after_last_entry(child.output);
        size_t off = tail.find(std::string(term_kitty_off));
        size_t leave = tail.find(leave_alt);
        ASSERT_NE(leave, std::string::npos);
        if (row.kitty)
            EXPECT_LT(off, leave) << "disambiguation was not turned off before leaving";
        else
            EXPECT_EQ(off, std::string::npos);
    }
}

TEST(TerminalPty, UnknownTerminalTypeChangesNothing)
{
    BackendChild child(UNKNOWN_TERM);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(child.wait_end());
    ASSERT_TRUE(WIFEXITED(child.status)) << "status " << child.status;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "terminal_start() did not refuse cleanly";
    EXPECT_TRUE(child.modes_as_before());
    EXPECT_EQ(child.output, "");
}

TEST(TerminalPty, StartWithoutTerminalChangesNothing)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A new session has no controlling terminal, so /dev/tty cannot be opened either.
        setsid();
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        int rc = terminal_start();
        TextInfo info{};
        console_get_info(&info);
        _exit(rc == TERMINAL_NO_TTY && info.screen_width == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
