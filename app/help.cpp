// The practice's help callbacks: both build, show and end a two-line message box in light grey,
// and differ only in the frame, the second line and the place.
#include "app/help.h"

#include "app/app.h"
#include "ui/console.h"
#include "ui/frame.h"
#include "ui/msgbox.h"

namespace
{

const char *const NO_HELP = "Sorry, no help defined currently";

TextAttr frame_colour()
{
    return make_attr(9, 7);
}
TextAttr text_colour()
{
    return make_attr(1, 7);
}

// Title n of the bar, or an empty text for a number the bar does not have.
const char *bar_title(int16_t n)
{
    for (int i = 0; app_bar_titles[i] != nullptr; ++i)
        if (i + 1 == n)
            return app_bar_titles[i];
    return "";
}

} // namespace

int bar_help(int16_t n)
{
    msgbox_begin(frame_colour(), text_colour(), FRAME_DOUBLE);
    msgbox_print("%s", NO_HELP);
    msgbox_print("for option %s.", bar_title(n));
    msgbox_show(23, 20);
    msgbox_end();
    return 0;
}

int invoices_help(int16_t n)
{
    msgbox_begin(frame_colour(), text_colour(), FRAME_SINGLE);
    msgbox_print("%s", NO_HELP);
    msgbox_print("for option %d.", n);
    msgbox_show(25, 20);
    msgbox_end();
    return 0;
}
