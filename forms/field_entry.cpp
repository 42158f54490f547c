// Typed text to field values, the one store of a value that a user gave, and the reasons for a
// refusal. Owns the characters that numbers and decimals take, what typing can enter from
// UTF-8, the checks after field_validate (a choice of none, a value that its width cannot show)
// and the wording of every reason but the dates'.
#include "forms/field_entry.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/date_entry.h"
#include "forms/field_type.h"
#include "forms/form.h"
#include "forms/picture_entry.h"
#include "ui/cp437.h"
#include "ui/line_edit.h"
#include "ui/text.h"
#include "values/date.h"
#include "values/display.h"
#include "values/logical.h"
#include "values/validate.h"

using namespace medoffice;

namespace
{

char callback_reason[FIELD_ENTRY_REASON_SIZE]; // set by field_entry_set_callback_reason

std::string upper(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The text without the blanks around it.
std::string trimmed(const char *text)
{
    std::string t = text;
    std::size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool only_digits(const std::string &s)
{
    return s.find_first_not_of("0123456789") == std::string::npos;
}

bool is_point(uint8_t c)
{
    return c == '.' || c == ',';
}

void say(char *reason, std::size_t size, const char *text)
{
    if (size > 0)
        std::snprintf(reason, size, "%s", text);
}

// ---- Numbers and decimals ------------------------------------------------------------------

void number_refusal(const FormField *field, char *reason, std::size_t size)
{
    int64_t low = 0, high = 0;
    field_number_range(field, &low, &high);
    if (low > high)
        say(reason, size, "no number fits this field");
    else
        std::snprintf(reason, size, "must be between %lld and %lld", static_cast<long long>(low),
                      static_cast<long long>(high));
}

// The decimals that the field shows within its width (with its decimals after the point, a
// minus before a negative one) and that its limits let through, as [*low, *high]; false when
// there is none.
bool decimal_range(const FormField *field, double *low, double *high)
{
    int d = field->decimals;
    int whole = field->width - (d > 0 ? d + 1 : 0); // places before the point
    if (whole < 1)
        return false;
    double unit = 1;
    for (int i = 0; i < d; ++i)
        unit /= 10;
    double power = 1;
    for (int i = 0; i < whole - 1; ++i)
        power *= 10;
    *high = power * 10 - unit;
    *low = whole >= 2 ? -(power - unit) : 0;
    if (field->has_min && field->min.decimal > *low)
        *low = field->min.decimal;
    if (field->has_max && field->max.decimal < *high)
        *high = field->max.decimal;
    return *low <= *high;
}

void decimal_refusal(const FormField *field, char *reason, std::size_t size)
{
    double low = 0, high = 0;
    if (!decimal_range(field, &low, &high))
        say(reason, size, "no number fits this field");
    else
        std::snprintf(reason, size, "must be between %.*f and %.*f", field->decimals, low,
                      field->decimals, high);
}

// A number written with thousands separators ("1.234,50", "1.234.567"): two points or more, each
// but the last with three digits after it up to the next; the last is the decimal point when it
// is of the other kind, a separator too when it has three digits after it. One point alone is
// the decimal point ("1.234" has three decimals). The number as it would be typed, without
// them, into *plain.
bool has_thousands(const std::string &t, std::string *plain)
{
    std::size_t first = t.find_first_of(".,");
    if (first == std::string::npos || first == 0 || (first == 1 && t[0] == '-'))
        return false;
    std::size_t last = t.find_last_of(".,");
    bool mixed = t[first] != t[last];
    for (std::size_t at = first; at < last;) {
        std::size_t next = t.find_first_of(".,", at + 1);
        if (next - at != 4 || (t[next] != t[first] && next != last))
            return false;
        at = next;
    }
    std::string whole, rest = t.substr(last + 1);
    for (std::size_t i = 0; i < last; ++i)
        if (!is_point(static_cast<uint8_t>(t[i])))
            whole += t[i];
    if (!only_digits(whole.substr(whole[0] == '-' ? 1 : 0)) || !only_digits(rest))
        return false;
    if (mixed) {
        *plain = whole + "." + rest;
        return true;
    }
    if (first == last || rest.size() != 3)
        return false;
    *plain = whole + rest;
    return true;
}

} // namespace

int field_entry_read_number(const FormField *field, const char *text, FieldValue *value,
                            char *reason, std::size_t size)
{
    std::string t = trimmed(text);
    if (t.empty()) {
        value->number = 0;
        return 1;
    }
    std::size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size() || !only_digits(t.substr(i))) {
        say(reason, size, "not a whole number");
        return 0;
    }
    int64_t n = 0;
    for (; i < t.size(); ++i) {
        n = n * 10 + (t[i] - '0');
        if (n > int64_t{INT32_MAX} + 1) {
            number_refusal(field, reason, size);
            return 0;
        }
    }
    n = t[0] == '-' ? -n : n;
    if (n > INT32_MAX) {
        number_refusal(field, reason, size);
        return 0;
    }
    value->number = static_cast<int32_t>(n);
    return 1;
}

int field_entry_read_decimal(const FormField *field, const char *text, FieldValue *value,
                             char *reason, std::size_t size)
{
    std::string t = trimmed(text);
    if (t.empty()) {
        value->decimal = 0.0;
        return 1;
    }
    std::string plain;
    if (has_thousands(t, &plain)) {
        std::snprintf(reason, size, "type it without thousands separators: %s", plain.c_str());
        return 0;
    }
    std::size_t start = t[0] == '-' ? 1 : 0;
    std::size_t point = t.find_first_of(".,", start);
    std::string whole =
        t.substr(start, point == std::string::npos ? std::string::npos : point - start);
    std::string fraction = point == std::string::npos ? "" : t.substr(point + 1);
    if (!only_digits(whole) || !only_digits(fraction) || whole.size() + fraction.size() == 0) {
        say(reason, size, "not a number");
        return 0;
    }
    if (fraction.size() > field->decimals) {
        if (field->decimals == 0)
            say(reason, size, "must be a whole number");
        else
            std::snprintf(reason, size, "at most %d decimal place%s", field->decimals,
                          field->decimals == 1 ? "" : "s");
        return 0;
    }
    if (point != std::string::npos)
        t[point] = '.';
    // Read in the C locale, correctly rounded (strtod_l: std::from_chars of a double would link
    // in the maths library for its long double form's rounding mode).
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    char *end = nullptr;
    errno = 0;
    double v = c_locale != locale_t{} ? strtod_l(t.c_str(), &end, c_locale) : 0;
    if (c_locale == locale_t{} || errno == ERANGE || end != t.c_str() + t.size()) {
        decimal_refusal(field, reason, size);
        return 0;
    }
    value->decimal = v;
    return 1;
}

int field_entry_read_text(const FormField *field, const char *text, FieldValue *value, char *reason,
                          std::size_t size)
{
    Picture picture;
    if (!picture_of(field, &picture)) {
        value->text = text;
        return 1;
    }
    // Typed into the picture; the value held until the next read.
    static std::string pictured;
    std::string read;
    if (picture_entry_read(field, text, &read, reason, size) != 1)
        return 0;
    pictured = read;
    value->text = pictured.c_str();
    return 1;
}

uint8_t field_entry_logical_word(const FormField *field, const char *text)
{
    LogicalStyle language = field->additions.language == FORM_LANGUAGE_DE ? LS_JA_NEIN : 0;
    return logical_parse_typed(text, field->style, language);
}

int field_entry_read_logical(const FormField *field, const char *text, FieldValue *value,
                             char *reason, std::size_t size)
{
    uint8_t v = field_entry_logical_word(field, trimmed(text).c_str());
    if (v == 0 || v == 1) {
        value->logical = v;
        return 1;
    }
    if (field->style >= LS_TRUE_FALSE && field->style <= LS_JA_NEIN) {
        std::string yes = logical_text(1, field->style, 5);
        std::string no = logical_text(0, field->style, 5);
        std::snprintf(reason, size, "must be %s or %s", yes.c_str(), no.c_str());
    } else {
        say(reason, size, "must be TRUE or FALSE");
    }
    return 0;
}

int field_entry_read_choice(const FormField *field, const char *text, FieldValue *value,
                            char *reason, std::size_t size)
{
    if (trimmed(text).empty()) {
        value->choice = 0;
        return 1;
    }
    const char *list = field->choice_list != nullptr ? field->choice_list : "";
    std::string wanted = upper(text);
    int loose = 0;
    for (int n = 1; n <= field->choice_count; ++n) {
        const char *item = choice_item(static_cast<uint16_t>(n - 1), CHOICE_SEPARATOR, list);
        if (std::strcmp(item, text) == 0) {
            value->choice = static_cast<uint8_t>(n);
            return 1;
        }
        if (loose == 0 && upper(item) == wanted)
            loose = n;
    }
    if (loose == 0) {
        say(reason, size, "not one of the items");
        return 0;
    }
    value->choice = static_cast<uint8_t>(loose);
    return 1;
}

TextChar field_entry_accept_number(const LineEditField *f, TextChar ch, void *)
{
    if (ch < 0x80 && is_digit(static_cast<char>(ch)))
        return ch;
    // A minus at the start only, and in insert mode not before another one.
    bool minus_free = !insert_mode || f->m == 0 || f->line[0] != '-';
    return ch == '-' && f->p == 0 && minus_free ? ch : 0;
}

TextChar field_entry_accept_decimal(const LineEditField *f, TextChar ch, void *context)
{
    if (ch >= 0x80 || !is_point(static_cast<uint8_t>(ch)))
        return field_entry_accept_number(f, ch, context);
    // One point: another one elsewhere refuses it (in overwrite mode the one typed over goes).
    for (int i = 0; i < f->m; ++i)
        if (f->line[i] < 0x80 && is_point(static_cast<uint8_t>(f->line[i])) &&
            (insert_mode || i != f->p))
            return 0;
    return ch;
}

TextChar field_entry_accept_text(const LineEditField *, TextChar ch, void *context)
{
    // A field of code page 437 takes its glyphs from 0x20; the backend has refused what may not
    // be shown.
    const auto *field = static_cast<const FormField *>(context);
    if (field == nullptr || field->text_kind == FIELD_TEXT_UTF8)
        return ch;
    int byte = text_char_to_cp437(ch);
    return byte >= 0x20 ? ch : 0;
}

void field_entry_text(const FormField *field, char *out)
{
    const FieldTypeInfo *info = field_type_info(field->type);
    if (info != nullptr && info->value == ValueShape::TEXT) {
        std::snprintf(out, FIELD_ENTRY_TEXT_SIZE, "%s",
                      field->value.text != nullptr ? field->value.text : "");
        return;
    }
    if (info != nullptr && info->entry == EntryKind::DATE) {
        std::snprintf(out, FIELD_ENTRY_TEXT_SIZE, "%s",
                      date_entry_text(field->value.date, date_entry_layout(field)));
        return;
    }
    std::snprintf(out, FIELD_ENTRY_TEXT_SIZE, "%s", trimmed(field_display_text(field)).c_str());
}

namespace
{

// Why a grapheme of a text given to a field, at byte i (0-based) of it, cannot be typed: a control
// character by its name, another refusal of ui/text.h by its reason. False when it can.
bool refused_grapheme(const char *utf8, std::size_t n, std::size_t i, TextGrapheme g, char *reason,
                      std::size_t reason_size)
{
    static constexpr struct {
        uint32_t cp;
        const char *name;
    } named_controls[] = {
        {0x09, "a tab"}, {0x0A, "a line break"}, {0x0D, "a line break"}, {0x1B, "Esc"}};
    uint32_t cp = 0;
    if (text_code_point(utf8 + i, n - i, &cp) == 0) {
        std::snprintf(reason, reason_size, "not UTF-8: byte %zu is 0x%02X", i + 1,
                      static_cast<uint8_t>(utf8[i]));
        return true;
    }
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
        const char *name = nullptr;
        for (const auto &c : named_controls)
            if (c.cp == cp)
                name = c.name;
        char control[40];
        std::snprintf(control, sizeof control, "the control character U+%04X",
                      static_cast<unsigned>(cp));
        std::snprintf(reason, reason_size, "%s (byte %zu) cannot be typed into a field",
                      name != nullptr ? name : control, i + 1);
        return true;
    }
    if (g.refusal == TEXT_OK)
        return false;
    std::snprintf(reason, reason_size, "U+%04X (byte %zu) is refused: %s",
                  static_cast<unsigned>(cp), i + 1, text_refusal_reason(g.refusal));
    return true;
}

// Why a character of an NFC text (at byte i) cannot go into a field of code page 437, as its
// byte, into *byte; false when it cannot: code page 437 lacks it, or has it only as the glyph of
// a control byte.
bool cp437_of(const char *nfc, std::size_t i, TextGrapheme g, char *byte, char *reason,
              std::size_t reason_size)
{
    char one[4];
    int refusal = TEXT_OK;
    std::size_t at = 0;
    std::string shown(nfc + i, g.length);
    if (text_to_cp437(nfc + i, g.length, one, sizeof one, &refusal, &at) != 1) {
        // The first code point without a glyph: a mark that no letter composes with, say.
        uint32_t cp = 0;
        for (std::size_t k = 0, n = 0; k < g.length; k += n) {
            n = text_code_point(nfc + i + k, g.length - k, &cp);
            if (n == 0 || cp437_from_unicode(cp) < 0)
                break;
        }
        std::snprintf(reason, reason_size, "%s (U+%04X) is not a character of code page 437",
                      shown.c_str(), static_cast<unsigned>(cp));
        return false;
    }
    if (static_cast<uint8_t>(one[0]) < 0x20) {
        uint32_t cp = 0;
        text_code_point(nfc + i, g.length, &cp);
        std::snprintf(reason, reason_size, "%s (U+%04X) cannot be typed into a field",
                      shown.c_str(), static_cast<unsigned>(cp));
        return false;
    }
    *byte = one[0];
    return true;
}

} // namespace

