// A menu bar whose tables disagree, seven titles over six pull-downs: it must not compile. The
// ctest menubar_mismatch compiles it and looks for menubar_init's refusal.
#include "ui/menubar.h"

int main()
{
    const char *titles[] = {"Records",    "Finance", "Load/Store", "Invoices",
                            "Statistics", "LOGOUT",  "Help",       nullptr};
    PullDown *menus[6] = {};
    MenuBar bar;
    return menubar_init(&bar, 0x1F, 0x1E, 0x4E, titles, menus);
}
