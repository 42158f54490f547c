// A highlight move in a shown pull-down on the virtual console, at 80 x 25 and 132 x 60: a run
// of ten Downs and an Esc, counted per key.
#include <benchmark/benchmark.h>

#include "ui/keys.h"
#include "ui/pulldown.h"
#include "ui/virtual_console.h"

namespace
{

const char *items[] = {"Patient",     "Staff",   "Doctors", "Suppliers",
                       "Appointment", "Invoice", nullptr};

void BM_PullDownHighlightMove(benchmark::State &state)
{
    vconsole_start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    PullDown pd;
    pulldown_init(&pd, "Records", 0x3E, 0x31, 0x5F, 0x1F, 0x57, PD_END_ESC, 2, items);
    pulldown_show(&pd, 7, 2);
    constexpr int downs = 10;
    for (auto _ : state) {
        for (int i = 0; i < downs; ++i)
            vconsole_push_key(KC_DOWN);
        vconsole_push_key(KC_ESC);
        benchmark::DoNotOptimize(pulldown_run(&pd));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (downs + 1));
    pulldown_hide(&pd);
    vconsole_stop();
}
BENCHMARK(BM_PullDownHighlightMove)->Args({80, 25})->Args({132, 60});

} // namespace
