// List boxes: a framed list of rows that may be far longer than the screen, drawn over the screen
// like a pull-down (the screen underneath kept by the console from the show, put back on hide).
// Its rows come from the program's data source, which is asked only for the rows shown, by key,
// so that a list of a million rows costs what one of a hundred does. Owns the source interface, the
// result codes, the keys of a list and the folding of text that type-ahead compares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../ui/console.h"
#include "../ui/pulldown.h"

// LB_TEXT_MAX: the longest row text, in bytes. LB_PREFIX_MAX: the longest type-ahead prefix, in
// bytes (typed characters in TEXT_CP437). LB_FOLD_MAX: the room listbox_fold needs for a text of
// LB_TEXT_MAX bytes.
enum { LB_TEXT_MAX = 130, LB_PREFIX_MAX = 24, LB_FOLD_MAX = 2 * LB_TEXT_MAX + 1 };

// One row as a source gives it.
struct ListRow {
    int64_t key;     // the program's key of the row: what Enter gives, what refresh keeps
    uint8_t enabled; // 0: drawn in the disabled colour, passed over by the highlight
    char text[LB_TEXT_MAX + 1]; // in the program's mode (ui/text.h), NUL-ended; columns
                                // separated by '\t'
};

// What a source is asked for: the first or last row, the row after or before the row of a key,
// or the row of a key itself.
enum ListFetch { LF_FIRST, LF_LAST, LF_NEXT, LF_PREVIOUS, LF_KEY };

// Results of a source's calls.
enum { LS_OK = 0, LS_NONE = 1, LS_FAILED = 2 };

// Where the rows come from. Only `fetch` is required; the widget never reads *row unless a call
// gave LS_OK, so a failing source draws nothing from garbage.
struct ListSource {
    void *context; // handed to every call
    // Fills *row as `how` says (`key` is read by LF_NEXT, LF_PREVIOUS and LF_KEY). LS_OK; LS_NONE
    // when there is no such row (an empty list, the end, a key that is gone); LS_FAILED on an
    // error of the source.
    int (*fetch)(void *context, ListFetch how, int64_t key, ListRow *row);
    // The first row in list order whose first column, folded (listbox_fold), starts with
    // `prefix` (already folded). LS_OK, LS_NONE or LS_FAILED. Null: the widget reads the rows from
    // the first on, which suits short lists only; a source on an index answers from it.
    int (*find)(void *context, const char *prefix, ListRow *row);
    // The number of rows; -1 when not known. Null: not known. Asked at show and refresh.
    int32_t (*count)(void *context);
    // The 1-based position of the row of `key`; -1 when not known. Null: not known. Asked only
    // after a jump (type-ahead, select, refresh); moves keep the position themselves. Without
    // it the frame shows "?" for the place after a jump, until Home or End.
    int32_t (*position)(void *context, int64_t key);
};

// The colours of a list box.
struct ListColours {
    TextAttr frame;     // frame lines, and the blanks beside the title and indicators
    TextAttr title;     // the title in the top line
    TextAttr heading;   // the column titles
    TextAttr item;      // an enabled row that is not highlighted
    TextAttr select;    // the highlighted row
    TextAttr disabled;  // a disabled row
    TextAttr indicator; // the scroll arrows, the position and the type-ahead prefix
};

// Results of listbox_init, listbox_show, listbox_select, listbox_refresh, listbox_current and
// listbox_hide.
enum { LB_OK = 0, LB_REFUSED = 1, LB_FAILED = 2 };
// Results of listbox_run.
enum { LB_NOT_SHOWN = 0, LB_CHOSEN = 1, LB_ENDED = 2 };

struct ListBox {
    int16_t col;             // left frame column while shown (>= 1); 0 while not shown
    int16_t row;             // top frame row while shown (>= 1); 0 while not shown
    int16_t width;           // columns including both frame lines, 8..screen width
    int16_t height;          // rows including both frame lines, 3..screen height
    const char *title;       // set into the top frame line; null or empty for none
    const char *heading;     // column titles on the first inside row, '\t' between; null none
    const uint8_t *columns;  // widths of every column but the last, 0-ended; null: one column
    const KeyCode *end_keys; // keys that end a run, 0-ended; null: Esc alone
    ListColours colours;     //
    FrameStyle frame_style;  // 1 single, 2 double, 3 blanks
    HelpProc help;           // F1 callback, given the highlighted row's number on the page
    ListSource source;       // copied by listbox_init
    int16_t page;            // rows the inside holds while shown: height - 2, less the heading
    int16_t shown;           // rows on the page, 0..page; fewer only when the list is shorter
    int16_t current;         // highlighted row on the page, 0..shown - 1 (0 when shown is 0)
    int32_t top_position;    // 1-based position of rows[0]; 0 when not known
    int32_t total;           // rows of the source; -1 when not known
    uint8_t more_above;      // rows before rows[0] exist: the up arrow is shown
    uint8_t more_below;      // rows after the page exist: the down arrow is shown
    KeyCode end_key;         // the key that ended the last run with LB_ENDED
    char prefix[LB_PREFIX_MAX + 1]; // type-ahead typed since the last move, as typed
    ListRow *rows;                  // the page, `page` rows, then room for two pages
    ConsoleWindow *saved_screen;    // the screen under it, kept by the console; set while shown
};

