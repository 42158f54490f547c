// Notes: the text as characters with '\n' for its line breaks, wrapped into rows (a row ends at a
// line break, or after the last blank that fits, or, for a word longer than the row, where the
// row is full), the cursor's row and column, and the keys of a note.
#include "forms/note_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ui/keys.h"

using namespace medoffice;

namespace
{

constexpr TextChar line_break = '\n';
constexpr TextChar blank = ' ';

// One row of the wrapped text: the characters [start, end) it shows and the index `next` where
// the following row starts (after its line break, or after a blank that hangs at its end).
struct Row {
    int start, end, next;
    bool broken; // ended by a line break
};

int char_width(TextChar ch)
{
    return ch == line_break ? 1 : text_char_width(ch);
}

// Wraps text[0..n) into rows of `columns`; the number of rows (at least 1), of which the first
// `most` are written to rows.
int wrap(const TextChar *text, int n, int columns, Row *rows, int most)
{
    int count = 0;
    for (int s = 0;;) {
        int w = 0, i = s, last_blank = -1;
        while (i < n && text[i] != line_break && w + char_width(text[i]) <= columns) {
            if (text[i] == blank)
                last_blank = i;
            w += char_width(text[i]);
            ++i;
        }
        Row row{s, i, i, false};
        if (i < n && text[i] == line_break) {
            row.next = i + 1;
            row.broken = true;
        } else if (i < n && text[i] == blank) {
            row.next = i + 1; // a blank past the row's end hangs there
        } else if (i < n && last_blank >= 0) {
            row.end = row.next = last_blank + 1;
        }
        if (count < most)
            rows[count] = row;
        ++count;
        if (row.next >= n && !(row.broken && row.next == n))
            return count;
        if (row.next == s) // a character wider than the row: it takes a row of its own
            ++row.next;
        s = row.next;
        if (s > n)
            return count;
    }
}

// The row and column of index p among the rows.
void locate(const Row *rows, int count, int p, int *row, int *col, const TextChar *text)
{
    int r = 0;
    while (r + 1 < count && rows[r + 1].start <= p)
        ++r;
    int c = 0;
    for (int i = rows[r].start; i < p && i < rows[r].end; ++i)
        c += char_width(text[i]);
    *row = r;
    *col = c;
}

// The index in row r nearest to column `col` from its start, never past its last place.
int index_at(const Row &row, int n, int col, const TextChar *text)
{
    int last = row.broken || row.next >= n ? row.end : row.next - 1;
    if (row.next >= n && !row.broken)
        last = n;
    int i = row.start, c = 0;
    while (i < last && c + char_width(text[i]) <= col) {
        c += char_width(text[i]);
        ++i;
    }
    return i;
}

// The characters of UTF-8 text, a line break as itself and a grapheme that may not be shown as
// U+FFFD; their count.
int chars_of(const char *utf8, TextChar *out, int most)
{
    int k = 0;
    std::size_t n = std::strlen(utf8);
    for (std::size_t i = 0; i < n && k < most;) {
        if (utf8[i] == '\n') {
            out[k++] = line_break;
            ++i;
            continue;
        }
        TextGrapheme g = text_next(utf8 + i, n - i);
        std::size_t length = g.length > 0 ? g.length : 1;
        out[k++] = g.refusal == TEXT_OK ? text_char_of(utf8 + i, length) : TEXT_REPLACEMENT;
        i += length;
    }
    return k;
}

// Draws `shown` rows of the text wrapped in `columns` at (col, row) of the current window, each
// padded, and cut to `room` columns.
void draw_rows(const TextChar *text, int n, int columns, int lines, int shown, int col, int row,
               int room)
{
    if (room > columns)
        room = columns;
    if (room <= 0)
        return;
    Row rows[NOTE_CHARS_MAX + 1];
    int count = wrap(text, n, columns, rows, NOTE_CHARS_MAX + 1);
    TextChar cells[255];
    for (int r = 0; r < shown && r < lines; ++r) {
        int k = 0;
        if (r < count)
            for (int i = rows[r].start; i < rows[r].end; ++i) {
                int w = char_width(text[i]);
                if (k + w > room)
                    break;
                cells[k++] = text[i];
                if (w == 2)
                    cells[k++] = TEXT_TRAIL;
            }
        while (k < room)
            cells[k++] = blank;
        put_chars_at(col, row + r, cells, room);
    }
}

// Columns the text takes, a line break one; and its bytes as UTF-8.
void measure(const TextChar *text, int n, int *columns, int *bytes)
{
    *columns = 0;
    *bytes = 0;
    char glyph[TEXT_GRAPHEME_MAX + 1];
    for (int i = 0; i < n; ++i) {
        *columns += char_width(text[i]);
        *bytes += text[i] == line_break ? 1 : static_cast<int>(text_char_utf8(text[i], glyph));
    }
}

// Whether the text fits the note: its columns, bytes and rows.
bool fits(const NoteEntry &e, const TextChar *text, int n, char *reason, std::size_t size)
{
    int columns = 0, bytes = 0;
    measure(text, n, &columns, &bytes);
    if (columns > e.width || bytes > e.bytes) {
        std::snprintf(reason, size, "at most %d columns", e.width);
        return false;
    }
    Row rows[1];
    if (wrap(text, n, e.columns, rows, 0) > e.lines) {
        std::snprintf(reason, size, "at most %d lines", e.lines);
        return false;
    }
    return true;
}

void draw(const NoteEntry &e)
{
    draw_rows(e.text, e.n, e.columns, e.lines, e.rows_shown, e.x0, e.y0, e.room);
    note_entry_place_cursor(&e);
}

// Inserts the characters at the cursor where the note keeps them all; refused otherwise.
int insert(NoteEntry &e, const TextChar *chars, int k, char *reason, std::size_t size)
{
    if (e.n + k > NOTE_CHARS_MAX) {
        std::snprintf(reason, size, "at most %d columns", e.width);
        return NOTE_KEY_REFUSED;
    }
    TextChar after[NOTE_CHARS_MAX];
    std::memcpy(after, e.text, static_cast<std::size_t>(e.p) * sizeof(TextChar));
    std::memcpy(after + e.p, chars, static_cast<std::size_t>(k) * sizeof(TextChar));
    std::memcpy(after + e.p + k, e.text + e.p,
                static_cast<std::size_t>(e.n - e.p) * sizeof(TextChar));
    if (!fits(e, after, e.n + k, reason, size))
        return NOTE_KEY_REFUSED;
    std::memcpy(e.text, after, static_cast<std::size_t>(e.n + k) * sizeof(TextChar));
    e.n += k;
    e.p += k;
    return NOTE_KEY_DONE;
}

void remove_at(NoteEntry &e, int i)
{
    std::memmove(e.text + i, e.text + i + 1,
                 static_cast<std::size_t>(e.n - i - 1) * sizeof(TextChar));
    --e.n;
}

// A paste: its characters one by one, line breaks (CR, LF, CR LF) kept, tabs as blanks, other
// controls and what may not be shown left out; what does not fit is cut. Refused (a beep) when
// anything was left out or cut.
int paste(NoteEntry &e, char *reason, std::size_t size)
{
    std::string text = key_paste_text();
    text.erase(text.find_last_not_of("\r\n") + 1);
    bool lost = false;
    for (std::size_t i = 0; i < text.size();) {
        TextChar ch = 0;
        auto b = static_cast<uint8_t>(text[i]);
        std::size_t length = 1;
        if (b == '\r' || b == '\n') {
            ch = line_break;
            length = b == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (b == '\t') {
            ch = blank;
        } else if (b >= 0x20) {
            TextGrapheme g = text_next(text.data() + i, text.size() - i);
            length = g.length > 0 ? g.length : 1;
            if (g.refusal == TEXT_OK)
                ch = text_char_of(text.data() + i, length);
        }
        i += length;
        if (ch == 0) {
            lost = true;
            continue;
        }
        if (insert(e, &ch, 1, reason, size) != NOTE_KEY_DONE) {
            lost = true;
            break;
        }
    }
    draw(e);
    return lost ? NOTE_KEY_REFUSED : NOTE_KEY_DONE;
}

} // namespace

bool note_field(const FormField *field)
{
    return field != nullptr && field->type == FT_TEXT && field->additions.lines >= 2;
}

int note_columns(const FormField *field)
{
    int lines = field->additions.lines > 0 ? field->additions.lines : 1;
    int columns = field->additions.columns != 0 ? field->additions.columns
                                                : (field->width + lines - 1) / lines;
    return columns < 1 ? 1 : columns;
}

void note_entry_start(NoteEntry *e, const FormField *field, int x0, int y0, int rows_shown,
                      int room)
{
    e->x0 = x0;
    e->y0 = y0;
    e->width = field->width;
    e->columns = note_columns(field);
    e->lines = field->additions.lines;
    e->rows_shown = rows_shown < 0 ? 0 : rows_shown > e->lines ? e->lines : rows_shown;
    e->room = room < 0 ? 0 : room > e->columns ? e->columns : room;
    e->bytes = static_cast<int>(field_text_size(*field)) - 1;
    e->n = chars_of(field->value.text != nullptr ? field->value.text : "", e->text, NOTE_CHARS_MAX);
    e->p = 0;
    e->want = -1;
    draw(*e);
}

int note_entry_key(NoteEntry *e, KeyCode key, char *reason, std::size_t size)
{
    reason[0] = 0;
    Row rows[NOTE_CHARS_MAX + 1];
    int count = wrap(e->text, e->n, e->columns, rows, NOTE_CHARS_MAX + 1);
    int row = 0, col = 0;
    locate(rows, count, e->p, &row, &col, e->text);
    uint8_t ch = key_char(key);
    bool vertical = key_is(key, KC_UP) || key_is(key, KC_DOWN);
    int want = e->want >= 0 ? e->want : col;
    e->want = -1;
    int result = NOTE_KEY_DONE;
    if (key == KC_PASTE)
        return paste(*e, reason, size);
    if (ch == KC_CHAR_ENTER) {
        TextChar c = line_break;
        result = insert(*e, &c, 1, reason, size);
    } else if (ch == KC_CHAR_BACKSPACE) {
        if (e->p == 0)
            return NOTE_KEY_NONE;
        remove_at(*e, --e->p);
    } else if (ch == key_char(KC_CTRL_Y)) {
        e->n = 0;
        e->p = 0;
    } else if (ch >= 32 || key == KC_TEXT) {
        TextChar c = text_char_from_cp437(ch);
        if (key == KC_TEXT) {
            const char *typed = key_text();
            std::size_t n = std::strlen(typed);
            if (n == 0)
                return NOTE_KEY_NONE;
            c = text_char_of(typed, n);
        }
        result = insert(*e, &c, 1, reason, size);
    } else if (ch != 0) {
        return NOTE_KEY_NONE;
    } else if (key_is(key, KC_DEL)) {
        if (e->p < e->n)
            remove_at(*e, e->p);
    } else if (key_is(key, KC_LEFT)) {
        e->p -= e->p > 0 ? 1 : 0;
    } else if (key_is(key, KC_RIGHT)) {
        e->p += e->p < e->n ? 1 : 0;
    } else if (key_is(key, KC_HOME)) {
        e->p = rows[row].start;
    } else if (key_is(key, KC_END)) {
        e->p = index_at(rows[row], e->n, 255, e->text);
    } else if (vertical) {
        int to = key_is(key, KC_UP) ? row - 1 : row + 1;
        if (to < 0)
            return NOTE_KEY_UP_OUT;
        if (to >= count || to >= e->lines)
            return NOTE_KEY_DOWN_OUT;
        e->p = index_at(rows[to], e->n, want, e->text);
        e->want = want;
    } else {
        return NOTE_KEY_NONE;
    }
    if (result == NOTE_KEY_DONE)
        draw(*e);
    return result;
}

void note_entry_place_cursor(const NoteEntry *e)
{
    Row rows[NOTE_CHARS_MAX + 1];
    int count = wrap(e->text, e->n, e->columns, rows, NOTE_CHARS_MAX + 1);
    int row = 0, col = 0;
    locate(rows, count, e->p, &row, &col, e->text);
    console_goto(e->x0 + col, e->y0 + row);
}

void note_entry_place(NoteEntry *e, int col, int row)
{
    Row rows[NOTE_CHARS_MAX + 1];
    int count = wrap(e->text, e->n, e->columns, rows, NOTE_CHARS_MAX + 1);
    int r = row - e->y0;
    e->want = -1;
    if (r < 0 || r >= e->rows_shown)
        return;
    e->p = r < count ? index_at(rows[r], e->n, col - e->x0 < 0 ? 0 : col - e->x0, e->text) : e->n;
}

void note_entry_text(const NoteEntry *e, char *out, std::size_t size)
{
    std::size_t k = 0;
    char glyph[TEXT_GRAPHEME_MAX + 1];
    for (int i = 0; i < e->n; ++i) {
        std::size_t length = 1;
        glyph[0] = '\n';
        if (e->text[i] != line_break)
            length = text_char_utf8(e->text[i], glyph);
        if (k + length >= size)
            break;
        std::memcpy(out + k, glyph, length);
        k += length;
    }
    if (size > 0)
        out[k] = 0;
}

void note_draw(const FormField *field, int col, int row, int room, int rows)
{
    TextChar text[NOTE_CHARS_MAX];
    int n = chars_of(field->value.text != nullptr ? field->value.text : "", text, NOTE_CHARS_MAX);
    draw_rows(text, n, note_columns(field), field->additions.lines, rows, col, row, room);
}