int field_entry_typed(const FormField *field, const char *utf8, char *out, std::size_t size,
                      char *reason, std::size_t reason_size)
{
    const std::size_t n = std::strlen(utf8);
    const bool note = field->type == FT_TEXT && field->additions.lines >= 2;
    for (std::size_t i = 0; i < n;) {
        if (note && utf8[i] == '\n') { // a note's line break
            ++i;
            continue;
        }
        TextGrapheme g = text_next(utf8 + i, n - i);
        if (refused_grapheme(utf8, n, i, g, reason, reason_size))
            return 0;
        i += g.length;
    }
    std::string nfc(3 * n + 1, '\0'); // NFC takes at most three times the bytes
    long length = text_nfc(utf8, n, nfc.data(), nfc.size());
    nfc.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    std::string typed;
    const bool cp437_field = field->text_kind != FIELD_TEXT_UTF8;
    for (std::size_t i = 0; i < nfc.size();) {
        TextGrapheme g = text_next(nfc.data() + i, nfc.size() - i);
        char byte = 0;
        if (cp437_field && !cp437_of(nfc.data(), i, g, &byte, reason, reason_size))
            return 0;
        if (text_mode() == TEXT_CP437)
            typed += byte;
        else
            typed.append(nfc, i, g.length);
        i += g.length;
    }
    if (typed.size() >= size) {
        say(reason, reason_size, "too long");
        return 0;
    }
    std::memcpy(out, typed.c_str(), typed.size() + 1);
    return 1;
}

