// The entry loop: the editable fields in file order, the keys that move between them, accept and
// cancel, one field edited at a time by its type's rules (texts, numbers and decimals on the line
// editor's steps with a filter, dates as a mask of places or a word, logical and choice fields
// by a value stepped in place), the pick list of a choice field, and the message line that says
// why a value is refused. The values at the start are kept so that Esc can put them back.
#include "forms/form_edit.h"

#include <cstdio>
#include <cstring>

#include "forms/field_entry.h"
#include "forms/form.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/mem.h"
#include "values/date.h"
#include "values/logical.h"
#include "values/validate.h"

using namespace medoffice;

namespace
{

constexpr TextAttr MESSAGE_ATTR = 0x4F; // bright white on red

char callback_reason[FIELD_ENTRY_REASON_SIZE]; // set by form_edit_refusal

// The message line: where it is while shown and the cells it covers.
struct Message {
    bool shown = false;
    int row = 0, left = 0, right = 0; // absolute
    ConsoleCell under[CONSOLE_MAX_COLUMNS];
};

// The field being edited.
struct Current {
    int index = -1;                  // into Loop::editable; -1 when the form has none
    FormField *field = nullptr;      // null when the form has no editable field
    int16_t number = 0;              // 1-based
    int x0 = 0, y0 = 0;              // its first cell on the screen
    LineEditField edit;              // numbers, decimals, texts, dates
    char initial[LINE_EDIT_MAX + 1]; // the work line on entry, to tell a change
    bool fresh = false;              // number or decimal not yet touched: typing replaces it
    FieldValue candidate{};          // logical and choice fields
    DayNumber day = 0;               // a date: the day its work line shows when it shows one
                                     // that a year of two digits cannot tell (15 for 1915)
};

struct Loop {
    Form *form = nullptr;
    HelpProc help = nullptr;
    int16_t editable[FORM_MAX_FIELDS]; // 1-based field numbers
    int count = 0;
    FieldValue saved[FORM_MAX_FIELDS]; // every field's value at the start
    char *saved_texts = nullptr;       // the texts of text fields, width + 1 bytes each; owned
    int columns = 0, rows = 0;         // the screen
    Current at;
    Message message;

