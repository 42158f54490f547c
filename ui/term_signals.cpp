// Giving the terminal back on every way out: the handlers of every signal that ends or stops the
// process and of a crash, the restore they write, a stack of their own for a stack overflow,
// and the lost terminal. The resize and continue handlers only set a flag and wake the key loop.
#include "ui/term_signals_int.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

// Built with AddressSanitizer: its reports are let through to the user's own screen.
#if defined(__SANITIZE_ADDRESS__)
#define TERMINAL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERMINAL_UNDER_ASAN 1
#endif
#endif
#ifdef TERMINAL_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "ui/term_writer_int.h"

TermSignalState term_sig;

namespace
{

// What a signal does to the program, and so what its handler does with the terminal first.
enum SignalRole : uint8_t {
    ROLE_NONE,
    ROLE_CRASH,    // a fault of the program: give back, then pass on (to a sanitizer, say)
    ROLE_END,      // ends the process by default: give back, then end by it
    ROLE_STOP,     // stops the process by default: give back, stop, take again when continued
    ROLE_CONTINUE, // take the terminal again and repaint
    ROLE_RESIZE,   // repaint at the new size
};

struct HandledSignal {
    int signo;
    SignalRole role;
};
// Every signal whose default action ends or stops the process, and the two that repaint; the
// real-time signals, which end the process by default too, are added by role_of.
constexpr HandledSignal handled_signals[] = {
    // Faults of the program, and abort().
    {SIGSEGV, ROLE_CRASH},
    {SIGBUS, ROLE_CRASH},
    {SIGFPE, ROLE_CRASH},
    {SIGILL, ROLE_CRASH},
    {SIGABRT, ROLE_CRASH},
    {SIGTRAP, ROLE_CRASH},
    {SIGSYS, ROLE_CRASH},
    // Signals that end the process unless it handles them.
    {SIGTERM, ROLE_END},
    {SIGHUP, ROLE_END},
    {SIGINT, ROLE_END},
    {SIGQUIT, ROLE_END},
    {SIGUSR1, ROLE_END},
    {SIGUSR2, ROLE_END},
    {SIGALRM, ROLE_END},
    {SIGVTALRM, ROLE_END},
    {SIGPROF, ROLE_END},
    {SIGPIPE, ROLE_END},
    {SIGXCPU, ROLE_END},
    {SIGXFSZ, ROLE_END},
    {SIGIO, ROLE_END},
#ifdef SIGPWR
    {SIGPWR, ROLE_END},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, ROLE_END},
#endif
    // Job control and the window.
    {SIGTSTP, ROLE_STOP},
    {SIGTTIN, ROLE_STOP},
    {SIGTTOU, ROLE_STOP},
    {SIGCONT, ROLE_CONTINUE},
    {SIGWINCH, ROLE_RESIZE},
};

SignalRole role_of(int signo)
{
    for (const HandledSignal &h : handled_signals)
        if (h.signo == signo)
            return h.role;
    return signo >= SIGRTMIN && signo <= SIGRTMAX ? ROLE_END : ROLE_NONE;
}

// A signal that ends or stops the process is taken only over its default action, which puts it
// back; the others' handlers are installed whatever was there, and the action found at start is
// kept whole for the restore and for a crash to go on to. Kept only for those signals: an action
// is 152 bytes, a table of every signal number 10 kB of each copy's memory.
constexpr bool keeps_found_action(SignalRole role)
{
    return role == ROLE_CRASH || role == ROLE_CONTINUE || role == ROLE_RESIZE;
}
constexpr size_t kept_count = static_cast<size_t>(
    std::count_if(std::begin(handled_signals), std::end(handled_signals),
                  [](const HandledSignal &h) { return keeps_found_action(h.role); }));
struct FoundAction {
    int signo;
    struct sigaction action;
};
FoundAction found_actions[kept_count];
bool installed[NSIG]; // indexed by signal number: this backend replaced its action

// The action found at start of a signal that keeps it (see keeps_found_action).
const struct sigaction &found_action(int signo)
{
    size_t i = 0;
    while (i + 1 < kept_count && found_actions[i].signo != signo)
        ++i;
    return found_actions[i].action;
}

// A stack of its own for the crash handler, so that a stack overflow still gives the terminal
// back; used only when the process has none (a sanitizer brings its own).
// Mapped when installed rather than kept among the static data, where its untouched pages would
// sit between the variables and spread them over one page more.
constexpr size_t crash_stack_size = 64 * 1024;
void *crash_stack = nullptr;

