// The date mask and its keys, the date words typed, and the reading of a date typed, pasted or
// given to --set. The places come from the field's DateLayout, so that a layout of another
// order or with four-digit years is typed the same way.
#include "forms/date_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "forms/field_type.h"
#include "ui/keys.h"

namespace
{

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Changes ASCII letters only; any other byte comes back as it is.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_letter(char c)
{
    char u = upper(c);
    return u >= 'A' && u <= 'Z';
}

// With a size of 0 nothing is written, so a caller without a buffer for the reason can pass 0.
void say(char *reason, std::size_t size, const char *text)
{
    if (size > 0)
        std::snprintf(reason, size, "%s", text);
}

// The date words as a reason lists them: "YESTERDAY, TODAY or TOMORROW".
std::string words_listed()
{
    std::string list;
    std::size_t n = sizeof date_words / sizeof *date_words;
    // The test for the first word comes before the test for the last, so a list of one word would
    // get no " or ".
    for (std::size_t i = 0; i < n; ++i)
        list += std::string(i == 0 ? "" : i + 1 == n ? " or " : ", ") + date_words[i].word;
    return list;
}

// The word of today.
const char *today()
{
    for (const DateWord &w : date_words)
        if (w.days == 0)
            return w.word;
    return "";
}

// The part (0..2, in the order written) that place i belongs to; -1 for a separator or the end.
int part_of(const DateLayout &layout, int i)
{
    for (int k = 0; k < 3; ++k) {
        int start = date_part_start(layout, k);
        if (i >= start && i < start + date_part_length(layout, k))
            return k;
    }
    return -1;
}

int year_part(const DateLayout &layout)
{
    for (int k = 0; k < 3; ++k)
        if (layout.parts[k] == DATE_PART_YEAR)
            return k;
    return 2;
}

// The place after i and the one before it, passing over separators; both within 0..length.
int next_place(const DateEntry &d, int i)
{
    // In DD.MM.YY the place after 1 is 3, as 2 is a separator. The result may be the length
    // itself: the cursor then stands behind the last place.
    ++i;
    if (i < d.length && part_of(d.layout, i) < 0)
        ++i;
    return i > d.length ? d.length : i;
}
int previous_place(const DateEntry &d, int i)
{
    // In DD.MM.YY the place before 3 is 1. From 0 the cursor stays at 0.
    --i;
    if (i > 0 && part_of(d.layout, i) < 0)
        --i;
    return i < 0 ? 0 : i;
}

// Looks at the digit places only, so the empty mask with its separators counts as blank here,
// though not in line_blank().
bool places_blank(const DateEntry &d)
{
    for (int i = 0; i < d.length; ++i)
        if (part_of(d.layout, i) >= 0 && d.line[i] != ' ')
            return false;
    return true;
}

// Every character must be a blank, separators included; this is the test for a word whose letters
// are all gone.
bool line_blank(const DateEntry &d)
{
    return std::strspn(d.line, " ") == static_cast<std::size_t>(d.length);
}

void set_line(DateEntry &d, const char *text)
{
    // Pads or cuts the text to exactly the layout's length, so that each place up to the length
    // can be read and written.
    std::snprintf(d.line, sizeof d.line, "%-*.*s", d.length, d.length, text);
}

// Shows a day (the empty mask for none) with the century of its year; the cursor stays.
void show_day(DateEntry &d, DayNumber day)
{
    set_line(d, date_entry_text(day, d.layout));
    int year = 0, month = 0, dom = 0;
    if (day != 0)
        date_split(day, &year, &month, &dom);
    // The century is kept beside the line because two digits cannot show it: 20 for a day in 2024.
    // 0, as for no day, leaves the choice to date_window_year().
    d.century = year / 100;
    d.run = 0;
    d.word = false;
}

// Back from a word that was emptied to the empty mask.
void to_mask(DateEntry &d)
{
    show_day(d, 0);
    d.p = 0;
}

// ---- Reading ------------------------------------------------------------------------------

// The English word of the same day as a word of the field's language.
const char *english_word(const DateWord &w)
{
    // The languages are matched by their distance from today, since word_day() hands
    // date_to_days() the English word.
    for (const DateWord &e : date_words)
        if (e.days == w.days)
            return e.word;
    return "";
}

// The day of the word that the text is or begins, in any case (the English words, and the
// German ones in a form that names German); 0 with the reason when it is none or begins more
// than one.
DayNumber word_day(const std::string &text, const FormField *field, char *reason, std::size_t size)
{
    std::string t;
    for (char c : text)
        t += upper(c);
    const char *found[6] = {};
    const char *english[6] = {};
    int count = 0;
    auto look = [&](const DateWord &w) {
        // Compares only as many characters as were typed, so "TOD" finds TODAY, while "TO" finds
        // both TODAY and TOMORROW and is refused as ambiguous. A text longer than the word does
        // not match.
        if (!t.empty() && std::strncmp(w.word, t.c_str(), t.size()) == 0) {
            english[count] = english_word(w);
            found[count++] = w.word;
        }
    };
    for (const DateWord &w : date_words)
        look(w);
    if (field->additions.language == FORM_LANGUAGE_DE)
        for (const DateWord &w : date_words_de)
            look(w);
    if (count == 1) {
        DayNumber day = date_to_days(english[0], field->style);
        if (day == 0)
            say(reason, size, "not a date: the clock's date is outside 1900 to 2079");
        return day;
    }
    if (count == 0)
        say(reason, size, "not a date");
    else if (count == 2)
        std::snprintf(reason, size, "%s: %s or %s?", t.c_str(), found[0], found[1]);
    else
        std::snprintf(reason, size, "%s: %s, %s or %s?", t.c_str(), found[0], found[1], found[2]);
    return 0;
}

// The day of a calendar date with its year in full; 0 with the reason in the user's terms.
DayNumber calendar_day(int year, int month, int day, const FormField *field, char *reason,
                       std::size_t size)
{
    DateLayout full = date_entry_full_layout(field);
    if (month < 1 || month > 12) {
        std::snprintf(reason, size, "there is no month %d", month);
        return 0;
    }
    if (day < 1) {
        say(reason, size, "there is no day 0");
        return 0;
    }
    // A length of 0 says nothing about the day; such a year is left to date_join(), whose 0 brings
    // the reason that names the range.
    int length = date_month_length(year, month);
    if (length != 0 && day > length) {
        // February's length depends on the year, so its reason names the year: 29 February 2023
        // gives "February 2023 has 28 days".
        if (month == 2)
            std::snprintf(reason, size, "February %d has %d days", year, length);
        else
            std::snprintf(reason, size, "%s has %d days", date_month_name(month), length);
        return 0;
    }
    DayNumber joined = date_join(year, month, day);
    if (joined == 0) {
        // Copied into a string before date_text() is called again, so the first text holds even if
        // both calls share a buffer.
        std::string first = date_text(1, full);
        std::snprintf(reason, size, "dates run from %s to %s", first.c_str(),
                      date_text(65535, full));
    }
    return joined;
}

// YYYY-MM-DD; false for any other text.
bool iso_parts(const std::string &t, int *year, int *month, int *day)
{
    // Checks the shape alone: 2024-13-45 passes here and is refused by calendar_day(). The digits
    // are checked before std::stoi, which would throw on a text without a number and would accept
    // a sign.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!is_digit(t[i]))
            return false;
    *year = std::stoi(t.substr(0, 4));
    *month = std::stoi(t.substr(5, 2));
    *day = std::stoi(t.substr(8, 2));
    return true;
}

// The number in the places of part k; -1 when a place of it is blank.
int part_number(const DateEntry &d, int k)
{
    int start = date_part_start(d.layout, k);
    int value = 0;
    for (int i = start; i < start + date_part_length(d.layout, k); ++i) {
        // A blank anywhere in the part makes it incomplete, so a single digit such as "5 " is not
        // read as 5; type_separator() is what turns it into "05".
        if (!is_digit(d.line[i]))
            return -1;
        value = value * 10 + (d.line[i] - '0');
    }
    return value;
}

// ---- Keys ---------------------------------------------------------------------------------

int refused(char *reason, std::size_t size, const char *text = "")
{
    // Without a text the reason is emptied, so the key is refused without a message.
    say(reason, size, text);
    return DATE_KEY_REFUSED;
}

// Writes the digit at the cursor and keeps track of a year typed without a break: run counts its
// digits and run_digits holds them. A year of two places can so take four digits, the first two
// ending up in century. Moving the cursor or typing elsewhere sets run to 0, after which a digit
// behind the last place is refused.
int type_digit(DateEntry &d, char c, char *reason, std::size_t size)
{
    const int year = year_part(d.layout);
    const int year_start = date_part_start(d.layout, year);
    // Only a year at the end can take more digits than it has places; anywhere else the next digit
    // belongs to the next part.
    const bool two_digit_year_last = d.layout.year_digits == 2 && year == 2;
    if (d.p >= d.length) {
        // The third and fourth digit of a year typed from its first place: a year in full, whose
        // last two digits the places show.
        if (!two_digit_year_last || (d.run != 2 && d.run != 3))
            return refused(reason, size);
        // The two places show the last two digits typed: for 2024 they read "20", then "02", then
        // "24", and the fourth digit sets century to 20.
        d.run_digits[d.run++] = c;
        d.line[year_start] = d.run_digits[d.run - 2];
        d.line[year_start + 1] = d.run_digits[d.run - 1];
        if (d.run == 4)
            d.century = (d.run_digits[0] - '0') * 10 + (d.run_digits[1] - '0');
        return DATE_KEY_DONE;
    }
    if (part_of(d.layout, d.p) == year) {
        if (d.p == year_start)
            d.run = 0;
        // A four-digit year typed from its first place is typed whole: two digits are no year.
        if (d.p == year_start && d.layout.year_digits == 4)
            std::memset(d.line + year_start, ' ', 4);
        // The digit belongs to the run only if it directly follows the digits counted so far.
        // Changing just the second digit of a shown year breaks the run and leaves its century as
        // it was.
        if (d.p == year_start + d.run && d.run < 4)
            d.run_digits[d.run++] = c;
        else
            d.run = 0;
        if (d.run == 2)
            d.century = 0; // both digits typed: the window reads them
    } else {
        d.run = 0;
    }
    d.line[d.p] = c;
    d.p = next_place(d, d.p);
    return DATE_KEY_DONE;
}

// Finishes the part under the cursor. A cursor on a separator steps over it, and a single digit in
// a day or month is filled up with a zero in front; a part without a digit, or a separator at the
// very beginning or end, is refused.
int type_separator(DateEntry &d, char *reason, std::size_t size)
{
    int k = part_of(d.layout, d.p);
    if (k < 0) {
        if (d.p >= d.length)
            return refused(reason, size);
        d.p = next_place(d, d.p);
        return DATE_KEY_DONE;
    }
    int start = date_part_start(d.layout, k);
    d.run = 0;
    // A part that is full has already moved the cursor past its separator, so the separator typed
    // after "05" finds the cursor at the month and is accepted without effect. At the first part
    // there is none to have passed.
    if (d.p == start)
        return k > 0 ? DATE_KEY_DONE : refused(reason, size); // the one just passed
    if (d.p == start + 1 && d.layout.parts[k] != DATE_PART_YEAR && is_digit(d.line[start]) &&
        k < 2) {
        // "5" and a separator become "05". The digit has to be copied to the right before the zero
        // overwrites it. The test k < 2 above ensures that there is a next part to go to.
        d.line[start + 1] = d.line[start];
        d.line[start] = '0';
        d.p = date_part_start(d.layout, k + 1);
        return DATE_KEY_DONE;
    }
    return refused(reason, size);
}

// Starts a word or goes on with one; a letter in a word overwrites the character at the cursor.
int type_letter(DateEntry &d, char c, char *reason, std::size_t size)
{
    if (d.word) {
        if (d.p >= d.length)
            return refused(reason, size);
        d.line[d.p++] = upper(c);
        return DATE_KEY_DONE;
    }
    // A date that was only shown may be replaced by a word at once, but one that is being typed is
    // not thrown away for a stray letter.
    if (!places_blank(d) && !date_entry_unchanged(&d))
        return refused(reason, size, ("type " + words_listed() + " into an empty date").c_str());
    const char word[2] = {upper(c), 0};
    // Blanks fill the rest of the line, so the mask's separators go too and the word can use every
    // place.
    set_line(d, word);
    d.p = 1;
    d.word = true;
    d.run = 0;
    return DATE_KEY_DONE;
}

// Removes the character of a word at i, moving the rest left.
void word_remove(DateEntry &d, int i)
{
    // The source and the target overlap, so this must be memmove. The last place would be left
    // doubled and is blanked.
    std::memmove(d.line + i, d.line + i + 1, static_cast<std::size_t>(d.length - i - 1));
    d.line[d.length - 1] = ' ';
    if (line_blank(d))
        to_mask(d);
}

// Steps from the day that the line stands for, so a word works as well: "TOD" and '+' give
// tomorrow. A line that cannot be read is refused with the reason from date_entry_value() and
// stays as it is.
int step_day(DateEntry &d, const FormField *field, int step, char *reason, std::size_t size)
{
    DayNumber day = 0;
    char note[1];
    if (date_entry_value(&d, field, &day, reason, size, note, sizeof note) != 1)
        return DATE_KEY_REFUSED;
    // From an empty date both '+' and '-' go to today, without the step. A clock outside the range
    // gives 0, which the next check refuses.
    long next = day != 0 ? day + step : date_to_days(today(), field->style);
    if (next < 1 || next > 65535)
        return refused(reason, size, "no date beyond 01.01.1900 and 05.06.2079");
    int p = d.p > d.length ? d.length : d.p;
    show_day(d, static_cast<DayNumber>(next));
    d.p = p;
    return DATE_KEY_DONE;
}

int paste_date(DateEntry &d, const FormField *field, char *reason, std::size_t size)
{
    std::string text = key_paste_text();
    // Drops the line breaks at the end, as from a copied line. For a text of nothing else the
    // search gives npos, and npos + 1 is 0, so all of it is erased.
    text.erase(text.find_last_not_of("\r\n") + 1);
    FieldValue value{};
    // The text is read into a value of its own first, so a paste that is refused leaves the line
    // and the cursor untouched.
    if (date_entry_read(field, text.c_str(), &value, reason, size) != 1)
        return DATE_KEY_REFUSED;
    show_day(d, value.date);
    d.p = 0;
    return DATE_KEY_DONE;
}

// The key of a word: letters, the editing and cursor keys; a word emptied is the mask again.
int word_key(DateEntry &d, KeyCode key, char *reason, std::size_t size)
{
    char c = static_cast<char>(key_char(key));
    if (is_letter(c))
        return type_letter(d, c, reason, size);
    if (key_char(key) == KC_CHAR_BACKSPACE) {
        // The cursor moves back before the removal, because removing the last letter calls
        // to_mask(), which sets the cursor itself.
        if (d.p > 0)
            word_remove(d, --d.p);
    } else if (key_is(key, KC_DEL)) {
        if (d.p < d.length)
            word_remove(d, d.p);
    } else if (key_is(key, KC_HOME)) {
        d.p = 0;
    } else if (key_is(key, KC_END)) {
        d.p = static_cast<int>(std::strcspn(d.line, " "));
    } else if (key_is(key, KC_LEFT)) {
        d.p = d.p > 0 ? d.p - 1 : 0;
    } else if (key_is(key, KC_RIGHT)) {
        d.p = d.p < d.length ? d.p + 1 : d.length;
    } else if (key_char(key) >= 32) {
        // Characters that can be shown are refused with a message, while the remaining keys are
        // returned as DATE_KEY_NONE, unused, to the caller.
        return refused(reason, size, ("a date is digits, or " + words_listed()).c_str());
    } else {
        return DATE_KEY_NONE;
    }
    return DATE_KEY_DONE;
}

} // namespace

