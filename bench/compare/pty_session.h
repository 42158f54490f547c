// One program under measurement on the slave side of a pseudo-terminal, its output fed to a
// libvterm screen that answers the program's queries as a terminal does; keys are sent as that
// terminal sends them (in the cursor-key mode the program set). Optionally the terminal speaks
// the kitty keyboard protocol. Used by the side-by-side harness (compare.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <vterm.h>

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b);
double us_between(Clock::time_point a, Clock::time_point b);

// Whether the program can be started: a path (with a '/') that is executable, or a name found
// executable in a folder of PATH.
bool on_path(const std::string &program);

// A program under test: how it is started and which keys bring it to the six-item menu.
struct Subject {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> env; // NAME=value added to the environment
    bool open_with_enter = false; // Enter opens the menu after the first frame
    bool kitty = false;           // the emulated terminal speaks the kitty keyboard protocol
    bool reproducible = false;    // started without address randomisation and with only PATH of
                                  // the harness's environment, so that a program under callgrind
                                  // counts the same instructions in every run and for every user
};

class Session
{
  public:
    Session(const Subject &subject, int cols, int rows);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Starts the program with TERM=xterm-256color, LC_ALL=C.UTF-8, no ESCDELAY, then the
    // subject's environment and extra_env.
    bool spawn(const std::vector<std::string> &extra_env = {});
    // Every program started from now on runs on this CPU only (-1: wherever the scheduler puts
    // it), so that where a program happens to run does not tell in its CPU time.
    static void pin_to(int cpu) { pinned_cpu_ = cpu; }

    // Reads output until none has come for quiet_ms (or max_ms passed). Result: the bytes read.
    size_t settle(int quiet_ms, int max_ms = 3000);
    // Waits for the first output byte (at most max_ms); the time it came.
    std::optional<Clock::time_point> first_byte(int max_ms);
    // Waits, reading output meanwhile, until the program is blocked waiting for input (in read,
    // poll or select) and nothing has come for quiet_ms; false when max_ms passed first or it
    // ended.
    bool wait_idle(int quiet_ms, int max_ms);
    // Sends the bytes and waits, reading output meanwhile, until the program has read them all
    // and is blocked waiting for input again: then it has done all it will do for them. False
    // when max_ms passed first or it ended.
    bool send_and_wait(std::string_view bytes, int max_ms);

    // The bytes the emulated terminal sends for a key (count times), in the cursor-key mode the
    // program set, or for a typed character; and sending bytes to the program.
    std::string keys_for(VTermKey k, int count);
    std::string typed(uint32_t ch);
    // The bytes the terminal sends for the mouse moved to the 1-based cell and then, with a
    // button (1 left, 2 middle, 3 right, 4 and 5 the wheel; 0 none), that button pressed or
    // released, in the tracking modes and report form the program asked for: empty where it
    // asked for none, or for a move with no button held.
    std::string mouse_for(int col, int row, int button, bool pressed);
    void send(std::string_view bytes);
    void key(VTermKey k) { send(keys_for(k, 1)); }

    // The screen's text and colours, for telling which cells a key changed.
    std::vector<VTermScreenCell> snapshot() const;

    // The scheduler's account of the program: CPU time so far in ns, and how many times it has
    // been put on a CPU (each wake-up counts one); -1 when it cannot be read.
    double cpu_ns() const;
    long long run_count() const;
    // A kB figure from a /proc file of the program: the number after `key`.
    double proc_kb(const char *file, const char *key) const;

    // Waits up to max_ms for the program to end, reading its output meanwhile; stop sends it
    // SIGTERM first.
    bool wait_end(int max_ms);
    bool stop(int max_ms);

    pid_t pid() const { return pid_; }
    size_t total() const { return total_; }
    Clock::time_point started() const { return started_; }
    Clock::time_point last_output() const { return last_output_; }

  private:
    static void on_output(const char *s, size_t len, void *user);
    bool waits_for_input() const;
    long long bytes_read() const;
    bool read_some(int timeout_ms);
    void watch_kitty(std::string_view chunk);

    static int pinned_cpu_;
    Subject subject_;
    int cols_, rows_;
    VTerm *vt_ = nullptr;
    VTermScreen *screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false, eof_ = false;
    size_t total_ = 0; // output bytes so far
    Clock::time_point started_, last_output_;
    bool capture_ = false; // terminal output goes to pending_ instead of the pty
    std::string pending_;
    bool kitty_on_ = false; // the program pushed kitty disambiguation
    std::string tail_;      // a sequence cut off at the end of the last chunk
};

// Two snapshots' cells that differ in character or colours.
int changed_cells(const std::vector<VTermScreenCell> &before,
                  const std::vector<VTermScreenCell> &after);
