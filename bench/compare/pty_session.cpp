// A program on a pseudo-terminal emulated by libvterm: spawning, reading its output into the
// screen, sending keys, and what /proc tells of it.
#include "bench/compare/pty_session.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program on a pseudo-terminal and plays the terminal for it, with libvterm as the screen.
// After spawn, output comes in through read_some, which feeds the screen and keeps the byte total,
// the time of the last output and the end-of-output flag; the waiting methods are loops around it.
// Bytes that libvterm produces arrive in on_output, where capture_ decides whether they are
// collected for the caller or sent to the program. Other methods read the child's state from
// /proc, so they need a child that has not been reaped.
bool on_path(const std::string &program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double us_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

Session::Session(const Subject &subject, int cols, int rows)
    : subject_(subject), cols_(cols), rows_(rows)
{
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    // libvterm keeps this pointer and hands it back to on_output, so the callback is tied to this
    // object's address.
    vterm_output_set_callback(vt_, &Session::on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
}

// Ended with SIGTERM, so that a program under a profiler still writes its profile; killed when
// it has not ended within a second.
Session::~Session()
{
    // A reaped pid may already belong to another process, so it must not be signalled.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGTERM);
        auto deadline = Clock::now() + std::chrono::seconds(1);
        while (waitpid(pid_, nullptr, WNOHANG) == 0 && Clock::now() < deadline)
            usleep(1000);
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Comes after the child's end: closing the master hangs up the terminal, and a living child
    // would get SIGHUP.
    if (master_ >= 0)
        close(master_);
    vterm_free(vt_);
}

// Shared by all sessions; a negative value leaves the child unpinned.
int Session::pinned_cpu_ = -1;

// True means that the fork worked, not that the program was found: a failed execvp shows up later
// as a child that ends without output.
bool Session::spawn(const std::vector<std::string> &extra_env)
{
    struct winsize ws {
    };
    ws.ws_col = static_cast<unsigned short>(cols_);
    ws.ws_row = static_cast<unsigned short>(rows_);
    // Taken before the fork, so times measured from it include process creation and loading.
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        if (pinned_cpu_ >= 0) {
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            CPU_SET(static_cast<size_t>(pinned_cpu_), &cpus);
            sched_setaffinity(0, sizeof cpus, &cpus);
        }
        if (subject_.reproducible) {
            // Takes effect at the execvp below, which lays out the new address space.
            personality(ADDR_NO_RANDOMIZE);
            const char *path = std::getenv("PATH");
            // Copied because clearenv may invalidate what getenv returned; execvp still needs PATH
            // to find the program.
            std::string kept = path != nullptr ? path : "/usr/bin:/bin";
            clearenv();
            setenv("PATH", kept.c_str(), 1);
        }
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("ESCDELAY");
        // extra_env comes second, so it wins over the subject's env where both set a name. putenv
        // keeps the pointer itself, and the strings live on in the child until execvp.
        for (const std::vector<std::string> *list :
             std::initializer_list<const std::vector<std::string> *>{&subject_.env, &extra_env})
            for (const std::string &e : *list)
                putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : subject_.argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return true;
}

// Reads until quiet_ms pass without output, and returns the number of bytes that came, 0 for none.
// The deadline is checked between reads, so the last wait can run past max_ms by up to quiet_ms.
size_t Session::settle(int quiet_ms, int max_ms)
{
    size_t before = total_;
    auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
    while (Clock::now() < deadline && read_some(quiet_ms)) {
    }
    return total_ - before;
}

std::optional<Clock::time_point> Session::first_byte(int max_ms)
{
    size_t before = total_;
    auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
    // The cast cuts the remaining time down to whole milliseconds; the added 1 keeps poll from
    // spinning with a timeout of 0 when, say, 0.4 ms are left. Without end of output, a false from
    // read_some just leads back to the deadline check.
    while (total_ == before && Clock::now() < deadline)
        if (!read_some(static_cast<int>(ms_between(Clock::now(), deadline)) + 1) && eof_)
            break;
    if (total_ == before)
        return std::nullopt;
    return last_output_;
}

// True once the program is blocked on input and has written nothing for quiet_ms; false at the
// deadline or the end of output.
bool Session::wait_idle(int quiet_ms, int max_ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
    auto quiet_since = Clock::now();
    for (;;) {
        // Asked before reading: what it wrote before it blocked is then read below.
        bool blocked = waits_for_input();
        if (read_some(0)) {
            quiet_since = Clock::now();
            continue;
        }
        if (eof_ || Clock::now() >= deadline)
            return false;
        if (blocked && ms_between(quiet_since, Clock::now()) >= quiet_ms)
            return true;
        // Serves as the pause between two looks at /proc, and ends early when output comes.
        if (read_some(1))
            quiet_since = Clock::now();
    }
}

// Waits until the program has read as many more bytes as were sent and is blocked on input again.
// If the count stood at 5,000 and a key has 3 bytes, it must reach 5,003. Being blocked is not
// enough, since just after the send the program may still be in its earlier wait.
bool Session::send_and_wait(std::string_view bytes, int max_ms)
{
    long long before = bytes_read();
    if (before < 0)
        return false;
    send(bytes);
    auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
    auto target = before + static_cast<long long>(bytes.size());
    while (!(bytes_read() >= target && waits_for_input())) {
        if (eof_ || Clock::now() >= deadline)
            return false;
        // Keeps the terminal drained: with its buffer full, the program would block in a write and
        // not get back to waiting for input.
        read_some(1);
    }
    // Takes in the rest of the answer, so that it is not counted towards the next key.
    while (read_some(0)) {
    }
    return true;
}

// The first number of /proc/PID/syscall is the system call the program is blocked in; the file
// says "running" when it is not blocked.
bool Session::waits_for_input() const
{
    // The word "running" does not parse as a number, so it ends in false like a file that cannot
    // be read.
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long call = -1;
    if (!(in >> call))
        return false;
    for (long waiting : {long{SYS_read}, long{SYS_readv}, long{SYS_pselect6}, long{SYS_ppoll},
#ifdef SYS_poll
                         long{SYS_poll},
#endif
#ifdef SYS_select
                         long{SYS_select},
#endif
                         long{SYS_epoll_pwait}})
        if (call == waiting)
            return true;
    return false;
}

// The bytes the program has read so far, from any file (rchar of /proc/PID/io); -1 when unknown.
long long Session::bytes_read() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long long value = -1;
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// Returns the bytes of a typed character without sending them. libvterm calls on_output before
// vterm_keyboard_unichar returns, and capture_ diverts the bytes to pending_ meanwhile.
std::string Session::typed(uint32_t ch)
{
    pending_.clear();
    capture_ = true;
    vterm_keyboard_unichar(vt_, ch, VTERM_MOD_NONE);
    capture_ = false;
    return pending_;
}

// col and row count from 1, libvterm's from 0. The move comes first because a button report
// carries the current position; button 0 gives a move alone. The result is empty unless the
// program has switched mouse reporting on.
std::string Session::mouse_for(int col, int row, int button, bool pressed)
{
    pending_.clear();
    capture_ = true;
    vterm_mouse_move(vt_, row - 1, col - 1, VTERM_MOD_NONE);
    if (button != 0)
        vterm_mouse_button(vt_, button, pressed, VTERM_MOD_NONE);
    capture_ = false;
    return pending_;
}

// The encoding follows the modes set by the output read so far: Down is ESC [ B, or ESC O B once
// the program has asked for application cursor keys. Escape in kitty mode is written here, as
// libvterm would give the plain byte.
std::string Session::keys_for(VTermKey k, int count)
{
    pending_.clear();
    capture_ = true;
    for (int i = 0; i < count; ++i) {
        if (k == VTERM_KEY_ESCAPE && kitty_on_)
            pending_ += "\x1b[27u";
        else
            vterm_keyboard_key(vt_, k, VTERM_MOD_NONE);
    }
    capture_ = false;
    return pending_;
}

// A write may take just part of the bytes, so it goes on from off; an interrupted one is repeated,
// and another error ends the sending.
void Session::send(std::string_view bytes)
{
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + off, bytes.size() - off);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            off += static_cast<size_t>(n);
    }
}