DateLayout date_entry_layout(const FormField *field)
{
    // A layout named by the field's date_format goes before the one from its style. It is the same
    // here and in date_entry_full_layout(); only a layout from the style differs between them, in
    // two or four digits for the year.
    const DateFormatLayout *row = date_format_row(field->additions.date_format);
    return row != nullptr ? row->layout : date_layout(field->style, 2);
}

DateLayout date_entry_full_layout(const FormField *field)
{
    const DateFormatLayout *row = date_format_row(field->additions.date_format);
    return row != nullptr ? row->layout : date_layout(field->style, 4);
}

const char *date_entry_text(DayNumber day, const DateLayout &layout)
{
    // One buffer serves all calls, so a text has to be used or copied before the next call.
    static char text[DATE_TEXT_MAX + 1];
    std::snprintf(text, sizeof text, "%s", date_text(day, layout));
    // For no day the separators are put in here, each one place before the second and third part:
    // places 2 and 5 in DD.MM.YY.
    if (day == 0)
        for (int k = 1; k < 3; ++k)
            text[date_part_start(layout, k) - 1] = layout.separator;
    return text;
}

void date_entry_start(DateEntry *d, const FormField *field)
{
    // The layout and its length must be set before show_day(), which lays out the line by them.
    d->layout = date_entry_layout(field);
    d->length = date_layout_length(d->layout);
    d->p = 0;
    d->given = field->value.date;
    show_day(*d, field->value.date);
    // The copy is what date_entry_unchanged() compares with, so it is taken once the given day is
    // in the line.
    std::memcpy(d->shown, d->line, sizeof d->shown);
}