    Loop() = default;
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;
    ~Loop() { mem_free(saved_texts); } // also when a key read ends the loop by an exception
};

bool is_text_edited(const FormField *field)
{
    return field->type == FT_NUMBER || field->type == FT_DECIMAL || field->type == FT_TEXT ||
           field->type == FT_DATE;
}

bool is_usable(const FormField *field)
{
    return field->type >= FT_NUMBER && field->type <= FT_CHOICE;
}

bool is_digit(uint8_t ch)
{
    return ch >= '0' && ch <= '9';
}

uint8_t upper(uint8_t ch)
{
    return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
}

TextAttr field_attr(const FormField *field)
{
    uint8_t background = static_cast<uint8_t>(field->attr >> 4 & 7);
    return field->flags & FF_HIDDEN ? static_cast<TextAttr>(background * 17) : field->attr;
}

// ---- The values at the start --------------------------------------------------------------

bool save_values(Loop &loop)
{
    const Form *form = loop.form;
    std::size_t bytes = 0;
    for (uint16_t i = 0; i < form->field_count; ++i)
        if (form->fields[i]->type == FT_TEXT)
            bytes += std::size_t{form->fields[i]->width} + 1;
    if (bytes > 0) {
        loop.saved_texts = static_cast<char *>(mem_alloc(bytes));
        if (loop.saved_texts == nullptr)
            return false;
    }
    char *text = loop.saved_texts;
    for (uint16_t i = 0; i < form->field_count; ++i) {
        const FormField *field = form->fields[i];
        loop.saved[i] = field->value;
        if (field->type == FT_TEXT) {
            const char *value = field->value.text != nullptr ? field->value.text : "";
            std::size_t length = strnlen(value, field->width);
            std::memcpy(text, value, length);
            text[length] = 0;
            text += field->width + 1;
        }
    }
    return true;
}

void restore_values(Loop &loop)
{
    Form *form = loop.form;
    const char *text = loop.saved_texts;
    for (uint16_t i = 0; i < form->field_count; ++i) {
        FormField *field = form->fields[i];
        if (field->type == FT_TEXT) {
            if (field->value.text != nullptr)
                std::memcpy(const_cast<char *>(field->value.text), text, std::strlen(text) + 1);
            text += field->width + 1;
        } else {
            field->value = loop.saved[i];
        }
        form_draw_field(form, i);
    }
}

// ---- Where the cursor goes ----------------------------------------------------------------

void place_cursor(const Loop &loop)
{
    const Current &at = loop.at;
    if (at.field == nullptr)
        return;
    if (is_text_edited(at.field))
        console_goto(at.edit.x0 + at.edit.p, at.edit.y0);
    else
        console_goto(at.x0, at.y0);
}

void show_cursor_shape(const Loop &loop)
{
    const Current &at = loop.at;
    if (at.field == nullptr)
        set_cursor_shape(CS_HIDDEN);
    else
        set_cursor_shape(is_text_edited(at.field) && insert_mode ? CS_INSERT : CS_NORMAL);
}

// ---- The message line ---------------------------------------------------------------------

bool row_has_field(const Form *form, int row)
{
    for (uint16_t i = 0; i < form->field_count; ++i)
        if (form->fields[i]->row == row)
            return true;
    return false;
}

// The row below the form; else the lowest row inside it that holds no field; else the row above
// it; else its bottom frame line. Inside the frame the line keeps to the inside's columns.
void message_place(const Loop &loop, int length, Message *m)
{
    const Form *form = loop.form;
    int left = form->col, right = form->col + form->width - 1;
    int row = 0;
    if (form->row + form->height <= loop.rows) {
        row = form->row + form->height;
    } else {
        for (int r = form->height - 2; r >= 1 && row == 0; --r)
            if (!row_has_field(form, r)) {
                row = form->row + r;
                ++left;
                --right;
            }
        if (row == 0)
            row = form->row > 1 ? form->row - 1 : form->row + form->height - 1;
    }
    // A reason longer than the form's width widens the line as far as the screen allows.
    if (right - left + 1 < length) {
        right = left + length - 1 <= loop.columns ? left + length - 1 : loop.columns;
        left = right - length + 1 >= 1 ? right - length + 1 : 1;
    }
    m->row = row;
    m->left = left;
    m->right = right;
}

void clear_message(Loop &loop)
{
    Message &m = loop.message;
    if (!m.shown)
        return;
    console_restore_rect(m.left, m.row, m.right, m.row, m.under);
    m.shown = false;
}

void show_message(Loop &loop, const char *reason)
{
    clear_message(loop);
    Message &m = loop.message;
    message_place(loop, static_cast<int>(std::strlen(reason)) + 2, &m);
    if (console_save_rect(m.left, m.row, m.right, m.row, m.under) == 0)
        return;
    char line[CONSOLE_MAX_COLUMNS + 1];
    std::snprintf(line, sizeof line, " %-*.*s", m.right - m.left, m.right - m.left, reason);
    console_set_attr(MESSAGE_ATTR);
    put_text_at(m.left, m.row, line);
    m.shown = true;
}

void refuse(Loop &loop, const char *reason)
{
    beep();
    show_message(loop, reason);
}

// ---- Entering a field ---------------------------------------------------------------------

// The columns a field is edited in: its width (a date's 8; a number's or decimal's text where it
// is wider), within the form's rectangle up to the right frame column and with the cursor's
// column after them on the screen; none for a field outside the rectangle or a form without an
// inside.
int edit_width(const Loop &loop, const FormField *field, const char *text)
{
    const Form *form = loop.form;
    if (form->width < 3 || form->height < 3 || field->col > form->width - 1 ||
        field->row > form->height - 1)
        return 0;
    int width = field->type == FT_DATE ? int{DATE_TEXT_LENGTH} : int{field->width};
    int length = static_cast<int>(std::strlen(text));
    if (field->type != FT_TEXT && length > width)
        width = length;
    int room = form->width - field->col;
    int x0 = form->col + field->col;
    if (x0 + room > loop.columns)
        room = loop.columns - x0;
    if (width > room)
        width = room;
    return width < 0 ? 0 : width > int{LINE_EDIT_MAX} ? int{LINE_EDIT_MAX} : width;
}

uint8_t accept_number(const LineEditField *f, uint8_t ch, void *)
{
    if (is_digit(ch))
        return ch;
    bool minus_free = !insert_mode || f->m == 0 || f->line[0] != '-';
    return ch == '-' && f->p == 0 && minus_free ? ch : 0;
}

uint8_t accept_decimal(const LineEditField *f, uint8_t ch, void *context)
{
    if (ch != '.' && ch != ',')
        return accept_number(f, ch, context);
    // One point: another one elsewhere refuses it (in overwrite mode the one typed over goes).
    for (int i = 0; i < f->m; ++i)
        if ((f->line[i] == '.' || f->line[i] == ',') && (insert_mode || i != f->p))
            return 0;
    return ch;
}

// A date's word: letters, in capitals.
uint8_t accept_letter(const LineEditField *, uint8_t ch, void *)
{
    uint8_t c = upper(ch);
    return c >= 'A' && c <= 'Z' ? c : 0;
}

void enter_field(Loop &loop, int index)
{
    Current &at = loop.at;
    at.index = index;
    at.number = loop.editable[index];
    at.field = loop.form->fields[at.number - 1];
    at.x0 = loop.form->col + at.field->col;
    at.y0 = loop.form->row + at.field->row;
    at.fresh = false;
    console_set_attr(field_attr(at.field));
    console_goto(at.x0, at.y0);
    if (is_text_edited(at.field)) {
        char text[FIELD_ENTRY_TEXT_SIZE];
        field_entry_text(at.field, text);
        line_edit_start(&at.edit, text, edit_width(loop, at.field, text));
        std::memcpy(at.initial, at.edit.line, static_cast<size_t>(at.edit.m));
        if (at.field->type == FT_NUMBER)
            at.edit.accept = accept_number;
        else if (at.field->type == FT_DECIMAL)
            at.edit.accept = accept_decimal;
        at.fresh = at.field->type == FT_NUMBER || at.field->type == FT_DECIMAL;
        at.day = at.field->type == FT_DATE ? at.field->value.date : 0;
    } else {
        at.candidate = at.field->value;
        set_cursor_shape(CS_NORMAL);
    }
}

// ---- Leaving a field ----------------------------------------------------------------------

// The value of the work line's text. A date that still shows the day it was given (on entry, by
// + or -, by a paste) is that very day, and one whose year was left as it was keeps that day's
// century, whatever the window of typed years would make of its two digits (15 for 1915).
bool read_work_line(const Current &at, const char *text, FieldValue *value, char *reason)
{
    if (at.field->type != FT_DATE)
        return field_entry_read(at.field, text, value, reason, FIELD_ENTRY_REASON_SIZE) == 1;
    const char *shown = at.day != 0 ? days_to_date(at.day, at.field->style) : FIELD_ENTRY_NO_DATE;
    if (std::strcmp(text, shown) == 0) {
        value->date = at.day;
        return true;
    }
    bool same_year = at.day != 0 && std::strncmp(text + 6, shown + 6, 2) == 0;
    if (field_entry_read(at.field, text, value, reason, FIELD_ENTRY_REASON_SIZE) == 0)
        return false;
    int year = 0, month = 0, day = 0, kept_year = 0, kept_month = 0, kept_day = 0;
    if (!same_year || value->date == 0)
        return true;
    date_split(value->date, &year, &month, &day);
    date_split(at.day, &kept_year, &kept_month, &kept_day);
    value->date = date_join(kept_year, month, day);
    if (value->date == 0)
        std::snprintf(reason, FIELD_ENTRY_REASON_SIZE, "not a date");
    return value->date != 0;
}

bool unchanged(const Current &at)
{
    if (is_text_edited(at.field))
        return std::memcmp(at.initial, at.edit.line, static_cast<size_t>(at.edit.m)) == 0;
    if (at.field->type == FT_LOGICAL)
        return at.candidate.logical == at.field->value.logical;
    return at.candidate.choice == at.field->value.choice;
}

// Checks and stores the field being edited; true when it may be left (stored, or unchanged and
// kept as it was), false when it was refused and the reason is shown.
bool leave_field(Loop &loop)
{
    Current &at = loop.at;
    if (at.field == nullptr)
        return true;
    if (unchanged(at)) {
        form_draw_field(loop.form, static_cast<uint16_t>(at.number - 1));
        return true;
    }
    char reason[FIELD_ENTRY_REASON_SIZE];
    char text[LINE_EDIT_MAX + 1];
    FieldValue value = at.candidate;
    if (is_text_edited(at.field)) {
        // A date is read with its mask whole; the other texts without their trailing blanks.
        if (at.field->type == FT_DATE) {
            std::memcpy(text, at.edit.line, static_cast<size_t>(at.edit.m));
            text[at.edit.m] = 0;
        } else {
            line_edit_result(&at.edit, text);
        }
        value = at.field->value;
        if (!read_work_line(at, text, &value, reason)) {
            refuse(loop, reason);
            return false;
        }
    }
    if (field_validate(&value, at.field) == 0) {
        field_entry_refusal(at.field, &value, reason, sizeof reason);
        refuse(loop, reason);
        return false;
    }
    callback_reason[0] = 0;
    if (form_set_field(loop.form, at.number, &value) != 1) {
        if (field_validate(&value, at.field) == 0)
            field_entry_refusal(at.field, &value, reason, sizeof reason);
        else
            std::snprintf(reason, sizeof reason, "%s",
                          callback_reason[0] != 0 ? callback_reason : "not accepted");
        refuse(loop, reason);
        return false;
    }
    return true;
}

// ---- Keys inside a field ------------------------------------------------------------------

// Shows a logical or choice field's candidate in place of its value.
void draw_candidate(Loop &loop)
{
    Current &at = loop.at;
    FieldValue value = at.field->value;
    at.field->value = at.candidate;
    form_draw_field(loop.form, static_cast<uint16_t>(at.number - 1));
    at.field->value = value;
}

// Reads a paste as the field's text; false with a beep when it is none.
bool read_paste(const Current &at, FieldValue *value)
{
    char reason[FIELD_ENTRY_REASON_SIZE];
    char text[FIELD_ENTRY_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s", key_paste_text());
    text[std::strcspn(text, "\r\n")] = 0;
    if (field_entry_read(at.field, text, value, reason, sizeof reason) == 1)
        return true;
    beep();
    return false;
}

void logical_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    uint8_t ch = key_char(key);
    if (key == KC_PASTE) {
        if (!read_paste(at, &at.candidate))
            return;
    } else if (ch == ' ') {
        at.candidate.logical = at.candidate.logical != 0 ? 0 : 1;
    } else if (ch > ' ') {
        const char word[2] = {static_cast<char>(upper(ch)), 0};
        uint8_t v = logical_parse(word, at.field->style);
        if (v == 2) {
            beep();
            return;
        }
        at.candidate.logical = v;
    } else {
        return;
    }
    draw_candidate(loop);
}

void choice_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    uint8_t ch = key_char(key);
    int n = at.field->choice_count;
    int item = at.candidate.choice;
    if (key == KC_PASTE) {
        if (!read_paste(at, &at.candidate))
            return;
    } else if (ch == ' ' || ch == '+' || ch == '-') {
        if (n == 0) {
            beep();
            return;
        }
        if (ch == '-')
            item = item <= 1 || item > n ? n : item - 1;
        else
            item = item >= n ? 1 : item + 1;
        at.candidate.choice = static_cast<uint8_t>(item);
    } else if (ch > ' ') {
        beep();
        return;
    } else {
        return;
    }
    draw_candidate(loop);
}

