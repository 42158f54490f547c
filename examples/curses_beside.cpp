// The toolkit beside the curses library in one program: <curses.h>, then every installed header
// of the toolkit, exactly the list that is installed (examples/check-install.sh holds the two
// equal). The two share one name, beep(): the toolkit's is medoffice::beep(), curses' is
// ::beep(); no toolkit header brings its namespace into the global one, so the toolkit's
// program-wide names are written medoffice::insert_mode and so on. The program never starts
// curses: it beeps once on the toolkit's virtual console, prints what it saw and the curses
// version, and exits 0 when the beep was counted and the toolkit's other program-wide names hold
// their starting values.
#include <curses.h>

#include <cstdio>
#include <type_traits>

#include <medoffice/form_source/form_build.h>
#include <medoffice/form_source/form_source.h>
#include <medoffice/forms/form.h>
#include <medoffice/forms/form_edit.h>
#include <medoffice/forms/form_file.h>
#include <medoffice/ui/console.h>
#include <medoffice/ui/cp437.h>
#include <medoffice/ui/frame.h>
#include <medoffice/ui/keys.h>
#include <medoffice/ui/line_edit.h>
#include <medoffice/ui/listbox.h>
#include <medoffice/ui/menubar.h>
#include <medoffice/ui/msgbox.h>
#include <medoffice/ui/pulldown.h>
#include <medoffice/ui/terminal.h>
#include <medoffice/ui/text.h>
#include <medoffice/ui/virtual_console.h>
#include <medoffice/values/date.h>
#include <medoffice/values/display.h>
#include <medoffice/values/form_records.h>
#include <medoffice/values/logical.h>
#include <medoffice/values/validate.h>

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
                beeps, medoffice::insert_mode, medoffice::message_box.active,
                medoffice::month_lengths[1], curses_version());
    bool as_expected = beeps == 1 && medoffice::insert_mode == 0 &&
                       medoffice::message_box.active == 0 && medoffice::month_lengths[1] == 28;
    return as_expected ? 0 : 1;
}
