// The single-line editor: a work line of exactly m columns, one character a column (a wide
// character and its TEXT_TRAIL over two), a cursor index 0..m in it that never stands on a
// second half, and the program-wide insert mode that outlives each call. Each key is one editing
// step on the field; the keys told by their scan code are a table of commands. The steps are
// open to widgets with a key loop of their own (a form's entry loop) through line_edit_step.
#include "ui/line_edit.h"

#include <cstring>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/text.h"

using namespace medoffice;

int medoffice::insert_mode = 0;

namespace
{

using Field = LineEditField;

constexpr TextChar blank = ' ';

// Columns the character at column i takes: 2 for a wide one (its TEXT_TRAIL after it).
int width_at(const Field &f, int i)
{
    return i + 1 < f.m && f.line[i + 1] == TEXT_TRAIL ? 2 : 1;
}

// Columns the character before column i takes.
int width_before(const Field &f, int i)
{
    return i >= 2 && f.line[i - 1] == TEXT_TRAIL ? 2 : 1;
}

// Puts the cursor on the column of index p.
void place_cursor(const Field &f)
{
    console_goto(f.x0 + f.p - f.first, f.y0);
}

// Columns up to and including the last non-blank one; m when the last place is used.
int trimmed_length(const Field &f);

// Whether the field shows its markers: more characters than columns, and room for them.
bool shows_markers(const Field &f)
{
    return f.markers && f.columns >= 3 && f.columns < f.m;
}

// Whether the text goes on past the last column shown.
bool more_right(const Field &f)
{
    return trimmed_length(f) > f.first + f.columns;
}

// Writes what is shown of line[from..to-1] at its place and puts the cursor at index p. A field
// with markers is drawn whole, its markers over its ends.
void draw_span(const Field &f, int from, int to)
{
    // A masked field's stars follow the text's end, which a step may move before `from`.
    if (shows_markers(f) || f.mask) {
        from = f.first;
        to = f.m;
    }
    int start = from > f.first ? from : f.first;
    int shown_end = f.first + f.columns < f.m ? f.first + f.columns : f.m;
    int end = to < shown_end ? to : shown_end;
    if (start < end && f.mask) {
        TextChar stars[LINE_EDIT_MAX];
        const int length = trimmed_length(f);
        for (int i = start; i < end; ++i)
            stars[i - start] = i < length ? '*' : blank;
        put_chars_at(f.x0 + start - f.first, f.y0, stars, end - start);
    } else if (start < end) {
        put_chars_at(f.x0 + start - f.first, f.y0, f.line + start, end - start);
    }
    if (shows_markers(f)) {
        if (f.first > 0)
            put_chars_at(f.x0, f.y0, &LINE_EDIT_MORE_LEFT, 1);
        if (more_right(f))
            put_chars_at(f.x0 + f.columns - 1, f.y0, &LINE_EDIT_MORE_RIGHT, 1);
    }
    place_cursor(f);
}

// Writes what is shown of line[from..m-1] at its place and puts the cursor at index p.
void draw_from(const Field &f, int from)
{
    draw_span(f, from, f.m);
}

// Scrolls the part shown so that the cursor is in it or on the column after it, redrawing it
// when it moved.
// With markers the cursor stays a column in from an end where the text goes on, so that no
// marker hides the character under it.
void follow_cursor(Field &f)
{
    int first = f.first;
    if (f.p < first)
        first = f.p;
    else if (f.p > first + f.columns)
        first = f.p - f.columns;
    if (shows_markers(f)) {
        int length = trimmed_length(f);
        for (int pass = 0; pass < 2; ++pass) {
            if (first > 0 && f.p <= first)
                first = f.p > 0 ? f.p - 1 : 0;
            if (length > first + f.columns && f.p > first + f.columns - 2)
                first = f.p - f.columns + 2;
        }
    }
    if (first == f.first)
        return;
    f.first = first;
    draw_from(f, first);
}

int trimmed_length(const Field &f)
{
    const TextChar *end = f.line + f.m;
    while (end != f.line && end[-1] == blank)
        --end;
    return static_cast<int>(end - f.line);
}

// The work line's first `length` columns as text of the program's mode into out; its length.
int text_of(const Field &f, int length, char *out)
{
    int k = 0;
    bool utf8 = text_mode() == TEXT_UTF8;
    for (int i = 0; i < length; ++i) {
        TextChar ch = f.line[i];
        if (ch == TEXT_TRAIL)
            continue;
        if (utf8) {
            k += static_cast<int>(text_char_utf8(ch, out + k));
        } else {
            int byte = text_char_to_cp437(ch);
            out[k++] = static_cast<char>(byte < 0 ? '?' : byte);
        }
    }
    out[k] = 0;
    return k;
}

// Bytes the text would take in TEXT_UTF8 (trailing blanks left out).
size_t text_bytes(const Field &f)
{
    size_t n = 0;
    char glyph[TEXT_GRAPHEME_MAX + 1];
    for (int i = 0, end = trimmed_length(f); i < end; ++i)
        if (f.line[i] != TEXT_TRAIL)
            n += text_char_utf8(f.line[i], glyph);
    return n;
}

void show_mode()
{
    set_cursor_shape(insert_mode ? CS_INSERT : CS_NORMAL);
}

// Removes the `width` columns from index i, the rest moving left and blanks coming in at the end.
void remove_columns(Field &f, int i, int width)
{
    std::memmove(f.line + i, f.line + i + width,
                 static_cast<size_t>(f.m - i - width) * sizeof(TextChar));
    for (int k = f.m - width; k < f.m; ++k)
        f.line[k] = blank;
}

// ---- Editing steps ------------------------------------------------------------------------

// Backspace and Del: the columns from p moved left, which changes what is shown only up to the
// end of the text as it was (the blanks after it stay blanks).
void backspace(Field &f)
{
    if (f.p == 0)
        return;
    int length = trimmed_length(f);
    int width = width_before(f, f.p);
    f.p -= width;
    remove_columns(f, f.p, width);
    draw_span(f, f.p, length);
}

void clear(Field &f)
{
    for (int i = 0; i < f.m; ++i)
        f.line[i] = blank;
    f.p = 0;
    f.first = 0;
    draw_from(f, 0);
}

// Whether a character of `width` columns finds a place at the cursor: inside the field and, in
// insert mode, as many blank columns at its end.
bool has_room(const Field &f, int width)
{
    if (f.p + width > f.m)
        return false;
    if (insert_mode)
        for (int k = f.m - width; k < f.m; ++k)
            if (f.line[k] != blank)
                return false;
    return true;
}

// Stores a character at the cursor, over the columns there or in insert mode before them; the
// cursor moves on. A wide character that the new one half covers leaves a blank. The caller
// checked has_room and draws.
void place(Field &f, TextChar ch, int width)
{
    if (insert_mode) {
        std::memmove(f.line + f.p + width, f.line + f.p,
                     static_cast<size_t>(f.m - width - f.p) * sizeof(TextChar));
    } else if (f.p + width < f.m && f.line[f.p + width] == TEXT_TRAIL) {
        f.line[f.p + width] = blank;
    }
    f.line[f.p] = ch;
    if (width == 2)
        f.line[f.p + 1] = TEXT_TRAIL;
    f.p += width;
}

// Whether placing the character keeps the text within the field's room of bytes (TEXT_UTF8).
bool fits_room(const Field &f, TextChar ch, int width)
{
    if (text_mode() != TEXT_UTF8 || f.room >= f.m * TEXT_GRAPHEME_MAX)
        return true;
    Field after = f;
    place(after, ch, width);
    return text_bytes(after) <= static_cast<size_t>(f.room);
}

// A typed or pasted character as the field's filter takes it: 0 refuses it.
TextChar accepted(Field &f, TextChar ch)
{
    return f.accept != nullptr ? f.accept(&f, ch, f.context) : ch;
}

// A character typed at the cursor: refused with a beep when the field's filter refuses it,
// LINE_EDIT_FULL when it finds no place.
int type(Field &f, TextChar key_ch)
{
    TextChar ch = accepted(f, key_ch);
    if (ch == 0) {
        beep();
        return LINE_EDIT_REFUSED;
    }
    int width = text_char_width(ch);
    if (!has_room(f, width) || !fits_room(f, ch, width))
        return LINE_EDIT_FULL;
    // In overwrite mode only its columns changed (and a second half it blanked after them); in
    // insert mode the text after it moved, up to its end.
    int first = f.p;
    place(f, ch, width);
    draw_span(f, first, insert_mode ? trimmed_length(f) : f.p + 1);
    return LINE_EDIT_DONE;
}

// The character of a grapheme of a paste, or 0 for one that is left out (refused, or a control
// byte other than a line break or tab, which are blanks); *length its bytes.
TextChar paste_char(const char *text, size_t n, size_t *length, bool *refused)
{
    auto b = static_cast<uint8_t>(text[0]);
    if (b == '\r' && n > 1 && text[1] == '\n') {
        *length = 2; // one line break: CR LF
        return blank;
    }
    if (b == '\r' || b == '\n' || b == '\t') {
        *length = 1;
        return blank;
    }
    if (b < 0x20) {
        *length = 1;
        return 0;
    }
    if (text_mode() != TEXT_UTF8) {
        *length = 1;
        return text_char_from_cp437(b);
    }
    TextGrapheme g = text_next(text, n);
    *length = g.length;
    if (g.refusal != TEXT_OK) {
        *refused = true;
        return 0;
    }
    return text_char_of(text, g.length);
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
    for (size_t i = 0; i < end;) {
        size_t length = 1;
        TextChar ch = paste_char(text + i, end - i, &length, &refused);
        i += length;
        if (ch == 0)
            continue;
        ch = accepted(f, ch);
        if (ch == 0) {
            refused = true;
            continue;
        }
        int width = text_char_width(ch);
        if (!has_room(f, width) || !fits_room(f, ch, width)) {
            refused = true;
            break;
        }
        place(f, ch, width);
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
        f.p -= width_before(f, f.p);
}

void right(Field &f)
{
    if (f.p < f.m)
        f.p += width_at(f, f.p);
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
    int length = trimmed_length(f);
    remove_columns(f, f.p, width_at(f, f.p));
    draw_span(f, f.p, length);
}

// ---- The editing keys: words and clearing ----------------------------------------------

// The start of the word before index i (or of the one i stands in): blanks, then the word, left.
int word_start_before(const Field &f, int i)
{
    while (i > 0 && f.line[i - width_before(f, i)] == blank)
        i -= width_before(f, i);
    while (i > 0 && f.line[i - width_before(f, i)] != blank)
        i -= width_before(f, i);
    return i;
}

// The start of the word after index i: the rest of this word, then blanks, right; the end of
// the text where no word follows.
int word_start_after(const Field &f, int i)
{
    int end = trimmed_length(f);
    while (i < end && f.line[i] != blank)
        i += width_at(f, i);
    while (i < end && f.line[i] == blank)
        i += width_at(f, i);
    return i;
}

// Removes the columns from index `from` up to `to`, the rest moving left; the cursor at `from`.
void delete_span(Field &f, int from, int to)
{
    if (to <= from)
        return;
    int length = trimmed_length(f);
    remove_columns(f, from, to - from);
    f.p = from;
    draw_span(f, from, length);
}

void word_left(Field &f)
{
    f.p = word_start_before(f, f.p);
}

void word_right(Field &f)
{
    f.p = word_start_after(f, f.p);
}

void delete_left(Field &f)
{
    delete_span(f, word_start_before(f, f.p), f.p);
}

void delete_right(Field &f)
{
    delete_span(f, f.p, word_start_after(f, f.p));
}

void delete_end(Field &f)
{
    delete_span(f, f.p, f.m);
}

// The editing keys: the keys that name each, and its step.
struct EditingKey {
    LineEditKey which;
    KeyCode keys[3]; // 0 where fewer
    void (*run)(Field &);
};
constexpr EditingKey editing_keys[] = {
    {LINE_KEY_WORD_LEFT, {KC_CTRL_LEFT, KC_ALT_B, 0}, word_left},
    {LINE_KEY_WORD_RIGHT, {KC_CTRL_RIGHT, KC_ALT_F, 0}, word_right},
    {LINE_KEY_DELETE_LEFT, {KC_CTRL_W, KC_ALT_BACKSPACE, 0}, delete_left},
    {LINE_KEY_DELETE_RIGHT, {KC_CTRL_T, KC_CTRL_DEL, KC_ALT_D}, delete_right},
    {LINE_KEY_DELETE_END, {KC_CTRL_K, 0, 0}, delete_end},
    {LINE_KEY_CLEAR, {KC_CTRL_Y, 0, 0}, clear},
};

const EditingKey *editing_key_of(KeyCode key)
{
    uint8_t ch = key_char(key);
    for (const EditingKey &k : editing_keys)
        for (KeyCode word : k.keys)
            if (word != 0 && (ch != 0 ? key_char(word) == ch : key_is(key, word)))
                return &k;
    return nullptr;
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

// The character a KC_TEXT key types (0 when it has none).
TextChar typed_char()
{
    const char *text = key_text();
    size_t n = std::strlen(text);
    return n == 0 ? 0 : text_char_of(text, n);
}

// The editing step of a key, with its result (LINE_EDIT_NO_STEP when the key is none of typing,
// Backspace, the keys of the table and a paste); a paste is text, never keys.
int edit_step(Field &f, KeyCode key)
{
    uint8_t ch = key_char(key);
    int result = LINE_EDIT_DONE;
    const EditingKey *editing = nullptr;
    if (key == KC_PASTE) {
        result = paste(f);
    } else if (ch == KC_CHAR_BACKSPACE) {
        backspace(f);
    } else if (ch >= 32) {
        result = type(f, text_char_from_cp437(ch));
    } else if (key == KC_TEXT) {
        TextChar typed = typed_char();
        if (typed == 0)
            return LINE_EDIT_NO_STEP;
        result = type(f, typed);
    } else if (f.editing_keys && (editing = editing_key_of(key)) != nullptr) {
        // After typing and Backspace, which no editing key is, so that those cost nothing more.
        editing->run(f);
        place_cursor(f);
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

// The work line without its trailing blanks into s, with its length in bytes (255 at most).
void finish(const Field &f, EditString *s)
{
    int length = line_edit_result(&f, edit_text(s));
    s[EDIT_LENGTH] = static_cast<uint8_t>(length < 255 ? length : 255);
}

// Copies text of the program's mode into the work line, cut (never inside a character) or padded
// with blanks to m columns.
void fill_line(Field &f, const char *text)
{
    int k = 0;
    if (text_mode() != TEXT_UTF8) {
        for (; k < f.m && text[k] != 0; ++k)
            f.line[k] = text_char_from_cp437(static_cast<uint8_t>(text[k]));
    } else {
        size_t n = std::strlen(text);
        for (size_t i = 0; i < n;) {
            TextGrapheme g = text_next(text + i, n - i);
            TextChar ch =
                g.refusal == TEXT_OK ? text_char_of(text + i, g.length) : TEXT_REPLACEMENT;
            if (k + g.width > f.m)
                break;
            f.line[k++] = ch;
            if (g.width == 2)
                f.line[k++] = TEXT_TRAIL;
            i += g.length;
        }
    }
    for (; k < f.m; ++k)
        f.line[k] = blank;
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
    f->room = LINE_EDIT_TEXT_SIZE - 1;
    f->accept = nullptr;
    f->context = nullptr;
    f->editing_keys = false;
    f->markers = false;
    f->mask = false;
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
    if (f->p < f->m && f->line[f->p] == TEXT_TRAIL)
        --f->p;
    draw_from(*f, f->first);
    follow_cursor(*f);
}

LineEditKey line_edit_editing_key(KeyCode key)
{
    const EditingKey *k = editing_key_of(key);
    return k != nullptr ? k->which : LINE_KEY_NONE;
}

bool line_edit_has_room(const LineEditField *f)
{
    return has_room(*f, 1);
}

int line_edit_result(const LineEditField *f, char *out)
{
    return text_of(*f, trimmed_length(*f), out);
}

char *line_edit(EditString *s)
{
    Field f;
    line_edit_start(&f, edit_text(s), edit_max(s));
    if (text_mode() == TEXT_UTF8)
        f.room = 4 * f.m;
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