void date_entry_place(DateEntry *d, int i)
{
    // A cursor set from outside ends the run of a year, so the next digit does not count as its
    // third or fourth.
    d->run = 0;
    d->p = i < 0 ? 0 : i > d->length ? d->length : i;
    // A word may have its cursor on any place; in a date the separators are passed over.
    if (!d->word && d->p < d->length && part_of(d->layout, d->p) < 0)
        d->p = next_place(*d, d->p);
}

void date_entry_set_day(DateEntry *d, DayNumber day)
{
    show_day(*d, day);
    d->p = 0;
}

bool date_entry_unchanged(const DateEntry *d)
{
    return !d->word && std::strcmp(d->line, d->shown) == 0;
}

// The order of the tests matters. Paste and the day steps come first and so work within a word
// too; a word then takes its other keys itself, and what is left goes to digits, separators and
// letters before the editing keys. The reason is emptied first, so that no old one stays behind an
// accepted key.
int date_entry_key(DateEntry *d, const FormField *field, KeyCode key, char *reason,
                   std::size_t size)
{
    say(reason, size, "");
    if (key == KC_PASTE)
        return paste_date(*d, field, reason, size);
    char c = static_cast<char>(key_char(key));
    // Where '-' separates the parts, it is a separator while a date is being typed.
    const bool separating = c == '-' && d->layout.separator == '-' && !d->word &&
                            !places_blank(*d) && !date_entry_unchanged(d);
    if ((c == '+' || c == '-') && !separating)
        return step_day(*d, field, c == '+' ? 1 : -1, reason, size);
    if (separating)
        return type_separator(*d, reason, size);
    if (d->word && !(line_blank(*d) && (is_digit(c) || c == '.' || c == '/' || c == ' ')))
        return word_key(*d, key, reason, size);
    if (d->word)
        to_mask(*d);
    if (is_digit(c))
        return type_digit(*d, c, reason, size);
    if (c == '.' || c == '/')
        return type_separator(*d, reason, size);
    if (is_letter(c))
        return type_letter(*d, c, reason, size);
    // Every key from here on ends the run of a year, even one that is returned as unused.
    d->run = 0;
    if (c == ' ' || key_is(key, KC_DEL)) {
        // Behind the last place there is nothing to blank: a space is refused there, Del is
        // accepted without effect.
        if (d->p >= d->length)
            return c == ' ' ? refused(reason, size) : DATE_KEY_DONE;
        d->line[d->p] = ' ';
        d->p = next_place(*d, d->p);
    } else if (key_char(key) == KC_CHAR_BACKSPACE) {
        if (d->p > 0) {
            // Goes back over a separator to the digit before it: from the month's first place in
            // DD.MM.YY it is the day's second digit that is blanked.
            d->p = previous_place(*d, d->p);
            d->line[d->p] = ' ';
        }
    } else if (key_is(key, KC_HOME)) {
        d->p = 0;
    } else if (key_is(key, KC_END)) {
        // The end is behind the last digit, and behind the separator where one follows: with only
        // the day typed in DD.MM.YY, end is 2 and the cursor goes to 3, the month. An empty mask
        // gives 0.
        int end = 0;
        for (int i = 0; i < d->length; ++i)
            if (is_digit(d->line[i]))
                end = i + 1;
        d->p = end < d->length && part_of(d->layout, end) < 0 ? end + 1 : end;
    } else if (key_is(key, KC_LEFT)) {
        d->p = previous_place(*d, d->p);
    } else if (key_is(key, KC_RIGHT)) {
        d->p = next_place(*d, d->p);
    } else if (key_char(key) >= 32) {
        return refused(reason, size, ("a date is digits, or " + words_listed()).c_str());
    } else {
        return DATE_KEY_NONE;
    }
    return DATE_KEY_DONE;
}

