// List boxes: the page of rows fetched from the source, moves within it (two rows drawn), shifts
// of the page (the console's scroll and the rows that came in), jumps (the page fetched around a
// row), type-ahead, the indicators in the frame, and the array source.
#include "ui/listbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/text.h"

using namespace medoffice;

namespace
{

constexpr KeyCode default_end_keys[] = {KC_ESC, 0};

// code page 437's letters with accents and ligatures, folded: ASCII letters in lower case.
struct Folded {
    uint8_t ch;
    const char *as;
};
constexpr Folded folded_letters[] = {
    {0x80, "c"}, {0x81, "u"}, {0x82, "e"}, {0x83, "a"},  {0x84, "a"},  {0x85, "a"}, {0x86, "a"},
    {0x87, "c"}, {0x88, "e"}, {0x89, "e"}, {0x8A, "e"},  {0x8B, "i"},  {0x8C, "i"}, {0x8D, "i"},
    {0x8E, "a"}, {0x8F, "a"}, {0x90, "e"}, {0x91, "ae"}, {0x92, "ae"}, {0x93, "o"}, {0x94, "o"},
    {0x95, "o"}, {0x96, "u"}, {0x97, "u"}, {0x98, "y"},  {0x99, "o"},  {0x9A, "u"}, {0x9F, "f"},
    {0xA0, "a"}, {0xA1, "i"}, {0xA2, "o"}, {0xA3, "u"},  {0xA4, "n"},  {0xA5, "n"}, {0xE1, "ss"},
};

struct FoldTable {
    const char *as[256] = {};
    constexpr FoldTable()
    {
        for (const Folded &f : folded_letters)
            as[f.ch] = f.as;
    }
};
constexpr FoldTable fold_table;

// ---- The source -----------------------------------------------------------------------------

int fetch(ListBox *lb, ListFetch how, int64_t key, ListRow *row)
{
    int result = lb->source.fetch(lb->source.context, how, key, row);
    if (result == LS_OK)
        row->text[LB_TEXT_MAX] = 0; // a source that left the text unended cannot run past it
    return result == LS_OK || result == LS_NONE ? result : LS_FAILED;
}

// Up to n rows after (dir 1) or before (dir -1) the row of `key`, in that direction's order,
// into out. *more: rows go on past the last one taken (one more fetched to tell). Result: the
// rows taken, or -1 when the source failed.
int walk(ListBox *lb, int64_t key, int dir, int n, ListRow *out, bool *more)
{
    ListFetch how = dir > 0 ? LF_NEXT : LF_PREVIOUS;
    int got = 0;
    *more = false;
    for (; got <= n; ++got) {
        ListRow *row = got < n ? &out[got] : &lb->rows[3 * lb->page]; // the last is the peek
        int64_t from = got == 0 ? key : out[got - 1].key;
        int result = fetch(lb, how, from, row);
        if (result == LS_FAILED)
            return -1;
        if (result == LS_NONE)
            return got;
        if (got == n) {
            *more = true;
            return n;
        }
    }
    return got;
}

ListRow *scratch(ListBox *lb)
{
    return lb->rows + lb->page; // two pages
}

// ---- Geometry and drawing -------------------------------------------------------------------

int first_list_row(const ListBox *lb)
{
    return lb->row + 1 + (lb->heading != nullptr ? 1 : 0);
}

int inside_width(const ListBox *lb)
{
    return lb->width - 2;
}

// Bytes of a line of the inside (lay_out), in either text mode.
constexpr size_t LINE_SIZE = text_pad_size(CONSOLE_MAX_COLUMNS);

// lay_out in TEXT_UTF8: the columns counted by grapheme, each text cut never inside a character.
void lay_out_utf8(const ListBox *lb, const char *text, char *line)
{
    int width = inside_width(lb);
    size_t k = 0;
    line[k++] = ' ';
    int at = 1;
    int column = 0;
    const char *p = text;
    for (;;) {
        int room = width - 1 - at;
        bool last = lb->columns == nullptr || lb->columns[column] == 0;
        if (!last && lb->columns[column] < room)
            room = lb->columns[column];
        const char *end = std::strchr(p, '\t');
        size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        char part[LINE_SIZE];
        std::snprintf(part, sizeof part, "%.*s", static_cast<int>(std::min(len, LINE_SIZE - 1)), p);
        if (room > 0) {
            k += text_pad(line + k, LINE_SIZE - k, part, room);
            at += room;
        }
        if (last || end == nullptr || at + 1 >= width - 1)
            break;
        line[k++] = ' ';
        ++at;
        ++column;
        p = end + 1;
    }
    text_pad(line + k, LINE_SIZE - k, "", width - at);
}

// A line of the inside (LINE_SIZE bytes): a blank, then each '\t'-separated column of `text` cut
// or filled to its width and a blank, the last column taking the rest; blanks to the end.
void lay_out(const ListBox *lb, const char *text, char *line)
{
    if (text_mode() == TEXT_UTF8) {
        lay_out_utf8(lb, text, line);
        return;
    }
    int width = inside_width(lb);
    std::memset(line, ' ', static_cast<size_t>(width));
    line[width] = 0;
    int at = 1;
    int column = 0;
    const char *p = text;
    for (;;) {
        int room = width - 1 - at;
        bool last = lb->columns == nullptr || lb->columns[column] == 0;
        if (!last && lb->columns[column] < room)
            room = lb->columns[column];
        const char *end = std::strchr(p, '\t');
        size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        if (room > 0)
            std::memcpy(line + at, p, std::min(len, static_cast<size_t>(room)));
        if (last || end == nullptr)
            return;
        at += lb->columns[column] + 1;
        ++column;
        p = end + 1;
        if (at >= width - 1)
            return;
    }
}

void draw_row(ListBox *lb, int i)
{
    char line[LINE_SIZE];
    TextAttr attr = lb->colours.item;
    if (i < lb->shown) {
        const ListRow &row = lb->rows[i];
        lay_out(lb, row.text, line);
        attr = i == lb->current   ? lb->colours.select
               : row.enabled != 0 ? lb->colours.item
                                  : lb->colours.disabled;
    } else {
        lay_out(lb, "", line);
    }
    console_set_attr(attr);
    put_text_at(lb->col + 1, first_list_row(lb) + i, line);
}

// A text set into a frame line at `col`: tee, blank, the text, blank, tee.
void put_in_frame(const ListBox *lb, int col, int row, const char *text, TextAttr attr)
{
    char tee[3] = {static_cast<char>(frame_char(lb->frame_style, FRAME_TEE_LEFT)), ' ', 0};
    int len = text_columns(text);
    console_set_attr(lb->colours.frame);
    put_cp437_at(col, row, tee); // the frame's glyphs are code page 437 bytes in either mode
    tee[0] = ' ';
    tee[1] = static_cast<char>(frame_char(lb->frame_style, FRAME_TEE_RIGHT));
    put_cp437_at(col + 2 + len, row, tee);
    console_set_attr(attr);
    put_text_at(col + 2, row, text);
}

// The frame's bottom line with the type-ahead prefix at its left and the highlighted row's
// position (and the count, where known) at its right; the arrows on the right frame line.
void draw_indicators(ListBox *lb)
{
    int bottom = lb->row + lb->height - 1;
    int right = lb->col + lb->width - 1;
    char line[CONSOLE_MAX_COLUMNS + 1];
    int width = lb->width;
    for (int i = 0; i < width; ++i)
        line[i] =
            static_cast<char>(frame_char(lb->frame_style, i == 0           ? FRAME_BOTTOM_LEFT
                                                          : i == width - 1 ? FRAME_BOTTOM_RIGHT
                                                                           : FRAME_HORIZONTAL));
    line[width] = 0;
    console_set_attr(lb->colours.frame);
    put_cp437_at(lb->col, bottom, line);

    // The highlighted row's place, "?" where a jump left it unknown, and the count where known.
    char where[24] = "";
    long total = lb->total;
    long position = static_cast<long>(lb->top_position) + lb->current;
    if (lb->shown > 0 && lb->top_position > 0 && total >= 0)
        std::snprintf(where, sizeof where, "%ld/%ld", position, total);
    else if (lb->shown > 0 && lb->top_position > 0)
        std::snprintf(where, sizeof where, "%ld", position);
    else if (lb->shown > 0 && total >= 0)
        std::snprintf(where, sizeof where, "?/%ld", total);
    int where_len = static_cast<int>(std::strlen(where));
    int room = width - 4 - (where_len > 0 ? where_len + 5 : 0); // the prefix's, with its tees
    // The position ends two cells before the corner: the down arrow's cell is between them.
    if (where_len > 0 && where_len + 7 <= width)
        put_in_frame(lb, right - where_len - 5, bottom, where, lb->colours.indicator);
    if (lb->prefix[0] != 0 && room >= 5) {
        const char *from = lb->prefix; // its end, if cut: whole characters
        while (text_columns(from) > room - 4)
            from += text_next(from, std::strlen(from)).length;
        put_in_frame(lb, lb->col + 1, bottom, from, lb->colours.indicator);
    }

    // The arrows in the top and bottom lines beside the right corners, where scrolling the rows
    // never moves them.
    const char horizontal = static_cast<char>(frame_char(lb->frame_style, FRAME_HORIZONTAL));
    const char up[2] = {lb->more_above != 0 ? '\x1E' : horizontal, 0};
    const char down[2] = {lb->more_below != 0 ? '\x1F' : horizontal, 0};
    console_set_attr(lb->more_above != 0 ? lb->colours.indicator : lb->colours.frame);
    put_cp437_at(right - 1, lb->row, up);
    console_set_attr(lb->more_below != 0 ? lb->colours.indicator : lb->colours.frame);
    put_cp437_at(right - 1, bottom, down);
}

// The title centred in the top line, kept clear of the up arrow's cell.
void draw_title(const ListBox *lb)
{
    size_t room = static_cast<size_t>(lb->width - 8);
    if (lb->title == nullptr || lb->title[0] == 0)
        return;
    char text[LINE_SIZE];
    int len = 0;
    text_fit(lb->title, static_cast<int>(room), &len);
    text_pad(text, sizeof text, lb->title, len);
    int t = (lb->width - len) / 2;
    put_in_frame(lb, lb->col + t - 2, lb->row, text, lb->colours.title);
}

void draw_all(ListBox *lb)
{
    console_set_attr(lb->colours.frame);
    frame_draw(lb->col, lb->row, lb->width, lb->height, lb->frame_style);
    draw_title(lb);
    if (lb->heading != nullptr) {
        char line[LINE_SIZE];
        lay_out(lb, lb->heading, line);
        console_set_attr(lb->colours.heading);
        put_text_at(lb->col + 1, lb->row + 1, line);
    }
    for (int i = 0; i < lb->page; ++i)
        draw_row(lb, i);
    draw_indicators(lb);
}

// ---- The page -------------------------------------------------------------------------------

// The enabled row nearest to page row i, looking in direction dir first; i when there is none.
int settle(const ListBox *lb, int i, int dir)
{
    for (int d : {dir, -dir})
        for (int j = i; j >= 0 && j < lb->shown; j += d)
            if (lb->rows[j].enabled != 0)
                return j;
    return i;
}

int32_t ask_position(ListBox *lb, int64_t key)
{
    if (lb->source.position == nullptr)
        return 0;
    int32_t position = lb->source.position(lb->source.context, key);
    return position > 0 ? position : 0;
}

// The page around `anchor`, which lands on page row `want` where the rows before it allow, and
// the highlight on the enabled row nearest to it (looking in direction dir first). LS_OK;
// LS_FAILED with the page unchanged: the rows are fetched into the scratch first.
int fill_around(ListBox *lb, const ListRow &anchor_row, int want, int dir)
{
    const ListRow anchor = anchor_row; // it may be one of the page's rows
    int page = lb->page;
    ListRow *s = scratch(lb); // the rows before at s[0..], nearest first; after at s[page..]
    if (want > page - 1)
        want = page - 1;
    bool more_before = false, more_after = false;
    int b = walk(lb, anchor.key, -1, want, s, &more_before);
    if (b < 0)
        return LS_FAILED;
    int a = walk(lb, anchor.key, 1, page - 1 - b, s + page, &more_after);
    if (a < 0)
        return LS_FAILED;
    if (b + 1 + a < page && more_before) {
        // The list ends soon after the anchor: more rows before it fill the page.
        int extra =
            walk(lb, b > 0 ? s[b - 1].key : anchor.key, -1, page - 1 - b - a, s + b, &more_before);
        if (extra < 0)
            return LS_FAILED;
        b += extra;
    }
    ListRow *rows = lb->rows;
    for (int i = 0; i < b; ++i)
        rows[i] = s[b - 1 - i];
    rows[b] = anchor;
    for (int i = 0; i < a; ++i)
        rows[b + 1 + i] = s[page + i];
    lb->shown = static_cast<int16_t>(b + 1 + a);
    lb->more_above = more_before ? 1 : 0;
    lb->more_below = more_after ? 1 : 0;
    lb->current = static_cast<int16_t>(settle(lb, b, dir));
    return LS_OK;
}

// The page from the first row (dir 1) or up to the last (dir -1); an empty list has no rows.
// LS_OK; LS_FAILED with the page unchanged.
int fill_end(ListBox *lb, int dir)
{
    ListRow row;
    int result = fetch(lb, dir > 0 ? LF_FIRST : LF_LAST, 0, &row);
    if (result == LS_FAILED)
        return LS_FAILED;
    if (result == LS_NONE) {
        lb->shown = 0;
        lb->current = 0;
        lb->more_above = lb->more_below = 0;
        lb->top_position = 0;
        return LS_OK;
    }
    if (fill_around(lb, row, dir > 0 ? 0 : lb->page - 1, -dir) != LS_OK)
        return LS_FAILED;
    if (dir > 0)
        lb->top_position = 1;
    else if (lb->total >= lb->shown)
        lb->top_position = lb->total - lb->shown + 1;
    else
        lb->top_position = ask_position(lb, lb->rows[0].key);
    return LS_OK;
}

// The page around `row` at page row `want` after a jump, its position asked of the source.
int jump(ListBox *lb, const ListRow &row, int want)
{
    if (fill_around(lb, row, want, 1) != LS_OK)
        return LS_FAILED;
    lb->top_position = ask_position(lb, lb->rows[0].key);
    return LS_OK;
}

void move_within(ListBox *lb, int to)
{
    int from = lb->current;
    lb->current = static_cast<int16_t>(to);
    if (from != to)
        draw_row(lb, from);
    draw_row(lb, to);
    draw_indicators(lb);
}

// The page moved on by k rows in direction dir, `in` holding the k rows that come in (in that
// direction's order), `more` whether rows go on past them, and the highlight to page row `to`
// of the new page. Fewer than a page: the rows on the screen scroll and only the rows that came
// in, and the two of the highlight, are drawn.
void shift(ListBox *lb, int dir, int k, const ListRow *in, bool more, int to)
{
    int shown = lb->shown;
    int old = lb->current;
    ListRow *rows = lb->rows;
    if (k >= shown) {
        for (int i = 0; i < shown; ++i)
            rows[i] = dir > 0 ? in[k - shown + i] : in[k - 1 - i];
    } else if (dir > 0) {
        std::memmove(rows, rows + k, static_cast<size_t>(shown - k) * sizeof(ListRow));
        for (int i = 0; i < k; ++i)
            rows[shown - k + i] = in[i];
    } else {
        std::memmove(rows + k, rows, static_cast<size_t>(shown - k) * sizeof(ListRow));
        for (int i = 0; i < k; ++i)
            rows[k - 1 - i] = in[i];
    }
    if (dir > 0) {
        lb->more_above = 1;
        lb->more_below = more ? 1 : 0;
        if (lb->top_position > 0)
            lb->top_position += k;
    } else {
        lb->more_below = 1;
        lb->more_above = more ? 1 : 0;
        if (lb->top_position > 0)
            lb->top_position = lb->top_position > k ? lb->top_position - k : 0;
    }
    lb->current = static_cast<int16_t>(to);
    if (k >= shown) {
        for (int i = 0; i < shown; ++i)
            draw_row(lb, i);
    } else {
        // The rows that stay on the page scroll. When the highlight stays on the edge row the
        // page moves away from, that row is left out of the scroll: the row that comes in under
        // the highlight differs from the old one in a few characters alone.
        int top = first_list_row(lb);
        int first = top, last = top + shown - 1;
        bool edge_kept = to == old && old == (dir > 0 ? shown - 1 : 0) && k < shown - 1;
        if (edge_kept && dir > 0)
            --last;
        else if (edge_kept)
            ++first;
        console_set_attr(lb->colours.item);
        console_scroll_rect(lb->col + 1, first, lb->col + lb->width - 2, last, dir > 0 ? k : -k);
        int drawn = k + (edge_kept ? 1 : 0);
        for (int i = 0; i < drawn; ++i)
            draw_row(lb, dir > 0 ? shown - 1 - i : i);
        int moved = old - dir * k; // where the old highlight went
        if (moved >= 0 && moved < shown)
            draw_row(lb, moved);
        draw_row(lb, to);
    }
    draw_indicators(lb);
}

// Up (dir -1) or Down: the next enabled row, within the page or up to a page beyond it. False
// when the source failed.
bool step(ListBox *lb, int dir)
{
    for (int i = lb->current + dir; i >= 0 && i < lb->shown; i += dir)
        if (lb->rows[i].enabled != 0) {
            move_within(lb, i);
            return true;
        }
    if ((dir > 0 ? lb->more_below : lb->more_above) == 0)
        return true;
    ListRow *in = scratch(lb);
    bool more = false;
    const ListRow &edge = lb->rows[dir > 0 ? lb->shown - 1 : 0];
    int got = walk(lb, edge.key, dir, lb->page, in, &more);
    if (got < 0)
        return false;
    for (int j = 0; j < got; ++j)
        if (in[j].enabled != 0) {
            // Rows taken past the enabled one go back: the page ends at it.
            bool beyond = more || j + 1 < got;
            shift(lb, dir, j + 1, in, beyond, dir > 0 ? lb->shown - 1 : 0);
            return true;
        }
    return true;
}

// PgDn (dir 1) or PgUp: the highlight a page on, as far as there are rows, at its place on the
// page; on the last (first) page, to the last (first) row.
bool page_step(ListBox *lb, int dir)
{
    int shown = lb->shown;
    if (shown == 0)
        return true;
    ListRow *in = scratch(lb);
    bool more = false;
    int got = 0;
    if ((dir > 0 ? lb->more_below : lb->more_above) != 0) {
        got = walk(lb, lb->rows[dir > 0 ? shown - 1 : 0].key, dir, lb->page, in, &more);
        if (got < 0)
            return false;
    }
    if (got == 0) {
        move_within(lb, settle(lb, dir > 0 ? shown - 1 : 0, -dir));
        return true;
    }
    // The highlight moves by a page of rows; the page by the rows that came in.
    int target = lb->current + dir * lb->page; // on the combined rows, before the shift
    int to = dir > 0 ? target - got : target + got;
    if (to < 0)
        to = 0;
    if (to > shown - 1)
        to = shown - 1;
    shift(lb, dir, got, in, more, to);
    int settled = settle(lb, to, dir);
    if (settled != to) {
        lb->current = static_cast<int16_t>(settled);
        draw_row(lb, to);
        draw_row(lb, settled);
        draw_indicators(lb);
    }
    return true;
}

// Where the last character of the prefix (len bytes) starts: its last byte in TEXT_CP437, its
// last grapheme in TEXT_UTF8.
size_t last_character(const char *prefix, size_t len)
{
    if (text_mode() != TEXT_UTF8)
        return len - 1;
    size_t at = 0;
    for (size_t i = 0; i < len; i += text_next(prefix + i, len - i).length)
        at = i;
    return at;
}

// Whether the first column of `text`, folded, starts with the folded prefix.
bool starts_with(const char *text, const char *folded_prefix)
{
    char first[LB_TEXT_MAX + 1];
    size_t len = std::strcspn(text, "\t");
    std::memcpy(first, text, len);
    first[len] = 0;
    char folded[LB_FOLD_MAX];
    listbox_fold(first, folded, sizeof folded);
    return std::strncmp(folded, folded_prefix, std::strlen(folded_prefix)) == 0;
}

// The first row whose first column starts with the folded prefix: the source's search, or the
// rows read from the first on.
int find_row(ListBox *lb, const char *folded, ListRow *row)
{
    if (lb->source.find != nullptr) {
        int result = lb->source.find(lb->source.context, folded, row);
        if (result == LS_OK)
            row->text[LB_TEXT_MAX] = 0;
        return result == LS_OK || result == LS_NONE ? result : LS_FAILED;
    }
    int result = fetch(lb, LF_FIRST, 0, row);
    while (result == LS_OK && !starts_with(row->text, folded))
        result = fetch(lb, LF_NEXT, row->key, row);
    return result;
}

// A typed character (its bytes in the program's mode): the prefix with it, when some enabled row
// starts with that; else a beep and the prefix as it was.
void type_ahead(ListBox *lb, const char *typed)
{
    size_t len = std::strlen(lb->prefix);
    size_t add = std::strlen(typed);
    if (add == 0 || len + add > LB_PREFIX_MAX) {
        beep();
        return;
    }
    char candidate[LB_PREFIX_MAX + 1];
    std::memcpy(candidate, lb->prefix, len);
    std::memcpy(candidate + len, typed, add + 1);
    char folded[LB_FOLD_MAX];
    listbox_fold(candidate, folded, sizeof folded);
    ListRow row;
    if (find_row(lb, folded, &row) != LS_OK || row.enabled == 0) {
        beep();
        return;
    }
    std::memcpy(lb->prefix, candidate, len + add + 1);
    for (int i = 0; i < lb->shown; ++i)
        if (lb->rows[i].key == row.key) {
            move_within(lb, i);
            return;
        }
    if (jump(lb, row, 0) != LS_OK) {
        lb->prefix[len] = 0;
        beep();
        return;
    }
    for (int i = 0; i < lb->page; ++i)
        draw_row(lb, i);
    draw_indicators(lb);
}

bool is_end_key(const ListBox *lb, KeyCode key)
{
    const KeyCode *keys = lb->end_keys != nullptr ? lb->end_keys : default_end_keys;
    for (; *keys != 0; ++keys) {
        bool same = key_char(*keys) != 0 ? key_char(key) == key_char(*keys) : key_is(key, *keys);
        if (same)
            return true;
    }
    return false;
}

// The page row whose line holds the screen cell inside the frame; -1 for none (the frame, the
// heading, a line below the rows, a cell off the list).
int row_at(const ListBox *lb, int col, int row)
{
    int i = row - first_list_row(lb);
    bool inside = col > lb->col && col < lb->col + lb->width - 1;
    return inside && i >= 0 && i < lb->shown ? i : -1;
}

// A mouse report (see listbox_run): LB_CHOSEN with *key, LB_ENDED, or -1 when the run goes on.
int mouse_key(ListBox *lb, int64_t *key)
{
    const MouseEvent *e = key_mouse_event();
    if (e == nullptr)
        return -1;
    if (e->kind == MOUSE_WHEEL_UP || e->kind == MOUSE_WHEEL_DOWN) {
        lb->prefix[0] = 0;
        if (lb->shown > 0 && !step(lb, e->kind == MOUSE_WHEEL_DOWN ? 1 : -1))
            beep();
        draw_indicators(lb);
        return -1;
    }
    if (e->button != MOUSE_LEFT || (e->kind != MOUSE_PRESS && e->kind != MOUSE_DRAG))
        return -1;
    bool on_list = e->col >= lb->col && e->col < lb->col + lb->width && e->row >= lb->row &&
                   e->row < lb->row + lb->height;
    if (!on_list) {
        if (e->kind != MOUSE_PRESS || !is_end_key(lb, KC_ESC))
            return -1;
        lb->end_key = KC_ESC;
        return LB_ENDED;
    }
    int i = row_at(lb, e->col, e->row);
    if (i < 0 || lb->rows[i].enabled == 0)
        return -1;
    if (e->kind == MOUSE_PRESS && e->clicks == 2 && i == lb->current) {
        *key = lb->rows[i].key;
        lb->prefix[0] = 0;
        draw_indicators(lb);
        return LB_CHOSEN;
    }
    lb->prefix[0] = 0;
    move_within(lb, i);
    return -1;
}

void rest_cursor(const ListBox *lb)
{
    console_goto(lb->col + 2, first_list_row(lb) + (lb->shown > 0 ? lb->current : 0));
}

bool fits(const ListBox *lb, int col, int row)
{
    TextInfo info;
    console_get_info(&info);
    return col >= 1 && row >= 1 && col + lb->width - 1 <= info.screen_width &&
           row + lb->height - 1 <= info.screen_height;
}

int32_t ask_count(ListBox *lb)
{
    if (lb->source.count == nullptr)
        return -1;
    int32_t n = lb->source.count(lb->source.context);
    return n >= 0 ? n : -1;
}

// Drawing into the list's window (null: on top of every window) while it lives; the caller's
// attribute, text window and cursor position put back at its end.
struct Drawing {
    ConsoleDrawing caller;
    explicit Drawing(ConsoleWindow *window) { console_draw_begin(&caller, window); }
    ~Drawing() { console_draw_end(&caller); }
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;
};

// Reads the page again around the highlighted row, or the nearest one still there.
int reread(ListBox *lb)
{
    int32_t total = ask_count(lb);
    int32_t old_total = lb->total;
    lb->total = total;
    ListRow row;
    int want = lb->current;
    // The highlighted row, then those after it on the page, then those before it.
    int after = lb->shown - lb->current;
    for (int d = 0; d < lb->shown; ++d) {
        int i = d < after ? lb->current + d : lb->current - (d - after + 1);
        int result = fetch(lb, LF_KEY, lb->rows[i].key, &row);
        if (result == LS_OK)
            result = jump(lb, row, want);
        if (result == LS_FAILED) {
            lb->total = old_total;
            return LS_FAILED;
        }
        if (result == LS_OK)
            return LS_OK;
    }
    if (fill_end(lb, 1) != LS_OK) {
        lb->total = old_total;
        return LS_FAILED;
    }
    return LS_OK;
}

} // namespace

