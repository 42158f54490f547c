// An example program of the kind a new user of the installed medoffice toolkit writes: a pull-down
// of two tasks, each filling in a form with form_edit. The appointment form is loaded at run time
// from its TOML source text (form_source_load), the patient form is built in code (form_build);
// no compiled form file is needed. The values are read back through the typed, sized getters.
// Without arguments it runs on the terminal until Esc; with --selftest it runs on the virtual
// console with typed keys, prints the screens and the values, then springs each trap that the
// sized and typed calls guard against, and exits 0 when the values came back and every trap was
// refused.
#include <cstdio>
#include <cstring>
#include <string>

#include <medoffice/form_source/form_build.h>
#include <medoffice/form_source/form_source.h>
#include <medoffice/forms/form.h>
#include <medoffice/forms/form_edit.h>
#include <medoffice/ui/console.h>
#include <medoffice/ui/frame.h>
#include <medoffice/ui/keys.h>
#include <medoffice/ui/pulldown.h>
#include <medoffice/ui/terminal.h>
#include <medoffice/ui/virtual_console.h>
#include <medoffice/values/date.h>
#include <medoffice/values/logical.h>

namespace
{

const char appointment_source[] = R"(
[form]
width = 40
height = 5
colour = "white on blue"
frame = "double"

[[field]]
type = "text"
col = 2
row = 1
value = "Patient:"
flags = ["protected"]

[[field]]
name = "patient"
type = "text"
col = 12
row = 1
width = 24
colour = "black on cyan"

[[field]]
type = "text"
col = 2
row = 2
value = "Day:"
flags = ["protected"]

[[field]]
name = "day"
type = "date"
col = 12
row = 2
style = "day-first"
value = "TODAY"
min = "TODAY"
colour = "black on cyan"

[[field]]
type = "text"
col = 2
row = 3
value = "Minutes:"
flags = ["protected"]

[[field]]
name = "minutes"
type = "number"
col = 12
row = 3
width = 3
min = 5
max = 120
colour = "black on cyan"
)";

const char *const insurers[] = {"Statutory", "Private", "Self-payer", nullptr};

// The patient form: a label and an entry per line.
bool build_patient(Form *form, std::string *messages)
{
    const TextAttr entry = make_attr(0, 3);
    FieldSpec fields[] = {
        {.type = FT_TEXT, .col = 2, .row = 1, .flags = FF_PROTECTED, .text = "Surname:"},
        {.name = "surname", .type = FT_TEXT, .col = 12, .row = 1, .width = 24, .attr = entry},
        {.type = FT_TEXT, .col = 2, .row = 2, .flags = FF_PROTECTED, .text = "Insured:"},
        {.name = "insured",
         .type = FT_LOGICAL,
         .col = 12,
         .row = 2,
         .width = 3,
         .attr = entry,
         .style = LS_YES_NO},
        {.type = FT_TEXT, .col = 2, .row = 3, .flags = FF_PROTECTED, .text = "Insurer:"},
        {.name = "insurer",
         .type = FT_CHOICE,
         .col = 12,
         .row = 3,
         .width = 10,
         .attr = entry,
         .items = insurers},
    };
    fields[3].value.logical = 1;
    const FormSpec form_shape{
        .width = 40, .height = 5, .attr = make_attr(15, 1), .frame_style = FRAME_SINGLE};
    return form_build(form, form_shape, fields, sizeof fields / sizeof fields[0], messages) ==
           FORM_OK;
}

int16_t field(Form *form, const char *name)
{
    int16_t number = 0;
    form_find_field(form, name, &number);
    return number;
}

// The values of an accepted form, one line, through the typed and sized getters.
std::string appointment_line(Form *form)
{
    char patient[FORM_TEXT_SIZE] = "";
    DayNumber day = 0;
    int32_t minutes = 0;
    form_get_text(form, field(form, "patient"), patient, sizeof patient);
    form_get_date(form, field(form, "day"), &day);
    form_get_number(form, field(form, "minutes"), &minutes);
    return std::string("appointment: ") + patient + " on " +
           (day != 0 ? days_to_date(day, DO_DAY_FIRST) : "no day") + " for " +
           std::to_string(minutes) + " minutes";
}

std::string patient_line(Form *form)
{
    char surname[FORM_TEXT_SIZE] = "", insurer[FORM_CHOICE_TEXT_SIZE] = "";
    uint8_t insured = 0;
    form_get_text(form, field(form, "surname"), surname, sizeof surname);
    form_get_logical(form, field(form, "insured"), &insured);
    form_get_choice_text(form, field(form, "insurer"), insurer, sizeof insurer);
    return std::string("patient: ") + surname + ", insured " + (insured ? "yes" : "no") + ", " +
           insurer;
}