int field_entry_read(const FormField *field, const char *text, FieldValue *value, char *reason,
                     std::size_t size)
{
    const FieldTypeInfo *info = field_type_editable(field);
    if (info == nullptr) {
        say(reason, size, "cannot be changed");
        return 0;
    }
    FieldValue v = *value;
    if (info->read(field, text, &v, reason, size) != 1)
        return 0;
    *value = v;
    return 1;
}

bool field_entry_empty(const FormField *field, const FieldValue &value)
{
    switch (field->type) {
    case FT_TEXT:
        return value.text == nullptr || value.text[0] == 0;
    case FT_DATE:
        return value.date == 0;
    case FT_CHOICE:
        return value.choice == 0;
    default:
        return false;
    }
}

bool field_entry_holds_nothing(const FormField *field)
{
    return field->additions.is_empty != 0 || field_entry_empty(field, field->value);
}

int field_entry_store(Form *form, int16_t number, const FieldValue *value, char *reason,
                      std::size_t size)
{
    if (form == nullptr || form->state == FS_EMPTY || number < 1 || number > form->field_count) {
        say(reason, size, "cannot be changed");
        return 0;
    }
    FormField *field = form->fields[number - 1];
    const FieldTypeInfo *info = field_type_editable(field);
    if (info == nullptr || (field->flags & FF_PROTECTED) != 0) {
        say(reason, size, "cannot be changed");
        return 0;
    }
    FieldValue candidate = *value;
    if (field->additions.required != 0 && field_entry_empty(field, candidate)) {
        say(reason, size, FIELD_ENTRY_MISSING);
        return 0;
    }
    callback_reason[0] = 0;
    auto vetoed = [&] {
        say(reason, size, callback_reason[0] != 0 ? callback_reason : "not accepted");
        return 0;
    };
    if (info->entry == EntryKind::CHOICE && candidate.choice == 0) {
        // None is no item, which field_validate refuses; a form may hold it, and a user may
        // choose it again.
        if (field->on_change != nullptr && field->on_change(number, &candidate) == 0)
            return vetoed();
        if (candidate.choice == 0) {
            field->value.choice = 0;
            form_draw_field(form, static_cast<uint16_t>(number - 1));
            return 1;
        }
    }
    FormField shown = *field;
    shown.value = candidate;
    auto room = static_cast<std::size_t>(field_shown_width(info, *field));
    if (field_validate(&candidate, field) == 0 ||
        field_text_columns(field, field_display_text(&shown)) > static_cast<int>(room)) {
        field_entry_refusal(field, reason, size);
        return 0;
    }
    callback_reason[0] = 0;
    if (form_set_field(form, number, &candidate) != 1) {
        if (field_validate(&candidate, field) == 0)
            field_entry_refusal(field, reason, size);
        else
            return vetoed();
        return 0;
    }
    return 1;
}

