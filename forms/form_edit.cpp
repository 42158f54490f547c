// The entry loop: the editable fields in file order, the keys that move between them, accept and
// cancel, one field edited at a time by the entry kind of its type's row (a text on the line
// editor's steps with a filter, a date's mask, a logical word, a choice stepped in place or
// picked from its list), and the refusals, said on the message line. Owns the values at the start
// (for Esc) and the clearing of the keys typed ahead of a refusal.
#include "forms/form_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "forms/calendar.h"
#include "forms/date_entry.h"
#include "forms/field_entry.h"
#include "forms/field_rule.h"
#include "forms/field_type.h"
#include "forms/form.h"
#include "forms/message_line.h"
#include "forms/note_entry.h"
#include "forms/pick_list.h"
#include "forms/picture_entry.h"
#include "forms/value_entry.h"
#include "ui/console.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "values/display.h"

using namespace medoffice;

namespace
{

// The field being edited.
struct Current {
    int index = -1;                        // into Loop::editable; -1 when the form has none
    FormField *field = nullptr;            // null when the form has no editable field
    const FieldTypeInfo *info = nullptr;   // its type's row
    int16_t number = 0;                    // 1-based
    int x0 = 0, y0 = 0;                    // its first cell on the screen
    LineEditField edit;                    // LINE and DATE: the work line as shown
    TextChar initial[LINE_EDIT_MAX];       // LINE: the work line on entry, to tell a change
    bool fresh = false;                    // LINE replaced by typing: nothing changed yet
    bool blind = false;                    // LINE and DATE: no column of it shows; no typing
    DateEntry date;                        // DATE
    bool pictured = false;                 // LINE with a picture: typed into its places
    PictureEntry picture;                  // pictured
    ValueEntry value{};                    // LOGICAL and CHOICE
    bool is_note = false;                  // a text of several rows, typed into as a note
    NoteEntry note;                        // is_note: the note as typed
    TextChar note_initial[NOTE_CHARS_MAX]; // is_note: its characters on entry, to tell a change
    int note_initial_n = 0;
};

struct Loop {
    Form *form = nullptr;
    HelpProc help = nullptr;
    FormAcceptProc on_accept = nullptr;
    int16_t editable[FORM_MAX_FIELDS]; // 1-based field numbers
    int count = 0;
    FieldValue saved[FORM_MAX_FIELDS];    // every field's value at the start
    uint8_t saved_empty[FORM_MAX_FIELDS]; // and whether a number held none
    char *saved_texts = nullptr;          // the texts of text fields, width + 1 bytes each; owned
    int columns = 0, rows = 0;            // the screen
    int paste_refusal = TEXT_OK;          // what the backend left out of the paste being read
    int refusals = 0;                     // refusals so far, to tell a key that was refused
    Current at;
    MessageLine message;