int listbox_init(ListBox *lb, const char *title, const ListColours *colours, FrameStyle frame_style,
                 int width, int height, const ListSource *source)
{
    *lb = ListBox{};
    lb->title = title;
    lb->colours = *colours;
    lb->frame_style = frame_style;
    lb->width = static_cast<int16_t>(width < 0 ? 0 : width > INT16_MAX ? INT16_MAX : width);
    lb->height = static_cast<int16_t>(height < 0 ? 0 : height > INT16_MAX ? INT16_MAX : height);
    lb->source = *source;
    lb->total = -1;
    TextInfo info;
    console_get_info(&info);
    if (width < 8 || width > info.screen_width || height < 3 || height > info.screen_height ||
        frame_style < 1 || frame_style > 3 || source->fetch == nullptr)
        return LB_REFUSED;
    return LB_OK;
}

int listbox_show(ListBox *lb, int col, int row)
{
    if (lb->col != 0) {
        if (col != lb->col || row != lb->row)
            return LB_REFUSED;
        return listbox_refresh(lb);
    }
    int page = lb->height - 2 - (lb->heading != nullptr ? 1 : 0);
    if (!fits(lb, col, row) || lb->width < 8 || page < 1 || lb->source.fetch == nullptr)
        return LB_REFUSED;
    // The page, two pages of scratch and the one row a walk peeks at.
    auto *rows =
        static_cast<ListRow *>(mem_alloc((3 * static_cast<size_t>(page) + 1) * sizeof(ListRow)));
    if (rows == nullptr)
        return LB_REFUSED;
    lb->page = static_cast<int16_t>(page);
    lb->rows = rows;
    lb->shown = 0;
    lb->current = 0;
    lb->prefix[0] = 0;
    lb->total = ask_count(lb);
    int filled = fill_end(lb, 1);
    ConsoleWindow *window =
        filled == LS_OK ? console_window_open(col, row, col + lb->width - 1, row + lb->height - 1)
                        : nullptr;
    if (window == nullptr) {
        mem_free(rows);
        lb->rows = nullptr;
        return filled == LS_OK ? LB_REFUSED : LB_FAILED;
    }
    lb->saved_screen = window;
    lb->col = static_cast<int16_t>(col);
    lb->row = static_cast<int16_t>(row);
    Drawing drawing(window);
    draw_all(lb);
    return LB_OK;
}

