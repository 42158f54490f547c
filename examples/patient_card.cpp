// An example program on the installed medoffice toolkit: the patient card "card" (FORMS names its
// folder, a form of version 2) filled in by the user with form_edit in UTF-8, its values read back
// with the typed and sized getters, and a date of birth in the future refused by the field's
// change callback. Without arguments it runs on the terminal and prints the card when it was
// accepted; with --selftest it runs on the virtual console with typed keys (names of two scripts,
// a date of birth in 2030 first, then one in 1950), prints the screen and the card, and exits 0
// when the future date was refused and the values came back.
#include <cstdio>
#include <cstring>
#include <string>

#include <medoffice/forms/form.h>
#include <medoffice/forms/form_edit.h>
#include <medoffice/ui/console.h>
#include <medoffice/ui/keys.h>
#include <medoffice/ui/terminal.h>
#include <medoffice/ui/text.h>
#include <medoffice/ui/virtual_console.h>
#include <medoffice/values/date.h>

namespace
{

int refusals = 0; // dates of birth refused so far

// The change callback of the field "born": no one is born after today.
int16_t refuse_future_birth(int16_t, FieldValue *candidate)
{
    if (candidate->date <= date_to_days("TODAY", DO_DAY_FIRST))
        return 1;
    ++refusals;
    form_edit_refusal("a date of birth cannot lie in the future");
    return 0;
}

// The card's values as the form holds them, in UTF-8.
struct Card {
    char surname[FORM_TEXT_SIZE] = "", first[FORM_TEXT_SIZE] = "", note[FORM_TEXT_SIZE] = "";
    char born[9] = "", insurer[FORM_CHOICE_TEXT_SIZE] = "";
    bool insured = false;
    double fee = 0;
};

int16_t field(Form *form, const char *name)
{
    int16_t number = 0;
    form_find_field(form, name, &number);
    return number;
}

Card read_card(Form *form)
{
    Card card;
    form_get_text(form, field(form, "surname"), card.surname, sizeof card.surname);
    form_get_text(form, field(form, "first"), card.first, sizeof card.first);
    form_get_text(form, field(form, "note"), card.note, sizeof card.note);
    DayNumber born = 0;
    if (form_get_date(form, field(form, "born"), &born) == FORM_OK && born != 0)
        std::snprintf(card.born, sizeof card.born, "%s", days_to_date(born, DO_DAY_FIRST));
    uint8_t insured = 0;
    if (form_get_logical(form, field(form, "insured"), &insured) == FORM_OK)
        card.insured = insured != 0;
    form_get_decimal(form, field(form, "fee"), &card.fee);
    form_get_choice_text(form, field(form, "insurer"), card.insurer, sizeof card.insurer);
    return card;
}

void print_card(const Card &card)
{
    std::printf("surname: %s\nfirst name: %s\nborn: %s\ninsured: %s\ninsurance: %s\n"
                "fee: %.2f\nnote: %s\n",
                card.surname, card.first, card.born, card.insured ? "yes" : "no", card.insurer,
                card.fee, card.note);
}

// Loads and opens the card at column 5, row 3, with the callback on "born"; false without it.
bool open_card(Form *form)
{
    *form = Form{};
    if (form_load(form, "card") != 1)
        return false;
    int16_t born = field(form, "born");
    if (born == 0 || form_open(form, 5, 3) != 1) {
        form_release(form);
        return false;
    }
    form->fields[born - 1]->on_change = refuse_future_birth;
    return true;
}

int selftest()
{
    vconsole_start(80, 25);
    vconsole_set_date(24, 12, 2026);
    Form form;
    if (!open_card(&form)) {
        vconsole_stop();
        std::fputs("patient_card: the form \"card\" was not found (FORMS)\n", stderr);
        return 1;
    }
    vconsole_push_text("Nguyễn\t山田\t311230\t"); // 31.12.2030: refused, the cursor stays
    vconsole_push_key(KC_HOME);
    vconsole_push_text("010250\t \t \t45.5\tPays cash"); // 01.02.1950; insured no; statutory
    vconsole_push_key(KC_F10);
    int result = form_edit(&form, nullptr, nullptr);
    std::string screen = vconsole_screen();
    Card card = read_card(&form);
    form_close(&form);
    form_release(&form);
    vconsole_stop();
    std::fputs(screen.c_str(), stdout);
    print_card(card);
    bool ok = result == FORM_EDIT_ACCEPTED && refusals == 1 &&
              std::strcmp(card.born, "01.02.50") == 0 && std::strcmp(card.surname, "Nguyễn") == 0 &&
              std::strcmp(card.first, "山田") == 0 && !card.insured &&
              std::strcmp(card.insurer, "Statutory") == 0 && card.fee == 45.5;
    std::printf("refused dates of birth: %d; %s\n", refusals,
                ok ? "as expected" : "NOT as expected");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    text_set_mode(TEXT_UTF8); // the card is a form of version 2: names of any script
    if (argc == 2 && std::strcmp(argv[1], "--selftest") == 0)
        return selftest();
    if (argc != 1) {
        std::fputs("Usage: patient_card [--selftest]\n", stderr);
        return 2;
    }
    if (terminal_start() != TERMINAL_OK) {
        std::fputs("patient_card: needs a terminal and a known TERM\n", stderr);
        return TERMINAL_EXIT_LOST;
    }
    Form form;
    bool shown = open_card(&form);
    int result = shown ? form_edit(&form, nullptr, nullptr) : FORM_EDIT_REFUSED;
    Card card = shown ? read_card(&form) : Card{};
    if (shown) {
        form_close(&form);
        form_release(&form);
    }
    terminal_stop();
    if (!shown) {
        std::fputs("patient_card: the form \"card\" was not found (FORMS)\n", stderr);
        return 1;
    }
    if (result == FORM_EDIT_ACCEPTED)
        print_card(card);
    return result == FORM_EDIT_ACCEPTED ? 0 : 1;
}