    Loop() = default;
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;
    ~Loop() { mem_free(saved_texts); } // also when a key read ends the loop by an exception
};

bool holds_text(const FormField *field)
{
    const FieldTypeInfo *info = field_type_info(field->type);
    return info != nullptr && info->value == ValueShape::TEXT;
}

// ---- The values at the start --------------------------------------------------------------

bool save_values(Loop &loop)
{
    const Form *form = loop.form;
    std::size_t bytes = 0;
    for (uint16_t i = 0; i < form->field_count; ++i)
        if (holds_text(form->fields[i]))
            bytes += field_text_size(*form->fields[i]);
    if (bytes > 0) {
        loop.saved_texts = static_cast<char *>(mem_alloc(bytes));
        if (loop.saved_texts == nullptr)
            return false;
    }
    char *text = loop.saved_texts;
    for (uint16_t i = 0; i < form->field_count; ++i) {
        const FormField *field = form->fields[i];
        loop.saved[i] = field->value;
        loop.saved_empty[i] = field->additions.is_empty;
        if (holds_text(field)) {
            const char *value = field->value.text != nullptr ? field->value.text : "";
            std::size_t length = strnlen(value, field_text_size(*field) - 1);
            std::memcpy(text, value, length);
            text[length] = 0;
            text += field_text_size(*field);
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
        if (holds_text(field)) {
            if (field->value.text != nullptr)
                std::memcpy(const_cast<char *>(field->value.text), text, std::strlen(text) + 1);
            text += field_text_size(*field);
        } else {
            field->value = loop.saved[i];
        }
        field->additions.is_empty = loop.saved_empty[i];
        form_draw_field(form, i);
    }
}

// ---- Where the cursor goes ----------------------------------------------------------------

void place_cursor(const Loop &loop)
{
    const Current &at = loop.at;
    if (at.field == nullptr)
        return;
    if (at.is_note)
        note_entry_place_cursor(&at.note);
    else if (field_type_edited_as_text(*at.info))
        console_goto(at.edit.x0 + at.edit.p - at.edit.first, at.edit.y0);
    else
        console_goto(at.x0, at.y0);
}

// The insert cursor only where typing inserts: in a LINE field in insert mode.
void show_cursor_shape(const Loop &loop)
{
    const Current &at = loop.at;
    if (at.field == nullptr)
        set_cursor_shape(CS_HIDDEN);
    else
        set_cursor_shape(at.is_note ||
                                 (at.info->entry == EntryKind::LINE && !at.pictured && insert_mode)
                             ? CS_INSERT
                             : CS_NORMAL);
}

// ---- Refusals -----------------------------------------------------------------------------

// Drops every key typed ahead, as a PC's keyboard buffer is cleared at an error beep: what was
// typed after a refusal was meant for a field that the user has not yet reached.
void clear_typed_ahead()
{
    while (key_waiting() != 0)
        key_read();
}

// A refusal: a beep (unless the line editor gave it), the keys typed ahead dropped, the reason
// (if any) shown until the next key.
void refuse(Loop &loop, const char *reason, bool beeped = false)
{
    if (!beeped)
        beep();
    ++loop.refusals;
    clear_typed_ahead();
    message_line_show(&loop.message, loop.form, reason, MESSAGE_LINE_REFUSAL);
}

// ---- Entering a field ---------------------------------------------------------------------

// The columns of a field edited as a text that show on the screen: its characters (m), within
// the form's rectangle up to the right frame column and with the cursor's column after them on
// the screen; none for a field outside the rectangle or a form without an inside.
int shown_columns(const Loop &loop, const FormField *field, int m)
{
    const Form *form = loop.form;
    if (form->width < 3 || form->height < 3 || field->col > form->width - 1 ||
        field->row > form->height - 1)
        return 0;
    int room = form->width - field->col;
    int x0 = form->col + field->col;
    if (x0 + room > loop.columns)
        room = loop.columns - x0;
    int columns = m < room ? m : room;
    if (field->additions.columns != 0 && field->additions.columns < columns)
        columns = field->additions.columns; // a text scrolled in the columns its form gives it
    return columns < 0 ? 0 : columns;
}

// The rows of the field at screen row y0 that the form shows: a note's within the frame and on
// the screen, 1 for every other field.
int field_rows(const Loop &loop, const FormField *field, int y0)
{
    if (!note_field(field))
        return 1;
    int rows =
        std::min(static_cast<int>(field->additions.lines), loop.form->height - 1 - field->row);
    return std::min(rows, loop.rows - y0 + 1);
}

void enter_field(Loop &loop, int index)
{
    Current &at = loop.at;
    at.index = index;
    at.number = loop.editable[index];
    at.field = loop.form->fields[at.number - 1];
    at.info = field_type_editable(at.field);
    at.x0 = loop.form->col + at.field->col;
    at.y0 = loop.form->row + at.field->row;
    at.fresh = false;
    at.pictured = false;
    at.blind = false;
    value_entry_start(&at.value, at.field);
    console_set_attr(field_display_attr(at.field));
    console_goto(at.x0, at.y0);
    at.is_note = note_field(at.field);
    if (at.is_note) {
        note_entry_start(&at.note, at.field, at.x0, at.y0, field_rows(loop, at.field, at.y0),
                         shown_columns(loop, at.field, note_columns(at.field)));
        at.note_initial_n = at.note.n;
        std::memcpy(at.note_initial, at.note.text,
                    static_cast<size_t>(at.note.n) * sizeof(TextChar));
        return;
    }
    if (!field_type_edited_as_text(*at.info)) {
        set_cursor_shape(CS_NORMAL);
        return;
    }
    char text[FIELD_ENTRY_TEXT_SIZE];
    int width = field_shown_width(at.info, *at.field);
    Picture picture;
    if (at.info->entry == EntryKind::DATE) {
        date_entry_start(&at.date, at.field);
        std::snprintf(text, sizeof text, "%s", at.date.line);
        width = at.date.length;
    } else if (at.info->entry == EntryKind::LINE && picture_of(at.field, &picture)) {
        at.pictured = true;
        picture_entry_start(&at.picture, at.field);
        std::snprintf(text, sizeof text, "%s", picture_entry_line(&at.picture).c_str());
    } else {
        field_entry_text(at.field, text);
    }
    int length = text_columns(text);
    int m = length > width ? length : width; // a value wider than its field is kept whole
    m = m > LINE_EDIT_MAX ? LINE_EDIT_MAX : m;
    int columns = shown_columns(loop, at.field, m);
    at.blind = columns == 0;
    line_edit_start_scrolled(&at.edit, text, m, columns);
    at.edit.mask = at.field->additions.masked != 0;
    if (at.edit.mask)
        line_edit_set(&at.edit, text, 0); // drawn again as asterisks
    std::memcpy(at.initial, at.edit.line, static_cast<size_t>(at.edit.m) * sizeof(TextChar));
    if (at.pictured) {
        line_edit_set(&at.edit, text, at.picture.p);
    } else if (at.info->entry == EntryKind::LINE) {
        at.edit.accept = at.info->accept;
        at.edit.context = at.field;
        at.edit.editing_keys = true;
        if (at.field->additions.columns != 0) {
            at.edit.markers = true;
            line_edit_set(&at.edit, text, 0); // drawn again with its markers
        }
        at.fresh = at.info->replaced_by_typing;
        if (at.info->value == ValueShape::TEXT && at.field->text_kind != FIELD_TEXT_CP437)
            at.edit.room = static_cast<int>(field_text_size(*at.field)) - 1;
    }
}

// ---- Leaving a field ----------------------------------------------------------------------

bool unchanged(const Current &at)
{
    if (at.is_note)
        return at.note.n == at.note_initial_n &&
               std::memcmp(at.note.text, at.note_initial,
                           static_cast<size_t>(at.note.n) * sizeof(TextChar)) == 0;
    if (at.pictured)
        return picture_entry_unchanged(&at.picture);
    if (at.info->entry == EntryKind::LINE)
        return std::memcmp(at.initial, at.edit.line,
                           static_cast<size_t>(at.edit.m) * sizeof(TextChar)) == 0;
    if (at.info->entry == EntryKind::DATE)
        return date_entry_unchanged(&at.date);
    return value_entry_unchanged(&at.value, at.field);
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
        if (at.field->additions.required != 0 && field_entry_holds_nothing(at.field)) {
            refuse(loop, FIELD_ENTRY_MISSING);
            return false;
        }
        return true;
    }
    char reason[FIELD_ENTRY_REASON_SIZE];
    char note[FIELD_ENTRY_REASON_SIZE] = "";
    int stored = 0;
    if (at.is_note) {
        char text[LINE_EDIT_TEXT_SIZE];
        note_entry_text(&at.note, text, sizeof text);
        stored = field_entry_set_text(loop.form, at.number, text, reason, sizeof reason);
    } else if (at.pictured) {
        std::string text;
        FieldValue value{};
        stored = picture_entry_value(&at.picture, &text, reason, sizeof reason);
        value.text = text.c_str();
        stored = stored && field_entry_store(loop.form, at.number, &value, reason, sizeof reason);
    } else if (at.info->entry == EntryKind::LINE) {
        char text[LINE_EDIT_TEXT_SIZE];
        line_edit_result(&at.edit, text);
        stored = field_entry_set_text(loop.form, at.number, text, reason, sizeof reason);
    } else if (at.info->entry == EntryKind::LOGICAL && at.value.word[0] != 0) {
        stored = field_entry_set_text(loop.form, at.number, at.value.word, reason, sizeof reason);
    } else {
        FieldValue value = at.value.candidate;
        stored = at.info->entry != EntryKind::DATE ||
                 date_entry_value(&at.date, at.field, &value.date, reason, sizeof reason, note,
                                  sizeof note) == 1;
        stored = stored && field_entry_store(loop.form, at.number, &value, reason, sizeof reason);
    }
    if (stored == 0) {
        refuse(loop, reason);
        return false;
    }
    message_line_show(&loop.message, loop.form, note, MESSAGE_LINE_NOTE);
    return true;
}

// ---- Keys inside a field ------------------------------------------------------------------

// The text of the paste without the line breaks that end it (a copied line ends with one).
std::string paste_text()
{
    std::string text = key_paste_text();
    text.erase(text.find_last_not_of("\r\n") + 1);
    return text;
}

// Whether the key puts text into a field: a character, a typed character of any script, a paste.
bool types_text(KeyCode key)
{
    return key == KC_PASTE || key == KC_TEXT || key_char(key) >= 32;
}

// Why a character typed or pasted into a text field was left out, into reason (empty when no
// reason is known, as for a character that a number's filter refuses): what the backend refused
// of a paste (`refused`, ui/text.h), else the first character the field cannot hold (one that
// code page 437 lacks, in a first-version form).
void typed_refusal(const FormField *field, KeyCode key, int refused, char *reason, std::size_t size)
{
    if (refused != TEXT_OK) {
        std::snprintf(reason, size, "refused: %s", text_refusal_reason(refused));
        return;
    }
    if (field->type != FT_TEXT || (key != KC_PASTE && key != KC_TEXT))
        return;
    std::string text = key == KC_TEXT ? key_text() : key_paste_text();
    for (char &c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    std::string typed(3 * text.size() + 1, '\0');
    if (field_entry_typed(field, text.c_str(), typed.data(), typed.size(), reason, size) == 1)
        reason[0] = 0; // only cut where the field is full: the beep says it
}

// A paste read whole as one value of the field's type into *value; false (refused) otherwise.
bool read_paste(Loop &loop, FieldValue *value)
{
    char reason[FIELD_ENTRY_REASON_SIZE];
    std::string text = paste_text();
    if (field_entry_read(loop.at.field, text.c_str(), value, reason, sizeof reason) == 1)
        return true;
    refuse(loop, reason);
    return false;
}

void line_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    LineEditField &f = at.edit;
    uint8_t ch = key_char(key);
    if (at.blind && types_text(key)) {
        refuse(loop, "");
        return;
    }
    if (key == KC_PASTE && !at.info->paste_typed) {
        FieldValue value = at.field->value;
        if (!read_paste(loop, &value))
            return;
        FormField pasted = *at.field;
        pasted.value = value;
        char text[FIELD_ENTRY_TEXT_SIZE];
        field_entry_text(&pasted, text);
        line_edit_set(&f, text, 0);
        at.fresh = false;
        return;
    }
    // A field not yet touched: the first character typed at its start replaces its text; keys
    // that change nothing (Ins, Home at the start, Backspace there) leave it untouched.
    bool fresh = at.fresh;
    int p = f.p;
    TextChar line[LINE_EDIT_MAX];
    size_t line_bytes = static_cast<size_t>(f.m) * sizeof(TextChar);
    bool replace = fresh && f.p == 0 && types_text(key);
    if (fresh)
        std::memcpy(line, f.line, line_bytes);
    if (replace) {
        LineEditField blank = f;
        std::fill(blank.line, blank.line + blank.m, TextChar{' '});
        if (key == KC_PASTE || key == KC_TEXT || f.accept == nullptr ||
            f.accept(&blank, text_char_from_cp437(ch), f.context) != 0)
            line_edit_set(&f, "", 0);
    }
    int result = line_edit_step(&f, key);
    if (result == LINE_EDIT_REFUSED || loop.paste_refusal != TEXT_OK) {
        // The line editor or the backend has beeped.
        char reason[FIELD_ENTRY_REASON_SIZE] = "";
        typed_refusal(at.field, key, loop.paste_refusal, reason, sizeof reason);
        refuse(loop, reason, true);
    } else if (result == LINE_EDIT_FULL) {
        char reason[FIELD_ENTRY_REASON_SIZE];
        field_entry_refusal(at.field, reason, sizeof reason);
        refuse(loop, reason);
    }
    if (fresh && (replace || f.p != p || std::memcmp(line, f.line, line_bytes) != 0))
        at.fresh = false;
}

void picture_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    if (at.blind && types_text(key)) {
        refuse(loop, "");
        return;
    }
    char reason[FIELD_ENTRY_REASON_SIZE];
    int result = picture_entry_key(&at.picture, key, reason, sizeof reason);
    if (result == PICTURE_KEY_REFUSED)
        refuse(loop, reason);
    if (result != PICTURE_KEY_NONE)
        line_edit_set(&at.edit, picture_entry_line(&at.picture).c_str(), at.picture.p);
}

