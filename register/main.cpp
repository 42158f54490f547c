// medoffice-register: the patient register on the user's terminal, or with --generate N the
// database filled with N plausible patients. The screens are register_run's.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/form.h"
#include "register/patients.h"
#include "register/register_ui.h"
#include "ui/terminal.h"
#include "ui/text.h"

namespace
{

// EXIT_DATABASE also covers a missing card form; a terminal that won't start has its own status,
// TERMINAL_EXIT_LOST.
enum { EXIT_USAGE = 1, EXIT_DATABASE = 2 };

void usage(FILE *to)
{
    std::fputs("usage: medoffice-register [DATABASE]\n"
               "       medoffice-register --generate N [DATABASE]\n",
               to);
}

} // namespace

int main(int argc, char **argv)
{
    // -1 means not asked for. 0 is a valid request: it still opens or creates the database, adds
    // nobody and prints the count.
    long generate = -1;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        // A repeated --generate, or one with no argument after it, fails this test and ends in the
        // usage message through the '-' branch below.
        if (std::strcmp(argv[i], "--generate") == 0 && i + 1 < argc && generate < 0) {
            char *end = nullptr;
            errno = 0;
            generate = std::strtol(argv[++i], &end, 10);
            // Refuses a number out of long's range, a text without digits and trailing characters,
            // so "12x" is an error and not 12.
            if (errno != 0 || end == argv[i] || *end != 0 || generate < 0 || generate > INT32_MAX) {
                std::fprintf(stderr, "medoffice-register: --generate takes a number of patients\n");
                return EXIT_USAGE;
            }
        } else if (argv[i][0] == '-' || path != nullptr) {
            usage(stderr);
            return EXIT_USAGE;
        } else {
            path = argv[i];
        }
    }
    // Declared outside the if because path may point into it until register_run returns.
    char default_path[4096];
    if (path == nullptr) {
        if (!store_default_path(default_path, sizeof default_path)) {
            std::fprintf(stderr, "medoffice-register: no place for the database: set HOME or "
                                 "XDG_DATA_HOME, or name the database\n");
            return EXIT_DATABASE;
        }
        path = default_path;
    }
    PatientStore *store = nullptr;
    char error[512];
    // A failed store_open has already released what it opened, so there is nothing to close here.
    if (store_open(path, &store, error, sizeof error) != STORE_OK) {
        std::fprintf(stderr, "medoffice-register: %s\n", error);
        return EXIT_DATABASE;
    }
    if (generate >= 0) {
        // The seed is fixed and the series goes on from the stored count: with 10 patients
        // present, --generate 5 adds numbers 10 to 14 of the series.
        int result = store_generate(store, generate, 1);
        long count = store_count(store);
        store_close(store);
        if (result != STORE_OK) {
            std::fprintf(stderr, "medoffice-register: %s: the patients could not be added\n", path);
            return EXIT_DATABASE;
        }
        std::printf("%ld patients added, %ld in all\n", generate, count);
        return 0;
    }

    // A FORMS set by the user wins; otherwise the built-in folder is used, so the message below
    // has a value to print.
    if (std::getenv("FORMS") == nullptr)
        setenv("FORMS", MEDOFFICE_REGISTER_FORMS, 1);
    // Names of every script: the register's texts are UTF-8, its card a form of version 2.
    text_set_mode(TEXT_UTF8);
    Form card{};
    if (form_load(&card, "card") != 1) {
        std::fprintf(stderr, "medoffice-register: the patient card (card.CFO) is not in %s\n",
                     std::getenv("FORMS"));
        store_close(store);
        return EXIT_DATABASE;
    }
    terminal_use_mouse(terminal_mouse_setting(std::getenv("MOUSE")));
    int started = terminal_start();
    if (started != TERMINAL_OK) {
        std::fprintf(stderr, "medoffice-register: %s\n", terminal_start_problem(started));
        form_release(&card);
        store_close(store);
        return TERMINAL_EXIT_LOST;
    }
    // The status is held until the terminal, the card and the store are given up, in the reverse
    // of the order they were taken.
    int status = register_run(store, &card, path);
    terminal_stop();
    form_release(&card);
    store_close(store);
    return status;
}