int listbox_run(ListBox *lb, int64_t *key)
{
    if (lb->col == 0)
        return LB_NOT_SHOWN;
    Drawing drawing(lb->saved_screen);
    set_cursor_shape(CS_HIDDEN);
    int result = LB_ENDED;
    for (;;) {
        rest_cursor(lb);
        KeyCode k = key_read();
        uint8_t ch = key_char(k);
        if (k == KC_MOUSE) {
            if (int ended = mouse_key(lb, key); ended >= 0) {
                result = ended;
                break;
            }
            continue;
        }
        if (is_end_key(lb, k)) {
            lb->end_key = k;
            result = LB_ENDED;
            break;
        }
        if (ch == KC_CHAR_ENTER) {
            if (lb->shown > 0 && lb->rows[lb->current].enabled != 0) {
                *key = lb->rows[lb->current].key;
                lb->prefix[0] = 0;
                draw_indicators(lb);
                result = LB_CHOSEN;
                break;
            }
            beep();
            continue;
        }
        if (ch == KC_CHAR_BACKSPACE) {
            size_t len = std::strlen(lb->prefix);
            if (len == 0) {
                beep();
                continue;
            }
            lb->prefix[last_character(lb->prefix, len)] = 0;
            draw_indicators(lb);
            continue;
        }
        // A character: a byte of code page 437, or in TEXT_UTF8 ASCII and KC_TEXT's (a byte
        // above 0x7F is no character there).
        if ((ch >= 0x20 && (ch < 0x80 || text_mode() != TEXT_UTF8)) || k == KC_TEXT) {
            const char typed[2] = {static_cast<char>(ch), 0};
            type_ahead(lb, k == KC_TEXT ? key_text() : typed);
            continue;
        }
        if (key_function_number(k) == 1) {
            // The help's own windows go on top.
            ConsoleWindow *was = console_draw_into(nullptr);
            pulldown_call_help(lb->help, lb->current + 1);
            console_draw_into(was);
            continue;
        }
        bool had_prefix = lb->prefix[0] != 0;
        lb->prefix[0] = 0;
        bool ok = true;
        if (lb->shown == 0) {
            // Nothing to move over.
        } else if (key_is(k, KC_DOWN) || key_is(k, KC_UP)) {
            ok = step(lb, key_is(k, KC_DOWN) ? 1 : -1);
        } else if (key_is(k, KC_PGDN) || key_is(k, KC_PGUP)) {
            ok = page_step(lb, key_is(k, KC_PGDN) ? 1 : -1);
        } else if (key_is(k, KC_HOME) || key_is(k, KC_END)) {
            int dir = key_is(k, KC_HOME) ? 1 : -1;
            ok = fill_end(lb, dir) == LS_OK;
            if (ok) {
                for (int i = 0; i < lb->page; ++i)
                    draw_row(lb, i);
                draw_indicators(lb);
            }
        } else if (key_is(k, KC_CTRL_HOME)) {
            move_within(lb, settle(lb, 0, 1));
        } else if (key_is(k, KC_CTRL_END)) {
            move_within(lb, settle(lb, lb->shown - 1, -1));
        }
        if (!ok)
            beep();
        if (had_prefix)
            draw_indicators(lb);
    }
    set_cursor_shape(CS_NORMAL);
    return result;
}

