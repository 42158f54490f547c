// Side-by-side measurement of lists longer than the screen, on a pseudo-terminal emulated by
// libvterm: the toolkit's list box (compare_listbox), `dialog --menu` and `whiptail --menu`, each
// with the same 1,000 items and a page of 14 rows. Prints the bytes of a move within the page, of
// a one-row scroll and of a page. With --register also the patient register on 1,000 and on
// 1,000,000 generated patients: the peak RSS after browsing, Find's answer as key-to-last-byte
// time beside a pull-down move's, and, with valgrind installed, the instructions per one-row
// scroll as callgrind counts them (instructions.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/compare/instructions.h"
#include "bench/compare/pty_session.h"

namespace
{

constexpr int page_rows = 14, items = 1000;

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The bytes a key brings, once the program is quiet again.
double bytes_of(Session &s, VTermKey k)
{
    size_t before = s.total();
    s.key(k);
    s.settle(80);
    return static_cast<double>(s.total() - before);
}

struct ListBytes {
    double move = -1, scroll = -1, page = -1;
};

// From the first row: moves within the page, to the page's last row, one-row scrolls, pages.
ListBytes list_bytes(const Subject &subject, int scrolls)
{
    ListBytes b;
    Session s(subject, 80, 25);
    if (!s.spawn() || s.settle(300, 5000) == 0)
        return b;
    std::vector<double> moves, rows, pages;
    for (int i = 0; i < 6; ++i)
        moves.push_back(bytes_of(s, VTERM_KEY_DOWN));
    for (int i = 6; i < page_rows - 1; ++i)
        bytes_of(s, VTERM_KEY_DOWN);
    for (int i = 0; i < scrolls; ++i)
        rows.push_back(bytes_of(s, VTERM_KEY_DOWN));
    for (int i = 0; i < 5; ++i)
        pages.push_back(bytes_of(s, VTERM_KEY_PAGEDOWN));
    b.move = median(moves);
    b.scroll = median(rows);
    b.page = median(pages);
    s.key(VTERM_KEY_ESCAPE);
    s.wait_end(2000);
    return b;
}

std::vector<std::string> menu_args(const char *program)
{
    std::vector<std::string> args = {program, "--menu", "Patients",
                                     "20",    "40",     std::to_string(page_rows)};
    for (int i = 1; i <= items; ++i) {
        args.push_back(std::to_string(i));
        args.push_back("Patient " + std::to_string(i));
    }
    return args;
}

// ---- The register ---------------------------------------------------------------------------

struct RegisterFigures {
    double rss_kb = -1;
    double find_us = -1, move_us = -1;
    double instructions_per_key = -1;
};

// Key to last byte, in microseconds: the time from sending the key to its answer's last byte.
double answer_us(Session &s, const std::string &bytes)
{
    Clock::time_point sent = Clock::now();
    size_t before = s.total();
    s.send(bytes);
    s.settle(60);
    if (s.total() == before)
        return -1;
    return us_between(sent, s.last_output());
}

Subject register_subject(const std::string &program, const std::string &forms,
                         const std::string &db)
{
    return {"register", {program, db}, {"FORMS=" + forms}, false, false};
}

// Peak RSS after the first screen, End, Home, moves and a Find; the Find's and a pull-down
// move's answers.
void measure_register(const Subject &subject, int rounds, RegisterFigures *f)
{
    Session s(subject, 80, 25);
    if (!s.spawn() || s.settle(300, 10000) == 0)
        return;
    std::vector<double> moves;
    for (int i = 0; i < rounds; ++i) // Down and Up in the menu: a pull-down move
        moves.push_back(answer_us(s, s.keys_for(i % 2 == 0 ? VTERM_KEY_DOWN : VTERM_KEY_UP, 1)));
    s.key(VTERM_KEY_ENTER); // Browse all
    s.settle(200, 10000);
    bytes_of(s, VTERM_KEY_END);
    bytes_of(s, VTERM_KEY_HOME);
    for (int i = 0; i < 30; ++i)
        bytes_of(s, VTERM_KEY_DOWN);
    std::vector<double> finds;
    for (int i = 0; i < rounds; ++i) {
        bytes_of(s, VTERM_KEY_HOME);
        for (char c : std::string("mul"))
            finds.push_back(answer_us(s, std::string(1, c)));
    }
    f->rss_kb = s.proc_kb("status", "VmHWM:");
    f->find_us = median(finds);
    f->move_us = median(moves);
    s.key(VTERM_KEY_ESCAPE);
    s.settle(100);
    s.key(VTERM_KEY_ESCAPE);
    s.wait_end(3000);
}

// Instructions per one-row scroll under callgrind: Down past the page's last row, the keys
// after the 40th up to the 240th counted (the page is 21 rows); -1 when unknown.
double instructions_per_scroll(const Subject &subject)
{
    Subject browsing = subject;
    browsing.open_with_enter = true; // Browse all
    KeyBytes down = [](Session &s, int) { return s.keys_for(VTERM_KEY_DOWN, 1); };
    std::vector<double> counted =
        callgrind_between(browsing, down, {keys_before_counting, keys_counted_to}, 80, 25);
    return counted.size() == 1 ? counted[0] / (keys_counted_to - keys_before_counting) : -1;
}

void print(const char *name, const std::vector<double> &values, int decimals = 0)
{
    std::printf("%-44s", name);
    for (double v : values) {
        if (v < 0)
            std::printf(" %12s", "-");
        else
            std::printf(" %12.*f", decimals, v);
    }
    std::printf("\n");
}

void usage()
{
    std::fputs("usage: medoffice_compare_lists [--register PATH --forms DIR] [--short]\n"
               "  --register PATH: also medoffice-register on 1,000 and 1,000,000 patients\n"
               "  --forms DIR: the folder of card.CFO for the register\n"
               "  --short: a few keys, the register on 1,000 patients only, no callgrind\n",
               stderr);
}

} // namespace

