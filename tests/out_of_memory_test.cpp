// Memory running short at every allocation in turn, where the widgets nest: the whole program
// (status form, bar, pull-downs, help boxes) and a message box with lines and an input field.
// Each failed allocation gives that call's refusal, the run goes on or ends as documented, the
// screen comes back as it was and no block stays held.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "forms/form.h"
#include "tests/forms_setting.h"
#include "ui/keys.h"
#include "ui/mem.h"
#include "ui/msgbox.h"
#include "ui/virtual_console.h"

using namespace medoffice;

namespace
{

bool blank_screen()
{
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
            if (vconsole_char(col, row) != ' ' || vconsole_attr(col, row) != 0x07)
                return false;
    return true;
}

class OutOfMemory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        set_forms(FORMS_DIR);
        vconsole_start(80, 25);
        live_ = mem_live_blocks();
    }
    void TearDown() override
    {
        mem_fail_nth(0);
        vconsole_stop();
    }
    long live_ = 0;
    SavedForms saved_forms_;
};

// The allocations that showing the status form takes: loading it and opening it.
long status_form_allocations()
{
    long before = mem_allocations();
    Form form{};
    EXPECT_EQ(form_load(&form, "pulldown"), 1) << "no pulldown.CFO in " << FORMS_DIR;
    EXPECT_EQ(form_open(&form, 1, 2), 1);
    long count = mem_allocations() - before;
    form_release(&form);
    return count;
}

TEST_F(OutOfMemory, TheProgramWithEveryAllocationFailedInTurn)
{
    const long form_allocations = status_form_allocations();
    ASSERT_GT(form_allocations, 1);
    struct Row {
        const char *name;
        std::vector<uint16_t> keys; // then Enter, Esc, Esc, Esc end every run
    };
    const Row rows[] = {
        {"Invoices, Print",
         {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_ENTER, KC_DOWN, KC_DOWN, KC_DOWN, KC_DOWN, KC_ENTER}},
        {"help in the Invoices pull-down", {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_ENTER, KC_F1}},
        {"help on the bar, then Records", {KC_F1, KC_ENTER, KC_ENTER, KC_ENTER}},
        {"LOGOUT, then Finance, Unpaid",
         {KC_LEFT, KC_ENTER, KC_RIGHT, KC_ENTER, KC_DOWN, KC_DOWN, KC_DOWN, KC_ENTER}},
    };
    for (const Row &row : rows) {
        auto push_keys = [&row] {
            for (uint16_t key : row.keys)
                vconsole_push_key(key);
            for (uint16_t key : {KC_ENTER, KC_ESC, KC_ESC, KC_ESC})
                vconsole_push_key(key);
        };
        vconsole_start(80, 25);
        push_keys();
        long before = mem_allocations();
        ASSERT_EQ(app_run(), 1) << row.name;
        const long allocations = mem_allocations() - before;
        ASSERT_GT(allocations, form_allocations) << row.name;

        for (long n = 1; n <= allocations; ++n) {
            SCOPED_TRACE(std::string(row.name) + ", allocation " + std::to_string(n) + " of " +
                         std::to_string(allocations));
            vconsole_start(80, 25);
            push_keys();
            mem_fail_nth(n);
            int status = 0;
            try {
                status = app_run();
            } catch (const VirtualKeysExhausted &) {
                ADD_FAILURE() << "the run did not end on its keys";
            }
            mem_fail_nth(0);
            // Without the status form the program still runs, and says so by its status.
            EXPECT_EQ(status, n <= form_allocations ? 2 : 1);
            EXPECT_TRUE(blank_screen()) << vconsole_screen();
            EXPECT_EQ(mem_live_blocks(), live_);
        }
    }
}

TEST_F(OutOfMemory, AMessageBoxWithEveryAllocationFailedInTurn)
{
    uint8_t input[2 + 10 + 1] = {10, 0, 'a', 'b', 0};
    // Three line copies, the save buffer; n = 5 fails nothing.
    for (long n = 1; n <= 5; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        vconsole_start(80, 25);
        mem_fail_nth(n);
        ASSERT_EQ(msgbox_begin(0x1F, 0x17, 2), 0);
        int printed = 0;
        for (const char *line : {"First line", "Second line, longer", "Name:"})
            printed += msgbox_print("%s", line) == 0;
        EXPECT_EQ(printed, n <= 3 ? 2 : 3);
        EXPECT_EQ(message_box.line_count, printed);
        const int16_t last = message_box.line_count;
        EXPECT_EQ(msgbox_add_input(7, last, input, 0x4F), 0);
        vconsole_push_key(KC_ENTER);
        int shown = msgbox_show(10, 5);
        EXPECT_EQ(shown, n == 4 ? 1 : 0);
        if (shown == 1) {
            EXPECT_EQ(vconsole_keys_left(), 1) << "a refused box waits for no key";
            key_read();
        }
        EXPECT_TRUE(blank_screen()) << vconsole_screen();
        EXPECT_EQ(msgbox_end(), 0);
        mem_fail_nth(0);
        EXPECT_EQ(mem_live_blocks(), live_);
    }
}

} // namespace
