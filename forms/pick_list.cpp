// The pick list of a choice field on the pull-down widget: the items cut to the screen's width,
// the pages of a long list, the place under or above the field.
#include "forms/pick_list.h"

#include <cstring>

#include "ui/pulldown.h"
#include "values/logical.h"

namespace
{

// The place of a list of that size under the field, above it where the screen has no room below,
// or wherever it fits.
void place_list(const PullDown &pd, int x0, int y0, int columns, int rows, int *col, int *row)
{
    *col = x0 - 2;
    if (*col + pd.width - 1 > columns)
        *col = columns - pd.width + 1;
    if (*col < 1)
        *col = 1;
    *row = y0 + 1;
    if (*row + pd.height - 1 > rows)
        *row = y0 - pd.height >= 1 ? y0 - pd.height : rows - pd.height + 1;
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
    }
    TextAttr plain = form->attr;
    TextAttr highlight = field->attr != plain
                             ? field->attr
                             : static_cast<TextAttr>((plain << 4 | plain >> 4) & 0x7F);
    FrameStyle style = form->frame_style == 2 ? 2 : 1;
    if (current < 1 || current > n || (field->flags & FF_HIDDEN) != 0)
        current = 1;
    int first = (current - 1) / page * page;
    for (;;) {
        if (first > n - page)
            first = n - page;
        const char *shown[256];
        for (int i = 0; i < page; ++i)
            shown[i] = items[first + i];
        shown[page] = nullptr;
        uint8_t options = PD_END_ESC;
        if (page < n)
            options |= PD_END_PGUP | PD_END_PGDN;
        PullDown pd;
        pulldown_init(&pd, nullptr, plain, plain, plain, highlight, plain, options, style, shown);
        pd.current = static_cast<uint8_t>(current - first);
        int col = 0, row = 0;
        place_list(pd, x0, y0, screen.screen_width, screen.screen_height, &col, &row);
        if (pulldown_show(&pd, col, row) != 0)
            return PICK_LIST_REFUSED;
        int chosen = pulldown_run(&pd);
        pulldown_hide(&pd);
        if (chosen > 0)
            return first + chosen;
        if (chosen == -PD_END_PGDN)
            first = first + page >= n ? 0 : first + page;
        else if (chosen == -PD_END_PGUP)
            first = first == 0 ? n - page : (first >= page ? first - page : 0);
        else
            return 0;
        current = first + 1;
    }
}
