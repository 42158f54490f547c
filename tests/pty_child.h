// A child process on the slave side of a fresh pseudo-terminal, for tests that run the terminal
// backend or a whole program on a real terminal: the parent reads what the child writes, sends
// it bytes, resizes the terminal, waits for the child to end or stop, and compares the
// terminal's modes with those it had before the child started.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

inline const std::string enter_alt = "\x1b[?1049h", leave_alt = "\x1b[?1049l",
                         cursor_on = "\x1b[?25h";

// Everything after the last entry to the alternate screen; empty when it was never entered.
inline std::string after_last_entry(const std::string &out)
{
    std::size_t at = out.rfind(enter_alt);
    return at == std::string::npos ? std::string() : out.substr(at);
}

class PtyChild
{
  public:
    // Forks a child on a new pty of cols x rows. As a session leader with the pty as its
    // controlling terminal, hang-ups and resizes reach it; as a job (as_job: a process group of
    // its own in the test's session, as a shell starts it) stop signals reach it. The child has
    // the pty as its standard streams, no core files, TERM=xterm-256color and LC_ALL=C.UTF-8,
    // then calls run(), which should not return (the child ends with 127 when it does).
    template <typename Run> PtyChild(bool as_job, Run run, int cols = 80, int rows = 24)
    {
        struct winsize ws {
        };
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
            return;
        tcgetattr(slave, &before);
        pid = fork();
        if (pid == 0) {
            close(master);
            if (as_job) {
                setpgid(0, 0);
            } else {
                setsid();
                ioctl(slave, TIOCSCTTY, 0);
            }
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (slave > 2)
                close(slave);
            struct rlimit no_core {
            };
            setrlimit(RLIMIT_CORE, &no_core);
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            run();
            _exit(127);
        }
        if (as_job)
            setpgid(pid, pid);
        // Never block on a write: the child may be waiting for its own output to be read.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyChild()
    {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close_master();
        if (slave >= 0)
            close(slave);
    }
    PtyChild(const PtyChild &) = delete;
    PtyChild &operator=(const PtyChild &) = delete;

    // Reads output for up to timeout_ms; true when something was read.
    bool read_some(int timeout_ms)
    {
        struct pollfd pfd = {master, POLLIN, 0};
        if (master < 0 || poll(&pfd, 1, timeout_ms) <= 0 || (pfd.revents & POLLIN) == 0)
            return false;
        char buf[8192];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return false;
        output.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    // Reads output until it holds text at or after `from`; false at the deadline.
    bool read_until(const std::string &text, std::size_t from = 0)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            read_some(50);
        }
        return true;
    }
    // Writes all bytes, reading the child's output whenever the pty's buffer is full.
    void send(const std::string &bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            ssize_t n = write(master, bytes.data() + at, bytes.size() - at);
            if (n <= 0) {
                read_some(10); // the pty's buffer is full until the child reads
                continue;
            }
            at += static_cast<std::size_t>(n);
            read_some(0);
        }
    }
    void resize(int cols, int rows)
    {
        struct winsize ws {
        };
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &ws);
    }
    // Waits for the end, reading meanwhile, then reads what is left; false when the child does
    // not end. On true, status and usage are the child's.
    bool wait_end()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (master >= 0)
                read_some(20);
            else
                usleep(20000);
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                reaped = true;
                while (master >= 0 && read_some(0)) {
                }
                return true;
            }
        }
        return false;
    }
    // Waits for the child to stop, reading meanwhile; false when it does not stop.
    bool wait_stopped()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            read_some(20);
            if (waitpid(pid, &status, WNOHANG | WUNTRACED) == pid && WIFSTOPPED(status))
                return true;
        }
        return false;
    }
    // CPU seconds (user and system) of the ended child, after wait_end().
    double cpu_seconds() const
    {
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    // The modes as `stty -g` prints them: every flag word and control character.
    bool modes_as_before() const
    {
        struct termios now {
        };
        tcgetattr(slave, &now);
        return now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag &&
               now.c_cflag == before.c_cflag && now.c_lflag == before.c_lflag &&
               std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc) == 0;
    }
    // True when no process of the child's group is left.
    bool group_gone() const { return kill(-pid, 0) == -1 && errno == ESRCH; }
    // Closes the terminal's other side, as a dropped connection does.
    void close_master()
    {
        if (master >= 0)
            close(master);
        master = -1;
    }

    int master = -1, slave = -1; // -1 when closed (or when the pty could not be opened)
    pid_t pid = -1;              // > 0 once forked
    int status = 0;              // the last wait's status
    bool reaped = false;         // the child's end was waited for
    struct rusage usage {
    };
    std::string output; // every byte read from the child
    struct termios before {
    }; // the modes before the child started
};
