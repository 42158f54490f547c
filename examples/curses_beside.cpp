// The toolkit beside the curses library in one program: <curses.h>, then every installed header
// of the toolkit. The two share one name, beep(): the toolkit's is medoffice::beep(), curses' is
// ::beep(), and a call of plain beep() is refused as ambiguous. Every other name of the toolkit
// is used as it stands. The program never starts curses: it beeps once on the toolkit's virtual
// console, prints what it saw and the curses version, and exits 0 when the beep was counted and
// the toolkit's other program-wide names hold their starting values.
#include <curses.h>

#include <cstdio>
#include <type_traits>

#include "forms/field_entry.h"
#include "forms/field_type.h"
#include "forms/form.h"
#include "forms/form_edit.h"
#include "forms/form_file.h"
#include "forms/form_layout.h"
#include "ui/console.h"
#include "ui/cp437.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/mem.h"
#include "ui/menubar.h"
#include "ui/msgbox.h"
#include "ui/pulldown.h"
#include "ui/terminal.h"
#include "ui/virtual_console.h"
#include "values/date.h"
#include "values/display.h"
#include "values/form_records.h"
#include "values/logical.h"
#include "values/validate.h"

static_assert(std::is_same_v<decltype(&::beep), int (*)()>, "::beep is curses' own");
static_assert(std::is_same_v<decltype(&medoffice::beep), void (*)()>, "the toolkit's beep");

int main()
{
    vconsole_start(20, 5);
    medoffice::beep();
    int beeps = vconsole_beeps();
    vconsole_stop();
    std::printf("toolkit beeps: %d, insert mode: %d, message box active: %d, February: %d days; "
                "beside %s\n",
                beeps, insert_mode, message_box.active, month_lengths[1], curses_version());
    bool as_expected =
        beeps == 1 && insert_mode == 0 && message_box.active == 0 && month_lengths[1] == 28;
    return as_expected ? 0 : 1;
}