// Cells row by row: on 80 columns, row 2, column 5 (from 0) is at index 165. Shows the output read
// so far.
std::vector<VTermScreenCell> Session::snapshot() const
{
    std::vector<VTermScreenCell> cells(static_cast<size_t>(cols_ * rows_));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            vterm_screen_get_cell(screen_, VTermPos{r, c},
                                  &cells[static_cast<size_t>(r * cols_ + c)]);
    return cells;
}

double Session::cpu_ns() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    double ns = -1;
    in >> ns;
    return ns;
}

long long Session::run_count() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    double ns = 0, waited = 0;
    long long runs = -1;
    in >> ns >> waited >> runs;
    // A failed read would leave 0 in runs, so the stream's state decides.
    return in ? runs : -1;
}

// For "VmHWM:   5120 kB" and the key "VmHWM:" this gives 5120: strtod skips the blanks and stops
// at the unit. -1 when no line starts with key.
double Session::proc_kb(const char *file, const char *key) const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(key), nullptr);
    return -1;
}

bool Session::wait_end(int max_ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
    while (Clock::now() < deadline) {
        // Reading goes on during the wait, so that a program writing its last output does not
        // block on a full terminal.
        read_some(10);
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            reaped_ = true;
            return true;
        }
    }
    return false;
}

// True at once for a program already reaped. After a false for one still running, the destructor
// tries again and then kills it.
bool Session::stop(int max_ms)
{
    if (pid_ <= 0 || reaped_)
        return reaped_;
    kill(pid_, SIGTERM);
    return wait_end(max_ms);
}

