// A small program for the pseudo-terminal tests: the line editor alone on the terminal backend.
// It shows "Name:" and edits a text of at most 60 characters until Enter, gives the terminal back
// and prints "edited:<text>" on standard output; the exit status is 0, or that of a lost terminal.
#include <cstdio>

#include "ui/console.h"
#include "ui/line_edit.h"
#include "ui/terminal.h"

int main()
{
    if (terminal_start() != TERMINAL_OK)
        return TERMINAL_EXIT_LOST;
    EditString text[2 + 255 + 1] = {60, 0, 0};
    put_text_at(1, 1, "Name:");
    console_goto(7, 1);
    line_edit(text);
    terminal_stop();
    std::printf("edited:%s\n", edit_text(text));
    return 0;
}