// The pick list of a choice field: a pull-down of its items under the field (above it, or
// wherever it fits), a page at a time when they are more than the screen holds (PgUp and PgDn
// turn the pages). Enter picks, Esc leaves the choice as it was.
void pick_choice(Loop &loop)
{
    Current &at = loop.at;
    const FormField *field = at.field;
    int n = field->choice_count;
    if (n == 1) {
        at.candidate.choice = 1;
        draw_candidate(loop);
        return;
    }
    int page = n < loop.rows - 2 ? n : loop.rows - 2;
    int longest = loop.columns - 4;
    if (n == 0 || page < 2 || longest < 1) {
        beep();
        return;
    }
    // The items, each cut to what the screen's width shows.
    char texts[512]; // the items of a list of 255 characters and their NULs
    const char *items[256] = {};
    std::size_t used = 0;
    const char *list = field->choice_list != nullptr ? field->choice_list : "";
    for (int i = 0; i < n; ++i) {
        const char *item = choice_item(static_cast<uint16_t>(i), CHOICE_SEPARATOR, list);
        std::size_t length = strnlen(item, static_cast<std::size_t>(longest));
        if (used + length + 1 > sizeof texts) {
            items[i] = "";
            continue;
        }
        std::memcpy(texts + used, item, length);
        texts[used + length] = 0;
        items[i] = texts + used;
        used += length + 1;
    }
    TextAttr plain = loop.form->attr;
    TextAttr highlight = field->attr != plain
                             ? field->attr
                             : static_cast<TextAttr>((plain << 4 | plain >> 4) & 0x7F);
    FrameStyle style = loop.form->frame_style == 2 ? 2 : 1;
    int current = at.candidate.choice >= 1 && at.candidate.choice <= n ? at.candidate.choice : 1;
    int first = (current - 1) / page * page;
    for (;;) {
        if (first > n - page)
            first = n - page;
        const char *shown[256];
        for (int i = 0; i < page; ++i)
            shown[i] = items[first + i];
        shown[page] = nullptr;
        uint8_t options = PD_END_ESC;
        if (page < n)
            options |= PD_END_PGUP | PD_END_PGDN;
        PullDown pd;
        pulldown_init(&pd, nullptr, plain, plain, plain, highlight, plain, options, style, shown);
        pd.current = static_cast<uint8_t>(current - first);
        int col = at.x0 - 2;
        if (col + pd.width - 1 > loop.columns)
            col = loop.columns - pd.width + 1;
        if (col < 1)
            col = 1;
        int row = at.y0 + 1;
        if (row + pd.height - 1 > loop.rows)
            row = at.y0 - pd.height >= 1 ? at.y0 - pd.height : loop.rows - pd.height + 1;
        if (pulldown_show(&pd, col, row) != 0) {
            beep();
            break;
        }
        int chosen = pulldown_run(&pd);
        pulldown_hide(&pd);
        if (chosen > 0) {
            at.candidate.choice = static_cast<uint8_t>(first + chosen);
            draw_candidate(loop);
            break;
        }
        if (chosen == -PD_END_PGDN)
            first = first + page >= n ? 0 : first + page;
        else if (chosen == -PD_END_PGUP)
            first = first == 0 ? n - page : (first >= page ? first - page : 0);
        else
            break;
        current = first + 1;
    }
    console_set_attr(field_attr(field));
}

