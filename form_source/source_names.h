// The names that form sources use for colours, frames, field types, styles and flags, and the
// way a written name is matched: case, blanks, '-', '_' and '/' do not matter.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "forms/field_type.h"
#include "ui/console.h"
#include "values/date.h"
#include "values/form_records.h"
#include "values/logical.h"

struct Named {
    const char *name;
    uint8_t value;
};

inline constexpr Named frame_names[] = {{"single", 1}, {"double", 2}, {"blank", 3}};

// The type table's names, in its order.
inline constexpr auto type_names = [] {
    std::array<Named, std::size(field_types)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = {field_types[i].name, field_types[i].type};
    return names;
}();

// Names with a '.' are read but never listed or written.
inline constexpr Named date_order_names[] = {
    {"day-first", DO_DAY_FIRST},
    {"month-first", DO_MONTH_FIRST},
    {"dd.mm.yy", DO_DAY_FIRST},
    {"mm.dd.yy", DO_MONTH_FIRST},
};

inline constexpr Named logical_style_names[] = {
    {"true-false", LS_TRUE_FALSE},
    {"yes-no", LS_YES_NO},
    {"on-off", LS_ON_OFF},
    {"ja-nein", LS_JA_NEIN},
};

inline constexpr Named flag_names[] = {
    {"mark1", FF_MARK1}, {"hidden", FF_HIDDEN}, {"protected", FF_PROTECTED},
    {"mark2", FF_MARK2}, {"mark3", FF_MARK3},
};

// The names of a style byte of that meaning; none when any byte is written as a number.
std::span<const Named> source_style_names(StyleMeaning meaning);

// Lower case, with '-', '_', '/' and runs of blanks made one `joiner` ('-' for styles, ' ' for
// colours).
std::string source_normalise(std::string_view text, char joiner);

// The entry of that exact name; null when there is none.
const Named *source_name_find(std::span<const Named> table, std::string_view name);
// The first name of the value; null when there is none.
const char *source_name_of(std::span<const Named> table, uint8_t value);
// "\"a\", \"b\"" for a message.
std::string source_name_list(std::span<const Named> table);

// The PC colour number of a name ("light grey", "Light-Gray"), -1 for no colour.
int source_colour_number(std::string_view name);
// The attribute as "FOREGROUND on BACKGROUND", or as the number 0xNN when it blinks (bit 7).
std::string source_colour_text(TextAttr attr);
