// Instructions per key counted by callgrind: the runs, their profiles, the differences.
#include "bench/compare/instructions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <unistd.h>

#include "bench/compare/workload.h"

namespace
{

constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
constexpr int wait_ms = 10000; // for one step of a run under valgrind: start, a key, the end

// The total of a callgrind profile (its `summary:` line); NaN when there is none.
double profile_total(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("summary: ", 0) == 0)
            return std::strtod(line.c_str() + 9, nullptr);
    return unknown;
}

double failed(const char *why, const Subject &subject, const std::string &log)
{
    std::fprintf(stderr, "callgrind run of %s: %s\n", subject.name.c_str(), why);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    if (!text.str().empty())
        std::fprintf(stderr, "valgrind said:\n%s", text.str().c_str());
    return unknown;
}

} // namespace

bool callgrind_available()
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/valgrind").c_str(), X_OK) == 0)
            return true;
    return false;
}

double callgrind_run(const Subject &subject, const KeyBytes &key_of, int count, int cols, int rows)
{
    std::string folder =
        (std::filesystem::temp_directory_path() / "medoffice_callgrind_XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return failed("no folder for the profile", subject, "");
    std::string profile = folder + "/profile", log = folder + "/log";
    Subject counted = subject;
    counted.argv = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile,
                    "--log-file=" + log};
    counted.argv.insert(counted.argv.end(), subject.argv.begin(), subject.argv.end());
    counted.fixed_addresses = true;
    double total = unknown;
    {
        Session s(counted, cols, rows);
        if (!s.spawn() || !s.first_byte(wait_ms) || !s.wait_idle(50, wait_ms))
            total = failed("it did not start", subject, log);
        else if (subject.open_with_enter &&
                 !s.send_and_wait(s.keys_for(VTERM_KEY_ENTER, 1), wait_ms))
            total = failed("Enter was not taken", subject, log);
        else {
            int k = 0;
            while (k < count && s.send_and_wait(key_of(s, k), wait_ms))
                ++k;
            if (k < count)
                total = failed("a key was not taken", subject, log);
            else if (!s.stop(wait_ms))
                total = failed("it did not end on SIGTERM", subject, log);
            else if (std::isnan(total = profile_total(profile)))
                total = failed("its profile has no total", subject, log);
        }
    }
    std::filesystem::remove_all(folder);
    return total;
}

double instructions_per_move(const Subject &subject, int cols, int rows)
{
    auto moves = [](Session &s, int k) { return s.keys_for(move_key(k), 1); };
    double shorter = callgrind_run(subject, moves, short_run_keys, cols, rows);
    double longer = callgrind_run(subject, moves, long_run_keys, cols, rows);
    return (longer - shorter) / (long_run_keys - short_run_keys);
}

TypingInstructions instructions_per_typed_key(const Subject &subject, int cols, int rows)
{
    double shorter = callgrind_run(subject, typing_key, short_run_keys, cols, rows);
    double longer = callgrind_run(subject, typing_key, long_run_keys, cols, rows);
    double letters =
        callgrind_run(subject, typing_key, long_run_keys + typed_characters, cols, rows);
    TypingInstructions t{};
    t.per_key = (longer - shorter) / (long_run_keys - short_run_keys);
    t.letter = (letters - longer) / typed_characters;
    t.backspace = 2 * t.per_key - t.letter;
    return t;
}