// A date's work line as a mask: both separator places hold a separator.
bool is_mask(const LineEditField &f)
{
    return f.m >= DATE_TEXT_LENGTH && (f.line[2] == '.' || f.line[2] == '/') &&
           (f.line[5] == '.' || f.line[5] == '/');
}

bool is_blank(const LineEditField &f)
{
    for (int i = 0; i < f.m; ++i)
        if (f.line[i] != ' ')
            return false;
    return true;
}

// Shows a day in a date's work line (the empty mask for no date) and keeps it as the day shown.
void show_day(Current &at, DayNumber day, int p)
{
    at.day = day;
    line_edit_set(&at.edit, day != 0 ? days_to_date(day, at.field->style) : FIELD_ENTRY_NO_DATE, p);
}

// + and -: one day later or earlier than the date typed (today for no date).
void step_day(Loop &loop, int step)
{
    Current &at = loop.at;
    char text[LINE_EDIT_MAX + 1];
    std::memcpy(text, at.edit.line, static_cast<size_t>(at.edit.m));
    text[at.edit.m] = 0;
    FieldValue value = at.field->value;
    char reason[FIELD_ENTRY_REASON_SIZE];
    if (!read_work_line(at, text, &value, reason)) {
        beep();
        return;
    }
    long day = value.date != 0 ? value.date + step : date_typed_to_days("TODAY", at.field->style);
    if (day < 1 || day > 65535) {
        beep();
        return;
    }
    show_day(at, static_cast<DayNumber>(day), at.edit.p);
}