void date_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    if (at.blind && types_text(key)) {
        refuse(loop, "");
        return;
    }
    char reason[FIELD_ENTRY_REASON_SIZE];
    if (key_is(key, KC_F2)) {
        // The calendar starts on the date typed, else the field's, else today.
        char note[1];
        DayNumber start = at.field->value.date;
        DayNumber typed = 0;
        if (date_entry_value(&at.date, at.field, &typed, reason, sizeof reason, note,
                             sizeof note) == 1 &&
            typed != 0)
            start = typed;
        DayNumber picked = 0;
        if (calendar_run(loop.form, at.x0, at.y0, start, &picked) == 1) {
            date_entry_set_day(&at.date, picked);
            line_edit_set(&at.edit, at.date.line, at.date.p);
        }
        console_set_attr(field_display_attr(at.field));
        return;
    }
    int result = date_entry_key(&at.date, at.field, key, reason, sizeof reason);
    if (result == DATE_KEY_REFUSED)
        refuse(loop, reason);
    else if (result == DATE_KEY_DONE)
        line_edit_set(&at.edit, at.date.line, at.date.p);
}

// Shows letters typed into a logical field that name no value yet ("O" of ON and OFF).
void draw_word(Loop &loop)
{
    Current &at = loop.at;
    char text[DISPLAY_TEXT_MAX + 1];
    std::snprintf(text, sizeof text, "%-*.*s", at.field->width, at.field->width, at.value.word);
    console_set_attr(field_display_attr(at.field));
    put_text_at(at.x0, at.y0, text);
}

