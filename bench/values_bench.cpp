// Costs of the field-value functions that the forms engine calls on every load, set and redraw.
#include <benchmark/benchmark.h>

#include "values/date.h"
#include "values/display.h"
#include "values/validate.h"

namespace
{

// Times date conversion, field validation and display formatting apart from any form or screen.
// The date benchmarks vary their input on every iteration, while the field benchmarks prepare one
// FormField through make_field before the loop and pass it unchanged to each call. Where the field
// type is the benchmark's argument, a switch fills in the value member that goes with it.
void BM_DateToDays(benchmark::State &state)
{
    // 31.12.99 and 12.31.99 cannot both be valid in one order of day and month, and 97 is no leap
    // year, so rejected dates are timed too.
    const char *texts[] = {"01.01.96", "29.02.00", "31.12.99", "12.31.99", "29.02.97"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(date_to_days(texts[i], 1));
        i = (i + 1) % 5;
    }
}
BENCHMARK(BM_DateToDays);

void BM_DaysToDate(benchmark::State &state)
{
    DayNumber day = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(days_to_date(day, 1));
        // Spreads the inputs: 1, 20, 153, 1084 and on. Should the cast bring a result to 0, the
        // sequence restarts at 1.
        day = static_cast<DayNumber>(day * 7 + 13);
        if (day == 0)
            day = 1;
    }
}
BENCHMARK(BM_DaysToDate);

FormField make_field(FieldType type, uint8_t width, uint8_t decimals)
{
    FormField field{};
    field.type = type;
    field.width = width;
    field.decimals = decimals;
    // Must match the number of names between the ^ signs below. Both are set whatever the type, so
    // a choice field needs no further setup.
    field.choice_count = 3;
    field.choice_list = const_cast<char *>("Cash^Card^Cheque");
    return field;
}

// Argument: the field type.
void BM_FieldValidate(benchmark::State &state)
{
    FormField field = make_field(static_cast<FieldType>(state.range(0)), 8, 2);
    field.has_min = field.has_max = 1;
    FieldValue value{};
    switch (field.type) {
    case FT_NUMBER:
        // Number, decimal and date values lie inside their limits, as 4711 does in -1000 to
        // 100000, so both comparisons are passed.
        field.min.number = -1000, field.max.number = 100000, value.number = 4711;
        break;
    case FT_DECIMAL:
        field.min.decimal = -100, field.max.decimal = 1000, value.decimal = 3.25;
        break;
    case FT_TEXT:
        value.text = "Meier";
        break;
    case FT_DATE:
        field.min.date = 36525, field.max.date = 36890, value.date = 36600;
        break;
    default:
        value.choice = 2;
        break;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(field_validate(&value, &field));
}
// DenseRange includes both ends and runs each integer between them, so a type added in that range
// falls into the default case until it gets its own.
BENCHMARK(BM_FieldValidate)->DenseRange(FT_NUMBER, FT_CHOICE);

void BM_FieldValidateWideDecimal(benchmark::State &state)
{
    FormField field = make_field(FT_DECIMAL, 60, 0);
    FieldValue value{};
    // 1e45 has 46 digits before the point, too many for a 64-bit integer but within the width of
    // 60.
    value.decimal = 1e45;
    for (auto _ : state)
        benchmark::DoNotOptimize(field_validate(&value, &field));
}
BENCHMARK(BM_FieldValidateWideDecimal);

// Argument: the field type.
void BM_FieldDisplayText(benchmark::State &state)
{
    FormField field = make_field(static_cast<FieldType>(state.range(0)), 12, 2);
    switch (field.type) {
    case FT_NUMBER:
        field.value.number = -4711;
        break;
    case FT_DECIMAL:
        // Four decimals against the field's two, so the value has more digits than the field's
        // setting.
        field.value.decimal = 1234.5678;
        break;
    case FT_TEXT:
        field.value.text = "Meier";
        break;
    case FT_DATE:
        field.value.date = 36600;
        break;
    case FT_LOGICAL:
        field.style = 2, field.value.logical = 1;
        break;
    default:
        field.value.choice = 2;
        break;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(field_display_text(&field));
}
BENCHMARK(BM_FieldDisplayText)->DenseRange(FT_NUMBER, FT_CHOICE);

} // namespace
