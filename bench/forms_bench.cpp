// Loading forms of 1, 32 and 128 fields (the largest the engine takes) of every type, written once
// to a temporary file and loaded through the FORMS lookup, then released; and a field set with its
// redraw on an open form, at 80 x 25 and 132 x 60.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "forms/form.h"
#include "tests/form_bytes.h"
#include "ui/virtual_console.h"

namespace
{

// A form of `fields` fields, the six types in turn, four to a row.
FormBytes form_of(int fields)
{
    FormBytes f(static_cast<uint16_t>(fields), 0x1F, 80, 24, 2);
    for (int i = 0; i < fields; ++i) {
        std::string name = "f" + std::to_string(i);
        auto col = static_cast<uint8_t>(1 + (i % 4) * 19);
        auto row = static_cast<uint8_t>(1 + (i / 4) % 22);
        switch (i % 6) {
        case 0:
            f.record(FieldRecord(name.c_str(), FT_NUMBER, 6).at(col, row).int32(40, i));
            break;
        case 1:
            f.record(FieldRecord(name.c_str(), FT_DECIMAL, 8).at(col, row).byte(11, 2).real(40, i));
            break;
        case 2:
            f.record(FieldRecord(name.c_str(), FT_TEXT, 16).at(col, row).byte(17, 1).byte(18, 1))
                .init_text("initial text", 16)
                .counted("an extra text for the user");
            break;
        case 3:
            f.record(FieldRecord(name.c_str(), FT_DATE, 8)
                         .at(col, row)
                         .byte(12, 1)
                         .byte(16, 1)
                         .word(22, DATE_KW_TOMORROW)
                         .word(40, DATE_KW_TODAY));
            break;
        case 4:
            f.record(FieldRecord(name.c_str(), FT_LOGICAL, 3).at(col, row).byte(12, 2));
            break;
        default:
            f.record(FieldRecord(name.c_str(), FT_CHOICE, 10).at(col, row).byte(40, 1).byte(41, 3))
                .counted("Cash^Card^Invoice");
            break;
        }
    }
    return f;
}

void BM_FormLoad(benchmark::State &state)
{
    auto fields = static_cast<int>(state.range(0));
    char dir[] = "/tmp/forms_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string path = std::string(dir) + "/large.CFO";
    FormBytes file = form_of(fields);
    if (!file.write(path)) {
        state.SkipWithError("cannot write the form file");
        return;
    }
    setenv("FORMS", dir, 1);
    for (auto _ : state) {
        Form form{};
        if (form_load(&form, "large") != 1) {
            state.SkipWithError("the form did not load");
            break;
        }
        benchmark::DoNotOptimize(form.fields[fields - 1]);
        form_release(&form);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(file.bytes.size()));
    unsetenv("FORMS");
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_FormLoad)->Arg(1)->Arg(32)->Arg(FORM_MAX_FIELDS);

// The same form read from an open file, without the lookup and the open.
void BM_FormFileRead(benchmark::State &state)
{
    FormBytes file = form_of(static_cast<int>(state.range(0)));
    std::FILE *stream = file.stream();
    for (auto _ : state) {
        Form form{};
        if (form_file_read(stream, &form, nullptr) != 1) {
            state.SkipWithError("the form was not read");
            break;
        }
        form_release(&form);
    }
    std::fclose(stream);
}
BENCHMARK(BM_FormFileRead)->Arg(1)->Arg(32)->Arg(FORM_MAX_FIELDS);

// A number field and a text field of an open 128-field form set in turn, each redrawn.
void BM_FormFieldSetAndRedraw(benchmark::State &state)
{
    vconsole_start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FormBytes file = form_of(FORM_MAX_FIELDS);
    std::FILE *stream = file.stream();
    Form form{};
    if (form_file_read(stream, &form, nullptr) != 1 || form_open(&form, 1, 1) != 1) {
        state.SkipWithError("the form did not open");
        std::fclose(stream);
        vconsole_stop();
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        FieldValue number{};
        number.number = n++ % 1000;
        FieldValue text{};
        text.text = (n & 1) != 0 ? "Smith" : "Jones";
        benchmark::DoNotOptimize(form_set_field(&form, 1, &number));
        benchmark::DoNotOptimize(form_set_field(&form, 3, &text));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
    form_release(&form);
    std::fclose(stream);
    vconsole_stop();
}
BENCHMARK(BM_FormFieldSetAndRedraw)->Args({80, 25})->Args({132, 60});

} // namespace