// Gives 1 with the day, 0 for an empty date included, or 0 with a reason and *day unchanged. The
// note is a hint beside an accepted day, not an error.
int date_entry_value(const DateEntry *d, const FormField *field, DayNumber *day, char *reason,
                     std::size_t size, char *note, std::size_t note_size)
{
    say(note, note_size, "");
    // A line left alone gives back the day it was started with, so its two-digit year is not read
    // anew and cannot change century.
    if (date_entry_unchanged(d)) {
        *day = d->given;
        return 1;
    }
    if (d->word) {
        std::string word(d->line, std::strcspn(d->line, " "));
        // The word ends at the first blank, as the line is filled up with blanks.
        DayNumber found = word_day(word, field, reason, size);
        if (found == 0)
            return 0;
        *day = found;
        return 1;
    }
    if (places_blank(*d)) {
        *day = 0;
        return 1;
    }
    int numbers[3] = {};
    int year_k = year_part(d->layout);
    for (int k = 0; k < 3; ++k) {
        numbers[k] = part_number(*d, k);
        // A run of 3 is a year stopped between two and four digits. Its two places look complete,
        // "02" after typing 202, so only run can tell.
        if (numbers[k] < 0 || (k == year_k && d->layout.year_digits == 2 && d->run == 3)) {
            say(reason, size,
                k != year_k                  ? "not a complete date"
                : d->layout.year_digits == 2 ? "the year needs two or four digits"
                                             : "the year needs four digits");
            return 0;
        }
    }
    int values[3] = {};
    // Sorts the numbers from the order written into fixed places by kind, so that the code below
    // does not depend on the layout.
    for (int k = 0; k < 3; ++k)
        values[d->layout.parts[k]] = numbers[k];
    int year = values[DATE_PART_YEAR];
    bool windowed = false;
    if (d->layout.year_digits == 2) {
        // A century of 0 means that just two digits were typed, or that no day was shown before.
        // Otherwise the year is put together from both: 20 and 24 give 2024.
        windowed = d->century == 0;
        year = windowed ? date_window_year(year) : d->century * 100 + year;
    }
    DayNumber found =
        calendar_day(year, values[DATE_PART_MONTH], values[DATE_PART_DAY], field, reason, size);
    if (found == 0)
        return 0;
    int given_year = 0, month = 0, dom = 0;
    if (d->given != 0)
        date_split(d->given, &given_year, &month, &dom);
    // The note gives the year in full when its century was chosen for the user and could surprise:
    // with no day given before, or one of another century. A given year of 1987 and a year read as
    // 1995 share 19, so there is no note.
    if (windowed && (d->given == 0 || given_year / 100 != year / 100))
        std::snprintf(note, note_size, "read as %s",
                      date_text(found, date_entry_full_layout(field)));
    *day = found;
    return 1;
}

