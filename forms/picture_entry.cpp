// The keys of a pictured text field over the places of its picture, and a text typed into an
// empty picture.
#include "forms/picture_entry.h"

#include <cstdio>
#include <cstring>

#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/text.h"

namespace
{

void say(char *reason, std::size_t size, const char *text)
{
    if (size > 0)
        std::snprintf(reason, size, "%s", text);
}

int places(const PictureEntry &e)
{
    return static_cast<int>(e.picture.places.size());
}

bool is_code(const PictureEntry &e, int i)
{
    return i >= 0 && i < places(e) && e.picture.places[static_cast<std::size_t>(i)].code != nullptr;
}

// The first code place at or after i; the end when there is none.
int code_at_or_after(const PictureEntry &e, int i)
{
    while (i < places(e) && !is_code(e, i))
        ++i;
    return i < places(e) ? i : places(e);
}

// The last code place before i; -1 when there is none.
int code_before(const PictureEntry &e, int i)
{
    for (--i; i >= 0; --i)
        if (is_code(e, i))
            return i;
    return -1;
}

// The word keys' words in a picture: the runs of code places between its literals. The first
// place of the run that place i is in when i is inside it, else of the run before (the first
// code place when there is none before).
int group_start_before(const PictureEntry &e, int i)
{
    int q = code_before(e, i);
    if (q < 0)
        return code_at_or_after(e, 0);
    while (q > 0 && is_code(e, q - 1))
        --q;
    return q;
}

// The first place of the run after the one that place i is in; the end when there is none.
int group_start_after(const PictureEntry &e, int i)
{
    while (i < places(e) && is_code(e, i))
        ++i;
    return code_at_or_after(e, i);
}

// Empties the code places from..to-1.
void empty_places(PictureEntry &e, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (is_code(e, i))
            e.cells[static_cast<std::size_t>(i)] = " ";
}

// An editing key of a text field (ui/line_edit.h) over the places: the words are the runs of
// code places between literals. False for every other key.
bool editing_key(PictureEntry &e, KeyCode key)
{
    switch (line_edit_editing_key(key)) {
    case LINE_KEY_WORD_LEFT:
        e.p = group_start_before(e, e.p);
        return true;
    case LINE_KEY_WORD_RIGHT:
        e.p = group_start_after(e, e.p);
        return true;
    case LINE_KEY_DELETE_LEFT: {
        int from = group_start_before(e, e.p);
        empty_places(e, from, e.p);
        e.p = from;
        return true;
    }
    case LINE_KEY_DELETE_RIGHT:
        empty_places(e, e.p, group_start_after(e, e.p));
        return true;
    case LINE_KEY_DELETE_END:
        empty_places(e, e.p, places(e));
        return true;
    case LINE_KEY_CLEAR:
        empty_places(e, 0, places(e));
        e.p = code_at_or_after(e, 0);
        return true;
    case LINE_KEY_NONE:
        break;
    }
    return false;
}

// Whether the grapheme is one of the literals just before place i (those the cursor passed).
bool literal_passed(const PictureEntry &e, int i, const std::string &g)
{
    for (--i; i >= 0 && !is_code(e, i); --i)
        if (e.picture.places[static_cast<std::size_t>(i)].literal == g)
            return true;
    return false;
}

int type_grapheme(PictureEntry &e, const std::string &g, char *reason, std::size_t size)
{
    if (e.p >= places(e)) {
        if (literal_passed(e, e.p, g))
            return PICTURE_KEY_DONE;
        say(reason, size, "");
        return PICTURE_KEY_REFUSED;
    }
    std::string taken;
    const char *why = "";
    if (picture_take(e.picture, e.p, g, &taken, &why) != 1) {
        if (literal_passed(e, e.p, g))
            return PICTURE_KEY_DONE;
        say(reason, size, why);
        return PICTURE_KEY_REFUSED;
    }
    e.cells[static_cast<std::size_t>(e.p)] = taken;
    e.p = code_at_or_after(e, e.p + 1);
    return PICTURE_KEY_DONE;
}

// Each grapheme of a UTF-8 text typed in turn; the first refusal ends it.
int type_text(PictureEntry &e, const std::string &text, char *reason, std::size_t size)
{
    for (std::size_t at = 0; at < text.size();) {
        TextGrapheme g = text_next(text.data() + at, text.size() - at);
        if (g.length == 0)
            break;
        int result = type_grapheme(e, text.substr(at, g.length), reason, size);
        if (result != PICTURE_KEY_DONE)
            return result;
        at += g.length;
    }
    return PICTURE_KEY_DONE;
}

} // namespace

