// Side-by-side measurement of menu programs on a pseudo-terminal: medoffice (its Records
// pull-down), `dialog --menu` and `whiptail --menu`, each with six items on the same 80 x 25
// screen, emulated by libvterm. Keys are sent as that terminal sends them, in the cursor-key mode
// the program set. Prints bytes per highlight move, bytes for 200 Downs typed ahead, CPU per paced
// key, the lone Esc's answer time, spawn to first full frame and memory, with ratios. With
// --formtool, also a text field: `formtool run` on a form of one text field of 34 columns beside
// `dialog --inputbox` and `whiptail --inputbox` in boxes 40 wide, bytes and CPU per typed
// character and per Backspace.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vterm.h>

namespace
{

using Clock = std::chrono::steady_clock;

int screen_cols = 80, screen_rows = 25; // the pseudo-terminal's size, the same for every program
constexpr int typed_ahead_downs = 200;

double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A program under test: how it is started and which keys bring it to the six-item menu.
struct Subject {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> env; // NAME=value added to the environment
    bool open_with_enter;         // Enter opens the menu after the first frame
    bool kitty;                   // the emulated terminal speaks the kitty keyboard protocol
};

// The figures of one run of one program; -1 where a figure could not be taken.
struct Figures {
    double move_bytes = -1;     // median bytes written per paced highlight move
    double move_minimum = -1;   // 2W + 29 for the W cells each of the two lines of a move has
    double burst_bytes = -1;    // bytes written for the Downs typed ahead in one write
    double cpu_us_per_key = -1; // CPU time per paced key
    double esc_ms = -1;         // a lone Esc until the first byte of the answer
    double spawn_ms = -1;       // spawn until the last byte of the first frame
    double peak_rss_kb = -1;    // VmHWM
    double private_dirty_kb = -1;
    bool ended = false; // the program ended after the Esc
};

// One program on the slave side of a pty, its output fed to a libvterm screen that answers the
// program's queries as a terminal does.
class Session
{
  public:
    explicit Session(const Subject &subject) : subject_(subject)
    {
        vt_ = vterm_new(screen_rows, screen_cols);
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &Session::on_output, this);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Session()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
        vterm_free(vt_);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool spawn()
    {
        struct winsize ws {
        };
        ws.ws_col = static_cast<unsigned short>(screen_cols);
        ws.ws_row = static_cast<unsigned short>(screen_rows);
        started_ = Clock::now();
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("ESCDELAY");
            for (const std::string &e : subject_.env)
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

    // Reads output until none has come for quiet_ms (or max_ms passed). Result: the bytes read.
    size_t settle(int quiet_ms, int max_ms = 3000)
    {
        size_t before = total_;
        auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
        while (Clock::now() < deadline && read_some(quiet_ms)) {
        }
        return total_ - before;
    }

    // Waits for the first output byte (at most max_ms); the time it came.
    std::optional<Clock::time_point> first_byte(int max_ms)
    {
        size_t before = total_;
        auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
        while (total_ == before && Clock::now() < deadline)
            if (!read_some(static_cast<int>(ms_between(Clock::now(), deadline)) + 1) && eof_)
                break;
        if (total_ == before)
            return std::nullopt;
        return last_output_;
    }

    // Sends a key as the emulated terminal would (in the cursor-key mode the program set).
    void key(VTermKey k) { send(keys_for(k, 1)); }
    // Sends a typed character as the emulated terminal would.
    void type(uint32_t ch)
    {
        pending_.clear();
        capture_ = true;
        vterm_keyboard_unichar(vt_, ch, VTERM_MOD_NONE);
        capture_ = false;
        send(pending_);
    }
    std::string keys_for(VTermKey k, int count)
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
    void send(const std::string &bytes)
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

    // The screen's text and colours, for telling which cells a move changed.
    std::vector<VTermScreenCell> snapshot() const
    {
        std::vector<VTermScreenCell> cells(static_cast<size_t>(screen_cols * screen_rows));
        for (int r = 0; r < screen_rows; ++r)
            for (int c = 0; c < screen_cols; ++c)
                vterm_screen_get_cell(screen_, VTermPos{r, c},
                                      &cells[static_cast<size_t>(r * screen_cols + c)]);
        return cells;
    }

    // CPU time of the program so far, in nanoseconds (the scheduler's account).
    double cpu_ns() const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
        double ns = -1;
        in >> ns;
        return ns;
    }

