// The message line's place around an open form, its text in one row, and the cells under it.
#include "forms/message_line.h"

#include <cstdio>
#include <cstring>

#include "ui/text.h"

namespace
{

bool row_has_field(const Form *form, int row)
{
    for (uint16_t i = 0; i < form->field_count; ++i)
        if (form->fields[i]->row == row)
            return true;
    return false;
}

// The place of a line of `length` columns.
void place(MessageLine *m, const Form *form, int length)
{
    TextInfo screen;
    console_get_info(&screen);
    int left = form->col, right = form->col + form->width - 1;
    int row = 0;
    if (form->row + form->height <= screen.screen_height) {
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
    if (right - left + 1 < length) {
        right = left + length - 1 <= screen.screen_width ? left + length - 1 : screen.screen_width;
        left = right - length + 1 >= 1 ? right - length + 1 : 1;
    }
    m->row = row;
    m->left = left;
    m->right = right;
}

} // namespace

void message_line_show(MessageLine *m, const Form *form, const char *text, MessageKind kind)
{
    message_line_clear(m);
    if (text[0] == 0)
        return;
    place(m, form, text_columns(text) + 2);
    if (console_save_cells(m->left, m->row, m->right, m->row, m->under) == 0)
        return;
    // In columns, never cutting a character: the text is UTF-8 in TEXT_UTF8.
    char line[text_pad_size(CONSOLE_MAX_COLUMNS) + 1] = " ";
    text_pad(line + 1, sizeof line - 1, text, m->right - m->left);
    static constexpr TextAttr attrs[] = {0x4F, 0x70, 0x1E};
    console_set_attr(attrs[kind]);
    put_text_at(m->left, m->row, line);
    m->shown = true;
}

void message_line_clear(MessageLine *m)
{
    if (!m->shown)
        return;
    console_restore_cells(m->left, m->row, m->right, m->row, m->under);
    m->shown = false;
}