// Digits fill the places of the mask, passing over the separators; a separator typed moves to
// the next part, a part of one digit standing to the right.
void mask_key(LineEditField &f, uint8_t ch)
{
    char line[LINE_EDIT_MAX + 1];
    std::memcpy(line, f.line, static_cast<size_t>(f.m));
    line[f.m] = 0;
    int p = f.p;
    if (ch == '.' || ch == '/') {
        if (p >= 6) {
            beep();
            return;
        }
        int part = p < 3 ? 0 : 3;
        if (p == part + 1) {
            line[part + 1] = line[part];
            line[part] = ' ';
        }
        line_edit_set(&f, line, part + 3);
        return;
    }
    if (p == 2 || p == 5)
        ++p;
    if (p >= DATE_TEXT_LENGTH) {
        beep();
        return;
    }
    line[p++] = static_cast<char>(ch);
    if (p == 2 || p == 5)
        ++p;
    line_edit_set(&f, line, p);
}

void date_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    LineEditField &f = at.edit;
    uint8_t ch = key_char(key);
    if (f.m < DATE_TEXT_LENGTH) {
        // No room for the date's places: only the cursor keys act.
        if (ch == 0 && key != KC_PASTE)
            line_edit_step(&f, key);
        else
            beep();
        return;
    }
    if (key == KC_PASTE) {
        FieldValue value = at.field->value;
        if (read_paste(at, &value))
            show_day(at, value.date, 0);
        return;
    }
    if (ch == '+' || ch == '-') {
        step_day(loop, ch == '+' ? 1 : -1);
        return;
    }
    if (!is_mask(f)) {
        // A word: letters through the line editor; back to the mask once it is empty again.
        f.accept = accept_letter;
        if (is_blank(f) && (is_digit(ch) || ch == ' ')) {
            line_edit_set(&f, FIELD_ENTRY_NO_DATE, 0);
            mask_key(f, ch);
            return;
        }
        line_edit_step(&f, key);
        if (is_blank(f))
            line_edit_set(&f, FIELD_ENTRY_NO_DATE, 0);
        return;
    }
    uint8_t letter = upper(ch);
    if (letter >= 'A' && letter <= 'Z') {
        const char word[2] = {static_cast<char>(letter), 0};
        line_edit_set(&f, word, 1);
    } else if (is_digit(ch) || ch == ' ' || ch == '.' || ch == '/') {
        mask_key(f, ch);
    } else if (ch == KC_CHAR_BACKSPACE) {
        int p = f.p;
        if (p == 0)
            return;
        --p;
        if (p == 2 || p == 5)
            --p;
        char line[LINE_EDIT_MAX + 1];
        std::memcpy(line, f.line, static_cast<size_t>(f.m));
        line[f.m] = 0;
        line[p] = ' ';
        line_edit_set(&f, line, p);
    } else if (key_is(key, KC_DEL)) {
        if (f.p >= DATE_TEXT_LENGTH || f.p == 2 || f.p == 5)
            return;
        char line[LINE_EDIT_MAX + 1];
        std::memcpy(line, f.line, static_cast<size_t>(f.m));
        line[f.m] = 0;
        line[f.p] = ' ';
        line_edit_set(&f, line, f.p);
    } else if (ch >= 32) {
        beep();
    } else {
        line_edit_step(&f, key); // Home, End, Left, Right, Ins
    }
}

