// The medoffice executable: takes over the user's terminal, runs the practice's program on it and
// gives the terminal back; the exit status is the program's.
#include <cstdio>

#include "app/app.h"
#include "ui/terminal.h"

int main()
{
    int started = terminal_start();
    if (started != TERMINAL_OK) {
        std::fprintf(stderr, "medoffice: %s\n", terminal_start_problem(started));
        return TERMINAL_EXIT_LOST;
    }
    int status = app_run();
    terminal_stop();
    return status;
}
