// Side-by-side measurement of menu programs on a pseudo-terminal emulated by libvterm: the floor
// (compare_floor: poll, read, write the fewest bytes), medoffice's Records pull-down (also on a
// terminal that speaks the kitty keyboard protocol), a plain curses menu (compare_ncurses_menu),
// `dialog --menu` and `whiptail --menu`, each with six items on the same screen (and medoffice's
// clicks beside the keys they stand for, and its wake-ups while the mouse rests). Prints, for each,
// the bytes and cells of a highlight move, a burst of moves typed ahead, CPU per paced key (also
// above the floor's), key-to-last-byte latency idle and with every core busy, the lone Esc's
// answer, spawn to first frame, wake-ups while idle, memory, and the user-space instructions per
// paced key that callgrind counts; with --formtool also a text field: letters and Backspaces typed
// into `formtool run` on a form of one field, the floor's field, `dialog --inputbox` and
// `whiptail --inputbox`, fields 34 wide. Then the figures against the targets of
// docs/performance.md.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/compare/instructions.h"
#include "bench/compare/pty_session.h"
#include "bench/compare/workload.h"

namespace
{

int screen_cols = 80, screen_rows = 25; // the pseudo-terminal's size, the same for every program
constexpr int quiet_ms = 10;            // an answer is over after this long without output
constexpr int burst_moves = 203;        // 20 times five Downs and five Ups, then three Downs

// ---- Statistics ---------------------------------------------------------------------------

// A figure that could not be taken.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

bool known(double v)
{
    return !std::isnan(v);
}

std::vector<double> measured(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !known(x); }), v.end());
    std::sort(v.begin(), v.end());
    return v;
}