// Fills in the form at column 20, row 3; the line of its values when it was accepted, else "".
std::string fill_in(Form *form, std::string (*line)(Form *))
{
    if (form_open(form, 20, 3) != FORM_OK)
        return "";
    int result = form_edit(form, nullptr, nullptr);
    form_close(form);
    return result == FORM_EDIT_ACCEPTED ? line(form) : "";
}

// Runs the menu until Esc; each choice fills in its form. The lines of the accepted forms, or an
// error line when a form could not be made.
std::string front_desk(std::string *screens)
{
    Form appointment, patient;
    std::string messages, lines;
    if (form_source_load(&appointment, appointment_source, "appointment", &messages) != FORM_OK ||
        !build_patient(&patient, &messages)) {
        form_release(&appointment);
        return "error: " + messages;
    }
    const char *tasks[] = {"Appointment", "Patient", nullptr};
    const PullDownColours colours{.title = make_attr(14, 3),
                                  .frame = make_attr(1, 3),
                                  .item = make_attr(15, 5),
                                  .select = make_attr(15, 1),
                                  .disabled = make_attr(7, 5)};
    PullDown menu;
    pulldown_init(&menu, "Front desk", colours, PD_END_ESC, FRAME_DOUBLE, tasks);
    pulldown_show(&menu, 3, 2);
    for (int item; (item = pulldown_run(&menu)) > 0;) {
        lines += fill_in(item == 1 ? &appointment : &patient,
                         item == 1 ? appointment_line : patient_line) +
                 "\n";
        if (screens != nullptr)
            *screens += vconsole_screen();
    }
    pulldown_hide(&menu);
    form_release(&appointment);
    form_release(&patient);
    return lines;
}

// One trap a caller may fall into, and whether the toolkit met it as it should (`how`).
bool met(const char *trap, const char *how, bool as_it_should)
{
    std::printf("trap: %s: %s%s\n", trap, as_it_should ? "" : "NOT ", how);
    return as_it_should;
}

// The traps of the unchecked calls, each met by a refusal and no write past a buffer.
bool traps()
{
    Form form;
    if (!build_patient(&form, nullptr))
        return false;
    form_set_text(&form, field(&form, "surname"), "Smith-Jones");
    form_set_choice(&form, field(&form, "insurer"), 3); // "Self-payer"
    FieldValue number{};
    number.number = 42;
    char four[4];
    char short_text[5];
    FieldValue text{};
    text.text = short_text;
    bool all = met("a number set into a text field", "refused",
                   form_set_number(&form, field(&form, "surname"), 42) == FORM_FAILED &&
                       form_set_field(&form, field(&form, "surname"), &number) == FORM_FAILED);
    all = met("a choice's text into a 4-byte buffer", "refused",
              form_get_choice_text(&form, field(&form, "insurer"), four, sizeof four) ==
                  FORM_FAILED) &&
          all;
    all = met("a text into a buffer shorter than it", "refused",
              form_get_field(&form, field(&form, "surname"), &text, sizeof short_text) ==
                  FORM_FAILED) &&
          all;
    // Loaded twice: the first form is released, so nothing leaks.
    all = met("a form loaded into a Form that holds one", "released first",
              build_patient(&form, nullptr) &&
                  form_source_load(&form, appointment_source, "appointment") == FORM_OK) &&
          all;
    form_release(&form);
    return all;
}

int selftest()
{
    vconsole_start(80, 25);
    vconsole_set_date(24, 12, 2026);
    vconsole_push_key(KC_ENTER);
    vconsole_push_text("Smith\t281226\t30");
    vconsole_push_key(KC_F10);
    vconsole_push_key(KC_DOWN);
    vconsole_push_key(KC_ENTER);
    vconsole_push_text("Jones\t \t ");
    vconsole_push_key(KC_F10);
    vconsole_push_key(KC_ESC);
    std::string screens;
    std::string lines = front_desk(&screens);
    vconsole_stop();
    std::fputs(screens.c_str(), stdout);
    std::fputs(lines.c_str(), stdout);
    bool values = lines == "appointment: Smith on 28.12.26 for 30 minutes\n"
                           "patient: Jones, insured no, Statutory\n";
    bool all_refused = traps();
    std::printf("%s\n", values && all_refused ? "as expected" : "NOT as expected");
    return values && all_refused ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--selftest") == 0)
        return selftest();
    if (argc != 1) {
        std::fputs("Usage: front_desk [--selftest]\n", stderr);
        return 2;
    }
    if (terminal_start() != TERMINAL_OK) {
        std::fputs("front_desk: needs a terminal and a known TERM\n", stderr);
        return TERMINAL_EXIT_LOST;
    }
    std::string lines = front_desk(nullptr);
    terminal_stop();
    std::fputs(lines.c_str(), stdout);
    return lines.rfind("error: ", 0) == 0 ? 1 : 0;
}
