// The terminal writer and key decoder without a terminal: presenting a grid after a highlight
// move and after a change of every cell, at 80 x 25 and 132 x 60, and decoding a burst of keys.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/xterm_caps.h"
#include "ui/key_decoder_int.h"
#include "ui/keys.h"
#include "ui/term_writer_int.h"

namespace
{

// A screen of text in the program's colours, with a 13-cell highlight on one of six lines.
struct Screen {
    int cols, rows;
    std::vector<ScreenCell> cells;
    Screen(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c * r))
    {
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = {static_cast<TextChar>('A' + i % 26), 0x5F, CELL_NARROW, 0};
    }
    void highlight(int line, uint8_t attr)
    {
        for (int c = 8; c < 21; ++c)
            cells[static_cast<size_t>((2 + line) * cols + c)].attr = attr;
    }
};

// One highlight move (two lines of 13 cells change colour) presented.
void BM_WriterPresentMove(benchmark::State &state)
{
    Screen s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TermWriter w(xterm_caps());
    w.set_size(s.cols, s.rows);
    benchmark::DoNotOptimize(w.present(s.cells.data(), 1, 1, 0x20, 0));
    int line = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        s.highlight(line, 0x5F);
        line = (line + 1) % 6;
        s.highlight(line, 0x1F);
        bytes += w.present(s.cells.data(), 1, 1, 0x20, 0).size();
    }
    state.counters["bytes_per_move"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriterPresentMove)->Args({80, 25})->Args({132, 60});

// Every cell changed (a new screen in another colour) presented.
void BM_WriterPresentAllChanged(benchmark::State &state)
{
    Screen s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TermWriter w(xterm_caps());
    w.set_size(s.cols, s.rows);
    benchmark::DoNotOptimize(w.present(s.cells.data(), 1, 1, 0x20, 0));
    uint8_t attr = 0x1F;
    size_t bytes = 0;
    for (auto _ : state) {
        attr = attr == 0x1F ? 0x5F : 0x1F;
        for (ScreenCell &c : s.cells)
            c.attr = attr;
        bytes += w.present(s.cells.data(), 1, 1, 0x20, 0).size();
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriterPresentAllChanged)->Args({80, 25})->Args({132, 60});

// 200 Downs typed ahead in one read, decoded to keys.
void BM_DecoderBurstOf200Downs(benchmark::State &state)
{
    std::string burst;
    for (int i = 0; i < 200; ++i)
        burst += "\x1bOB";
    KeyDecoder d;
    d.add_builtin();
    for (auto _ : state) {
        d.feed(burst.data(), burst.size());
        KeyCode key = 0;
        while (d.take(&key, false) == KeyDecoder::KEY)
            benchmark::DoNotOptimize(key);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200);
}
BENCHMARK(BM_DecoderBurstOf200Downs);

} // namespace