    // A kB figure from a /proc file of the program: the number after `key`.
    double proc_kb(const char *file, const char *key) const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/" + file);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0)
                return std::strtod(line.c_str() + std::strlen(key), nullptr);
        return -1;
    }

    bool wait_end(int max_ms)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
        while (Clock::now() < deadline) {
            read_some(10);
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                reaped_ = true;
                return true;
            }
        }
        return false;
    }

    size_t total() const { return total_; }
    Clock::time_point started() const { return started_; }
    Clock::time_point last_output() const { return last_output_; }
    bool kitty_on() const { return kitty_on_; }

  private:
    static void on_output(const char *s, size_t len, void *user)
    {
        auto *self = static_cast<Session *>(user);
        if (self->capture_)
            self->pending_.append(s, len);
        else
            self->send(std::string(s, len));
    }

    // Waits up to timeout_ms for output and feeds what came to the screen; false when none came.
    bool read_some(int timeout_ms)
    {
        if (eof_)
            return false;
        struct pollfd pfd = {master_, POLLIN, 0};
        if (poll(&pfd, 1, timeout_ms) <= 0)
            return false;
        char buf[65536];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) {
            eof_ = errno != EINTR && errno != EAGAIN;
            return false;
        }
        last_output_ = Clock::now();
        total_ += static_cast<size_t>(n);
        watch_kitty(std::string_view(buf, static_cast<size_t>(n)));
        vterm_input_write(vt_, buf, static_cast<size_t>(n));
        return true;
    }

    // As a kitty terminal: answers the flags query before the device attributes that libvterm
    // answers, and follows the pushes and pops of the keyboard mode.
    void watch_kitty(std::string_view chunk)
    {
        if (!subject_.kitty)
            return;
        static constexpr std::string_view query = "\x1b[?u", push = "\x1b[>1u", pop = "\x1b[<u";
        std::string text = tail_ + std::string(chunk);
        tail_.clear();
        for (size_t at = 0; (at = text.find('\x1b', at)) != std::string::npos; ++at) {
            std::string_view rest = std::string_view(text).substr(at);
            bool cut = false;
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

    Subject subject_;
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

bool same_cell(const VTermScreenCell &a, const VTermScreenCell &b)
{
    return a.chars[0] == b.chars[0] && vterm_color_is_equal(&a.fg, &b.fg) &&
           vterm_color_is_equal(&a.bg, &b.bg) && a.attrs.reverse == b.attrs.reverse &&
           a.attrs.bold == b.attrs.bold;
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One run: spawn, first frame, open the menu, paced moves, a burst typed ahead, memory, Esc.
Figures run_once(const Subject &subject, int paced_keys)
{
    Figures f;
    Session s(subject);
    if (!s.spawn())
        return f;
    if (s.settle(300, 5000) == 0)
        return f;
    f.spawn_ms = ms_between(s.started(), s.last_output());
    if (subject.open_with_enter) {
        s.key(VTERM_KEY_ENTER);
        s.settle(100);
    }

    // Paced keys: five Downs and five Ups over the six items, each answered before the next.
    std::vector<double> bytes, minimum;
    double cpu_before = s.cpu_ns();
    for (int i = 0; i < paced_keys; ++i) {
        auto before = s.snapshot();
        size_t written = s.total();
        s.key(i % 10 < 5 ? VTERM_KEY_DOWN : VTERM_KEY_UP);
        if (!s.first_byte(1000))
            continue;
        s.settle(30);
        bytes.push_back(static_cast<double>(s.total() - written));
        auto after = s.snapshot();
        int changed = 0;
        for (size_t c = 0; c < after.size(); ++c)
            changed += same_cell(before[c], after[c]) ? 0 : 1;
        minimum.push_back(changed + 29.0); // the move changed 2W cells
    }
    double cpu_after = s.cpu_ns();
    if (!bytes.empty() && cpu_before >= 0 && cpu_after >= 0)
        f.cpu_us_per_key = (cpu_after - cpu_before) / 1000.0 / paced_keys;
    f.move_bytes = median(bytes);
    f.move_minimum = median(minimum);

    // Downs typed ahead: all in one write; everything the program writes until it is quiet.
    size_t written = s.total();
    s.send(s.keys_for(VTERM_KEY_DOWN, typed_ahead_downs));
    if (s.first_byte(2000))
        s.settle(200);
    f.burst_bytes = static_cast<double>(s.total() - written);

    f.peak_rss_kb = s.proc_kb("status", "VmHWM:");
    f.private_dirty_kb = s.proc_kb("smaps_rollup", "Private_Dirty:");

    s.settle(50);
    auto esc_sent = Clock::now();
    s.key(VTERM_KEY_ESCAPE);
    if (auto answer = s.first_byte(3000))
        f.esc_ms = ms_between(esc_sent, *answer);
    // Whatever the Esc left open (a bar, a second menu level) is closed by more Escs.
    for (int i = 0; i < 4 && !(f.ended = s.wait_end(300)); ++i)
        s.key(VTERM_KEY_ESCAPE);
    return f;
}

Figures run_subject(const Subject &subject, int runs, int paced_keys)
{
    std::vector<Figures> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(run_once(subject, paced_keys));
    auto med = [&](double Figures::*m) {
        std::vector<double> v;
        for (const Figures &f : all)
            v.push_back(f.*m);
        return median(v);
    };
    Figures f;
    f.move_bytes = med(&Figures::move_bytes);
    f.move_minimum = med(&Figures::move_minimum);
    f.burst_bytes = med(&Figures::burst_bytes);
    f.cpu_us_per_key = med(&Figures::cpu_us_per_key);
    f.esc_ms = med(&Figures::esc_ms);
    f.spawn_ms = med(&Figures::spawn_ms);
    f.peak_rss_kb = med(&Figures::peak_rss_kb);
    f.private_dirty_kb = med(&Figures::private_dirty_kb);
    f.ended = std::all_of(all.begin(), all.end(), [](const Figures &x) { return x.ended; });
    return f;
}

// The figures of the text field: per typed character and per Backspace, medians over the runs.
struct InputFigures {
    double type_bytes = -1, type_cpu_us = -1;
    double backspace_bytes = -1, backspace_cpu_us = -1;
};

constexpr int typed_characters = 20; // fewer than the narrowest field holds, so none scrolls

// Paced keys, each answered and quiet for 30 ms before the next: the median bytes and the CPU
// time per key.
template <typename Send>
void paced(Session &s, int count, Send send, double *bytes_median, double *cpu_us)
{
    std::vector<double> bytes;
    double cpu_before = s.cpu_ns();
    for (int i = 0; i < count; ++i) {
        size_t written = s.total();
        send(i);
        if (!s.first_byte(1000))
            continue;
        s.settle(30);
        bytes.push_back(static_cast<double>(s.total() - written));
    }
    double cpu_after = s.cpu_ns();
    *bytes_median = median(bytes);
    if (!bytes.empty() && cpu_before >= 0 && cpu_after >= 0)
        *cpu_us = (cpu_after - cpu_before) / 1000.0 / count;
}

// One run of a text field: spawn, first frame, characters typed one by one, then as many
// Backspaces, then Esc.
InputFigures run_input_once(const Subject &subject)
{
    InputFigures f;
    Session s(subject);
    if (!s.spawn() || s.settle(300, 5000) == 0)
        return f;
    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    paced(
        s, typed_characters, [&](int i) { s.type(static_cast<uint32_t>(letters[i % 26])); },
        &f.type_bytes, &f.type_cpu_us);
    paced(
        s, typed_characters, [&](int) { s.key(VTERM_KEY_BACKSPACE); }, &f.backspace_bytes,
        &f.backspace_cpu_us);
    s.key(VTERM_KEY_ESCAPE);
    for (int i = 0; i < 4 && !s.wait_end(1500); ++i)
        s.key(VTERM_KEY_ESCAPE);
    return f;
}

InputFigures run_input(const Subject &subject, int runs)
{
    std::vector<InputFigures> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(run_input_once(subject));
    auto med = [&](double InputFigures::*m) {
        std::vector<double> v;
        for (const InputFigures &f : all)
            v.push_back(f.*m);
        return median(v);
    };
    InputFigures f;
    f.type_bytes = med(&InputFigures::type_bytes);
    f.type_cpu_us = med(&InputFigures::type_cpu_us);
    f.backspace_bytes = med(&InputFigures::backspace_bytes);
    f.backspace_cpu_us = med(&InputFigures::backspace_cpu_us);
    return f;
}

// The form of the text field for formtool run, compiled into a folder of its own: a box 40 wide
// with the prompt and one text field of 34 columns, as dialog's input box has. Empty on failure.
std::string input_form(const std::string &formtool, std::string *folder_made)
{
    char folder[] = "/tmp/medoffice_compare_XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return {};
    *folder_made = folder;
    std::string source = std::string(folder) + "/input.toml";
    std::string form = std::string(folder) + "/input.CFO";
    std::ofstream(source) << "[form]\nwidth = 40\nheight = 4\ncolour = \"black on light grey\"\n"
                             "[[field]]\ntype = \"text\"\ncol = 2\nrow = 1\nvalue = \"Surname\"\n"
                             "flags = [\"protected\"]\n"
                             "[[field]]\nname = \"surname\"\ntype = \"text\"\ncol = 2\nrow = 2\n"
                             "width = 34\ncolour = \"white on blue\"\n";
    std::string command = "'" + formtool + "' compile '" + source + "' -o '" + form + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return form;
}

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

std::string cell(double v, int decimals)
{
    if (v < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string ratio(double ours, double theirs)
{
    if (ours < 0 || theirs <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ours / theirs);
    return text;
}

void usage()
{
    std::fputs("usage: medoffice_compare --medoffice PATH [--forms DIR] [--formtool PATH] "
               "[--runs N] [--keys N] [--short] [--only NAME] [--size COLSxROWS]\n"
               "  --formtool PATH: also the text field, formtool run beside the input boxes\n"
               "  --short: one run of 10 paced keys (checks that the harness works)\n"
               "  --only NAME: measure one program (medoffice, dialog, whiptail)\n"
               "  --size COLSxROWS: the pseudo-terminal's size (80x25 when not given)\n",
               stderr);
}

} // namespace

int main(int argc, char **argv)
{
    std::string medoffice, forms, only, formtool;
    int runs = 5, paced_keys = 100;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--medoffice" && i + 1 < argc)
            medoffice = argv[++i];
        else if (a == "--forms" && i + 1 < argc)
            forms = argv[++i];
        else if (a == "--formtool" && i + 1 < argc)
            formtool = argv[++i];
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--keys" && i + 1 < argc)
            paced_keys = std::max(10, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc &&
                 std::sscanf(argv[i + 1], "%dx%d", &screen_cols, &screen_rows) == 2 &&
                 screen_cols >= 60 && screen_cols <= 255 && screen_rows >= 20 && screen_rows <= 255)
            ++i;
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--short")
            runs = 1, paced_keys = 10;
        else
            return usage(), 2;
    }
    if (medoffice.empty())
        return usage(), 2;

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
    const Subject subjects[] = {
        {"medoffice", {medoffice}, env, true, false},
        {"medoffice (kitty terminal)", {medoffice}, env, true, true},
        {"dialog", menu_args("dialog"), {}, false, false},
        {"whiptail", menu_args("whiptail"), {}, false, false},
    };
    // A program file just written by the linker sits in dirty page-cache pages, which its process
    // would count as private dirty memory: written out first, the figures are those of a
    // program as installed.
    sync();
    std::vector<Figures> results;
    for (const Subject &s : subjects) {
        if (!only.empty() && s.name != only) {
            results.push_back(Figures{});
            continue;
        }
        if (!on_path(s.argv[0])) {
            std::printf("%s: not installed, skipped\n", s.argv[0].c_str());
            results.push_back(Figures{});
            continue;
        }
        results.push_back(run_subject(s, runs, paced_keys));
    }

    std::printf("\n%d x %d pty, %d run(s), %d paced keys each, medians; "
                "ratios are medoffice / dialog and medoffice / whiptail\n\n",
                screen_cols, screen_rows, runs, paced_keys);
    std::printf("%-34s %12s %12s %12s %12s %9s %9s\n", "figure", "medoffice", "mo (kitty)",
                "dialog", "whiptail", "/dialog", "/whiptail");
    struct Row {
        const char *name;
        double Figures::*member;
        double scale;
        int decimals;
    };
    const Row rows[] = {
        {"bytes per highlight move", &Figures::move_bytes, 1, 0},
        {"  minimum 2W+29 for that move", &Figures::move_minimum, 1, 0},
        {"bytes for 200 Downs typed ahead", &Figures::burst_bytes, 1, 0},
        {"CPU per paced key (us)", &Figures::cpu_us_per_key, 1, 1},
        {"lone Esc answered after (ms)", &Figures::esc_ms, 1, 1},
        {"spawn to first full frame (ms)", &Figures::spawn_ms, 1, 2},
        {"peak RSS (MB)", &Figures::peak_rss_kb, 1.0 / 1024, 2},
        {"private dirty memory (kB)", &Figures::private_dirty_kb, 1, 0},
    };
    for (const Row &r : rows) {
        auto v = [&](size_t i) {
            double x = results[i].*r.member;
            return x < 0 ? x : x * r.scale;
        };
        std::printf("%-34s %12s %12s %12s %12s %9s %9s\n", r.name, cell(v(0), r.decimals).c_str(),
                    cell(v(1), r.decimals).c_str(), cell(v(2), r.decimals).c_str(),
                    cell(v(3), r.decimals).c_str(), ratio(v(0), v(2)).c_str(),
                    ratio(v(0), v(3)).c_str());
    }
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].spawn_ms >= 0 && !results[i].ended)
            std::printf("note: %s did not end after Esc; it was killed\n",
                        subjects[i].name.c_str());
    bool measured = !only.empty() || (results[0].move_bytes >= 0 && results[0].burst_bytes >= 0);
    if (formtool.empty())
        return measured ? 0 : 1;

    std::string folder;
    std::string form = input_form(formtool, &folder);
    if (form.empty()) {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        std::printf("the form of the text field could not be compiled with %s\n", formtool.c_str());
        return 1;
    }
    const Subject inputs[] = {
        {"medoffice", {formtool, "run", form}, {}, false, false},
        {"dialog", {"dialog", "--inputbox", "Surname", "8", "40"}, {}, false, false},
        {"whiptail", {"whiptail", "--inputbox", "Surname", "8", "40"}, {}, false, false},
    };
    std::vector<InputFigures> typed;
    for (const Subject &s : inputs) {
        if ((!only.empty() && s.name != only) || !on_path(s.argv[0])) {
            typed.push_back(InputFigures{});
            continue;
        }
        typed.push_back(run_input(s, runs));
    }
    std::printf("\ntext field of 34 columns in a box 40 wide (medoffice: formtool run), %d run(s), "
                "%d characters typed and %d Backspaces each, medians\n\n",
                runs, typed_characters, typed_characters);
    std::printf("%-34s %12s %12s %12s %9s %9s\n", "figure", "medoffice", "dialog", "whiptail",
                "/dialog", "/whiptail");
    struct InputRow {
        const char *name;
        double InputFigures::*member;
        int decimals;
    };
    const InputRow input_rows[] = {
        {"bytes per typed character", &InputFigures::type_bytes, 0},
        {"bytes per Backspace", &InputFigures::backspace_bytes, 0},
        {"CPU per typed character (us)", &InputFigures::type_cpu_us, 1},
        {"CPU per Backspace (us)", &InputFigures::backspace_cpu_us, 1},
    };
    for (const InputRow &r : input_rows) {
        auto v = [&](size_t i) { return typed[i].*r.member; };
        std::printf("%-34s %12s %12s %12s %9s %9s\n", r.name, cell(v(0), r.decimals).c_str(),
                    cell(v(1), r.decimals).c_str(), cell(v(2), r.decimals).c_str(),
                    ratio(v(0), v(1)).c_str(), ratio(v(0), v(2)).c_str());
    }
    std::filesystem::remove_all(folder);
    // The harness fails only when medoffice itself could not be measured.
    return measured && (!only.empty() || typed[0].type_bytes >= 0) ? 0 : 1;
}
