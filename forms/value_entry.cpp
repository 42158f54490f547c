// The keys of logical and choice fields: the letters of a logical word, each added to the ones
// typed before or, where that names nothing, beginning a word anew; the steps through a
// choice's items; a paste read whole.
#include "forms/value_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "forms/field_entry.h"
#include "forms/field_type.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "values/logical.h"

namespace
{

char upper(uint8_t ch)
{
    return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
}

int refused(char *reason, std::size_t size, const char *text)
{
    std::snprintf(reason, size, "%s", text);
    return VALUE_KEY_REFUSED;
}

// The text of the paste read as the field's value, without the line breaks that end it.
int paste(ValueEntry &v, const FormField *field, char *reason, std::size_t size)
{
    std::string text = key_paste_text();
    text.erase(text.find_last_not_of("\r\n") + 1);
    if (field_entry_read(field, text.c_str(), &v.candidate, reason, size) != 1)
        return VALUE_KEY_REFUSED;
    v.word[0] = 0;
    return VALUE_KEY_DONE;
}

int logical_key(ValueEntry &v, const FormField *field, KeyCode key, char *reason, std::size_t size)
{
    uint8_t ch = key_char(key);
    std::size_t length = std::strlen(v.word);
    if (ch == ' ') {
        v.candidate.logical = v.candidate.logical != 0 ? 0 : 1;
        v.word[0] = 0;
        return VALUE_KEY_DONE;
    }
    std::string word;
    if (ch == KC_CHAR_BACKSPACE) {
        if (length == 0)
            return VALUE_KEY_NONE;
        word.assign(v.word, length - 1);
    } else if (ch > ' ') {
        std::string letter(1, upper(ch));
        word = length + 1 < sizeof v.word ? v.word + letter : letter;
        if (field_entry_logical_word(field, word.c_str()) == 2)
            word = letter;
    } else {
        return VALUE_KEY_NONE;
    }
    uint8_t value = field_entry_logical_word(field, word.c_str());
    if (value == 2 && !word.empty()) {
        FieldValue ignored{};
        field_entry_read(field, word.c_str(), &ignored, reason, size);
        return VALUE_KEY_REFUSED;
    }
    std::snprintf(v.word, sizeof v.word, "%s", word.c_str());
    if (value == LOGICAL_AMBIGUOUS)
        return VALUE_KEY_WORD;
    if (value != 2)
        v.candidate.logical = value;
    return VALUE_KEY_DONE;
}

// The first item (1-based) whose text, folded as the pick list folds it, begins with the folded
// prefix; 0 for none.
int item_beginning(const FormField *field, const std::string &prefix)
{
    char folded[4 * sizeof(ValueEntry::prefix) + 1];
    listbox_fold(prefix.c_str(), folded, sizeof folded);
    std::size_t length = std::strlen(folded);
    const char *list = field->choice_list != nullptr ? field->choice_list : "";
    for (int i = 0; i < field->choice_count; ++i) {
        char item[LB_FOLD_MAX];
        listbox_fold(choice_item(static_cast<uint16_t>(i), CHOICE_SEPARATOR, list), item,
                     sizeof item);
        if (length > 0 && std::strncmp(item, folded, length) == 0)
            return i + 1;
    }
    return 0;
}

// A letter (n bytes in the program's mode) added to those typed before: the first item that
// begins with them all, else the first that begins with the letter alone; refused (a beep) when
// neither names an item.
int choice_letter(ValueEntry &v, const FormField *field, const char *letter, std::size_t n)
{
    std::string typed(letter, n);
    std::string longer = v.prefix + typed;
    int item = longer.size() < sizeof v.prefix ? item_beginning(field, longer) : 0;
    if (item == 0) {
        item = item_beginning(field, typed);
        longer = typed;
    }
    if (item == 0 || longer.size() >= sizeof v.prefix)
        return VALUE_KEY_REFUSED;
    std::snprintf(v.prefix, sizeof v.prefix, "%s", longer.c_str());
    v.candidate.choice = static_cast<uint8_t>(item);
    return VALUE_KEY_DONE;
}

int choice_key(ValueEntry &v, const FormField *field, KeyCode key, char *reason, std::size_t size)
{
    uint8_t ch = key_char(key);
    if (key == KC_TEXT)
        return choice_letter(v, field, key_text(), std::strlen(key_text()));
    if (ch > ' ' && ch != '+' && ch != '-') {
        char letter = static_cast<char>(ch);
        return choice_letter(v, field, &letter, 1);
    }
    v.prefix[0] = 0;
    int n = field->choice_count;
    int item = v.candidate.choice;
    if (ch == ' ' || ch == '+' || ch == '-') {
        if (n == 0)
            return refused(reason, size, "the field has no items");
        if (ch == '-')
            item = item <= 1 || item > n ? n : item - 1;
        else
            item = item >= n ? 1 : item + 1;
        v.candidate.choice = static_cast<uint8_t>(item);
    } else if (ch == KC_CHAR_BACKSPACE || key_is(key, KC_DEL)) {
        v.candidate.choice = 0; // none
    } else {
        return VALUE_KEY_NONE;
    }
    return VALUE_KEY_DONE;
}

} // namespace

void value_entry_start(ValueEntry *v, const FormField *field)
{
    v->candidate = field->value;
    v->word[0] = 0;
    v->prefix[0] = 0;
}

int value_entry_key(ValueEntry *v, const FormField *field, KeyCode key, char *reason,
                    std::size_t size)
{
    reason[0] = 0;
    const FieldTypeInfo *info = field_type_editable(field);
    if (info == nullptr)
        return VALUE_KEY_NONE;
    if (key == KC_PASTE)
        return paste(*v, field, reason, size);
    if (info->entry == EntryKind::LOGICAL)
        return logical_key(*v, field, key, reason, size);
    if (info->entry == EntryKind::CHOICE)
        return choice_key(*v, field, key, reason, size);
    return VALUE_KEY_NONE;
}

bool value_entry_unchanged(const ValueEntry *v, const FormField *field)
{
    const FieldTypeInfo *info = field_type_editable(field);
    if (info != nullptr && info->entry == EntryKind::LOGICAL)
        return v->word[0] == 0 && v->candidate.logical == field->value.logical;
    return v->candidate.choice == field->value.choice;
}