// Fills the record (not shown, no heading, columns, end keys or help, empty prefix) with a copy
// of *colours and *source. Result LB_OK; LB_REFUSED when it could not be shown on this screen:
// narrower than 8 or wider than the screen, lower than 3 or taller than the screen, a frame style
// other than 1, 2 or 3, or a source without `fetch`. The record is filled in either case. Does not
// look at the record's old contents: a shown list is hidden before it is initialised again. The
// members heading, columns, end_keys and help may be set between init and show.
int listbox_init(ListBox *lb, const char *title, const ListColours *colours, FrameStyle frame_style,
                 int width, int height, const ListSource *source);

// Draws the list with its top-left corner at screen column `col`, row `row`: the frame, title,
// heading and the first page, the first enabled row highlighted. On a list that is already shown
// it is listbox_refresh at the same place (another position is refused). Result LB_OK; LB_REFUSED
// when it does not fit there, its heading leaves no row, or no memory is left for its buffers;
// LB_FAILED when the source failed. Nothing is drawn or kept on failure. Caller's attribute and
// cursor kept.
int listbox_show(ListBox *lb, int col, int row);

// Runs a shown list with the cursor hidden until Enter on an enabled row (LB_CHOSEN, its key in
// *key) or an ending key (LB_ENDED, the key in end_key; *key untouched). LB_NOT_SHOWN, with no key
// read, when it is not shown. The keys: Up, Down; PgUp, PgDn by a page keeping the highlight's
// place on the page, stopping at the ends; Home, End the first and last row; Ctrl-Home, Ctrl-End
// the top and bottom of the page; F1 the help; characters type ahead. With the mouse: the left
// button pressed (or dragged) on an enabled row highlights it, a double click on it chooses it
// as Enter does, the wheel moves the highlight a row (the page scrolling at its edges), a press
// outside the list is Esc where Esc ends the run (LB_ENDED, end_key KC_ESC). The list stays
// shown; the cursor is left normal, the attribute as it was.
int listbox_run(ListBox *lb, int64_t *key);

// Highlights the row of `key`, keeping the highlight's place on the page where the rows before
// it allow. Result LB_OK; LB_REFUSED, nothing changed, when not shown or no row has that key;
// LB_FAILED, nothing changed, when the source failed.
int listbox_select(ListBox *lb, int64_t key);

// Reads the shown rows again after the source changed: the count, and the page around the
// highlighted row's key at the same place; when that row is gone, around the nearest row of the
// page that is not (those after it first), else from the first row. Result LB_OK; LB_REFUSED when
// not shown; LB_FAILED, nothing changed, when the source failed.
int listbox_refresh(ListBox *lb);

// The key of the highlighted row in *key. LB_OK; LB_REFUSED, *key untouched, when the list is
// not shown or empty.
int listbox_current(const ListBox *lb, int64_t *key);

// Puts back the screen saved at the first show, releases the buffers and marks the list not
// shown. LB_OK; LB_REFUSED with nothing changed when it is not shown.
int listbox_hide(ListBox *lb);

// The text folded for type-ahead, in the program's mode: letters in lower case without their
// accents, into `out` of `size` bytes (NUL-ended, cut at a whole character). In TEXT_CP437 code
// page 437's "Ü" and "ü" as "u", "ß" as "ss", "Æ" as "ae", every other byte as it is; in
// TEXT_UTF8 text_fold's (ui/text.h), which folds those letters alike and the letters of every
// other script in their own. Result: the length written.
size_t listbox_fold(const char *text, char *out, size_t size);

// A source over an array of texts, by position: the keys are the positions 1..count, counted
// and told by position at once; a row is disabled where `disabled` holds a non-zero byte.
struct ListArray {
    const char *const *texts; // `count` texts, in the program's mode; not copied
    int32_t count;            // 0..
    const uint8_t *disabled;  // `count` flags; null: every row enabled
};
// The source reading *array, which must outlive the lists that use it.
ListSource listbox_array_source(const ListArray *array);
