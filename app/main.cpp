// The medoffice executable: takes over the user's terminal (with the mouse, unless MOUSE says
// off), runs the practice's program on it and gives the terminal back; the exit status is the
// program's.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "ui/terminal.h"

int main()
{
    terminal_use_mouse(terminal_mouse_setting(std::getenv("MOUSE")));
    int started = terminal_start();
    if (started != TERMINAL_OK) {
        std::fprintf(stderr, "medoffice: %s\n", terminal_start_problem(started));
        return TERMINAL_EXIT_LOST;
    }
    int status = app_run();
    terminal_stop();
    return status;
}
