// An example program on the installed medoffice toolkit: a pull-down menu of three items and,
// when the form "pulldown" is found (FORMS names its folder), that form reporting the chosen
// item in its field "option". Without arguments it runs on the terminal until Esc; with
// --selftest it runs on the virtual console with the keys Down and Enter, prints the screen and
// checks the choice (exit status 0 when item 2 was chosen and the form shows it, 1 otherwise).
#include <cstdio>
#include <cstring>
#include <string>

#include <medoffice/forms/form.h>
#include <medoffice/ui/console.h>
#include <medoffice/ui/keys.h>
#include <medoffice/ui/pulldown.h>
#include <medoffice/ui/terminal.h>
#include <medoffice/ui/virtual_console.h>

namespace
{

const char *fruit[] = {"Apples", "Pears", "Plums", nullptr};

struct Example {
    PullDown menu;      // shown at column 3, row 2 between example_open and example_close
    Form form;          // the form "pulldown", open at column 20, row 2 when it was found
    int16_t option = 0; // number of its field "option"; 0 without the form
};

// Shows the menu and the form; true when the form was found and opened.
bool example_open(Example *ex)
{
    const PullDownColours colours{.title = make_attr(14, 3),
                                  .frame = make_attr(1, 3),
                                  .item = make_attr(15, 5),
                                  .select = make_attr(15, 1),
                                  .disabled = make_attr(7, 5)};
    pulldown_init(&ex->menu, "Fruit", colours, PD_END_ESC, FRAME_DOUBLE, fruit);
    bool shown =
        form_load(&ex->form, "pulldown") == FORM_OK && form_open(&ex->form, 20, 2) == FORM_OK;
    form_find_field(&ex->form, "option", &ex->option);
    pulldown_show(&ex->menu, 3, 2);
    return shown;
}

// Runs the menu once: the item chosen with Enter, written into the form; 0 after Esc.
int example_choose(Example *ex)
{
    int item = pulldown_run(&ex->menu);
    if (item <= 0)
        return 0;
    form_set_number(&ex->form, ex->option, item);
    return item;
}

// Puts the screen back as it was before example_open.
void example_close(Example *ex)
{
    pulldown_hide(&ex->menu);
    form_close(&ex->form);
    form_release(&ex->form);
}

int selftest()
{
    vconsole_start(80, 25);
    vconsole_push_key(KC_DOWN);
    vconsole_push_key(KC_ENTER);
    Example ex;
    bool form_shown = example_open(&ex);
    int chosen = example_choose(&ex);
    int32_t shown = 0;
    form_get_number(&ex.form, ex.option, &shown);
    std::string screen = vconsole_screen();
    example_close(&ex);
    vconsole_stop();
    std::fputs(screen.c_str(), stdout);
    std::printf("chosen: %d, form shown: %s, option field: %d\n", chosen, form_shown ? "yes" : "no",
                form_shown ? shown : 0);
    return chosen == 2 && form_shown && shown == 2 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--selftest") == 0)
        return selftest();
    if (argc != 1) {
        std::fputs("Usage: menu_form [--selftest]\n", stderr);
        return 2;
    }
    if (int started = terminal_start(); started != TERMINAL_OK) {
        std::fprintf(stderr, "menu_form: %s\n", terminal_start_problem(started));
        return TERMINAL_EXIT_LOST;
    }
    Example ex;
    example_open(&ex);
    int last = 0;
    for (int item = example_choose(&ex); item != 0; item = example_choose(&ex))
        last = item;
    example_close(&ex);
    terminal_stop();
    std::printf("last choice: %s\n", last != 0 ? fruit[last - 1] : "none");
    return 0;
}