// A number or decimal not yet touched: the first character typed, or a paste, at its start
// replaces it whole.
void replace_when_fresh(Current &at, KeyCode key)
{
    if (!at.fresh)
        return;
    at.fresh = false;
    uint8_t ch = key_char(key);
    bool typed = key == KC_PASTE || ch >= 32;
    if (!typed || at.edit.p != 0)
        return;
    LineEditField blank = at.edit;
    std::memset(blank.line, ' ', static_cast<size_t>(blank.m));
    if (key == KC_PASTE || at.edit.accept(&blank, ch, nullptr) != 0)
        line_edit_set(&at.edit, "", 0);
}

void field_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    if (at.field == nullptr)
        return;
    switch (at.field->type) {
    case FT_LOGICAL:
        logical_key(loop, key);
        break;
    case FT_CHOICE:
        if (key_is(key, KC_F2))
            pick_choice(loop);
        else
            choice_key(loop, key);
        break;
    case FT_DATE:
        date_key(loop, key);
        break;
    default:
        replace_when_fresh(at, key);
        line_edit_step(&at.edit, key);
        break;
    }
}

// ---- Moving between fields ----------------------------------------------------------------

// What a key asks of the loop.
enum class Move { NONE, NEXT, NEXT_OR_STAY, PREVIOUS, PREVIOUS_OR_STAY, NEXT_OR_ACCEPT, ACCEPT };

