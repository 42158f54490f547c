// The medoffice executable: takes over the user's terminal (with the mouse, unless MOUSE says
// off), runs the practice's program on it and gives the terminal back; the exit status is the
// program's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "ui/terminal.h"

namespace
{

// The mouse is tracked where the terminal takes it, unless MOUSE is "off" or "0".
bool mouse_wanted()
{
    const char *setting = std::getenv("MOUSE");
    return setting == nullptr ||
           (strcasecmp(setting, "off") != 0 && std::strcmp(setting, "0") != 0);
}

} // namespace

int main()
{
    terminal_use_mouse(mouse_wanted());
    int started = terminal_start();
    if (started != TERMINAL_OK) {
        std::fprintf(stderr, "medoffice: %s\n", terminal_start_problem(started));
        return TERMINAL_EXIT_LOST;
    }
    int status = app_run();
    terminal_stop();
    return status;
}