// A key of a logical or choice field; F2 opens a choice's pick list.
void value_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    char reason[FIELD_ENTRY_REASON_SIZE];
    int result = VALUE_KEY_DONE;
    if (at.info->entry == EntryKind::CHOICE && key_is(key, KC_F2)) {
        int picked = pick_list_run(loop.form, at.field, at.x0, at.y0, at.value.candidate.choice);
        console_set_attr(field_display_attr(at.field));
        if (picked == PICK_LIST_REFUSED) {
            refuse(loop, at.field->choice_count == 0 ? "the field has no items" : "");
            return;
        }
        if (picked == 0)
            return;
        at.value.candidate.choice = static_cast<uint8_t>(picked);
    } else {
        result = value_entry_key(&at.value, at.field, key, reason, sizeof reason);
    }
    if (result == VALUE_KEY_REFUSED) {
        refuse(loop, reason);
    } else if (result == VALUE_KEY_WORD) {
        draw_word(loop);
    } else if (result == VALUE_KEY_DONE) {
        // The candidate in place of the value, drawn as the form draws the field.
        FieldValue value = at.field->value;
        at.field->value = at.value.candidate;
        form_draw_field(loop.form, static_cast<uint16_t>(at.number - 1));
        at.field->value = value;
    }
}

// Whether the key undoes the field: Ctrl-U, Ctrl-_ (Ctrl-/).
bool undoes(KeyCode key)
{
    uint8_t ch = key_char(key);
    return ch == key_char(KC_CTRL_U) || ch == key_char(KC_CTRL_UNDERSCORE);
}

