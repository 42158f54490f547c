// compare_listbox: the list box on the terminal with N rows ("1 Patient 1" and on), a page of
// 14 rows in a frame as `dialog --menu` draws its list, for the side-by-side harness of lists
// (lists.cpp). Ends with Enter or Esc.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/terminal.h"

int main(int argc, char **argv)
{
    int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (n < 0)
        n = 0;
    std::vector<std::string> texts;
    std::vector<const char *> pointers;
    for (int i = 1; i <= n; ++i)
        texts.push_back(std::to_string(i) + "\tPatient " + std::to_string(i));
    for (const std::string &t : texts)
        pointers.push_back(t.c_str());
    ListArray array = {pointers.data(), n, nullptr};
    ListSource source = listbox_array_source(&array);
    if (terminal_start() != TERMINAL_OK)
        return 3;
    const ListColours colours = {0x70, 0x71, 0x70, 0x70, 0x1F, 0x78, 0x71};
    const uint8_t columns[] = {5, 0};
    ListBox lb;
    int status = 1;
    if (listbox_init(&lb, "Patients", &colours, 1, 40, 16, &source) == LB_OK) {
        lb.columns = columns;
        if (listbox_show(&lb, 21, 5) == LB_OK) {
            int64_t key = 0;
            listbox_run(&lb, &key);
            listbox_hide(&lb);
            status = 0;
        }
    }
    terminal_stop();
    return status;
}
