// Values of each shape in a form source. Owns the texts of decimals (the shortest that reads back
// bit for bit, NaNs with their sign and payload) and of dates (YYYY-MM-DD, which no reader takes
// for another day).
#include "form_source/source_values.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "values/date.h"

namespace
{

// The bits of a binary64 NaN: all of the exponent, any fraction but 0 (the top bit of the
// fraction is the quiet bit; "nan" is the quiet NaN without payload).
constexpr uint64_t nan_exponent = 0x7FF0000000000000;
constexpr uint64_t nan_fraction_mask = 0x000FFFFFFFFFFFFF;
constexpr uint64_t quiet_nan_fraction = 0x0008000000000000;

// The bits of a NaN written "nan", "+nan" or "-nan", followed by "(0xHEX)" with the fraction
// bits for a NaN of another payload; false for any other text.
bool nan_bits(std::string_view t, uint64_t *bits)
{
    uint64_t sign = 0;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        sign = t[0] == '-' ? uint64_t{1} << 63 : 0;
        t.remove_prefix(1);
    }
    if (t.substr(0, 3) != "nan")
        return false;
    t.remove_prefix(3);
    uint64_t fraction = quiet_nan_fraction;
    if (!t.empty()) {
        if (t.size() < 5 || t.substr(0, 3) != "(0x" || t.back() != ')')
            return false;
        const std::string_view hex = t.substr(3, t.size() - 4);
        const auto [end, error] =
            std::from_chars(hex.data(), hex.data() + hex.size(), fraction, 16);
        if (error != std::errc() || end != hex.data() + hex.size() || fraction == 0 ||
            fraction > nan_fraction_mask)
            return false;
    }
    *bits = sign | nan_exponent | fraction;
    return true;
}

// The day of a date YYYY-MM-DD; 0 for any other text and for a day outside the range.
DayNumber iso_day(const std::string &t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return 0;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (t[i] < '0' || t[i] > '9')
            return 0;
    return date_join(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)),
                     std::stoi(t.substr(8, 2)));
}

// A date as YYYY-MM-DD (a text or a TOML date), DD.MM.YY, a date word, or a day number; false
// (reported) otherwise.
bool date_word(SourceReader *in, const toml::node &node, const std::string &key, uint16_t *out)
{
    const char *how = "; write YYYY-MM-DD, DD.MM.YY (day first), TODAY, TOMORROW or YESTERDAY";
    if (node.is_integer()) {
        int64_t v = 0;
        if (!in->integer(node, key, 0, DATE_KW_YESTERDAY - 1, &v))
            return false;
        *out = static_cast<uint16_t>(v);
        return true;
    }
    if (const auto *date = node.as_date()) {
        const toml::date d = date->get();
        DayNumber day = date_join(d.year, d.month, d.day);
        if (day == 0 || day >= DATE_KW_YESTERDAY) {
            in->error(node.source(),
                      "'" + key + "': the date lies outside 1900-01-01 to 2079-06-02");
            return false;
        }
        *out = day;
        return true;
    }
    const auto *s = node.as_string();
    if (s == nullptr) {
        in->wrong_kind(node, key,
                       "a date \"YYYY-MM-DD\", \"DD.MM.YY\", \"TODAY\", \"TOMORROW\", "
                       "\"YESTERDAY\" or a day number");
        return false;
    }
    const std::string &t = s->get();
    for (const DateCode &code : date_codes) {
        if (t == code.word) {
            *out = code.code;
            return true;
        }
    }
    bool shape = t.size() == DATE_TEXT_LENGTH && t[2] == '.' && t[5] == '.';
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        shape = shape && t[i] >= '0' && t[i] <= '9';
    DayNumber day = shape ? date_to_days(t.c_str(), DO_DAY_FIRST) : iso_day(t);
    if (day == 0 || day >= DATE_KW_YESTERDAY) {
        in->error(node.source(), "'" + key + "': \"" + t + "\" is not a date" + how);
        return false;
    }
    *out = day;
    return true;
}