// Outside a capture these are libvterm's own answers to queries in the program's output, and they
// go straight back to it.
void Session::on_output(const char *s, size_t len, void *user)
{
    auto *self = static_cast<Session *>(user);
    if (self->capture_)
        self->pending_.append(s, len);
    else
        self->send(std::string_view(s, len));
}

// Waits up to timeout_ms for output and feeds what came to the screen; false when none came.
bool Session::read_some(int timeout_ms)
{
    if (eof_)
        return false;
    struct pollfd pfd = {master_, POLLIN, 0};
    if (poll(&pfd, 1, timeout_ms) <= 0)
        return false;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) {
        // On Linux the read fails with EIO once the child's side is closed. The flag is not reset,
        // so later calls return at once.
        eof_ = errno != EINTR && errno != EAGAIN;
        return false;
    }
    // Stamped before the emulation below, whose cost thus stays out of the answer times.
    last_output_ = Clock::now();
    total_ += static_cast<size_t>(n);
    // Must precede vterm_input_write, which sends libvterm's device attributes answer.
    watch_kitty(std::string_view(buf, static_cast<size_t>(n)));
    vterm_input_write(vt_, buf, static_cast<size_t>(n));
    return true;
}

// As a kitty terminal: answers the flags query before the device attributes that libvterm
// answers, and follows the pushes and pops of the keyboard mode.
void Session::watch_kitty(std::string_view chunk)
{
    if (!subject_.kitty)
        return;
    static constexpr std::string_view query = "\x1b[?u", push = "\x1b[>1u", pop = "\x1b[<u";
    std::string text = tail_ + std::string(chunk);
    tail_.clear();
    for (size_t at = 0; (at = text.find('\x1b', at)) != std::string::npos; ++at) {
        std::string_view rest = std::string_view(text).substr(at);
        bool cut = false;
        // True when the text ends inside one of the three sequences. A chunk ending in ESC [ > is
        // held in tail_, and a next chunk starting with 1u completes the push.
        for (std::string_view seq : {query, push, pop})
            cut = cut || (rest.size() < seq.size() && seq.substr(0, rest.size()) == rest);
        if (cut) {
            tail_ = std::string(rest); // decided when the next chunk comes
            break;
        }
        if (rest.substr(0, query.size()) == query)
            send("\x1b[?0u");
        else if (rest.substr(0, push.size()) == push)
            kitty_on_ = true;
        else if (rest.substr(0, pop.size()) == pop)
            kitty_on_ = false;
    }
}

// Counts the cells that differ in first character, colours, reverse or bold; other attributes are
// not compared. Snapshots of different sizes are compared over the shorter length.
int changed_cells(const std::vector<VTermScreenCell> &before,
                  const std::vector<VTermScreenCell> &after)
{
    int changed = 0;
    for (size_t c = 0; c < after.size() && c < before.size(); ++c) {
        const VTermScreenCell &a = before[c], &b = after[c];
        bool same = a.chars[0] == b.chars[0] && vterm_color_is_equal(&a.fg, &b.fg) &&
                    vterm_color_is_equal(&a.bg, &b.bg) && a.attrs.reverse == b.attrs.reverse &&
                    a.attrs.bold == b.attrs.bold;
        changed += same ? 0 : 1;
    }
    return changed;
}
