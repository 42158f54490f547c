// The practice's help callbacks for F1: a message box saying that no help is defined yet for the
// highlighted bar title or Invoices item, closed with Enter.
#pragma once

#include <cstdint>

// F1 on the menu bar with title n (1-based) highlighted: a double-framed box at column 23, row 20
// naming the title. The result (0) is not used by the menus.
int bar_help(int16_t n);

// F1 in the Invoices pull-down with item n (1-based) highlighted: a single-framed box at column
// 25, row 20 giving the number. The result (0) is not used by the menus.
int invoices_help(int16_t n);
