// The practice's program: the five office pull-downs under a bar of six titles, the status form
// "pulldown" below the bar that reports every choice, the main loop that runs the bar until Esc,
// and the end that puts the screen back. Owns the menu texts and colours; every record lives on
// app_run's stack for the whole run.
#include "app/app.h"

#include <cstdint>

#include "app/help.h"
#include "forms/form.h"
#include "ui/console.h"
#include "ui/menubar.h"
#include "ui/pulldown.h"

const char *app_bar_titles[] = {"Records",    "Finance", "Load/Store", "Invoices",
                                "Statistics", "LOGOUT",  nullptr};

namespace
{

const char *records_items[] = {"Patient",     "Staff",   "Doctors", "Suppliers",
                               "Appointment", "Invoice", nullptr};
const char *finance_items[] = {"Credits", "Debits", "Insurances", "Unpaid", nullptr};
const char *data_load_items[] = {"Remote data load", "Send data to remote", nullptr};
const char *invoices_items[] = {"New", "Browse all", "Find", "Delete", "Print", nullptr};
const char *statistics_items[] = {"Patient", "Staff", "Invoices", "Appointments", nullptr};

enum {
    MENU_OPTIONS = PD_END_ESC | PD_END_PGUP | PD_END_FKEY | PD_END_CTRLC, // 99
    MENU_FRAME = 2,                                                       // double line
    INVOICES_DELETE = 4,
};

// The status form's fields, found by name; 0 for a field the form file lacks or has of another
// type.
struct StatusFields {
    int16_t menu = 0;
    int16_t option = 0;
    int16_t message = 0;
};

// The number of the field of that name when it has the type of the values written into it; 0, as
// for a missing field, otherwise: a value is read in the shape of the field's type, so a number
// stored into a text field would be taken for a text pointer.
int16_t find_status_field(Form *form, const char *name, FieldType type)
{
    int16_t number = 0;
    form_find_field(form, name, &number);
    if (number < 1 || number > form->field_count || form->fields[number - 1]->type != type)
        return 0;
    return number;
}

// Writes a choice into the status form; a field that refuses its value keeps the old one.
void show_choice(Form *form, const StatusFields &fields, int16_t title, int16_t item)
{
    FieldValue value{};
    value.number = title;
    form_set_field(form, fields.menu, &value);
    value.number = item;
    form_set_field(form, fields.option, &value);
    value.text = item != 0 ? "" : "No sub-menu available";
    form_set_field(form, fields.message, &value);
}

void init_menu(PullDown *pd, const char *title, const char *const *items)
{
    pulldown_init(pd, title, make_attr(14, 3), make_attr(1, 3), make_attr(15, 5), make_attr(15, 1),
                  make_attr(7, 5), MENU_OPTIONS, MENU_FRAME, items);
}

} // namespace

int app_run()
{
    PullDown records, finance, data_load, invoices, statistics;
    init_menu(&records, "Records", records_items);
    init_menu(&finance, "Finance", finance_items);
    init_menu(&data_load, "Data Load", data_load_items);
    init_menu(&invoices, "Invoices", invoices_items);
    init_menu(&statistics, "Statistics", statistics_items);
    pulldown_set_help(&invoices, invoices_help);
    pulldown_enable_item(&invoices, INVOICES_DELETE, 0);

    PullDown *menus[] = {&records, &finance, &data_load, &invoices, &statistics, nullptr};
    MenuBar bar;
    menubar_init(&bar, make_attr(15, 1), make_attr(14, 1), make_attr(14, 4), app_bar_titles, menus);
    menubar_set_help(&bar, bar_help);

    // Without its file the status form stays empty: every call on it gives 2 and shows nothing.
    Form status_form{};
    StatusFields fields;
    form_load(&status_form, "pulldown");
    fields.menu = find_status_field(&status_form, "menu", FT_NUMBER);
    fields.option = find_status_field(&status_form, "option", FT_NUMBER);
    fields.message = find_status_field(&status_form, "message", FT_TEXT);
    form_set_field_flag(&status_form, fields.menu, 6);
    form_set_field_flag(&status_form, fields.option, 6);
    form_set_field_flag(&status_form, fields.message, 7);
    form_open(&status_form, 1, 2);

    // A run that fails (no memory left for the bar's row) ends the program as Esc on the bar does.
    int16_t title = 0;
    int16_t item = 0;
    while (menubar_run(&bar, &title, &item) == 0 && title != 0)
        show_choice(&status_form, fields, title, item);

    menubar_close(&bar);
    // 1 after a run with the form shown, 2 when it never was.
    int status = form_close(&status_form);
    form_release(&status_form);
    return status;
}
