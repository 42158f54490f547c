// The pick list of a choice field: its items in a list box under the field (above it, or
// wherever the screen has room), a page at a time when they are more than the screen holds, with
// the list's arrows and the highlighted item's place in its frame. Owns the list's place, size and
// colours.
#pragma once

#include "../values/form_records.h"

enum { PICK_LIST_REFUSED = -1 };

// Shows the items of the choice field, whose first cell is at screen column x0, row y0, and lets
// the user pick one with the list box's keys: Up and Down move and stop at the ends, PgUp and
// PgDn a page, Home and End the first and last item, letters typed select the first item that
// starts with them (without regard to case or accents), Enter picks, Esc closes; a click
// highlights an item, a double click picks it, the wheel moves the highlight, a click outside
// the list closes it as Esc; every other key (Tab, F10 among them) does nothing. The item `current`
// (1-based) is highlighted first, or the first item when current is none of them or the field is
// hidden (a hidden field's list never tells what it holds). A field of one item takes it without a
// list. Result: the item picked (1..choice_count); 0 when Esc closed the list; PICK_LIST_REFUSED
// when no list could be shown (no item, no room on the screen, no memory), nothing drawn. The
// screen under the list is put back; the caller's attribute may be changed.
int pick_list_run(const Form *form, const FormField *field, int x0, int y0, int current);