// Ctrl-Y in a field not edited as a text: a date's places emptied, a choice of none; a logical
// field has no empty value and beeps.
void clear_value(Loop &loop)
{
    Current &at = loop.at;
    if (at.info->entry == EntryKind::DATE) {
        DateEntry &d = at.date;
        std::snprintf(d.line, sizeof d.line, "%s", date_entry_text(0, d.layout));
        d.p = 0;
        d.run = 0;
        d.word = false;
        line_edit_set(&at.edit, d.line, 0);
    } else if (at.info->entry == EntryKind::CHOICE) {
        value_key(loop, KC_DEL);
    } else {
        refuse(loop, "");
    }
}

void field_key(Loop &loop, KeyCode key)
{
    Current &at = loop.at;
    if (at.field == nullptr)
        return;
    if (undoes(key)) {
        // The field as it was when the cursor came into it: its value, which only leaving it
        // stores, drawn and entered again.
        form_draw_field(loop.form, static_cast<uint16_t>(at.number - 1));
        enter_field(loop, at.index);
        return;
    }
    if (at.is_note) {
        char reason[FIELD_ENTRY_REASON_SIZE];
        if (note_entry_key(&at.note, key, reason, sizeof reason) == NOTE_KEY_REFUSED)
            refuse(loop, reason);
        return;
    }
    if (at.info->entry != EntryKind::LINE && key_char(key) == key_char(KC_CTRL_Y)) {
        clear_value(loop);
        return;
    }
    switch (at.info->entry) {
    case EntryKind::LINE:
        if (at.pictured)
            picture_key(loop, key);
        else
            line_key(loop, key);
        break;
    case EntryKind::DATE:
        date_key(loop, key);
        break;
    case EntryKind::LOGICAL:
    case EntryKind::CHOICE:
        value_key(loop, key);
        break;
    case EntryKind::NONE:
        break;
    }
}

// ---- The mouse ----------------------------------------------------------------------------

// The columns an editable field shows on the screen: the current field's as it is edited, the
// others' as the form draws them.
int field_columns(const Loop &loop, int index)
{
    const Current &at = loop.at;
    const FormField *field = loop.form->fields[loop.editable[index] - 1];
    if (note_field(field))
        return note_columns(field);
    if (index == at.index && field_type_edited_as_text(*at.info))
        return at.edit.columns;
    const FieldTypeInfo *info = field_type_editable(field);
    return shown_columns(loop, field, field_shown_width(info, *field));
}