void picture_entry_start(PictureEntry *e, const FormField *field)
{
    picture_of(field, &e->picture);
    e->keep_literals = field->additions.keep_literals != 0;
    const char *value = field->value.text != nullptr ? field->value.text : "";
    if (!picture_places(e->picture, value, e->keep_literals, &e->cells)) {
        // A value that the picture does not hold (set by a program) starts as empty places.
        picture_places(e->picture, "", false, &e->cells);
    }
    e->shown = e->cells;
    e->p = code_at_or_after(*e, 0);
}

std::string picture_entry_line(const PictureEntry *e)
{
    std::string line;
    for (const std::string &cell : e->cells)
        line += cell;
    return line;
}

int picture_entry_key(PictureEntry *e, KeyCode key, char *reason, std::size_t size)
{
    say(reason, size, "");
    if (key == KC_PASTE) {
        std::string text = key_paste_text();
        text.erase(text.find_last_not_of("\r\n") + 1);
        return type_text(*e, text, reason, size);
    }
    if (key == KC_TEXT)
        return type_text(*e, key_text(), reason, size);
    const uint8_t ch = key_char(key);
    if (key_char(key) == KC_CHAR_BACKSPACE) {
        int q = code_before(*e, e->p);
        if (q >= 0) {
            e->cells[static_cast<std::size_t>(q)] = " ";
            e->p = q;
        }
    } else if (key_is(key, KC_DEL)) {
        if (e->p < places(*e)) {
            e->cells[static_cast<std::size_t>(e->p)] = " ";
            e->p = code_at_or_after(*e, e->p + 1);
        }
    } else if (key_is(key, KC_HOME)) {
        e->p = code_at_or_after(*e, 0);
    } else if (key_is(key, KC_END)) {
        int end = 0;
        for (int i = 0; i < places(*e); ++i)
            if (is_code(*e, i) && e->cells[static_cast<std::size_t>(i)] != " ")
                end = i + 1;
        e->p = code_at_or_after(*e, end);
    } else if (key_is(key, KC_LEFT)) {
        int q = code_before(*e, e->p);
        e->p = q >= 0 ? q : e->p;
    } else if (key_is(key, KC_RIGHT)) {
        e->p = e->p < places(*e) ? code_at_or_after(*e, e->p + 1) : e->p;
    } else if (ch >= 32 && ch < 0x7F) {
        return type_grapheme(*e, std::string(1, static_cast<char>(ch)), reason, size);
    } else if (!editing_key(*e, key)) {
        return PICTURE_KEY_NONE;
    }
    return PICTURE_KEY_DONE;
}

void picture_entry_place(PictureEntry *e, int i)
{
    e->p = code_at_or_after(*e, i < 0 ? 0 : i);
}

bool picture_entry_unchanged(const PictureEntry *e)
{
    return e->cells == e->shown;
}

int picture_entry_value(const PictureEntry *e, std::string *value, char *reason, std::size_t size)
{
    if (picture_value(e->picture, e->cells, e->keep_literals, value))
        return 1;
    say(reason, size, "fill in every place");
    return 0;
}

int picture_entry_read(const FormField *field, const char *text, std::string *value, char *reason,
                       std::size_t size)
{
    FormField empty = *field;
    empty.value.text = "";
    PictureEntry e;
    picture_entry_start(&e, &empty);
    std::string t = text;
    t.erase(t.find_last_not_of(' ') + 1);
    if (type_text(e, t, reason, size) != PICTURE_KEY_DONE) {
        if (reason[0] == 0)
            say(reason, size, "longer than the picture");
        return 0;
    }
    return picture_entry_value(&e, value, reason, size);
}
