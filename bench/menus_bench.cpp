// Menus on the virtual console: drawing and putting back a pull-down, and a run of the menu bar
// that moves over every title and opens a pull-down, as one key press costs.
#include <benchmark/benchmark.h>

#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/pulldown.h"
#include "ui/virtual_console.h"

namespace
{

const char *items[] = {"Patient",     "Staff",   "Doctors", "Suppliers",
                       "Appointment", "Invoice", nullptr};
const char *titles[] = {"Records",    "Finance", "Load/Store", "Invoices",
                        "Statistics", "LOGOUT",  nullptr};

void init(PullDown *pd)
{
    pulldown_init(pd, "Records", 0x3E, 0x31, 0x5F, 0x1F, 0x57, 99, 2, items);
}

void BM_PullDownShowHide(benchmark::State &state)
{
    vconsole_start(80, 25);
    PullDown pd;
    init(&pd);
    for (auto _ : state) {
        pulldown_show(&pd, 7, 2);
        pulldown_hide(&pd);
    }
    vconsole_stop();
}
BENCHMARK(BM_PullDownShowHide);

// Right over all six titles, Enter, Right and Left between open pull-downs, Esc, Esc: 12 keys.
void BM_MenuBarRun(benchmark::State &state)
{
    vconsole_start(80, 25);
    PullDown pd[5];
    PullDown *menus[6] = {&pd[0], &pd[1], &pd[2], &pd[3], &pd[4], nullptr};
    for (PullDown &p : pd)
        init(&p);
    MenuBar bar;
    menubar_init(&bar, 0x1F, 0x1E, 0x4E, titles, menus);
    const KeyCode script[] = {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_RIGHT,
                              KC_ENTER, KC_RIGHT, KC_RIGHT, KC_LEFT,  KC_ESC,   KC_ESC};
    for (auto _ : state) {
        for (KeyCode k : script)
            vconsole_push_key(k);
        int16_t title, item;
        menubar_run(&bar, &title, &item);
        benchmark::DoNotOptimize(title);
    }
    menubar_close(&bar);
    vconsole_stop();
}
BENCHMARK(BM_MenuBarRun);

} // namespace
