// Instructions per key counted by callgrind: the run, its dumps, the counts between them.
#include "bench/compare/instructions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/compare/workload.h"

namespace
{

// Counts a program's instructions per key by running it under callgrind in a Session and taking
// dumps at chosen key counts. callgrind_between settles the folder and counted_run does the run:
// it starts the program, sends the keys, asks for each dump through vgdb and reads the totals
// back. The functions for moves and for typing supply keys and marks and divide the counts. An
// empty vector stands for failure on the way up, and those two turn it into NaN.
constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
constexpr int wait_ms = 10000; // for one step of a run under valgrind: start, a key, a dump

// The total of a callgrind profile (its `summary:` line); NaN when there is none.
double profile_total(const std::string &path)
{
    // A file that cannot be opened yields no lines, so it ends as NaN as well.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("summary: ", 0) == 0)
            return std::strtod(line.c_str() + 9, nullptr);
    return unknown;
}

// Runs a program to its end with its output appended to the log; true when it exited with 0.
bool run_logged(const std::vector<std::string> &argv, const std::string &log)
{
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached when execvp failed. _exit skips the exit handlers and the buffered output that
        // the fork copied from the parent.
        _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns the empty vector that callers take as failure, so each error path can return this call
// directly. With an empty log path nothing is read and the reason alone is printed.
std::vector<double> failed(const char *why, const Subject &subject, const std::string &log)
{
    std::fprintf(stderr, "callgrind run of %s: %s\n", subject.name.c_str(), why);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    if (!text.str().empty())
        std::fprintf(stderr, "valgrind and vgdb said:\n%s", text.str().c_str());
    return {};
}

// The counts between the marks, in a run whose profile and vgdb's pipes are in folder.
std::vector<double> counted_run(const Subject &subject, const KeyBytes &key_of,
                                const std::vector<int> &marks, int cols, int rows,
                                const std::string &folder)
{
    std::string profile = folder + "/profile", log = folder + "/log";
    // valgrind and vgdb must get the same prefix, or vgdb does not find the pipes of this run.
    std::string prefix = "--vgdb-prefix=" + folder + "/vgdb";
    Subject counted = subject;
    counted.argv = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile,
                    "--log-file=" + log, prefix};
    counted.argv.insert(counted.argv.end(), subject.argv.begin(), subject.argv.end());
    // Makes spawn switch off address randomisation and clear the environment, both of which could
    // change the counts.
    counted.reproducible = true;
    Session s(counted, cols, rows);
    if (!s.spawn() || !s.first_byte(wait_ms) || !s.wait_idle(50, wait_ms))
        return failed("it did not start", subject, log);
    if (subject.open_with_enter && !s.send_and_wait(s.keys_for(VTERM_KEY_ENTER, 1), wait_ms))
        return failed("it did not take Enter", subject, log);
    std::vector<double> totals;
    // Runs on across the marks: with {40, 240} the first pass sends keys 0 to 39 and the second 40
    // to 239.
    int k = 0; // keys sent
    for (int mark : marks) {
        for (; k < mark; ++k)
            if (!s.send_and_wait(key_of(s, k), wait_ms))
                return failed("it did not take a key", subject, log);
        // Asked while the program waits for the next key: the dump falls between two keys.
        std::string dump = profile + "." + std::to_string(totals.size() + 1);
        // The program is blocked waiting for a key and would not notice the request by itself;
        // --max-invoke-ms=1 has vgdb force it after a millisecond.
        if (!run_logged(
                {"vgdb", prefix, "--max-invoke-ms=1", "--pid=" + std::to_string(s.pid()), "dump"},
                log))
            return failed("vgdb could not ask it for a dump", subject, log);
        totals.push_back(profile_total(dump));
        if (std::isnan(totals.back()))
            return failed("a dump has no total", subject, log);
    }
    if (!s.stop(wait_ms))
        return failed("it did not end on SIGTERM", subject, log);
    // callgrind zeroes its counts at each dump, so a total covers the stretch since the dump
    // before. The first, with start-up in it, is dropped: marks {40, 240} leave one count, for 200
    // keys. marks needs at least one entry.
    return {totals.begin() + 1, totals.end()};
}

} // namespace

bool callgrind_available()
{
    return on_path("valgrind") && on_path("vgdb");
}

std::vector<double> callgrind_between(const Subject &subject, const KeyBytes &key_of,
                                      const std::vector<int> &marks, int cols, int rows,
                                      const std::string &keep)
{
    if (!keep.empty()) {
        std::error_code error;
        std::filesystem::create_directories(keep, error);
        // The folder's presence decides, not the error code, so one that already exists will do.
        if (!std::filesystem::is_directory(keep))
            return failed("the folder for the profiles cannot be made", subject, "");
        return counted_run(subject, key_of, marks, cols, rows, keep);
    }
    std::string folder =
        (std::filesystem::temp_directory_path() / "medoffice_callgrind_XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so folder holds the real path from here
    // on.
    if (mkdtemp(folder.data()) == nullptr)
        return failed("no folder for the profile", subject, "");
    std::vector<double> counts = counted_run(subject, key_of, marks, cols, rows, folder);
    // By now counted_run has read the dumps and the log, and its Session has been destroyed.
    std::filesystem::remove_all(folder);
    return counts;
}

double instructions_per_move(const Subject &subject, int cols, int rows, const std::string &keep)
{
    auto moves = [](Session &s, int k) { return s.keys_for(move_key(k), 1); };
    std::vector<double> counts = callgrind_between(
        subject, moves, {keys_before_counting, keys_counted_to}, cols, rows, keep);
    // Two marks give one count: 500,000 instructions over 240 - 40 keys are 2,500 a move.
    return counts.empty() ? unknown : counts[0] / (keys_counted_to - keys_before_counting);
}

TypingInstructions instructions_per_typed_key(const Subject &subject, int cols, int rows,
                                              const std::string &keep, Letters letters)
{
    std::vector<double> counts = callgrind_between(
        subject, [letters](Session &s, int k) { return typing_key(s, k, letters); },
        {keys_before_counting, keys_counted_to, keys_counted_to + typed_characters}, cols, rows,
        keep);
    if (counts.empty())
        return {unknown, unknown, unknown};
    TypingInstructions t{};
    t.per_key = counts[0] / (keys_counted_to - keys_before_counting);
    t.letter = counts[1] / typed_characters;
    // per_key averages equally many letters and Backspaces, so it is half the sum of the two
    // costs. With per_key 1,000 and letter 1,200, a Backspace comes to 800.
    t.backspace = 2 * t.per_key - t.letter;
    return t;
}
