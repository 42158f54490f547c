// The instruction budget (ctest instruction_budget): medoffice's user-space instructions per
// highlight move and formtool run's per typed letter (ASCII, and beyond it in a field of any
// script) and per Backspace, counted by callgrind as
// the side-by-side harness counts them, each held under its budget in the budget file. A figure
// more than 5% over its budget fails. Exit status 0 when every figure is within its budget, 1 when
// one is not, could not be measured or the file is wrong, 77 when valgrind is missing or the
// budgets were set for another build (another build type or compiler counts other instructions).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/compare/instructions.h"
#include "bench/compare/pty_session.h"
#include "bench/compare/workload.h"

namespace
{

constexpr double allowed_over = 0.05; // a figure may exceed its budget by this share
constexpr int cols = 80, rows = 25;

struct Budget {
    double value;
    int line;
    bool measured = false;
};

// The budget file: `build TYPE COMPILER MAJOR`, then one line per figure: its name, its budget
// and how the budget was set; `#` starts a comment line.
struct Budgets {
    std::string build;
    std::map<std::string, Budget> of;
};

bool read_budgets(const std::string &path, Budgets *b)
{
    std::ifstream in(path);
    if (!in) {
        std::printf("the budget file %s cannot be read\n", path.c_str());
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string name;
        if (!(words >> name) || name[0] == '#')
            continue;
        if (name == "build") {
            std::getline(words >> std::ws, b->build);
            continue;
        }
        double value = 0;
        if (!(words >> value) || value <= 0 || b->of.count(name) != 0) {
            std::printf("%s:%d: not a figure, a budget and how it was set, or a figure given "
                        "twice: %s\n",
                        path.c_str(), number, line.c_str());
            return false;
        }
        b->of[name] = Budget{value, number};
    }
    return true;
}

struct Figure {
    const char *name; // as in the budget file
    const char *what;
    double value;
};

// Every figure the suite holds, measured: a new one is a row here and a line in the budget file.
// With `keep`, each run's profiles are left in a folder of it named after the run.
std::vector<Figure> measure(const std::string &medoffice, const std::string &forms,
                            const std::string &formtool, const std::string &form,
                            const std::string &form_any_script, const std::string &keep)
{
    auto kept = [&](const char *run) { return keep.empty() ? keep : keep + "/" + run; };
    Subject menu{"medoffice", {medoffice}, {"FORMS=" + forms}, true, false};
    Subject field{"formtool run", {formtool, "run", form}, {}, false, false};
    Subject field_any{"formtool run", {formtool, "run", form_any_script}, {}, false, false};
    TypingInstructions typing = instructions_per_typed_key(field, cols, rows, kept("typing"));
    TypingInstructions beyond =
        instructions_per_typed_key(field_any, cols, rows, kept("utf8"), Letters::beyond_ascii);
    return {
        {"move", "instructions per highlight move in medoffice's Records pull-down",
         instructions_per_move(menu, cols, rows, kept("moves"))},
        {"letter", "instructions per letter typed into formtool run's field of 34 columns",
         typing.letter},
        {"backspace", "instructions per Backspace in formtool run's field of 34 columns",
         typing.backspace},
        {"letter_utf8",
         "instructions per letter beyond ASCII (ø, ř) typed into a second-version form's field",
         beyond.letter},
    };
}

void usage()
{
    std::fputs("usage: instruction_budget --budgets FILE --medoffice PATH --forms DIR "
               "--formtool PATH [--keep DIR]\n"
               "  --keep DIR: leave callgrind's profiles in DIR/moves, DIR/typing and DIR/utf8\n"
               "              (profile.2: keys 41 to 240; profile.3 of typing and utf8: the 20\n"
               "              letters after them)\n",
               stderr);
}

} // namespace

int main(int argc, char **argv)
{
    std::string budget_file, medoffice, forms, formtool, keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        std::string *to = a == "--budgets"     ? &budget_file
                          : a == "--medoffice" ? &medoffice
                          : a == "--forms"     ? &forms
                          : a == "--formtool"  ? &formtool
                          : a == "--keep"      ? &keep
                                               : nullptr;
        if (to == nullptr)
            return usage(), 2;
        *to = argv[i + 1];
    }
    if (argc % 2 == 0 || budget_file.empty() || medoffice.empty() || forms.empty() ||
        formtool.empty())
        return usage(), 2;

    Budgets budgets;
    if (!read_budgets(budget_file, &budgets))
        return 1;
    if (!callgrind_available()) {
        std::printf("skipped: valgrind is not installed\n");
        return 77;
    }
    if (budgets.build != MEDOFFICE_BUILD) {
        std::printf("skipped: the budgets in %s are for a %s build, this is %s\n",
                    budget_file.c_str(), budgets.build.c_str(), MEDOFFICE_BUILD);
        return 77;
    }
    std::string folder, folder_any;
    std::string form = text_field_form(formtool, &folder);
    std::string form_any = text_field_form(formtool, &folder_any, true);
    auto remove_folders = [&] {
        for (const std::string *f : {&folder, &folder_any})
            if (!f->empty())
                std::filesystem::remove_all(*f);
    };
    if (form.empty() || form_any.empty()) {
        std::printf("the forms of the text field could not be compiled with %s\n",
                    formtool.c_str());
        remove_folders();
        return 1;
    }
    std::vector<Figure> figures = measure(medoffice, forms, formtool, form, form_any, keep);
    remove_folders();

    bool ok = true;
    for (const Figure &f : figures) {
        auto found = budgets.of.find(f.name);
        if (found == budgets.of.end()) {
            std::printf("FAILED %s (%s): %.1f, and %s has no budget for it\n", f.name, f.what,
                        f.value, budget_file.c_str());
            ok = false;
            continue;
        }
        Budget &b = found->second;
        b.measured = true;
        double over = f.value / b.value - 1;
        if (std::isnan(f.value)) {
            std::printf("FAILED %s (%s): could not be measured\n", f.name, f.what);
            ok = false;
        } else if (over > allowed_over) {
            std::printf("FAILED %s (%s): %.1f, %.1f%% over its budget of %.0f (%s:%d), more "
                        "than the %.0f%% allowed\n",
                        f.name, f.what, f.value, 100 * over, b.value, budget_file.c_str(), b.line,
                        100 * allowed_over);
            ok = false;
        } else {
            std::printf("ok     %s (%s): %.1f against its budget of %.0f (%+.1f%%)\n", f.name,
                        f.what, f.value, b.value, 100 * over);
            if (over < -allowed_over)
                std::printf("       more than %.0f%% under it: lower the budget to the new "
                            "figure (%s:%d)\n",
                            100 * allowed_over, budget_file.c_str(), b.line);
        }
    }
    for (const auto &[name, b] : budgets.of)
        if (!b.measured) {
            std::printf("FAILED %s (%s:%d): a budget for a figure that is not measured\n",
                        name.c_str(), budget_file.c_str(), b.line);
            ok = false;
        }
    if (!ok)
        std::printf(
            "\nRe-measure with `ctest --preset ci -R instruction_budget -V` (or this program's "
            "command line); with --keep DIR it leaves callgrind's profiles, and "
            "docs/performance.md tells how to see in them which functions the instructions go "
            "to. Raise a budget only with the reason written beside the new figure in %s.\n",
            budget_file.c_str());
    return ok ? 0 : 1;
}