// The editable field whose cells hold the screen cell (col, row); -1 for none.
int field_at(const Loop &loop, int col, int row)
{
    for (int i = 0; i < loop.count; ++i) {
        const FormField *field = loop.form->fields[loop.editable[i] - 1];
        int x0 = loop.form->col + field->col, y0 = loop.form->row + field->row;
        if (row >= y0 && row < y0 + field_rows(loop, field, y0) && col >= x0 &&
            col < x0 + field_columns(loop, i))
            return i;
    }
    return -1;
}

// Puts the cursor of the field being edited as a text at the screen cell, as shown.
void place_at(Loop &loop, int col, int row)
{
    Current &at = loop.at;
    if (at.is_note) {
        note_entry_place(&at.note, col, row);
        return;
    }
    if (!field_type_edited_as_text(*at.info) || at.blind)
        return;
    int p = at.edit.first + col - at.edit.x0;
    if (at.pictured) {
        picture_entry_place(&at.picture, p);
        line_edit_set(&at.edit, picture_entry_line(&at.picture).c_str(), at.picture.p);
        return;
    }
    if (at.info->entry == EntryKind::DATE) {
        date_entry_place(&at.date, p);
        line_edit_set(&at.edit, at.date.line, at.date.p);
        return;
    }
    char text[LINE_EDIT_TEXT_SIZE];
    line_edit_result(&at.edit, text);
    line_edit_set(&at.edit, text, p);
    if (at.edit.p != 0)
        at.fresh = false; // typing there goes in beside the text, as after a cursor key
}