double median(const std::vector<double> &values)
{
    std::vector<double> v = measured(values);
    size_t n = v.size();
    if (n == 0)
        return none;
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The nearest-rank percentile (p from 0 to 1).
double percentile(const std::vector<double> &values, double p)
{
    std::vector<double> v = measured(values);
    if (v.empty())
        return none;
    auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// The least of the known values; none when none is known.
double lowest(const std::vector<double> &values)
{
    std::vector<double> v = measured(values);
    return v.empty() ? none : v.front();
}

double mean(const std::vector<double> &values)
{
    std::vector<double> v = measured(values);
    if (v.empty())
        return none;
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}

// ---- Keys ---------------------------------------------------------------------------------

std::string burst(Session &s)
{
    std::string bytes;
    for (int k = 0; k < burst_moves; ++k)
        bytes += s.keys_for(move_key(k), 1);
    return bytes;
}

// Starts the program and brings it to its menu (or field). Result: spawn until the last byte of
// the first frame (before the menu is opened), in ms; none when it showed nothing.
double start(Session &s, const Subject &subject, int quiet,
             const std::vector<std::string> &env = {})
{
    if (!s.spawn(env) || s.settle(quiet, 5000) == 0)
        return none;
    double first_frame = ms_between(s.started(), s.last_output());
    if (subject.open_with_enter) {
        s.key(VTERM_KEY_ENTER);
        s.settle(100);
    }
    return first_frame;
}

// Ends the program with Escs (whatever the first left open, a bar or the program itself, is
// closed by more); false when it had to be killed.
bool end_with_esc(Session &s, int wait_ms)
{
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            s.key(VTERM_KEY_ESCAPE);
        if (s.wait_end(wait_ms))
            return true;
    }
    return false;
}

// ---- Paced keys, interleaved --------------------------------------------------------------

// What each paced key cost one program, in the order sent; none where it got no answer.
struct Keys {
    std::vector<double> bytes, cells, latency_us, cpu_ns;
};

// A running program of the interleaved phases and its screen and CPU time at its last answer;
// killed when the phase is over.
struct Live {
    const Subject *subject;
    std::unique_ptr<Session> session;
    std::vector<VTermScreenCell> screen;
    double cpu = none;
};

// Sends each key to every program in turn, the first program changing from key to key, so that
// whatever else the machine does falls on all alike; each key is answered and quiet before the
// next is sent anywhere. `bytes_of` gives the key's bytes for a program.
std::vector<Keys> interleave(std::vector<Live> &live, int count,
                             const std::function<std::string(Session &, int)> &bytes_of,
                             bool count_cells)
{
    std::vector<Keys> keys(live.size());
    for (Live &l : live) {
        l.cpu = l.session->cpu_ns();
        if (count_cells)
            l.screen = l.session->snapshot();
    }
    for (int k = 0; k < count; ++k)
        for (size_t j = 0; j < live.size(); ++j) {
            size_t i = (static_cast<size_t>(k) + j) % live.size();
            Session &s = *live[i].session;
            std::string bytes = bytes_of(s, k);
            size_t written = s.total();
            auto sent = Clock::now();
            s.send(bytes);
            bool answered = s.first_byte(1000).has_value();
            if (answered)
                s.settle(quiet_ms);
            double cpu = s.cpu_ns();
            keys[i].bytes.push_back(answered ? static_cast<double>(s.total() - written) : none);
            keys[i].latency_us.push_back(answered ? us_between(sent, s.last_output()) : none);
            keys[i].cpu_ns.push_back(answered ? cpu - live[i].cpu : none);
            live[i].cpu = cpu;
            if (count_cells) {
                auto after = s.snapshot();
                keys[i].cells.push_back(answered ? changed_cells(live[i].screen, after) : none);
                live[i].screen = std::move(after);
            }
        }
    return keys;
}

// Every core kept busy by a process of its own that only spins, for the latency under load.
class Burner
{
  public:
    explicit Burner(long cores)
    {
        for (long i = 0; i < cores; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                std::atomic<unsigned long> spin{0};
                for (;;)
                    spin.fetch_add(1, std::memory_order_relaxed);
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~Burner()
    {
        for (pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    Burner(const Burner &) = delete;
    Burner &operator=(const Burner &) = delete;

  private:
    std::vector<pid_t> pids_;
};

// ---- The menu figures ---------------------------------------------------------------------

struct MenuFigures {
    double move_bytes = none;   // median bytes of one paced move
    double move_cells = none;   // median cells one move changed
    double burst_bytes = none;  // bytes written for the burst of moves typed ahead
    double cpu_us = none;       // CPU per paced key
    double instructions = none; // user-space instructions per paced move, counted by callgrind
    double latency[3] = {none, none, none}, loaded[3] = {none, none, none}; // median, p90, p99, us
    double esc_ms = none, esc25_ms = none; // lone Esc: as the program starts, with ESCDELAY=25
    double spawn_ms = none;                // spawn until the last byte of the first frame
    double wakeups = none;                 // times put on a CPU while idle
    double peak_rss_kb = none, private_dirty_kb = none, pss_kb = none;
    bool ended = true; // ended after Escs in every run
};

struct Options {
    int runs = 5, keys = 1000, copies = 10, idle_ms = 2000;
    std::string only; // the programs to measure, by name, separated by commas; all when empty
};

bool selected(const Options &o, const std::string &name)
{
    return o.only.empty() || ("," + o.only + ",").find("," + name + ",") != std::string::npos;
}

// The figures of fresh starts: first frame, the burst typed ahead, the lone Esc as the program
// starts and with ESCDELAY=25; medians over the runs.
void measure_starts(const Subject &subject, const Options &o, MenuFigures *f)
{
    std::vector<double> spawn, burst_bytes, esc, esc25;
    for (int r = 0; r < o.runs; ++r) {
        for (int delay : {-1, 25}) {
            Session s(subject, screen_cols, screen_rows);
            std::vector<std::string> env;
            if (delay >= 0)
                env.push_back("ESCDELAY=" + std::to_string(delay));
            double first_frame = start(s, subject, 300, env);
            if (!known(first_frame))
                continue;
            if (delay < 0) {
                spawn.push_back(first_frame);
                s.settle(50);
                size_t written = s.total();
                s.send(burst(s));
                if (s.first_byte(2000))
                    s.settle(200);
                burst_bytes.push_back(static_cast<double>(s.total() - written));
            }
            s.settle(50);
            auto sent = Clock::now();
            s.key(VTERM_KEY_ESCAPE);
            auto answer = s.first_byte(3000);
            (delay < 0 ? esc : esc25).push_back(answer ? ms_between(sent, *answer) : none);
            f->ended = end_with_esc(s, 300) && f->ended;
        }
    }
    f->spawn_ms = median(spawn);
    f->burst_bytes = median(burst_bytes);
    f->esc_ms = median(esc);
    f->esc25_ms = median(esc25);
}

// Starts every subject and brings it to its menu or field, for the interleaved phases: the
// programs that started, and in `of` the figures of each.
template <typename Figures>
std::vector<Live> start_live(const std::vector<const Subject *> &subjects,
                             const std::vector<Figures *> &figures, std::vector<Figures *> *of)
{
    std::vector<Live> live;
    for (size_t i = 0; i < subjects.size(); ++i) {
        auto s = std::make_unique<Session>(*subjects[i], screen_cols, screen_rows);
        if (!known(start(*s, *subjects[i], 300)))
            continue;
        live.push_back(Live{subjects[i], std::move(s), {}, none});
        of->push_back(figures[i]);
    }
    return live;
}

// The interleaved phases: wake-ups while idle, then o.keys paced moves idle and as many with
// every core busy.
void measure_paced(const std::vector<const Subject *> &subjects, const Options &o,
                   std::vector<MenuFigures *> &figures)
{
    std::vector<MenuFigures *> of;
    std::vector<Live> live = start_live(subjects, figures, &of);
    if (live.empty())
        return;
    for (Live &l : live)
        l.session->settle(50);
    std::vector<long long> runs_before;
    for (Live &l : live)
        runs_before.push_back(l.session->run_count());
    auto idle_end = Clock::now() + std::chrono::milliseconds(o.idle_ms);
    while (Clock::now() < idle_end)
        for (Live &l : live)
            l.session->settle(5, 5);
    for (size_t i = 0; i < live.size(); ++i) {
        long long after = live[i].session->run_count();
        if (after >= 0 && runs_before[i] >= 0)
            of[i]->wakeups = static_cast<double>(after - runs_before[i]);
    }

    auto moves = [](Session &s, int k) { return s.keys_for(move_key(k), 1); };
    std::vector<Keys> idle = interleave(live, o.keys, moves, true);
    std::vector<Keys> loaded;
    {
        Burner burner(sysconf(_SC_NPROCESSORS_ONLN));
        loaded = interleave(live, o.keys, moves, false);
    }
    for (size_t i = 0; i < live.size(); ++i) {
        MenuFigures &f = *of[i];
        f.move_bytes = median(idle[i].bytes);
        f.move_cells = median(idle[i].cells);
        f.cpu_us = mean(idle[i].cpu_ns) / 1000;
        double ps[3] = {0.5, 0.9, 0.99};
        for (int p = 0; p < 3; ++p) {
            f.latency[p] = percentile(idle[i].latency_us, ps[p]);
            f.loaded[p] = percentile(loaded[i].latency_us, ps[p]);
        }
    }
}

// Written out and dropped from the page cache (as root), so that every program's file pages are
// read afresh; false when the cache could not be dropped.
bool flush_page_cache()
{
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return drop.good();
}

// o.copies copies side by side, each at its menu after ten moves: the median peak RSS and private
// dirty memory, and the copies' PSS summed and divided among them. False when the page cache
// could not be flushed first.
bool measure_memory(const Subject &subject, const Options &o, MenuFigures *f)
{
    bool flushed = flush_page_cache();
    std::vector<std::unique_ptr<Session>> copies;
    for (int c = 0; c < o.copies; ++c) {
        auto s = std::make_unique<Session>(subject, screen_cols, screen_rows);
        if (!known(start(*s, subject, 150)))
            continue;
        for (int k = 0; k < 10; ++k) {
            s->key(move_key(k));
            if (s->first_byte(1000))
                s->settle(20);
        }
        copies.push_back(std::move(s));
    }
    std::vector<double> rss, dirty;
    double pss = 0;
    for (auto &s : copies) {
        rss.push_back(s->proc_kb("status", "VmHWM:"));
        dirty.push_back(s->proc_kb("smaps_rollup", "Private_Dirty:"));
        pss += std::max(0.0, s->proc_kb("smaps_rollup", "Pss:"));
    }
    f->peak_rss_kb = median(rss);
    f->private_dirty_kb = median(dirty);
    f->pss_kb = copies.empty() ? none : pss / static_cast<double>(copies.size());
    return flushed;
}

// ---- The text field -----------------------------------------------------------------------

struct InputFigures {
    double type_bytes = none, type_cpu_us = none;
    double backspace_bytes = none, backspace_cpu_us = none;
    TypingInstructions instructions = {none, none, none}; // counted by callgrind
};

// Letters typed one at a time, then as many Backspaces, in rounds, interleaved key by key over
// the programs: the median bytes and the mean CPU time per key.
void measure_typing(const std::vector<const Subject *> &subjects, const Options &o,
                    std::vector<InputFigures> &figures, Letters kind = Letters::ascii)
{
    std::vector<InputFigures *> all, of;
    for (InputFigures &f : figures)
        all.push_back(&f);
    std::vector<Live> live = start_live(subjects, all, &of);
    std::vector<Keys> letters(live.size()), backspaces(live.size());
    auto append = [](std::vector<Keys> &to, const std::vector<Keys> &from) {
        for (size_t i = 0; i < to.size(); ++i) {
            to[i].bytes.insert(to[i].bytes.end(), from[i].bytes.begin(), from[i].bytes.end());
            to[i].cpu_ns.insert(to[i].cpu_ns.end(), from[i].cpu_ns.begin(), from[i].cpu_ns.end());
        }
    };
    for (int round = 0; round < std::max(1, o.keys / (2 * typed_characters)); ++round) {
        append(letters,
               interleave(
                   live, typed_characters,
                   [kind](Session &s, int k) { return s.typed(typed_letter(k, kind)); }, false));
        append(backspaces,
               interleave(
                   live, typed_characters,
                   [](Session &s, int) { return s.keys_for(VTERM_KEY_BACKSPACE, 1); }, false));
    }
    for (size_t i = 0; i < live.size(); ++i) {
        of[i]->type_bytes = median(letters[i].bytes);
        of[i]->backspace_bytes = median(backspaces[i].bytes);
        of[i]->type_cpu_us = mean(letters[i].cpu_ns) / 1000;
        of[i]->backspace_cpu_us = mean(backspaces[i].cpu_ns) / 1000;
    }
}

// ---- Clicks -------------------------------------------------------------------------------

// The mouse in medoffice on the emulated terminal, whose reports come in the tracking modes and
// form that the program asked for: the bytes written for a click and for the keys it stands for,
// each from a fresh start, and the wake-ups and bytes sent while the mouse moves with no button.
struct ClickFigures {
    static constexpr int pairs = 3;
    const char *names[pairs] = {"item 3 of a pull-down (Down Down Enter)",
                                "Invoices from the bar (Right x3, Enter)",
                                "a pull-down closed (Esc)"};
    double click_bytes[pairs] = {none, none, none}, key_bytes[pairs] = {none, none, none};
    double resting_wakeups = none, resting_bytes_sent = none;
    bool ended = true; // ended after Escs in every run
};

// The 1-based cell where the text first stands on the emulated screen; false where it does not.
bool find_on_screen(const Session &s, const std::string &text, int *col, int *row)
{
    std::vector<VTermScreenCell> cells = s.snapshot();
    for (int r = 0; r < screen_rows; ++r) {
        std::string line;
        for (int c = 0; c < screen_cols; ++c) {
            uint32_t ch = cells[static_cast<size_t>(r * screen_cols + c)].chars[0];
            line += ch > 0 && ch < 0x80 ? static_cast<char>(ch) : ' ';
        }
        if (size_t at = line.find(text); at != std::string::npos) {
            *col = static_cast<int>(at) + 1;
            *row = r + 1;
            return true;
        }
    }
    return false;
}

// The bytes written for the inputs sent one by one, each read and answered before the next (a
// lone Esc waits for the terminal's answer to the question it asks, which comes meanwhile).
double bytes_written(Session &s, const std::vector<std::string> &inputs)
{
    size_t before = s.total();
    for (const std::string &input : inputs) {
        if (!s.send_and_wait(input, 2000))
            return none;
        s.settle(quiet_ms * 5);
    }
    return static_cast<double>(s.total() - before);
}

ClickFigures measure_clicks(const Subject &subject, const Options &o)
{
    ClickFigures f;
    auto click = [](Session &s, int col, int row) {
        return std::vector<std::string>{s.mouse_for(col, row, 1, true),
                                        s.mouse_for(col, row, 1, false)};
    };
    for (int pair = 0; pair < ClickFigures::pairs; ++pair)
        for (bool by_click : {false, true}) {
            Session s(subject, screen_cols, screen_rows);
            if (!known(start(s, subject, 300)))
                continue;
            s.settle(50);
            int col = 0, row = 0;
            double bytes = none;
            if (pair == 0 && find_on_screen(s, "Doctors", &col, &row)) {
                bytes = by_click ? bytes_written(s, click(s, col, row))
                                 : bytes_written(s, {s.keys_for(VTERM_KEY_DOWN, 1),
                                                     s.keys_for(VTERM_KEY_DOWN, 1),
                                                     s.keys_for(VTERM_KEY_ENTER, 1)});
            } else if (pair == 1 && bytes_written(s, {s.keys_for(VTERM_KEY_ESCAPE, 1)}) >= 0 &&
                       find_on_screen(s, "Invoices", &col, &row)) {
                std::string right = s.keys_for(VTERM_KEY_RIGHT, 1);
                bytes =
                    by_click
                        ? bytes_written(s, click(s, col, row))
                        : bytes_written(s, {right, right, right, s.keys_for(VTERM_KEY_ENTER, 1)});
            } else if (pair == 2) {
                bytes = by_click ? bytes_written(s, click(s, screen_cols - 5, screen_rows - 2))
                                 : bytes_written(s, {s.keys_for(VTERM_KEY_ESCAPE, 1)});
            }
            (by_click ? f.click_bytes : f.key_bytes)[pair] = bytes;
            if (by_click && pair == 0) {
                // The mouse wanders over the screen with no button held for the idle time.
                s.settle(50);
                long long runs = s.run_count();
                double sent = 0;
                auto end = Clock::now() + std::chrono::milliseconds(o.idle_ms);
                for (int k = 0; Clock::now() < end; ++k) {
                    std::string moved =
                        s.mouse_for(1 + k * 7 % screen_cols, 1 + k * 3 % screen_rows, 0, false);
                    sent += static_cast<double>(moved.size());
                    s.send(moved);
                    s.settle(5, 5);
                }
                long long after = s.run_count();
                f.resting_bytes_sent = sent;
                if (runs >= 0 && after >= 0)
                    f.resting_wakeups = static_cast<double>(after - runs);
            }
            f.ended = end_with_esc(s, 300) && f.ended;
        }
    return f;
}

// ---- Printing -----------------------------------------------------------------------------

std::string cell(double v, int decimals)
{
    if (!known(v))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// One row of a table: the figure's name and its value for every column.
void print_row(const char *name, const std::vector<double> &values, int decimals)
{
    std::printf("%-38s", name);
    for (double v : values)
        std::printf(" %11s", cell(v, decimals).c_str());
    std::printf("\n");
}

__attribute__((format(printf, 1, 2))) std::string text(const char *format, ...)
{
    char out[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    return out;
}

// A target, met or not, with the figures it compares; unknown where one of them is missing.
void print_target(const char *what, bool met, const std::vector<double> &figures,
                  const std::string &shown)
{
    bool all = std::all_of(figures.begin(), figures.end(), known);
    std::printf("  %-7s %s: %s\n", !all ? "unknown" : met ? "met" : "NOT MET", what, shown.c_str());
}

void usage()
{
    std::fputs(
        "usage: medoffice_compare --medoffice PATH [--forms DIR] [--formtool PATH] "
        "[--runs N] [--keys N] [--copies N] [--short] [--only NAME[,NAME...]] [--size COLSxROWS]\n"
        "       [--pin CPU]\n"
        "  --formtool PATH: also the text field, formtool run beside the input boxes\n"
        "  --runs N: fresh starts per program for first frame, burst and Esc (5)\n"
        "  --keys N: paced keys per program, idle and under load, and typed (1000)\n"
        "  --copies N: copies side by side for the memory figures (10)\n"
        "  --short: 1 run, 20 keys, 2 copies (checks that the harness works)\n"
        "  --only NAME[,NAME...]: measure only these programs (floor, medoffice, kitty,\n"
        "               ncurses, dialog, whiptail)\n"
        "  --size COLSxROWS: the pseudo-terminal's size (80x25 when not given)\n"
        "  --pin CPU: every program on this CPU alone, so that where the scheduler puts\n"
        "             a program does not tell in its CPU per key\n",
        stderr);
}

} // namespace

int main(int argc, char **argv)
{
    std::string medoffice, forms, formtool;
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--medoffice" && i + 1 < argc)
            medoffice = argv[++i];
        else if (a == "--forms" && i + 1 < argc)
            forms = argv[++i];
        else if (a == "--formtool" && i + 1 < argc)
            formtool = argv[++i];
        else if (a == "--runs" && i + 1 < argc)
            o.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--keys" && i + 1 < argc)
            o.keys = std::max(10, std::atoi(argv[++i]));
        else if (a == "--copies" && i + 1 < argc)
            o.copies = std::max(1, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc &&
                 std::sscanf(argv[i + 1], "%dx%d", &screen_cols, &screen_rows) == 2 &&
                 screen_cols >= 60 && screen_cols <= 255 && screen_rows >= 20 && screen_rows <= 255)
            ++i;
        else if (a == "--only" && i + 1 < argc)
            o.only = argv[++i];
        else if (a == "--pin" && i + 1 < argc)
            Session::pin_to(std::atoi(argv[++i]));
        else if (a == "--short")
            o.runs = 1, o.keys = 20, o.copies = 2, o.idle_ms = 200;
        else
            return usage(), 2;
    }
    if (medoffice.empty())
        return usage(), 2;
    o.keys = (o.keys + 9) / 10 * 10; // whole rounds of five Downs and five Ups

    std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::string floor_program = (here / "compare_floor").string();
    std::string ncurses_program = (here / "compare_ncurses_menu").string();
    const std::vector<std::string> items = {"Patient",   "Staff",       "Doctors",
                                            "Suppliers", "Appointment", "Invoice"};
    auto menu_args = [&](const char *program) {
        std::vector<std::string> args = {program, "--menu", "Records", "14", "40", "6"};
        for (const std::string &item : items) {
            args.push_back(item);
            args.push_back("");
        }
        return args;
    };
    std::vector<std::string> env;
    if (!forms.empty())
        env.push_back("FORMS=" + forms);
    const std::vector<Subject> subjects = {
        {"floor", {floor_program, "menu"}, {}, false, false},
        {"medoffice", {medoffice}, env, true, false},
        {"kitty", {medoffice}, env, true, true},
        {"ncurses", {ncurses_program}, {}, false, false},
        {"dialog", menu_args("dialog"), {}, false, false},
        {"whiptail", menu_args("whiptail"), {}, false, false},
    };
    enum { FLOOR, MEDOFFICE, KITTY, NCURSES, DIALOG, WHIPTAIL };

    // A program file just written by the linker sits in dirty page-cache pages, which its process
    // would count as private dirty memory: written out first, the figures are those of a
    // program as installed.
    sync();
    std::vector<MenuFigures> menu(subjects.size());
    std::vector<const Subject *> running;
    std::vector<MenuFigures *> running_figures;
    bool flushed = true;
    for (size_t i = 0; i < subjects.size(); ++i) {
        const Subject &s = subjects[i];
        if (!selected(o, s.name))
            continue;
        if (!on_path(s.argv[0])) {
            std::printf("%s: %s is not installed, skipped\n", s.name.c_str(), s.argv[0].c_str());
            continue;
        }
        measure_starts(s, o, &menu[i]);
        running.push_back(&s);
        running_figures.push_back(&menu[i]);
    }
    measure_paced(running, o, running_figures);
    // Last, since it flushes the page cache that the figures before count on as warm.
    for (size_t i = 0; i < running.size(); ++i)
        flushed = measure_memory(*running[i], o, running_figures[i]) && flushed;
    // One program at a time under valgrind, after the rest, which it would slow.
    bool counted = callgrind_available();
    for (size_t i = 0; counted && i < running.size(); ++i)
        running_figures[i]->instructions =
            instructions_per_move(*running[i], screen_cols, screen_rows);

    std::printf(
        "\n%d x %d pty; %d start(s) per program for first frame, burst and Esc; %d paced "
        "keys idle and %d with %ld cores busy; memory of %d copies side by side, %s; %s\n\n",
        screen_cols, screen_rows, o.runs, o.keys, o.keys, sysconf(_SC_NPROCESSORS_ONLN), o.copies,
        flushed ? "the page cache flushed first"
                : "the page cache NOT flushed (not root: /proc/sys/vm/drop_caches)",
        counted ? "instructions counted by callgrind over paced keys 41 to 240"
                : "instructions NOT counted (valgrind or vgdb is not installed)");
    std::printf("%-38s %11s %11s %11s %11s %11s %11s\n", "figure", "floor", "medoffice",
                "mo (kitty)", "ncurses", "dialog", "whiptail");
    auto row = [&](const char *name, auto value, int decimals) {
        std::vector<double> v;
        for (const MenuFigures &f : menu)
            v.push_back(value(f));
        print_row(name, v, decimals);
    };
    const MenuFigures &fl = menu[FLOOR];
    row(
        "bytes per highlight move", [](const MenuFigures &f) { return f.move_bytes; }, 0);
    row(
        "  cells it changed", [](const MenuFigures &f) { return f.move_cells; }, 0);
    row(
        "  bytes per changed cell",
        [](const MenuFigures &f) { return f.move_bytes / f.move_cells; }, 2);
    row(
        "bytes for 203 moves typed ahead", [](const MenuFigures &f) { return f.burst_bytes; }, 0);
    row(
        "CPU per paced key (us)", [](const MenuFigures &f) { return f.cpu_us; }, 1);
    row(
        "  above the floor's (us)", [&](const MenuFigures &f) { return f.cpu_us - fl.cpu_us; }, 1);
    row(
        "instructions per paced key", [](const MenuFigures &f) { return f.instructions; }, 1);
    row(
        "  above the floor's",
        [&](const MenuFigures &f) { return f.instructions - fl.instructions; }, 1);
    row(
        "key to last byte, median (us)", [](const MenuFigures &f) { return f.latency[0]; }, 0);
    row(
        "  p90 (us)", [](const MenuFigures &f) { return f.latency[1]; }, 0);
    row(
        "  p99 (us)", [](const MenuFigures &f) { return f.latency[2]; }, 0);
    row(
        "cores busy: median (us)", [](const MenuFigures &f) { return f.loaded[0]; }, 0);
    row(
        "  p90 (us)", [](const MenuFigures &f) { return f.loaded[1]; }, 0);
    row(
        "  p99 (us)", [](const MenuFigures &f) { return f.loaded[2]; }, 0);
    row(
        "lone Esc answered after (ms)", [](const MenuFigures &f) { return f.esc_ms; }, 1);
    row(
        "  with ESCDELAY=25 (ms)", [](const MenuFigures &f) { return f.esc25_ms; }, 1);
    row(
        "spawn to first full frame (ms)", [](const MenuFigures &f) { return f.spawn_ms; }, 2);
    char idle_name[64];
    std::snprintf(idle_name, sizeof idle_name, "wake-ups in %.1f s idle", o.idle_ms / 1000.0);
    row(
        idle_name, [](const MenuFigures &f) { return f.wakeups; }, 0);
    row(
        "peak RSS (kB)", [](const MenuFigures &f) { return f.peak_rss_kb; }, 0);
    row(
        "private dirty memory (kB)", [](const MenuFigures &f) { return f.private_dirty_kb; }, 0);
    char pss_name[64];
    std::snprintf(pss_name, sizeof pss_name, "PSS per copy of %d (kB)", o.copies);
    row(
        pss_name, [](const MenuFigures &f) { return f.pss_kb; }, 0);
    for (size_t i = 0; i < subjects.size(); ++i)
        if (!menu[i].ended)
            std::printf("note: %s did not end after Esc; it was killed\n",
                        subjects[i].name.c_str());

    ClickFigures clicks;
    const bool clicking = selected(o, "medoffice") && on_path(subjects[MEDOFFICE].argv[0]);
    if (clicking) {
        clicks = measure_clicks(subjects[MEDOFFICE], o);
        std::printf("\nclicks in medoffice, each and its keys from a fresh start: the bytes "
                    "written; the mouse moved with no button for %.1f s\n\n",
                    o.idle_ms / 1000.0);
        std::printf("%-38s %11s %11s\n", "figure", "click", "keys");
        for (int i = 0; i < ClickFigures::pairs; ++i)
            print_row(clicks.names[i], {clicks.click_bytes[i], clicks.key_bytes[i]}, 0);
        print_row("bytes the terminal sent, mouse resting", {clicks.resting_bytes_sent}, 0);
        print_row("wake-ups meanwhile", {clicks.resting_wakeups}, 0);
        if (!clicks.ended)
            std::printf("note: medoffice did not end after Esc after a click; it was killed\n");
    }

    std::vector<InputFigures> typed(4);
    std::string folder;
    bool typing = !formtool.empty();
    if (typing) {
        std::string form = text_field_form(formtool, &folder);
        if (form.empty()) {
            if (!folder.empty())
                std::filesystem::remove_all(folder);
            std::printf("the form of the text field could not be compiled with %s\n",
                        formtool.c_str());
            return 1;
        }
        const std::vector<Subject> inputs = {
            {"floor", {floor_program, "field"}, {}, false, false},
            {"medoffice", {formtool, "run", form}, {}, false, false},
            {"dialog", {"dialog", "--inputbox", "Surname", "8", "40"}, {}, false, false},
            {"whiptail", {"whiptail", "--inputbox", "Surname", "8", "38"}, {}, false, false},
        };
        std::vector<const Subject *> fields;
        std::vector<InputFigures> measured_typing;
        std::vector<size_t> where;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (selected(o, inputs[i].name) && on_path(inputs[i].argv[0])) {
                fields.push_back(&inputs[i]);
                where.push_back(i);
            }
        measured_typing.resize(fields.size());
        measure_typing(fields, o, measured_typing);
        for (size_t i = 0; counted && i < fields.size(); ++i)
            measured_typing[i].instructions =
                instructions_per_typed_key(*fields[i], screen_cols, screen_rows);
        for (size_t i = 0; i < where.size(); ++i)
            typed[where[i]] = measured_typing[i];
        std::filesystem::remove_all(folder);

        std::printf(
            "\ntext fields of 34 columns (medoffice: formtool run on a form 40 wide, "
            "dialog 8 x 40, whiptail 8 x 38); %d letters and %d Backspaces, interleaved\n\n",
            std::max(1, o.keys / (2 * typed_characters)) * typed_characters,
            std::max(1, o.keys / (2 * typed_characters)) * typed_characters);
        std::printf("%-38s %11s %11s %11s %11s\n", "figure", "floor", "medoffice", "dialog",
                    "whiptail");
        auto input_row = [&](const char *name, auto value, int decimals) {
            std::vector<double> v;
            for (const InputFigures &f : typed)
                v.push_back(value(f));
            print_row(name, v, decimals);
        };
        const InputFigures &tf = typed[0];
        input_row(
            "bytes per typed letter", [](const InputFigures &f) { return f.type_bytes; }, 0);
        input_row(
            "bytes per Backspace", [](const InputFigures &f) { return f.backspace_bytes; }, 0);
        input_row(
            "CPU per typed letter (us)", [](const InputFigures &f) { return f.type_cpu_us; }, 1);
        input_row(
            "  above the floor's (us)",
            [&](const InputFigures &f) { return f.type_cpu_us - tf.type_cpu_us; }, 1);
        input_row(
            "CPU per Backspace (us)", [](const InputFigures &f) { return f.backspace_cpu_us; }, 1);
        input_row(
            "  above the floor's (us)",
            [&](const InputFigures &f) { return f.backspace_cpu_us - tf.backspace_cpu_us; }, 1);
        input_row(
            "instructions per typed letter",
            [](const InputFigures &f) { return f.instructions.letter; }, 1);
        input_row(
            "  above the floor's",
            [&](const InputFigures &f) { return f.instructions.letter - tf.instructions.letter; },
            1);
        input_row(
            "instructions per Backspace",
            [](const InputFigures &f) { return f.instructions.backspace; }, 1);
        input_row(
            "  above the floor's",
            [&](const InputFigures &f) {
                return f.instructions.backspace - tf.instructions.backspace;
            },
            1);
    }

    // A field of any script: formtool run on the form of the second version, in C.UTF-8, ASCII
    // letters and letters beyond it (ø, ř) typed into it.
    std::vector<InputFigures> any_script(2);
    bool any_typing = typing && selected(o, "medoffice");
    if (any_typing) {
        std::string form = text_field_form(formtool, &folder, true);
        if (form.empty()) {
            if (!folder.empty())
                std::filesystem::remove_all(folder);
            std::printf("the second-version form of the text field could not be compiled with %s\n",
                        formtool.c_str());
            return 1;
        }
        const Subject field{"medoffice", {formtool, "run", form}, {}, false, false};
        for (Letters kind : {Letters::ascii, Letters::beyond_ascii}) {
            InputFigures &f = any_script[kind == Letters::ascii ? 0 : 1];
            std::vector<InputFigures> one(1);
            measure_typing({&field}, o, one, kind);
            f = one[0];
            if (counted)
                f.instructions =
                    instructions_per_typed_key(field, screen_cols, screen_rows, "", kind);
        }
        std::filesystem::remove_all(folder);
        std::printf("\na field of any script: formtool run on the same form of the second "
                    "version, in C.UTF-8\n\n");
        std::printf("%-38s %11s %11s\n", "figure", "a, b, c", "ø, ř");
        auto any_row = [&](const char *name, auto value, int decimals) {
            print_row(name, {value(any_script[0]), value(any_script[1])}, decimals);
        };
        any_row(
            "bytes per typed letter", [](const InputFigures &f) { return f.type_bytes; }, 0);
        any_row(
            "bytes per Backspace", [](const InputFigures &f) { return f.backspace_bytes; }, 0);
        any_row(
            "instructions per typed letter",
            [](const InputFigures &f) { return f.instructions.letter; }, 1);
        any_row(
            "instructions per Backspace",
            [](const InputFigures &f) { return f.instructions.backspace; }, 1);
    }

    // The targets, each with the figures it compares.
    const MenuFigures &mo = menu[MEDOFFICE], &kt = menu[KITTY], &nc = menu[NCURSES],
                      &dg = menu[DIALOG], &wt = menu[WHIPTAIL];
    std::printf("\nagainst the targets:\n");
    double mo_above = mo.cpu_us - fl.cpu_us, wt_above = wt.cpu_us - fl.cpu_us;
    print_target("CPU per paced key above the floor at most a tenth of whiptail's",
                 mo_above <= 0.1 * wt_above, {mo_above, wt_above, mo_above / wt_above},
                 text("%.1f us against %.1f (%.2f)", mo_above, wt_above, mo_above / wt_above));
    double mo_counted = mo.instructions - fl.instructions;
    double peer_counted =
        lowest({nc.instructions - fl.instructions, dg.instructions - fl.instructions,
                wt.instructions - fl.instructions});
    print_target("instructions per move above the floor at most 1/40 of the cheapest peer's",
                 mo_counted <= peer_counted / 40, {mo_counted, peer_counted},
                 text("%.0f against %.0f / 40 = %.0f (%.2f times)", mo_counted, peer_counted,
                      peer_counted / 40, mo_counted / (peer_counted / 40)));
    for (bool load : {false, true}) {
        const double *m = load ? mo.loaded : mo.latency, *f = load ? fl.loaded : fl.latency;
        const double *d = load ? dg.loaded : dg.latency, *w = load ? wt.loaded : wt.latency;
        print_target(load ? "key to last byte, cores busy: median within 5% of the floor's"
                          : "key to last byte, idle: median within 5% of the floor's",
                     m[0] <= 1.05 * f[0], {m[0], f[0], m[0] / f[0]},
                     text("%.0f us against %.0f (%.3f)", m[0], f[0], m[0] / f[0]));
        print_target(load ? "key to last byte, cores busy: p99 no worse than dialog's, whiptail's"
                          : "key to last byte, idle: p99 no worse than dialog's, whiptail's",
                     m[2] <= d[2] && m[2] <= w[2], {m[2], d[2], w[2]},
                     text("%.0f us against %.0f and %.0f", m[2], d[2], w[2]));
    }
    if (typing) {
        const InputFigures &tf = typed[0], &tm = typed[1], &td = typed[2], &tw = typed[3];
        print_target(
            "bytes per letter no more than whiptail's, fewer than dialog's",
            tm.type_bytes <= tw.type_bytes && tm.type_bytes < td.type_bytes,
            {tm.type_bytes, tw.type_bytes, td.type_bytes},
            text("%.0f against %.0f and %.0f", tm.type_bytes, tw.type_bytes, td.type_bytes));
        print_target("bytes per Backspace no more than whiptail's, fewer than dialog's",
                     tm.backspace_bytes <= tw.backspace_bytes &&
                         tm.backspace_bytes < td.backspace_bytes,
                     {tm.backspace_bytes, tw.backspace_bytes, td.backspace_bytes},
                     text("%.0f against %.0f and %.0f", tm.backspace_bytes, tw.backspace_bytes,
                          td.backspace_bytes));
        double m = tm.type_cpu_us - tf.type_cpu_us, w = tw.type_cpu_us - tf.type_cpu_us;
        print_target("CPU per letter above the floor at most a fifth of whiptail's", m <= 0.2 * w,
                     {m, w, m / w}, text("%.1f us against %.1f (%.2f)", m, w, m / w));
        m = tm.backspace_cpu_us - tf.backspace_cpu_us;
        w = tw.backspace_cpu_us - tf.backspace_cpu_us;
        print_target("CPU per Backspace above the floor at most a fifth of whiptail's",
                     m <= 0.2 * w, {m, w, m / w}, text("%.1f us against %.1f (%.2f)", m, w, m / w));
        for (bool letter : {true, false}) {
            auto of = [&](const InputFigures &f) {
                return letter ? f.instructions.letter : f.instructions.backspace;
            };
            double mine = of(tm) - of(tf), peer = lowest({of(td) - of(tf), of(tw) - of(tf)});
            print_target(letter ? "instructions per letter above the floor at most 1/30 of the "
                                  "cheapest peer's"
                                : "instructions per Backspace above the floor at most 1/30 of the "
                                  "cheapest peer's",
                         mine <= peer / 30, {mine, peer},
                         text("%.0f against %.0f / 30 = %.0f (%.2f times)", mine, peer, peer / 30,
                              mine / (peer / 30)));
        }
    }
    if (typing) {
        // A typed letter before fields took text of any script (main at 89cf639): 1 byte and
        // 1,706.1 instructions (instruction_budget there).
        constexpr double letter_bytes_before = 1, letter_instructions_before = 1706.1;
        const InputFigures &tm = typed[1];
        print_target("bytes and instructions per letter within 10% of those before any script",
                     tm.type_bytes <= 1.1 * letter_bytes_before &&
                         tm.instructions.letter <= 1.1 * letter_instructions_before,
                     {tm.type_bytes, tm.instructions.letter},
                     text("%.0f bytes and %.1f against %.0f and %.1f", tm.type_bytes,
                          tm.instructions.letter, letter_bytes_before, letter_instructions_before));
    }
    if (any_typing) {
        // ø and ř are two bytes of UTF-8 each: the letter and nothing more (no cursor move).
        const InputFigures &a = any_script[0], &b = any_script[1];
        print_target("a letter beyond ASCII costs its UTF-8 bytes (2) and no more",
                     b.type_bytes == 2, {b.type_bytes}, text("%.0f bytes", b.type_bytes));
        print_target(
            "ASCII letters in a field of any script cost what they cost in the first "
            "version's",
            a.type_bytes <= typed[1].type_bytes && a.backspace_bytes <= typed[1].backspace_bytes,
            {a.type_bytes, a.backspace_bytes, typed[1].type_bytes, typed[1].backspace_bytes},
            text("%.0f and %.0f bytes against %.0f and %.0f", a.type_bytes, a.backspace_bytes,
                 typed[1].type_bytes, typed[1].backspace_bytes));
    }
    print_target("peak RSS below the plain curses menu's", mo.peak_rss_kb < nc.peak_rss_kb,
                 {mo.peak_rss_kb, nc.peak_rss_kb},
                 text("%.0f kB against %.0f", mo.peak_rss_kb, nc.peak_rss_kb));
    print_target("PSS per copy at most half of dialog's", mo.pss_kb <= 0.5 * dg.pss_kb,
                 {mo.pss_kb, dg.pss_kb, mo.pss_kb / dg.pss_kb},
                 text("%.0f kB against %.0f (%.2f)", mo.pss_kb, dg.pss_kb, mo.pss_kb / dg.pss_kb));
    print_target("bytes per move within 10% of the floor's and below whiptail's",
                 mo.move_bytes <= 1.1 * fl.move_bytes && mo.move_bytes < wt.move_bytes,
                 {mo.move_bytes, fl.move_bytes, wt.move_bytes},
                 text("%.0f against %.0f and %.0f", mo.move_bytes, fl.move_bytes, wt.move_bytes));
    print_target("a burst of moves under 3 moves' bytes", mo.burst_bytes < 3 * mo.move_bytes,
                 {mo.burst_bytes, 3 * mo.move_bytes},
                 text("%.0f bytes against %.0f", mo.burst_bytes, 3 * mo.move_bytes));
    print_target("first frame no later than whiptail's", mo.spawn_ms <= wt.spawn_ms,
                 {mo.spawn_ms, wt.spawn_ms},
                 text("%.2f ms against %.2f", mo.spawn_ms, wt.spawn_ms));
    print_target(
        "private dirty memory at most half of dialog's",
        mo.private_dirty_kb <= 0.5 * dg.private_dirty_kb,
        {mo.private_dirty_kb, dg.private_dirty_kb, mo.private_dirty_kb / dg.private_dirty_kb},
        text("%.0f kB against %.0f (%.2f)", mo.private_dirty_kb, dg.private_dirty_kb,
             mo.private_dirty_kb / dg.private_dirty_kb));
    print_target("lone Esc within 30 ms as the program starts", mo.esc_ms <= 30, {mo.esc_ms},
                 text("%.1f ms", mo.esc_ms));
    print_target("lone Esc under 3 ms on a kitty terminal", kt.esc_ms < 3, {kt.esc_ms},
                 text("%.1f ms", kt.esc_ms));
    print_target("no wake-up while idle", mo.wakeups == 0, {mo.wakeups}, text("%.0f", mo.wakeups));
    for (int i = 0; clicking && i < ClickFigures::pairs; ++i) {
        double c = clicks.click_bytes[i], k = clicks.key_bytes[i];
        print_target(text("a click's bytes no more than its keys': %s", clicks.names[i]).c_str(),
                     c <= k, {c, k}, text("%.0f against %.0f", c, k));
    }
    if (clicking)
        print_target("no wake-up while the mouse rests", clicks.resting_wakeups == 0,
                     {clicks.resting_wakeups, clicks.resting_bytes_sent},
                     text("%.0f wake-ups, %.0f bytes sent", clicks.resting_wakeups,
                          clicks.resting_bytes_sent));

    // The harness fails only when medoffice itself could not be measured.
    bool ok = !o.only.empty() || (known(mo.move_bytes) && known(mo.burst_bytes) &&
                                  (!typing || known(typed[1].type_bytes)));
    return ok ? 0 : 1;
}