int field_entry_set_text(Form *form, int16_t number, const char *text, char *reason,
                         std::size_t size)
{
    if (form == nullptr || form->state == FS_EMPTY || number < 1 || number > form->field_count) {
        say(reason, size, "cannot be changed");
        return 0;
    }
    const FormField *field = form->fields[number - 1];
    const FieldTypeInfo *info = field_type_editable(field);
    std::string typed = text;
    if (info != nullptr && info->entry == EntryKind::LINE)
        typed.erase(typed.find_last_not_of(' ') + 1);
    if (field->additions.may_be_empty != 0 && typed.find_first_not_of(' ') == std::string::npos) {
        // Nothing typed into a field that may be empty: no value, which no limit concerns.
        if (field->additions.required != 0) {
            say(reason, size, FIELD_ENTRY_MISSING);
            return 0;
        }
        FormField *stored = form->fields[number - 1];
        stored->value = FieldValue{};
        stored->additions.is_empty = 1;
        form_draw_field(form, static_cast<uint16_t>(number - 1));
        return 1;
    }
    FieldValue value = field->value;
    if (field_entry_read(field, typed.c_str(), &value, reason, size) != 1)
        return 0;
    return field_entry_store(form, number, &value, reason, size);
}

void field_entry_refuse_number(const FormField *field, char *reason, std::size_t size)
{
    number_refusal(field, reason, size);
}

void field_entry_refuse_decimal(const FormField *field, char *reason, std::size_t size)
{
    decimal_refusal(field, reason, size);
}

void field_entry_refuse_text(const FormField *field, char *reason, std::size_t size)
{
    // Text of any script is counted in columns: a wide character takes two.
    std::snprintf(reason, size, "at most %d %s", field->width,
                  field->text_kind == FIELD_TEXT_UTF8 ? "columns" : "characters");
}

void field_entry_refuse_choice(const FormField *, char *reason, std::size_t size)
{
    say(reason, size, "choose one of the items");
}

void field_entry_refusal(const FormField *field, char *reason, std::size_t size)
{
    const FieldTypeInfo *info = field_type_info(field->type);
    if (info != nullptr && info->refusal != nullptr)
        info->refusal(field, reason, size);
    else
        say(reason, size, info != nullptr ? "not accepted" : "cannot be changed");
}

void field_entry_set_callback_reason(const char *reason)
{
    std::snprintf(callback_reason, sizeof callback_reason, "%s", reason != nullptr ? reason : "");
}

const char *field_entry_callback_reason()
{
    return callback_reason;
}
