// The register's screens: the menu, the list of every patient (Browse all, and Find's list from
// the first surname that starts with what was typed), the patient card for New and Edit, and the
// question before Delete. Every change goes to the store at once, in a transaction of its own.
#include "register/register_ui.h"

#include <cstdio>
#include <cstring>

#include "forms/form_edit.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/msgbox.h"
#include "ui/pulldown.h"
#include "ui/text.h"

namespace
{

constexpr ListColours list_colours = {0x1B, 0x1E, 0x1F, 0x17, 0x70, 0x18, 0x1E};
constexpr TextAttr bar_attr = 0x70, hint_attr = 0x30;
// The list has three headings but only two widths: Born gets none, and a 0 stands in its place.
const uint8_t list_columns[] = {PATIENT_SURNAME_WIDTH, PATIENT_FIRST_WIDTH, 0};
// Each of these keys makes listbox_run return LB_ENDED with the key in lb.end_key. browse has
// branches for Ins and Del only, so a key added here without a branch of its own closes the list,
// as Esc does.
const KeyCode list_end_keys[] = {KC_ESC, KC_INS, KC_DEL, 0};

// The top bar and the keys of the screen in the bottom row.
void draw_bars(const char *path, const char *keys)
{
    TextInfo info;
    console_get_info(&info);
    // The path is a file name of any script (a character that may not be shown as U+FFFD).
    char text[text_pad_size(CONSOLE_MAX_COLUMNS)];
    std::snprintf(text, sizeof text, " Patient register  %s", path);
    char line[text_pad_size(CONSOLE_MAX_COLUMNS)];
    // Padding to the full screen width colours the whole row and overwrites whatever a longer text
    // left there.
    text_pad(line, sizeof line, text, info.screen_width);
    console_set_attr(bar_attr);
    put_text_at(1, 1, line);
    std::snprintf(text, sizeof text, " %s", keys);
    text_pad(line, sizeof line, text, info.screen_width);
    console_set_attr(hint_attr);
    put_text_at(1, info.screen_height, line);
    // Back to the normal attribute, so that later output does not take on the bar's colours.
    console_set_attr(0x07);
}

// A message in a box until Enter.
void tell(const char *first, const char *second)
{
    msgbox_begin(0x4F, 0x4F, 2);
    msgbox_print(" %s ", first);
    if (second != nullptr)
        msgbox_print(" %s ", second);
    msgbox_print(" %s ", "Enter goes on");
    TextInfo info;
    console_get_info(&info);
    // The column is set from the screen alone, not from the length of the message: 80 / 2 - 20 =
    // 20 on an 80-column screen.
    msgbox_show(static_cast<int16_t>(info.screen_width / 2 - 20), 8);
    msgbox_end();
}

int16_t field(Form *form, const char *name)
{
    int16_t number = 0;
    form_find_field(form, name, &number);
    return number;
}

// The patient into the card's fields, and back.
void card_set(Form *form, const Patient &p)
{
    // One value serves all the fields, so the member filled before each call must be the one that
    // matches that field's type.
    FieldValue v{};
    v.text = p.surname;
    form_set_field(form, field(form, "surname"), &v);
    v.text = p.first;
    form_set_field(form, field(form, "first"), &v);
    v.date = p.born;
    form_set_field(form, field(form, "born"), &v);
    v.logical = p.insured;
    form_set_field(form, field(form, "insured"), &v);
    // A stored insurer outside 1-4 is shown as choice 1: 0 and 7 both become 1, while 3 stays 3.
    v.choice = p.insurer >= 1 && p.insurer <= 4 ? p.insurer : 1;
    form_set_field(form, field(form, "insurer"), &v);
    v.decimal = p.fee;
    form_set_field(form, field(form, "fee"), &v);
    v.text = p.note;
    form_set_field(form, field(form, "note"), &v);
}

void card_get(Form *form, Patient *p)
{
    // For texts, v.text points at the patient's own buffer and the size passed is its capacity.
    // The other members change only when the form returns 1, and what the card does not hold, such
    // as the id, stays as it was, which store_update needs to find the record.
    FieldValue v{};
    v.text = p->surname;
    form_get_field(form, field(form, "surname"), &v, sizeof p->surname);
    v.text = p->first;
    form_get_field(form, field(form, "first"), &v, sizeof p->first);
    if (form_get_field(form, field(form, "born"), &v) == 1)
        p->born = v.date;
    if (form_get_field(form, field(form, "insured"), &v) == 1)
        p->insured = v.logical != 0 ? 1 : 0;
    if (form_get_field(form, field(form, "insurer"), &v) == 1)
        p->insurer = v.choice;
    if (form_get_field(form, field(form, "fee"), &v) == 1)
        p->fee = v.decimal;
    v.text = p->note;
    form_get_field(form, field(form, "note"), &v, sizeof p->note);
}

// The patient on the card until accepted with a surname, or cancelled. True when accepted.
bool edit_on_card(Form *card, Patient *p)
{
    TextInfo info;
    console_get_info(&info);
    card_set(card, *p);
    // Centres the card in 1-based columns: a card 60 wide on 80 columns starts at (80 - 60) / 2 +
    // 1 = 11.
    int col = (info.screen_width - card->width) / 2 + 1;
    if (form_open(card, static_cast<int16_t>(col), 4) != 1)
        return false;
    bool accepted = false;
    int16_t at = 1;
    for (;;) {
        if (form_edit(card, &at, nullptr) != FORM_EDIT_ACCEPTED)
            break;
        // This overwrites *p even when the surname is then refused, so after a later cancel *p may
        // hold rejected input. Callers may use it only when the result is true.
        card_get(card, p);
        // Only the first character is tested, so a surname with a leading space is refused just
        // like an empty one.
        if (p->surname[0] != 0 && p->surname[0] != ' ') {
            accepted = true;
            break;
        }
        tell("A patient needs a surname.", nullptr);
        // The next round starts on the surname. card_set is not called again, so the rest of what
        // was typed stays on the card.
        at = field(card, "surname");
    }
    form_close(card);
    return accepted;
}

// Asks before deleting. True for Yes.
bool confirm_delete(const Patient &p)
{
    // The fixed part of the question is 10 characters and the two sizeof terms already count a
    // terminating zero each, so 16 more bytes hold the longest names uncut.
    char question[sizeof p.surname + sizeof p.first + 16];
    std::snprintf(question, sizeof question, "Delete %s, %s?", p.surname, p.first);
    const char *items[] = {"No, keep the patient", "Yes, delete the patient", nullptr};
    PullDown pd;
    pulldown_init(&pd, question, 0x4E, 0x4F, 0x4F, 0x70, 0x48, PD_END_ESC, 2, items);
    TextInfo info;
    console_get_info(&info);
    // A question that cannot be shown counts as No, so nothing is deleted unasked.
    if (pulldown_show(&pd, (info.screen_width - pd.width) / 2 + 1, 8) != 0)
        return false;
    int chosen = pulldown_run(&pd);
    pulldown_hide(&pd);
    // Items count from 1, so 2 is the Yes line. Reordering items without changing this number
    // would turn the answer round.
    return chosen == 2;
}

// Borrowed pointers only: the caller of register_run keeps the store, the card and the path alive
// until it returns.
struct Register {
    PatientStore *store;
    Form *card;
    const char *path;
};

// The list of every patient, at the row of `start` when it is not 0, until Esc.
void browse(Register *r, int64_t start)
{
    TextInfo info;
    console_get_info(&info);
    draw_bars(r->path, "Enter edit  Ins new  Del delete  letters find a surname  Esc back");
    ListSource source = store_list_source(r->store);
    ListBox lb;
    // Two rows are left to the bars: on 25 rows the list is 23 high and, shown at row 2, ends at
    // row 24. It works through source, which must live as long as lb.
    listbox_init(&lb, "Patients", &list_colours, 1, info.screen_width, info.screen_height - 2,
                 &source);
    lb.heading = "Surname\tFirst name\tBorn";
    lb.columns = list_columns;
    lb.end_keys = list_end_keys;
    int shown = listbox_show(&lb, 1, 2);
    if (shown != LB_OK) {
        tell(shown == LB_FAILED ? "The database cannot be read." : "The screen is too small.",
             nullptr);
        return;
    }
    if (start != 0)
        listbox_select(&lb, start);
    for (;;) {
        int64_t key = 0;
        int result = listbox_run(&lb, &key);
        Patient p{};
        if (result == LB_CHOSEN) {
            // The record is read again by its key rather than taken from the list, since the row
            // on screen may be out of date.
            if (store_get(r->store, key, &p) != STORE_OK) {
                tell("That patient is no longer there.", nullptr);
            } else if (edit_on_card(r->card, &p) && store_update(r->store, &p) != STORE_OK) {
                tell("The patient could not be stored.", "The record is as it was.");
            }
            // Runs after a cancelled edit too, and after a missing patient, whose row would
            // otherwise stay in the list.
            listbox_refresh(&lb);
        } else if (result == LB_ENDED && key_is(lb.end_key, KC_INS)) {
            p.insured = 1;
            p.insurer = 1;
            if (edit_on_card(r->card, &p)) {
                if (store_insert(r->store, &p) != STORE_OK)
                    tell("The patient could not be stored.", nullptr);
                listbox_refresh(&lb);
                // Relies on store_insert having put the new record's key into p.id.
                listbox_select(&lb, p.id);
            }
        } else if (result == LB_ENDED && key_is(lb.end_key, KC_DEL)) {
            // The order matters: find the highlighted row, read its record, then ask with the
            // stored name. With no current row or no record, Del does nothing and gives no
            // message.
            if (listbox_current(&lb, &key) == LB_OK && store_get(r->store, key, &p) == STORE_OK &&
                confirm_delete(p)) {
                if (store_delete(r->store, key) != STORE_OK)
                    tell("The patient could not be deleted.", nullptr);
                listbox_refresh(&lb);
            }
        } else {
            break;
        }
    }
    listbox_hide(&lb);
}

// Asks for the start of a surname and browses from the first patient whose surname starts so.
void find(Register *r)
{
    // The first byte tells the input field how many characters it may take, the same width that
    // the box leaves blank for it.
    uint8_t typed[edit_size(PATIENT_SURNAME_WIDTH, TEXT_UTF8)] = {PATIENT_SURNAME_WIDTH, 0};
    msgbox_begin(0x1B, 0x1F, 2);
    msgbox_print(" Find a patient ");
    msgbox_print(" Surname begins with: %*s ", PATIENT_SURNAME_WIDTH, "");
    // The label " Surname begins with: " is 22 characters long, so the input starts at column 23
    // of the box's second line.
    msgbox_add_input(23, 2, typed, 0x70);
    msgbox_show(10, 6);
    msgbox_end();
    char *text = edit_text(typed);
    if (text[0] == 0)
        return;
    char folded[LB_FOLD_MAX];
    listbox_fold(text, folded, sizeof folded);
    ListSource source = store_list_source(r->store);
    ListRow row;
    // Asks the list's own source directly, before any list box exists, with the prefix folded by
    // the list box's own function. The key found only sets the starting row: browse still lists
    // every patient.
    int result = source.find(source.context, folded, &row);
    if (result == LS_OK)
        browse(r, row.key);
    else
        tell(result == LS_NONE ? "No patient's surname begins so." : "The database cannot be read.",
             nullptr);
}

} // namespace