// Waits until the terminal can take more output: a descriptor that another program left
// non-blocking says EAGAIN when the terminal reads slowly. False when it went away.
bool wait_writable(int fd)
{
    for (;;) {
        struct pollfd pfd = {fd, POLLOUT, 0};
        int n = poll(&pfd, 1, -1);
        if (n > 0)
            return (pfd.revents & POLLOUT) != 0;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

void wake()
{
    char c = 1;
    if (term_sig.pipe_wr >= 0 && ::write(term_sig.pipe_wr, &c, 1) < 0) {
        // A full pipe already wakes the loop.
    }
}

void set_default(int signo)
{
    struct sigaction dfl {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
}

void on_end(int signo)
{
    term_restore_now();
    term_sig.active = 0;
    set_default(signo);
    raise(signo); // not blocked (SA_NODEFER): this ends the process
}

// A crash goes on, after the restore, where it would have gone without this backend: to the
// action found at start (a sanitizer's report) or, when sent from outside, to the default. A
// fault is left to happen again at its instruction, so that the next handler sees it as it was.
void on_crash(int signo, siginfo_t *info, void *)
{
    term_restore_now();
    term_sig.active = 0;
    bool from_outside = info->si_code <= 0 && info->si_pid != getpid();
    if (from_outside)
        set_default(signo);
    else
        sigaction(signo, &found_action(signo), nullptr);
    bool fault = info->si_code > 0 &&
                 (signo == SIGSEGV || signo == SIGBUS || signo == SIGFPE || signo == SIGILL);
    if (!fault)
        raise(signo);
}

void on_stop(int signo)
{
    int saved_errno = errno;
    term_restore_now();
    struct sigaction dfl {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine {
    };
    sigaction(signo, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signo); // stops here until SIGCONT
    sigaction(signo, &mine, nullptr);
    errno = saved_errno;
}

void on_continue(int)
{
    int saved_errno = errno;
    term_sig.continued = 1;
    wake();
    errno = saved_errno;
}

void on_resize(int)
{
    int saved_errno = errno;
    term_sig.resized = 1;
    wake();
    errno = saved_errno;
}

} // namespace

bool term_write_all(int fd, const char *data, size_t n, const volatile sig_atomic_t *cut)
{
    while (n > 0) {
        if (cut != nullptr && *cut != 0)
            return true;
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_writable(fd))
                return false;
            continue;
        }
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void term_restore_now()
{
    if (term_sig.active == 0)
        return;
    if (term_sig.kitty != 0)
        term_write_all(term_sig.out_fd, term_kitty_off.data(), term_kitty_off.size());
    term_write_all(term_sig.out_fd, term_sig.restore, term_sig.restore_len);
    tcsetattr(term_sig.in_fd, TCSANOW, &term_sig.saved);
}

#ifdef TERMINAL_UNDER_ASAN
// AddressSanitizer calls this as it begins a report: the terminal is given back first, so that
// the report reaches the user's own screen instead of the alternate one.
extern "C" void __asan_on_error()
{
    term_restore_now();
    term_sig.active = 0;
}
#endif

// A signal ignored at start (a job started with nohup, say) stays ignored; a crash goes on to the
// action found (see on_crash).
void term_signals_install()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t ss{};
        void *stack = mmap(nullptr, crash_stack_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ss.ss_sp = stack;
        ss.ss_size = crash_stack_size;
        if (stack != MAP_FAILED && sigaltstack(&ss, nullptr) == 0)
            crash_stack = stack;
        else if (stack != MAP_FAILED)
            munmap(stack, crash_stack_size);
    }
    size_t kept = 0;
    for (int signo = 1; signo < NSIG; ++signo) {
        installed[signo] = false;
        SignalRole role = role_of(signo);
        struct sigaction old {
        };
        if (role == ROLE_NONE || sigaction(signo, nullptr, &old) != 0)
            continue;
        if (keeps_found_action(role))
            found_actions[kept++] = {signo, old};
        bool by_default = (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL;
        bool ignored = (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN;
        if (((role == ROLE_END || role == ROLE_STOP) && !by_default) ||
            (role == ROLE_CRASH && ignored))
            continue;
        struct sigaction sa {
        };
        // A restore by a job in the background goes through without being stopped halfway.
        sigemptyset(&sa.sa_mask);
        sigaddset(&sa.sa_mask, SIGTSTP);
        sigaddset(&sa.sa_mask, SIGTTIN);
        sigaddset(&sa.sa_mask, SIGTTOU);
        switch (role) {
        case ROLE_CRASH:
            sa.sa_sigaction = on_crash;
            sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
            break;
        case ROLE_END:
            sa.sa_handler = on_end;
            sa.sa_flags = SA_NODEFER;
            break;
        case ROLE_STOP:
            sa.sa_handler = on_stop;
            sa.sa_flags = SA_RESTART;
            break;
        default:
            sa.sa_handler = role == ROLE_CONTINUE ? on_continue : on_resize;
            sa.sa_flags = SA_RESTART;
            break;
        }
        installed[signo] = sigaction(signo, &sa, nullptr) == 0;
    }
}

void term_signals_remove()
{
    for (int signo = 1; signo < NSIG; ++signo) {
        if (!installed[signo])
            continue;
        if (keeps_found_action(role_of(signo)))
            sigaction(signo, &found_action(signo), nullptr);
        else
            set_default(signo);
    }
    if (crash_stack != nullptr) {
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        // Unmapped only when no handler runs on it (disabling fails there).
        if (sigaltstack(&ss, nullptr) == 0) {
            munmap(crash_stack, crash_stack_size);
            crash_stack = nullptr;
        }
    }
}