int main(int argc, char **argv)
{
    std::string register_program, forms;
    bool short_run = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--register" && i + 1 < argc)
            register_program = argv[++i];
        else if (a == "--forms" && i + 1 < argc)
            forms = argv[++i];
        else if (a == "--short")
            short_run = true;
        else
            return usage(), 2;
    }
    std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::vector<Subject> lists = {
        {"medoffice",
         {(here / "compare_listbox").string(), std::to_string(items)},
         {},
         false,
         false},
        {"dialog", menu_args("dialog"), {}, false, false},
        {"whiptail", menu_args("whiptail"), {}, false, false},
    };
    int scrolls = short_run ? 5 : 40;
    std::vector<ListBytes> bytes;
    for (const Subject &s : lists)
        bytes.push_back(on_path(s.argv[0]) ? list_bytes(s, scrolls) : ListBytes{});
    std::printf("%d items, a page of %d rows, 80 x 25 pty; medians\n\n", items, page_rows);
    std::printf("%-44s %12s %12s %12s\n", "figure", "medoffice", "dialog", "whiptail");
    auto row = [&](const char *name, double ListBytes::*member) {
        std::vector<double> v;
        for (const ListBytes &b : bytes)
            v.push_back(b.*member);
        print(name, v);
    };
    row("bytes per move within the page", &ListBytes::move);
    row("bytes per one-row scroll", &ListBytes::scroll);
    row("bytes per page (PgDn)", &ListBytes::page);
    double peers = std::min(bytes[1].scroll < 0 ? 1e9 : bytes[1].scroll,
                            bytes[2].scroll < 0 ? 1e9 : bytes[2].scroll);
    if (bytes[0].scroll >= 0 && peers < 1e9)
        std::printf("  %s one-row scroll at most half of the cheaper peer's: %.0f <= %.0f\n",
                    bytes[0].scroll <= peers / 2 ? "met" : "NOT MET", bytes[0].scroll, peers / 2);

    if (register_program.empty())
        return 0;
    char folder[] = "/tmp/compare_lists.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    std::vector<long> sizes = {1000};
    if (!short_run)
        sizes.push_back(1000000);
    std::vector<RegisterFigures> reg(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string db = std::string(folder) + "/patients_" + std::to_string(sizes[i]) + ".db";
        std::string command = "'" + register_program + "' --generate " + std::to_string(sizes[i]) +
                              " '" + db + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            continue;
        Subject subject = register_subject(register_program, forms, db);
        measure_register(subject, short_run ? 3 : 30, &reg[i]);
        if (!short_run && callgrind_available())
            reg[i].instructions_per_key = instructions_per_scroll(subject);
        for (const char *end : {"", "-wal", "-shm"})
            std::remove((db + end).c_str());
    }
    rmdir(folder);
    std::printf("\nmedoffice-register, 80 x 25 pty; medians\n\n%-44s", "figure");
    for (long n : sizes)
        std::printf(" %12ld", n);
    std::printf("\n");
    auto reg_row = [&](const char *name, double RegisterFigures::*member, int decimals) {
        std::vector<double> v;
        for (const RegisterFigures &f : reg)
            v.push_back(f.*member);
        print(name, v, decimals);
    };
    reg_row("peak RSS after browsing and a Find (kB)", &RegisterFigures::rss_kb, 0);
    reg_row("Find: a type-ahead key to last byte (us)", &RegisterFigures::find_us, 0);
    reg_row("a pull-down move: key to last byte (us)", &RegisterFigures::move_us, 0);
    reg_row("instructions per one-row scroll (callgrind)", &RegisterFigures::instructions_per_key,
            0);
    if (reg.size() == 2 && reg[0].rss_kb > 0 && reg[1].rss_kb > 0)
        std::printf("  %s peak RSS at 1,000,000 within 10%% of that at 1,000: %+.1f%%\n",
                    reg[1].rss_kb <= reg[0].rss_kb * 1.1 ? "met" : "NOT MET",
                    100.0 * (reg[1].rss_kb - reg[0].rss_kb) / reg[0].rss_kb);
    if (reg.size() == 2 && reg[0].instructions_per_key > 0 && reg[1].instructions_per_key > 0) {
        double d = (reg[1].instructions_per_key - reg[0].instructions_per_key) /
                   reg[0].instructions_per_key;
        std::printf("  %s instructions per scroll key within 10%%: %+.1f%%\n",
                    d <= 0.1 && d >= -0.1 ? "met" : "NOT MET", 100.0 * d);
    }
    return 0;
}