int register_run(PatientStore *store, Form *card, const char *path)
{
    Register reg{store, card, path};
    Register *r = &reg;
    const char *items[] = {"Browse all", "Find", "New", "Quit", nullptr};
    PullDown menu;
    pulldown_init(&menu, "Register", 0x3E, 0x31, 0x3F, 0x1F, 0x37, PD_END_ESC, 1, items);
    for (;;) {
        console_set_attr(0x07);
        // Each round redraws everything, because browse leaves its own key hints in the bottom
        // row.
        console_clear();
        draw_bars(r->path, "Enter choose  Esc quit");
        if (pulldown_show(&menu, 3, 3) != 0)
            return 0;
        int chosen = pulldown_run(&menu);
        // The menu is taken down before the chosen screen draws, so the two never overlap.
        pulldown_hide(&menu);
        if (chosen == 1) {
            browse(r, 0);
        } else if (chosen == 2) {
            find(r);
        } else if (chosen == 3) {
            Patient p{};
            p.insured = 1;
            p.insurer = 1;
            if (edit_on_card(r->card, &p)) {
                // After a successful insert the list opens on the new patient. A cancelled card or
                // a failed insert leads back to the menu.
                if (store_insert(r->store, &p) == STORE_OK)
                    browse(r, p.id);
                else
                    tell("The patient could not be stored.", nullptr);
            }
        } else {
            // Quit, Esc and any other result of the menu end here.
            return 0;
        }
    }
}
