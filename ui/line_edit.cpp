// The single-line editor: a work line of exactly m characters, a cursor index 0..m in it, and
// the program-wide insert mode that outlives each call. Each key is one editing step on the
// field; the keys told by their scan code are a table of commands. The steps are open to widgets
// with a key loop of their own (a form's entry loop) through line_edit_step.
#include "ui/line_edit.h"

#include <cstring>

#include "ui/console.h"
#include "ui/keys.h"

using namespace medoffice;

int medoffice::insert_mode = 0;

namespace
{

using Field = LineEditField;

// Puts the cursor on the column of index p.
void place_cursor(const Field &f)
{
    console_goto(f.x0 + f.p - f.first, f.y0);
}

// Writes what is shown of line[from..m-1] at its place and puts the cursor at index p.
void draw_from(const Field &f, int from)
{
    int start = from > f.first ? from : f.first;
    int end = f.first + f.columns < f.m ? f.first + f.columns : f.m;
    if (start < end) {
        char text[LINE_EDIT_MAX + 1];
        std::memcpy(text, f.line + start, static_cast<size_t>(end - start));
        text[end - start] = 0;
        put_text_at(f.x0 + start - f.first, f.y0, text);
    }
    place_cursor(f);
}

// Scrolls the part shown so that the cursor is in it or on the column after it, redrawing it
// when it moved.
void follow_cursor(Field &f)
{
    int first = f.first;
    if (f.p < first)
        first = f.p;
    else if (f.p > first + f.columns)
        first = f.p - f.columns;
    if (first == f.first)
        return;
    f.first = first;
    draw_from(f, first);
}

// Characters up to and including the last non-blank one; m when the last place is used.
int trimmed_length(const Field &f)
{
    int n = f.m;
    while (n > 0 && f.line[n - 1] == ' ')
        --n;
    return n;
}

void show_mode()
{
    set_cursor_shape(insert_mode ? CS_INSERT : CS_NORMAL);
}

// ---- Editing steps ------------------------------------------------------------------------

void backspace(Field &f)
{
    if (f.p == 0)
        return;
    std::memmove(f.line + f.p - 1, f.line + f.p, static_cast<size_t>(f.m - f.p));
    f.line[f.m - 1] = ' ';
    --f.p;
    draw_from(f, f.p);
}

void clear(Field &f)
{
    std::memset(f.line, ' ', static_cast<size_t>(f.m));
    f.p = 0;
    f.first = 0;
    draw_from(f, 0);
}

// Stores a character at the cursor, over the one there or in insert mode before it; the cursor
// moves on. The caller checked line_edit_has_room and draws.
void place(Field &f, char ch)
{
    if (insert_mode)
        std::memmove(f.line + f.p + 1, f.line + f.p, static_cast<size_t>(f.m - 1 - f.p));
    f.line[f.p] = ch;
    ++f.p;
}

// A typed or pasted character as the field's filter takes it: 0 refuses it.
uint8_t accepted(Field &f, uint8_t ch)
{
    return f.accept != nullptr ? f.accept(&f, ch, f.context) : ch;
}

// A character typed at the cursor: refused with a beep when the field's filter refuses it,
// LINE_EDIT_FULL when it finds no place.
int type(Field &f, uint8_t key_ch)
{
    uint8_t ch = accepted(f, key_ch);
    if (ch == 0) {
        beep();
        return LINE_EDIT_REFUSED;
    }
    if (!line_edit_has_room(&f))
        return LINE_EDIT_FULL;
    place(f, static_cast<char>(ch));
    draw_from(f, f.p - 1);
    return LINE_EDIT_DONE;
}

// A paste at the cursor: its characters as if typed, each line break (CR, LF or CR LF) and tab
// as a blank, other control bytes dropped; line breaks that end it are dropped too (a copied line
// ends with one). Characters that the field's filter refuses are left out; what finds no place
// is cut. Either gives one beep and LINE_EDIT_REFUSED; the edit goes on, whatever the paste held.
int paste(Field &f)
{
    const char *text = key_paste_text();
    size_t end = std::strlen(text);
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    int from = f.p;
    bool refused = false;
    for (size_t i = 0; i < end; ++i) {
        auto ch = static_cast<uint8_t>(text[i]);
        if (ch == '\r' && text[i + 1] == '\n')
            continue; // one line break: the LF stands for both
        if (ch == '\r' || ch == '\n' || ch == '\t')
            ch = ' ';
        else if (ch < 32)
            continue;
        ch = accepted(f, ch);
        if (ch == 0) {
            refused = true;
            continue;
        }
        if (!line_edit_has_room(&f)) {
            refused = true;
            break;
        }
        place(f, static_cast<char>(ch));
    }
    if (refused)
        beep();
    draw_from(f, from);
    return refused ? LINE_EDIT_REFUSED : LINE_EDIT_DONE;
}

void home(Field &f)
{
    f.p = 0;
}

void left(Field &f)
{
    if (f.p > 0)
        --f.p;
}

void right(Field &f)
{
    if (f.p < f.m)
        ++f.p;
}

void end(Field &f)
{
    f.p = trimmed_length(f);
}

void toggle_insert(Field &)
{
    insert_mode = insert_mode ? 0 : 1;
    show_mode();
}

void del(Field &f)
{
    if (f.p >= f.m)
        return;
    std::memmove(f.line + f.p, f.line + f.p + 1, static_cast<size_t>(f.m - f.p - 1));
    f.line[f.m - 1] = ' ';
    draw_from(f, f.p);
}

// The keys told by their scan code and what each does; the cursor follows the index after each.
struct Command {
    KeyCode key;
    void (*run)(Field &);
};
constexpr Command commands[] = {
    {KC_HOME, home}, {KC_LEFT, left},         {KC_RIGHT, right},
    {KC_END, end},   {KC_INS, toggle_insert}, {KC_DEL, del},
};

// The editing step of a key, with its result (LINE_EDIT_NO_STEP when the key is none of typing,
// Backspace, the keys of the table and a paste); a paste is text, never keys.
int edit_step(Field &f, KeyCode key)
{
    uint8_t ch = key_char(key);
    int result = LINE_EDIT_DONE;
    if (key == KC_PASTE) {
        result = paste(f);
    } else if (ch == KC_CHAR_BACKSPACE) {
        backspace(f);
    } else if (ch >= 32) {
        result = type(f, ch);
    } else if (ch == 0) {
        const Command *command = nullptr;
        for (const Command &c : commands)
            if (key_is(key, c.key))
                command = &c;
        if (command == nullptr)
            return LINE_EDIT_NO_STEP;
        command->run(f);
        place_cursor(f);
    } else {
        return LINE_EDIT_NO_STEP;
    }
    follow_cursor(f);
    return result;
}

// The work line without its trailing blanks into s, with its length.
void finish(const Field &f, EditString *s)
{
    s[EDIT_LENGTH] = static_cast<uint8_t>(line_edit_result(&f, edit_text(s)));
}

// Copies text into the work line, cut or padded with blanks to m characters.
void fill_line(Field &f, const char *text)
{
    int n = 0;
    while (n < f.m && text[n] != 0)
        ++n;
    std::memcpy(f.line, text, static_cast<size_t>(n));
    std::memset(f.line + n, ' ', static_cast<size_t>(f.m - n));
}

} // namespace

