// The pick list of a choice field on the list box: the items cut to the screen's width, the place
// under or above the field, the position in the frame.
#include "forms/pick_list.h"

#include <cstdio>
#include <cstring>

#include "ui/listbox.h"
#include "values/logical.h"

namespace
{

// The place of a list of that size under the field, above it where the screen has no room below,
// or wherever it fits.
void place_list(int width, int height, int x0, int y0, int columns, int rows, int *col, int *row)
{
    *col = x0 - 2;
    if (*col + width - 1 > columns)
        *col = columns - width + 1;
    if (*col < 1)
        *col = 1;
    *row = y0 + 1;
    if (*row + height - 1 > rows)
        *row = y0 - height >= 1 ? y0 - height : rows - height + 1;
}

} // namespace

int pick_list_run(const Form *form, const FormField *field, int x0, int y0, int current)
{
    int n = field->choice_count;
    if (n == 1)
        return 1;
    TextInfo screen;
    console_get_info(&screen);
    int page = n < screen.screen_height - 2 ? n : screen.screen_height - 2;
    int longest = screen.screen_width - 4;
    if (n == 0 || page < 2 || longest < 1)
        return PICK_LIST_REFUSED;
    // The items, each cut to what the screen's width shows.
    char texts[512]; // the items of a list of 255 characters and their NULs
    const char *items[256] = {};
    std::size_t used = 0;
    int widest = 0;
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
        if (static_cast<int>(length) > widest)
            widest = static_cast<int>(length);
    }
    // Wide enough for the items and for the place of the highlighted one among them ("12/30"
    // with its tees, an arrow and the corners), as the screen allows.
    char count[8];
    int digits = std::snprintf(count, sizeof count, "%d", n);
    int width = widest + 4 > 2 * digits + 8 ? widest + 4 : 2 * digits + 8;
    if (width > screen.screen_width)
        width = screen.screen_width;
    TextAttr plain = form->attr;
    TextAttr highlight = field->attr != plain
                             ? field->attr
                             : static_cast<TextAttr>((plain << 4 | plain >> 4) & 0x7F);
    const ListColours colours = {plain, plain, plain, plain, highlight, plain, plain};
    FrameStyle style = form->frame_style == 2 ? 2 : 1;
    if (current < 1 || current > n || (field->flags & FF_HIDDEN) != 0)
        current = 1;

    ListArray array = {items, n, nullptr};
    ListSource source = listbox_array_source(&array);
    ListBox lb;
    if (listbox_init(&lb, nullptr, &colours, style, width, page + 2, &source) != LB_OK)
        return PICK_LIST_REFUSED;
    int col = 0, row = 0;
    place_list(width, page + 2, x0, y0, screen.screen_width, screen.screen_height, &col, &row);
    if (listbox_show(&lb, col, row) != LB_OK)
        return PICK_LIST_REFUSED;
    listbox_select(&lb, current);
    int64_t key = 0;
    int result = listbox_run(&lb, &key) == LB_CHOSEN ? static_cast<int>(key) : 0;
    listbox_hide(&lb);
    return result;
}