Move move_of(KeyCode key)
{
    uint8_t ch = key_char(key);
    if (ch == '\t')
        return Move::NEXT;
    if (ch == KC_CHAR_ENTER)
        return Move::NEXT_OR_ACCEPT;
    if (key_is(key, KC_SHIFT_TAB))
        return Move::PREVIOUS;
    if (key_is(key, KC_DOWN))
        return Move::NEXT_OR_STAY;
    if (key_is(key, KC_UP))
        return Move::PREVIOUS_OR_STAY;
    if (key_is(key, KC_PGDN) || key_is(key, KC_F10))
        return Move::ACCEPT;
    return Move::NONE;
}

// Acts on a key that moves; true when the loop is to end accepted.
bool move(Loop &loop, Move m)
{
    if (!leave_field(loop))
        return false;
    int last = loop.count - 1;
    int index = loop.at.index;
    if (m == Move::ACCEPT || (m == Move::NEXT_OR_ACCEPT && index == last) || index < 0)
        return m == Move::ACCEPT || m == Move::NEXT_OR_ACCEPT;
    if (m == Move::NEXT || m == Move::NEXT_OR_ACCEPT || m == Move::NEXT_OR_STAY)
        index = index < last ? index + 1 : m == Move::NEXT ? 0 : index;
    else
        index = index > 0 ? index - 1 : m == Move::PREVIOUS ? last : index;
    enter_field(loop, index);
    return false;
}

int run(Loop &loop)
{
    for (;;) {
        show_cursor_shape(loop);
        place_cursor(loop);
        KeyCode key = key_read();
        clear_message(loop);
        if (key_char(key) == KC_CHAR_ESC) {
            restore_values(loop);
            return FORM_EDIT_CANCELLED;
        }
        if (key_is(key, KC_F1)) {
            if (loop.help != nullptr && loop.at.field != nullptr)
                loop.help(loop.at.number);
            else
                beep();
            continue;
        }
        Move m = move_of(key);
        if (m == Move::NONE) {
            console_set_attr(loop.at.field != nullptr ? field_attr(loop.at.field) : 0);
            field_key(loop, key);
        } else if (move(loop, m)) {
            return FORM_EDIT_ACCEPTED;
        }
    }
}

} // namespace

int form_edit(Form *form, int16_t *field, HelpProc help)
{
    if (form == nullptr || form->state != FS_OPEN)
        return FORM_EDIT_REFUSED;
    Loop loop;
    loop.form = form;
    loop.help = help;
    if (!save_values(loop))
        return FORM_EDIT_REFUSED;
    TextInfo caller;
    console_get_info(&caller);
    loop.columns = caller.screen_width;
    loop.rows = caller.screen_height;
    int start = 0;
    for (uint16_t i = 0; i < form->field_count; ++i) {
        const FormField *f = form->fields[i];
        if ((f->flags & FF_PROTECTED) != 0 || !is_usable(f))
            continue;
        if (field != nullptr && *field == i + 1)
            start = loop.count;
        loop.editable[loop.count++] = static_cast<int16_t>(i + 1);
    }
    console_set_window(1, 1, loop.columns, loop.rows);
    if (loop.count > 0)
        enter_field(loop, start);
    int result = run(loop);
    clear_message(loop);
    if (field != nullptr)
        *field = loop.at.field != nullptr ? loop.at.number : 0;
    console_set_attr(caller.attribute);
    console_set_window(caller.win_left, caller.win_top, caller.win_right, caller.win_bottom);
    console_goto(caller.cursor_x, caller.cursor_y);
    set_cursor_shape(CS_NORMAL);
    return result;
}

void form_edit_refusal(const char *reason)
{
    std::snprintf(callback_reason, sizeof callback_reason, "%s", reason != nullptr ? reason : "");
}
