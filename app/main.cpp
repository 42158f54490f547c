// The medoffice executable: takes over the user's terminal, runs the practice's program on it and
// gives the terminal back; the exit status is the program's.
#include <cstdio>

#include "app/app.h"
#include "ui/terminal.h"

int main()
{
    int started = terminal_start();
    if (started != TERMINAL_OK) {
        std::fputs(started == TERMINAL_NO_TTY
                       ? "medoffice: no terminal: standard input is none and /dev/tty cannot be "
                         "opened\n"
                       : "medoffice: the terminal type (TERM) is unknown or cannot place the "
                         "cursor\n",
                   stderr);
        return TERMINAL_EXIT_LOST;
    }
    int status = app_run();
    terminal_stop();
    return status;
}