// A decimal: a number, or a NaN written as a text to keep its sign and payload; false
// (reported) otherwise.
bool decimal(SourceReader *in, const toml::node &node, const std::string &key, double *out)
{
    if (auto d = node.value<double>(); d && (node.is_floating_point() || node.is_integer())) {
        *out = *d;
        return true;
    }
    const auto *s = node.as_string();
    uint64_t bits = 0;
    if (s != nullptr && nan_bits(s->get(), &bits)) {
        std::memcpy(out, &bits, sizeof bits);
        return true;
    }
    if (s == nullptr)
        in->wrong_kind(node, key, "a number");
    else
        in->error(node.source(), "'" + key + "': \"" + s->get() +
                                     "\" is not a number; a NaN of another sign or payload is "
                                     "written \"-nan\" or \"nan(0x8000000000001)\"");
    return false;
}

// true, false or a byte.
bool logical(SourceReader *in, const toml::node &node, const std::string &key, uint8_t *out)
{
    if (node.is_boolean()) {
        *out = node.as_boolean()->get() ? 1 : 0;
        return true;
    }
    if (node.is_integer())
        return in->byte(node, key, out);
    in->wrong_kind(node, key, "true, false or a byte");
    return false;
}

// The shortest TOML float that reads back as the same double; a NaN other than the plain "nan"
// as the text that keeps its sign and payload.
std::string decimal_text(double v)
{
    if (std::isnan(v)) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        const uint64_t fraction = bits & nan_fraction_mask;
        if (!std::signbit(v) && fraction == quiet_nan_fraction)
            return "nan";
        char payload[24] = "";
        if (fraction != quiet_nan_fraction)
            std::snprintf(payload, sizeof payload, "(0x%" PRIX64 ")", fraction);
        return std::string("\"") + (std::signbit(v) ? "-" : "") + "nan" + payload + "\"";
    }
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    char buf[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    std::string s = buf;
    if (s.find_first_of(".en") == std::string::npos)
        s += ".0";
    return s;
}

std::string date_text(uint16_t day)
{
    for (const DateCode &code : date_codes)
        if (day == code.code)
            return std::string("\"") + code.word + "\"";
    if (day == 0)
        return "0";
    int year = 0, month = 0, day_of_month = 0;
    date_split(day, &year, &month, &day_of_month);
    char text[16];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", year, month, day_of_month);
    return text;
}

} // namespace

bool source_value_read(SourceReader *in, const toml::node &node, const std::string &key,
                       ValueShape shape, FieldValue *out)
{
    switch (shape) {
    case ValueShape::INT32: {
        int64_t v = 0;
        if (!in->integer(node, key, INT32_MIN, INT32_MAX, &v))
            return false;
        out->number = static_cast<int32_t>(v);
        return true;
    }
    case ValueShape::BINARY64:
        return decimal(in, node, key, &out->decimal);
    case ValueShape::DATE_WORD:
        return date_word(in, node, key, &out->date);
    case ValueShape::LOGICAL:
        return logical(in, node, key, &out->logical);
    case ValueShape::ITEM:
        return in->byte(node, key, &out->choice);
    case ValueShape::NONE:
    case ValueShape::TEXT:
        break;
    }
    return false;
}

std::string source_value_text(ValueShape shape, const FieldValue &value)
{
    switch (shape) {
    case ValueShape::INT32:
        return std::to_string(value.number);
    case ValueShape::BINARY64:
        return decimal_text(value.decimal);
    case ValueShape::DATE_WORD:
        return date_text(value.date);
    case ValueShape::LOGICAL:
        return value.logical <= 1 ? (value.logical ? "true" : "false")
                                  : std::to_string(value.logical);
    case ValueShape::ITEM:
        return std::to_string(value.choice);
    case ValueShape::NONE:
    case ValueShape::TEXT:
        break;
    }
    return "";
}

bool source_value_holds(ValueShape shape, const FieldValue &value)
{
    switch (shape) {
    case ValueShape::INT32:
        return value.number != 0;
    case ValueShape::BINARY64: {
        uint64_t bits = 0;
        std::memcpy(&bits, &value.decimal, sizeof bits);
        return bits != 0;
    }
    case ValueShape::DATE_WORD:
        return value.date != 0;
    case ValueShape::LOGICAL:
        return value.logical != 0;
    case ValueShape::ITEM:
        return value.choice != 0;
    case ValueShape::NONE:
    case ValueShape::TEXT:
        break;
    }
    return false;
}