// Tries the forms in turn: the empty mask, YYYY-MM-DD, a word, and last the characters as if
// typed. On 0 *value is unchanged and the reason is set.
int date_entry_read(const FormField *field, const char *text, FieldValue *value, char *reason,
                    std::size_t size)
{
    std::string t = text;
    std::size_t first = t.find_first_not_of(' ');
    t = first == std::string::npos ? "" : t.substr(first, t.find_last_not_of(' ') - first + 1);
    DayNumber day = 0;
    int year = 0, month = 0, dom = 0;
    // A dash counts as part of an empty mask only where the layout separates with it. An empty
    // text ends here as well, which matters because std::all_of below would take it for a word.
    const bool dashes = date_entry_layout(field).separator == '-';
    if (t.find_first_not_of(dashes ? " ./-" : " ./") == std::string::npos) { // the empty mask
        value->date = 0;
        return 1;
    }
    // Tried before typing, since in a layout with another separator the dashes would be refused.
    if (iso_parts(t, &year, &month, &dom)) {
        day = calendar_day(year, month, dom, field, reason, size);
    } else if (std::all_of(t.begin(), t.end(), is_letter)) {
        day = word_day(t, field, reason, size);
    } else {
        // Typed into an empty date, character by character.
        FormField empty = *field;
        // With the field's own date left in, its century would be lent to a two-digit year, and a
        // text equal to the shown one would count as unchanged.
        empty.value.date = 0;
        DateEntry d;
        date_entry_start(&d, &empty);
        for (char c : t) {
            // Only characters of a date are let through: date_entry_key() would take '+' as a step
            // of a day and a letter as the start of a word. In DD.MM.YY "5.3.24" fills the line as
            // "05.03.24".
            bool typed_char = is_digit(c) || c == '.' || c == '/' || c == ' ' ||
                              (c == '-' && d.layout.separator == '-');
            if (!typed_char || date_entry_key(&d, &empty, key_for_char(static_cast<uint8_t>(c)),
                                              reason, size) != DATE_KEY_DONE) {
                // The reason of a single key would make little sense for a whole text, so it is
                // replaced.
                say(reason, size, "not a date");
                return 0;
            }
        }
        char note[1];
        if (date_entry_value(&d, &empty, &day, reason, size, note, sizeof note) != 1)
            return 0;
        if (day == 0) {
            value->date = 0;
            return 1;
        }
    }
    // The reason has already been written by calendar_day() or word_day().
    if (day == 0)
        return 0;
    value->date = day;
    return 1;
}

void date_entry_refuse(const FormField *field, char *reason, std::size_t size)
{
    DateLayout full = date_entry_full_layout(field);
    // Both limits are copied into strings, as two texts are needed at once. They are made even for
    // a limit that is not set, but the branches below show only those that has_min and has_max
    // confirm.
    std::string first = date_text(field->min.date, full);
    std::string last = date_text(field->max.date, full);
    if (field->has_min && field->has_max)
        std::snprintf(reason, size, "must be between %s and %s", first.c_str(), last.c_str());
    else if (field->has_min)
        std::snprintf(reason, size, "must be %s or later", first.c_str());
    else if (field->has_max)
        std::snprintf(reason, size, "must be %s or earlier", last.c_str());
    else
        say(reason, size, "not accepted");
}