int listbox_select(ListBox *lb, int64_t key)
{
    if (lb->col == 0)
        return LB_REFUSED;
    ListRow row;
    int result = fetch(lb, LF_KEY, key, &row);
    if (result != LS_OK)
        return result == LS_NONE ? LB_REFUSED : LB_FAILED;
    Drawing drawing(lb->saved_screen);
    if (jump(lb, row, lb->current) != LS_OK)
        return LB_FAILED;
    for (int i = 0; i < lb->page; ++i)
        draw_row(lb, i);
    draw_indicators(lb);
    return LB_OK;
}

int listbox_refresh(ListBox *lb)
{
    if (lb->col == 0)
        return LB_REFUSED;
    Drawing drawing(lb->saved_screen);
    if (reread(lb) != LS_OK)
        return LB_FAILED;
    draw_all(lb);
    return LB_OK;
}

int listbox_current(const ListBox *lb, int64_t *key)
{
    if (lb->col == 0 || lb->shown == 0)
        return LB_REFUSED;
    *key = lb->rows[lb->current].key;
    return LB_OK;
}

int listbox_hide(ListBox *lb)
{
    if (lb->col == 0)
        return LB_REFUSED;
    console_window_release(lb->saved_screen);
    mem_free(lb->rows);
    lb->saved_screen = nullptr;
    lb->rows = nullptr;
    lb->col = 0;
    lb->row = 0;
    lb->shown = 0;
    return LB_OK;
}

