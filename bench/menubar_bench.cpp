// A move between titles of the menu bar on the virtual console, at 80 x 25 and 132 x 60: a run of
// ten Rights and an Esc, counted per key (the bar is drawn once per run).
#include <benchmark/benchmark.h>

#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/virtual_console.h"

namespace
{

const char *items[] = {"Patient", "Staff", "Doctors", nullptr};
const char *titles[] = {"Records",    "Finance", "Load/Store", "Invoices",
                        "Statistics", "LOGOUT",  nullptr};

void BM_MenuBarMove(benchmark::State &state)
{
    vconsole_start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    PullDown pd[5];
    PullDown *menus[6] = {&pd[0], &pd[1], &pd[2], &pd[3], &pd[4], nullptr};
    for (PullDown &p : pd)
        pulldown_init(&p, "Menu", 0x3E, 0x31, 0x5F, 0x1F, 0x57, 99, 2, items);
    MenuBar bar;
    menubar_init(&bar, 0x1F, 0x1E, 0x4E, titles, menus);
    constexpr int rights = 10;
    for (auto _ : state) {
        for (int i = 0; i < rights; ++i)
            vconsole_push_key(KC_RIGHT);
        vconsole_push_key(KC_ESC);
        int16_t title = 0, item = 0;
        menubar_run(&bar, &title, &item);
        benchmark::DoNotOptimize(title);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (rights + 1));
    menubar_close(&bar);
    vconsole_stop();
}
BENCHMARK(BM_MenuBarMove)->Args({80, 25})->Args({132, 60});

} // namespace