// A mouse report. A press of the left button on an editable field moves there as Tab does (a
// refusal keeps the cursor where it is and says why) and, in a field typed as a text, puts the
// cursor at the column pressed (in a note, at the row and column pressed); the second press of a
// double click on a choice opens its pick list, and on another field does nothing more than the
// first. Releases, drags, the wheel, the other buttons and presses elsewhere do nothing, and leave
// the message line as it is.
void mouse_key(Loop &loop)
{
    const MouseEvent *e = key_mouse_event();
    if (e == nullptr || e->kind != MOUSE_PRESS || e->button != MOUSE_LEFT)
        return;
    int index = field_at(loop, e->col, e->row);
    if (index < 0 || (index != loop.at.index && e->clicks == 2))
        return;
    message_line_clear(&loop.message);
    if (index != loop.at.index) {
        if (!leave_field(loop))
            return;
        enter_field(loop, index);
    }
    place_at(loop, e->col, e->row);
    if (e->clicks == 2 && loop.at.info->entry == EntryKind::CHOICE) {
        console_set_attr(field_display_attr(loop.at.field));
        value_key(loop, KC_F2);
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

// Goes to field `number` (1-based) when it is editable, and refuses there with the reason.
void refuse_at(Loop &loop, int16_t number, const char *reason)
{
    for (int i = 0; i < loop.count; ++i)
        if (loop.editable[i] == number)
            enter_field(loop, i);
    refuse(loop, reason);
}

// Whether the form may be accepted: every editable field that must be filled in is, every rule
// across fields holds, and the program's check accepts. Otherwise the cursor goes to the field
// concerned, which says why.
bool may_accept(Loop &loop)
{
    for (int i = 0; i < loop.count; ++i) {
        const FormField *field = loop.form->fields[loop.editable[i] - 1];
        if (field->additions.required != 0 && field_entry_holds_nothing(field)) {
            refuse_at(loop, loop.editable[i], FIELD_ENTRY_MISSING);
            return false;
        }
    }
    char reason[FIELD_ENTRY_REASON_SIZE];
    if (int broken = field_rules_broken(loop.form, reason, sizeof reason); broken != 0) {
        refuse_at(loop, static_cast<int16_t>(broken), reason);
        return false;
    }
    if (loop.on_accept == nullptr)
        return true;
    int16_t number = loop.at.number;
    field_entry_set_callback_reason("");
    if (loop.on_accept(loop.form, &number) != 0)
        return true;
    const char *said = field_entry_callback_reason();
    refuse_at(loop, number, said[0] != 0 ? said : "not accepted");
    return false;
}

// Acts on a key that moves; true when the loop is to end accepted.
bool move(Loop &loop, Move m)
{
    if (!leave_field(loop))
        return false;
    int last = loop.count - 1;
    int index = loop.at.index;
    if (m == Move::ACCEPT || (m == Move::NEXT_OR_ACCEPT && index == last) || index < 0)
        return (m == Move::ACCEPT || m == Move::NEXT_OR_ACCEPT) && may_accept(loop);
    if (m == Move::NEXT || m == Move::NEXT_OR_ACCEPT || m == Move::NEXT_OR_STAY)
        index = index < last ? index + 1 : m == Move::NEXT ? 0 : index;
    else
        index = index > 0 ? index - 1 : m == Move::PREVIOUS ? last : index;
    enter_field(loop, index);
    return false;
}

// Whether the current field asks to be left when full and is: its cursor past its last place.
bool filled_up(const Current &at)
{
    if (at.field == nullptr || at.field->additions.autoskip == 0 || at.is_note)
        return false; // a note is left by its own keys, never by filling it
    if (at.pictured)
        return at.picture.p >= static_cast<int>(at.picture.picture.places.size());
    if (at.info->entry == EntryKind::DATE) // two-digit years may go on to four
        return !at.date.word && at.date.layout.year_digits == 4 && at.date.p >= at.date.length;
    return at.info->entry == EntryKind::LINE && at.edit.p >= at.edit.m;
}

// The current field's prompt on the message line, where nothing else is said.
void show_prompt(Loop &loop)
{
    const FormField *field = loop.at.field;
    if (field != nullptr && field->additions.prompt != nullptr && !loop.message.shown)
        message_line_show(&loop.message, loop.form, field->additions.prompt, MESSAGE_LINE_PROMPT);
}

// The field's help text in a framed box in the middle of the screen, word-wrapped to at most 60
// columns; Enter or Esc closes it, and the screen under it comes back.
void show_help(Loop &loop, const char *help)
{
    const int width = std::min(60, loop.columns - 4);
    if (width < 1)
        return;
    std::vector<std::string> lines;
    int widest = 0;
    for (const char *rest = help; *rest != 0 && static_cast<int>(lines.size()) < loop.rows - 2;) {
        while (*rest == ' ')
            ++rest;
        std::size_t n = text_fit(rest, width);
        if (rest[n] != 0) {
            std::size_t space = std::string_view(rest, n + 1).rfind(' ');
            if (space != std::string_view::npos && space > 0)
                n = space;
        }
        if (n == 0)
            break;
        lines.emplace_back(rest, n);
        widest = std::max(widest, text_columns(lines.back().c_str()));
        rest += n;
    }
    const int w = widest + 4, h = static_cast<int>(lines.size()) + 2;
    const int col = std::max(1, (loop.columns - w) / 2 + 1);
    const int row = std::max(1, (loop.rows - h) / 2 + 1);
    ConsoleWindow *window = console_window_open(col, row, col + w - 1, row + h - 1);
    if (window == nullptr || lines.empty()) {
        console_window_release(window);
        return;
    }
    ConsoleDrawing drawing;
    console_draw_begin(&drawing, window);
    console_set_attr(loop.form->attr);
    frame_draw(col, row, w, h, FRAME_SINGLE);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line(text_pad_size(widest + 2), '\0');
        text_pad(line.data(), line.size(), (" " + lines[i]).c_str(), widest + 2);
        put_text_at(col + 1, row + 1 + static_cast<int>(i), line.c_str());
    }
    set_cursor_shape(CS_HIDDEN);
    for (;;) {
        uint8_t ch = key_char(key_read());
        if (ch == KC_CHAR_ENTER || ch == KC_CHAR_ESC)
            break;
    }
    console_draw_end(&drawing);
    console_window_release(window);
}

// Whether anything was changed since the loop began: a field's value (a text's characters, a
// decimal's bits), a number's emptiness, or the current field's text being typed.
bool changed(const Loop &loop)
{
    if (loop.at.field != nullptr && !unchanged(loop.at))
        return true;
    const char *text = loop.saved_texts;
    for (uint16_t i = 0; i < loop.form->field_count; ++i) {
        const FormField *field = loop.form->fields[i];
        if (field->additions.is_empty != loop.saved_empty[i])
            return true;
        if (holds_text(field)) {
            if (std::strcmp(field->value.text != nullptr ? field->value.text : "", text) != 0)
                return true;
            text += field_text_size(*field);
        } else if (std::memcmp(&field->value, &loop.saved[i], sizeof(FieldValue)) != 0) {
            return true;
        }
    }
    return false;
}

// Asks before Esc throws the changes away: Y (or J) discards them, N, Esc and every other key
// go back to the field. True to discard.
bool confirm_discard(Loop &loop)
{
    static const char question[] = " Discard the changes? Y yes, N no ";
    const int w = static_cast<int>(sizeof question - 1) + 2, h = 3;
    const int col = std::max(1, (loop.columns - w) / 2 + 1);
    const int row = std::max(1, (loop.rows - h) / 2 + 1);
    ConsoleWindow *window = console_window_open(col, row, col + w - 1, row + h - 1);
    if (window == nullptr)
        return true;
    ConsoleDrawing drawing;
    console_draw_begin(&drawing, window);
    console_set_attr(0x4F);
    frame_draw(col, row, w, h, FRAME_SINGLE);
    put_text_at(col + 1, row + 1, question);
    set_cursor_shape(CS_HIDDEN);
    KeyCode key = key_read();
    while (key == KC_MOUSE)
        key = key_read();
    console_draw_end(&drawing);
    console_window_release(window);
    const uint8_t ch = key_char(key);
    return ch == 'y' || ch == 'Y' || ch == 'j' || ch == 'J';
}

int run(Loop &loop)
{
    for (;;) {
        show_prompt(loop);
        show_cursor_shape(loop);
        place_cursor(loop);
        KeyCode key = key_read();
        // A refusal told with the key that came after it would tell the wrong key: only a
        // paste's own is kept.
        int refusal = key_refusal();
        loop.paste_refusal = key == KC_PASTE ? refusal : TEXT_OK;
        if (key == KC_MOUSE) {
            mouse_key(loop);
            continue;
        }
        message_line_clear(&loop.message);
        if (key_char(key) == KC_CHAR_ESC) {
            if (loop.form->additions.confirm_cancel == FORM_CONFIRM_ASK && changed(loop) &&
                !confirm_discard(loop))
                continue;
            restore_values(loop);
            return FORM_EDIT_CANCELLED;
        }
        if (key_is(key, KC_F1)) {
            if (loop.at.field != nullptr && loop.at.field->additions.help != nullptr)
                show_help(loop, loop.at.field->additions.help);
            else if (loop.help != nullptr && loop.at.field != nullptr)
                loop.help(loop.at.number);
            else
                beep();
            continue;
        }
        Move m = move_of(key);
        if (loop.at.is_note &&
            (key_char(key) == KC_CHAR_ENTER || key_is(key, KC_UP) || key_is(key, KC_DOWN))) {
            // A note's own: Enter breaks the line, Up and Down move by row and leave it only at
            // its first and last row.
            char reason[FIELD_ENTRY_REASON_SIZE];
            console_set_attr(field_display_attr(loop.at.field));
            int result = note_entry_key(&loop.at.note, key, reason, sizeof reason);
            if (result == NOTE_KEY_REFUSED)
                refuse(loop, reason);
            if (result != NOTE_KEY_UP_OUT && result != NOTE_KEY_DOWN_OUT)
                continue;
        }
        if (m == Move::NONE) {
            console_set_attr(loop.at.field != nullptr ? field_display_attr(loop.at.field) : 0);
            const int refusals = loop.refusals;
            field_key(loop, key);
            // Autoskip: a character that filled the field's last place moves on, as Down does.
            if (types_text(key) && refusals == loop.refusals && filled_up(loop.at))
                move(loop, Move::NEXT_OR_STAY);
        } else if (move(loop, m)) {
            return FORM_EDIT_ACCEPTED;
        }
    }
}

} // namespace

int form_edit(Form *form, int16_t *field, HelpProc help)
{
    return form_edit(form, field, help, nullptr);
}

int form_edit(Form *form, int16_t *field, HelpProc help, FormAcceptProc on_accept)
{
    if (form == nullptr || form->state != FS_OPEN)
        return FORM_EDIT_REFUSED;
    Loop loop;
    loop.form = form;
    loop.help = help;
    loop.on_accept = on_accept;
    if (!save_values(loop))
        return FORM_EDIT_REFUSED;
    TextInfo caller;
    console_get_info(&caller);
    loop.columns = caller.screen_width;
    loop.rows = caller.screen_height;
    int start = 0;
    for (uint16_t i = 0; i < form->field_count; ++i) {
        const FormField *f = form->fields[i];
        if ((f->flags & FF_PROTECTED) != 0 || field_type_editable(f) == nullptr)
            continue;
        if (field != nullptr && *field == i + 1)
            start = loop.count;
        loop.editable[loop.count++] = static_cast<int16_t>(i + 1);
    }
    console_set_window(1, 1, loop.columns, loop.rows);
    if (loop.count > 0)
        enter_field(loop, start);
    int result = run(loop);
    message_line_clear(&loop.message);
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
    field_entry_set_callback_reason(reason);
}