size_t listbox_fold(const char *text, char *out, size_t size)
{
    if (text_mode() == TEXT_UTF8)
        return text_fold(text, std::strlen(text), out, size);
    if (size == 0)
        return 0;
    size_t n = 0;
    for (const char *p = text; *p != 0; ++p) {
        auto ch = static_cast<uint8_t>(*p);
        const char *as = fold_table.as[ch];
        char one[2] = {static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch), 0};
        if (as == nullptr)
            as = one;
        size_t len = std::strlen(as);
        if (n + len >= size)
            break;
        std::memcpy(out + n, as, len);
        n += len;
    }
    out[n] = 0;
    return n;
}

namespace
{

int array_fetch(void *context, ListFetch how, int64_t key, ListRow *row)
{
    const auto *a = static_cast<const ListArray *>(context);
    int64_t at = how == LF_FIRST      ? 1
                 : how == LF_LAST     ? a->count
                 : how == LF_NEXT     ? key + 1
                 : how == LF_PREVIOUS ? key - 1
                                      : key;
    if (at < 1 || at > a->count)
        return LS_NONE;
    row->key = at;
    row->enabled = a->disabled != nullptr && a->disabled[at - 1] != 0 ? 0 : 1;
    const char *text = a->texts[at - 1] != nullptr ? a->texts[at - 1] : "";
    std::snprintf(row->text, sizeof row->text, "%s", text);
    return LS_OK;
}

int32_t array_count(void *context)
{
    return static_cast<const ListArray *>(context)->count;
}

int32_t array_position(void *context, int64_t key)
{
    const auto *a = static_cast<const ListArray *>(context);
    return key >= 1 && key <= a->count ? static_cast<int32_t>(key) : -1;
}

} // namespace

ListSource listbox_array_source(const ListArray *array)
{
    ListSource s{};
    s.context = const_cast<ListArray *>(array);
    s.fetch = array_fetch;
    s.count = array_count;
    s.position = array_position;
    return s;
}