void line_edit_start(LineEditField *f, const char *text, int m)
{
    line_edit_start_scrolled(f, text, m, m);
}

void line_edit_start_scrolled(LineEditField *f, const char *text, int m, int columns)
{
    f->x0 = console_cursor_col();
    f->y0 = console_cursor_row();
    f->m = m < 0 ? 0 : m > LINE_EDIT_MAX ? LINE_EDIT_MAX : m;
    f->columns = columns < 0 ? 0 : columns > f->m ? f->m : columns;
    f->first = 0;
    f->p = 0;
    f->accept = nullptr;
    f->context = nullptr;
    fill_line(*f, text);
    show_mode();
    draw_from(*f, 0);
}

int line_edit_step(LineEditField *f, KeyCode key)
{
    return edit_step(*f, key);
}

void line_edit_set(LineEditField *f, const char *text, int p)
{
    fill_line(*f, text);
    f->p = p < 0 ? 0 : p > f->m ? f->m : p;
    draw_from(*f, f->first);
    follow_cursor(*f);
}

bool line_edit_has_room(const LineEditField *f)
{
    return f->p < f->m && (!insert_mode || f->line[f->m - 1] == ' ');
}

int line_edit_result(const LineEditField *f, char *out)
{
    int length = trimmed_length(*f);
    std::memcpy(out, f->line, static_cast<size_t>(length));
    out[length] = 0;
    return length;
}

char *line_edit(EditString *s)
{
    Field f;
    line_edit_start(&f, edit_text(s), edit_max(s));
    for (;;) {
        KeyCode key = key_read();
        uint8_t ch = key_char(key);
        if (ch == KC_CHAR_ENTER)
            break;
        if (ch == KC_CHAR_ESC)
            clear(f);
        else
            edit_step(f, key);
    }
    finish(f, s);
    set_cursor_shape(CS_NORMAL);
    return edit_text(s);
}
