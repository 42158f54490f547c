// Pull-down menus: a framed list of items with a title set into the top frame line, drawn over the
// screen at a given position (the screen underneath saved at the first show, put back on hide),
// a highlight moved over the enabled items, and the keys that end a run. Owns the option bits and
// key codes, the last function-key number shared by all pull-downs, and the F1 step of menus.
#pragma once

#include <cstdint>

#include "../ui/console.h"
#include "../ui/frame.h"

// Help callback: the 1-based number of the highlighted item (or, for a menu bar, title). Its result
// is ignored; it must leave the screen as it found it.
typedef int (*HelpProc)(int16_t number);

// Results of the pull-down's and the menu bar's calls (but pulldown_run, which returns an item or
// a key, and pulldown_read_key).
enum { MENU_OK = 0, MENU_REFUSED = 1 };

// Bits of PullDown::options: the keys that end pulldown_run. The code that pulldown_read_key
// returns for an ending key equals its bit; pulldown_run returns it negated.
enum : uint8_t {
    PD_END_ESC = 0x01,
    PD_END_PGUP = 0x02,
    PD_END_PGDN = 0x04,
    PD_END_LEFT = 0x08,
    PD_END_RIGHT = 0x10,
    PD_END_FKEY = 0x20, // F2 to F10
    PD_END_CTRLC = 0x40,
};

// Codes of pulldown_read_key for the keys that every pull-down acts on.
enum {
    PD_KEY_ENTER = 0,
    PD_KEY_UP = 128,
    PD_KEY_DOWN = 129,
    PD_KEY_MOUSE = 130, // the left button pressed, dragged or released over an enabled item
};

// Items 1 to PD_MASK_ITEMS have an enable bit (bit n-1 of `enabled`); items past it are always
// enabled, and pulldown_enable_item refuses them.
enum { PD_MASK_ITEMS = 31 };

struct PullDown {
    int16_t col;              // left frame column while shown (>= 1); 0 while not shown
    int16_t row;              // top frame row while shown (>= 1); 0 while not shown
    int16_t height;           // number of items n + 2
    int16_t width;            // columns including both frame lines
    const char *title;        // set into the top frame line; null or empty for none
    TextAttr title_attr;      // the title text
    TextAttr frame_attr;      // frame characters and the blanks beside the title
    TextAttr item_attr;       // an enabled item that is not highlighted
    TextAttr select_attr;     // the highlighted item
    TextAttr disabled_attr;   // a disabled item
    uint8_t options;          // PD_END_* bits; read afresh on every key
    FrameStyle frame_style;   // 1 single, 2 double, 3 blanks
    uint8_t current;          // highlighted item, 1..n; enabled while shown if any item is
    HelpProc help;            // F1 callback; null beeps
    const char *const *items; // n texts then a null; not copied, kept alive by the caller
    ConsoleWindow
        *saved_screen; // the screen under it, kept by the console; set exactly while shown
    uint32_t enabled;  // bit n-1 set: item n (1..31) enabled; starts at 0x7FFFFFFF
};

// Fills the record (not shown, current 1, no help, every item enabled) and sizes it: width 4 more
// than the greater of title length + 4 and the longest item, height items + 2. Result 0 when it can
// be shown on this screen; 1 when it is wider or taller than the whole screen, has fewer than two
// items or a frame style other than 1, 2 or 3. The record is filled in either case. Does not look
// at the record's old contents: a shown pull-down is hidden before it is initialised again.
int pulldown_init(PullDown *pd, const char *title, TextAttr title_attr, TextAttr frame_attr,
                  TextAttr item_attr, TextAttr select_attr, TextAttr disabled_attr, uint8_t options,
                  FrameStyle frame_style, const char *const *items);

// The five colours of a pull-down by name. Given with designated initializers in this order
// ({.title = ..., .frame = ..., .item = ..., .select = ..., .disabled = ...}), a colour in the
// wrong place does not compile.
struct PullDownColours {
    TextAttr title;    // the title text
    TextAttr frame;    // frame characters and the blanks beside the title
    TextAttr item;     // an enabled item that is not highlighted
    TextAttr select;   // the highlighted item
    TextAttr disabled; // a disabled item
};

// pulldown_init with the colours taken from the set.
int pulldown_init(PullDown *pd, const char *title, const PullDownColours &colours, uint8_t options,
                  FrameStyle frame_style, const char *const *items);

// Stores the help callback (null removes it). Result 0.
int pulldown_set_help(PullDown *pd, HelpProc proc);

// Enables (enable non-zero) or disables item `item` and redraws a shown pull-down in place, the
// highlight moving forward off an item just disabled. Result 0; 1, with nothing changed, when
// `item` is not in 1 to n or is past PD_MASK_ITEMS.
int pulldown_enable_item(PullDown *pd, int item, int enable);

// Draws the pull-down with its top-left corner at screen column `col`, row `row`, saving the
// screen under it first unless it is already shown (then it is only redrawn there). The highlight
// moves forward to an enabled item; a record of no items is drawn as its frame alone. Result 0; 1
// with nothing drawn or stored when it does not fit on the screen there or the save buffer
// cannot be allocated. Caller's attribute and cursor kept.
int pulldown_show(PullDown *pd, int col, int row);

// Runs the selection in a shown pull-down with the cursor hidden. Result: the item (1..n) chosen
// with Enter; the negated code of an ending key allowed by `options`; 0 when it is not shown
// (no key read). The pull-down stays shown; the cursor is left normal, the attribute as it was.
// With the mouse: the left button pressed or dragged over an enabled item highlights it, and
// released there chooses it as Enter does (a click, or a press elsewhere dragged onto it; the
// release of a double click's second click chooses nothing more); a press of the left button
// outside the pull-down is Esc where `options` lets Esc end it (key_mouse_event() then tells a
// caller where it was); the wheel moves the highlight as Up and Down do. The frame, a disabled
// item and the other buttons do nothing.
int pulldown_run(PullDown *pd);

// 2 to 10 when the last key read by any pull-down was F2 to F10 and ended it; 0 otherwise.
int pulldown_last_fkey();

// Puts back the screen saved at the first show and marks the pull-down not shown. Result 0; 1 with
// nothing changed when it is not shown.
int pulldown_hide(PullDown *pd);

// Draws item line `item` inside the frame whose corner is at (col, row): a blank, the text, blanks
// to width - 2 columns, in select_attr when highlighted, else item_attr or disabled_attr. Leaves
// that colour as the current attribute. An item outside 1 to n is not drawn.
void pulldown_draw_item(int col, int row, PullDown *pd, int item, int highlighted);

// Reads keys until one the pull-down acts on and returns its code: PD_KEY_ENTER, PD_KEY_UP,
// PD_KEY_DOWN, PD_KEY_MOUSE or an ending key's bit when `options` allows it; mouse reports as
// pulldown_run tells (the wheel as PD_KEY_UP and PD_KEY_DOWN, a press outside as PD_END_ESC). F1
// is pulldown_call_help with the highlighted item, and reading goes on.
int pulldown_read_key(PullDown *pd);

// F1 in a menu: calls `help` with the number of the highlighted item (or title) and then hides
// the cursor again, since a help that shows a message box leaves it normal; beeps without a help.
void pulldown_call_help(HelpProc help, int number);
