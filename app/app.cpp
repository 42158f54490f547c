// The practice's program: the five office pull-downs under a bar of six titles, the status form
// "pulldown" below the bar that reports every choice, the main loop that runs the bar until Esc,
// and the end that puts the screen back. Owns the menu texts and colours, one row per bar title;
// every record lives on app_run's stack for the whole run.
#include "app/app.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "app/help.h"
#include "forms/form.h"
#include "ui/console.h"
#include "ui/frame.h"
#include "ui/mem.h"
#include "ui/menubar.h"
#include "ui/pulldown.h"

namespace
{

const char *const records_items[] = {"Patient",     "Staff",   "Doctors", "Suppliers",
                                     "Appointment", "Invoice", nullptr};
const char *const finance_items[] = {"Credits", "Debits", "Insurances", "Unpaid", nullptr};
const char *const data_load_items[] = {"Remote data load", "Send data to remote", nullptr};
const char *const invoices_items[] = {"New", "Browse all", "Find", "Delete", "Print", nullptr};
const char *const statistics_items[] = {"Patient", "Staff", "Invoices", "Appointments", nullptr};

enum {
    MENU_OPTIONS = PD_END_ESC | PD_END_PGUP | PD_END_FKEY | PD_END_CTRLC, // 99
    INVOICES_DELETE = 4,
};

// One title of the bar and its pull-down: the pull-down's own title and items (none for a title
// without pull-down), its help on F1 and the item it has disabled (0 for none).
struct MenuRow {
    const char *title;
    const char *menu_title;
    const char *const *items;
    HelpProc help;
    int disabled;
};

constexpr MenuRow menu_rows[] = {
    {"Records", "Records", records_items, nullptr, 0},
    {"Finance", "Finance", finance_items, nullptr, 0},
    {"Load/Store", "Data Load", data_load_items, nullptr, 0},
    {"Invoices", "Invoices", invoices_items, invoices_help, INVOICES_DELETE},
    {"Statistics", "Statistics", statistics_items, nullptr, 0},
    {"LOGOUT", nullptr, nullptr, nullptr, 0},
};
constexpr size_t MENU_TITLES = std::size(menu_rows);

// The bar's titles, taken from the rows, and the null that ends them.
struct BarTitles {
    const char *text[MENU_TITLES + 1];
};
constexpr BarTitles bar_titles = [] {
    BarTitles titles{};
    for (size_t i = 0; i < MENU_TITLES; ++i)
        titles.text[i] = menu_rows[i].title;
    return titles;
}();

// The status form's fields, found by name; 0 for a field the form file lacks. The typed setters
// refuse a field of another type, which then keeps its value.
struct StatusFields {
    int16_t menu = 0;
    int16_t option = 0;
    int16_t message = 0;
};

// Writes a choice into the status form; a field that refuses its value keeps the old one.
void show_choice(Form *form, const StatusFields &fields, int16_t title, int16_t item)
{
    form_set_number(form, fields.menu, title);
    form_set_number(form, fields.option, item);
    form_set_text(form, fields.message, item != 0 ? "" : "No sub-menu available");
}

// The pull-down of a row, with the settings every pull-down of the program shares.
void init_menu(PullDown *pd, const MenuRow &row)
{
    const PullDownColours colours{.title = make_attr(14, 3),
                                  .frame = make_attr(1, 3),
                                  .item = make_attr(15, 5),
                                  .select = make_attr(15, 1),
                                  .disabled = make_attr(7, 5)};
    pulldown_init(pd, row.menu_title, colours, MENU_OPTIONS, FRAME_DOUBLE, row.items);
    pulldown_set_help(pd, row.help);
    if (row.disabled != 0)
        pulldown_enable_item(pd, row.disabled, 0);
}

} // namespace

const char *const *const app_bar_titles = bar_titles.text;

int app_run()
{
    PullDown pulldowns[MENU_TITLES]{};
    PullDown *menus[MENU_TITLES] = {};
    for (size_t i = 0; i < MENU_TITLES; ++i)
        if (menu_rows[i].items != nullptr) {
            init_menu(&pulldowns[i], menu_rows[i]);
            menus[i] = &pulldowns[i];
        }
    MenuBar bar;
    menubar_init(&bar, make_attr(15, 1), make_attr(14, 1), make_attr(14, 4), bar_titles.text,
                 menus);
    menubar_set_help(&bar, bar_help);

    // Without its file the status form stays empty: every call on it gives 2 and shows nothing.
    Form status_form{};
    StatusFields fields;
    form_load(&status_form, "pulldown");
    form_find_field(&status_form, "menu", &fields.menu);
    form_find_field(&status_form, "option", &fields.option);
    form_find_field(&status_form, "message", &fields.message);
    form_set_field_flag(&status_form, fields.menu, FOP_SET_MARK2);
    form_set_field_flag(&status_form, fields.option, FOP_SET_MARK2);
    form_set_field_flag(&status_form, fields.message, FOP_SET_MARK3);
    form_open(&status_form, 1, 2);
    mem_release_unused(); // what start-up and reading the form took and gave back

    // A run that fails (no memory left for the bar's row) ends the program as Esc on the bar does.
    int16_t title = 0;
    int16_t item = 0;
    while (menubar_run(&bar, &title, &item) == MENU_OK && title != 0)
        show_choice(&status_form, fields, title, item);

    menubar_close(&bar);
    // FORM_OK (1) after a run with the form shown, FORM_FAILED (2) when it never was.
    int status = form_close(&status_form);
    form_release(&status_form);
    return status;
}
