// The practice's program on a scripted 80 x 25 console: the bar and its colours, each pull-down
// below its title, "Delete" never reachable, re-entry after a choice, LOGOUT keeping the program
// running, F1 beeping in the pull-downs without help, and the screen given back at the end with
// exit status 2 (no status form); status forms whose fields have other types than the program
// writes.
#include "app/app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "forms/form.h"
#include "tests/form_bytes.h"
#include "tests/forms_setting.h"
#include "tests/script_backend.h"
#include "ui/keys.h"
#include "ui/mem.h"

namespace
{

constexpr TextAttr BAR = 0x1F, BAR_TITLE = 0x1E, BAR_SELECT = 0x4E;
constexpr TextAttr PD_TITLE = 0x3E, PD_FRAME = 0x31, PD_ITEM = 0x5F, PD_SELECT = 0x1F,
                   PD_DISABLED = 0x57;

class AppTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int row = 1; row <= 25; ++row) {
            console_set_attr(static_cast<TextAttr>(0x07 + row));
            put_text_at(1, row, std::string(80, static_cast<char>('a' + row % 26)).c_str());
        }
        console_set_attr(0x07);
        screen_before = vconsole_screen();
        blocks_before = mem_live_blocks();
    }

    // Runs the program to its end and checks what every end must give back.
    void run_to_end()
    {
        EXPECT_EQ(app_run(), 2);
        EXPECT_EQ(vconsole_screen(), screen_before);
        for (int col = 1; col <= 80; ++col)
            EXPECT_EQ(vconsole_attr(col, 1), 0x07 + 1) << "row 1 colours back, column " << col;
        EXPECT_EQ(vconsole_cursor_start(), 12);
        EXPECT_EQ(mem_live_blocks(), blocks_before);
        EXPECT_TRUE(console.steps.empty()) << "keys left unread";
    }

    void keys(std::vector<KeyCode> list)
    {
        for (KeyCode k : list)
            console.push(k);
    }

    // The item line colours of the pull-down at (col, 2) with n items: S, I, D or ?.
    static std::string item_colours(int col, int n)
    {
        std::string out;
        for (int i = 1; i <= n; ++i) {
            TextAttr a = vconsole_attr(col + 1, 2 + i);
            out += a == PD_SELECT ? 'S' : a == PD_ITEM ? 'I' : a == PD_DISABLED ? 'D' : '?';
        }
        return out;
    }

    ScriptBackend console{80, 25};
    std::string screen_before;
    long blocks_before = 0;
};

TEST_F(AppTest, EscOnTheBarEndsAtOnce)
{
    console.push(KC_ESC, [] {
        EXPECT_EQ(vconsole_row(1),
                  "      Records    Finance    Load/Store    Invoices    Statistics"
                  "    LOGOUT      ");
        EXPECT_EQ(vconsole_attr(1, 1), BAR);
        EXPECT_EQ(vconsole_attr(7, 1), BAR_SELECT);
        EXPECT_EQ(vconsole_attr(18, 1), BAR_TITLE);
        EXPECT_EQ(vconsole_attr(74, 1), BAR_TITLE);
        EXPECT_EQ(vconsole_attr(75, 1), BAR);
        EXPECT_EQ(vconsole_row(2), std::string(80, 'c')) << "nothing drawn below the bar";
    });
    run_to_end();
}

TEST_F(AppTest, EachPullDownOpensBelowItsTitle)
{
    struct Row {
        const char *title;
        int rights, col, width;
        const char *top; // the top frame line with the title
        std::vector<std::string> items;
        std::string colours;
    } rows[] = {
        {"Records",
         0,
         7,
         15,
         "╔═╡ Records ╞═╗",
         {"Patient", "Staff", "Doctors", "Suppliers", "Appointment", "Invoice"},
         "SIIIII"},
        {"Finance",
         1,
         18,
         15,
         "╔═╡ Finance ╞═╗",
         {"Credits", "Debits", "Insurances", "Unpaid"},
         "SIII"},
        {"Data Load",
         2,
         29,
         23,
         "╔════╡ Data Load ╞════╗",
         {"Remote data load", "Send data to remote"},
         "SI"},
        {"Invoices",
         3,
         43,
         16,
         "╔═╡ Invoices ╞═╗",
         {"New", "Browse all", "Find", "Delete", "Print"},
         "SIIDI"},
        {"Statistics",
         4,
         55,
         18,
         "╔═╡ Statistics ╞═╗",
         {"Patient", "Staff", "Invoices", "Appointments"},
         "SIII"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.title);
        for (int i = 0; i < r.rights; ++i)
            console.push(KC_RIGHT);
        console.push(KC_ENTER);
        console.push(KC_ESC, [&r] {
            int right = r.col + r.width - 1;
            std::string title = r.title;
            int t = (r.width - static_cast<int>(title.size())) / 2;
            EXPECT_EQ(vconsole_text_utf8(r.col, 2, r.width), r.top);
            EXPECT_EQ(vconsole_attr(r.col, 2), PD_FRAME);
            EXPECT_EQ(vconsole_attr(r.col + t, 2), PD_TITLE);
            EXPECT_EQ(vconsole_char(r.col - 1, 2), 'c') << "nothing left of the frame";
            EXPECT_EQ(vconsole_char(right + 1, 2), 'c') << "nothing right of the frame";
            for (size_t i = 0; i < r.items.size(); ++i) {
                std::string line = vconsole_text_utf8(r.col, 3 + static_cast<int>(i), r.width);
                std::string text = r.items[i];
                EXPECT_EQ(line,
                          "║ " + text +
                              std::string(static_cast<size_t>(r.width - 3) - text.size(), ' ') +
                              "║");
            }
            int bottom = 3 + static_cast<int>(r.items.size());
            EXPECT_EQ(vconsole_text_utf8(r.col, bottom, 1), "╚");
            EXPECT_EQ(vconsole_text_utf8(right, bottom, 1), "╝");
            EXPECT_EQ(item_colours(r.col, static_cast<int>(r.items.size())), r.colours);
        });
        console.push(KC_ESC);
        run_to_end();
    }
}

TEST_F(AppTest, DeleteIsSteppedOverAndTheChoiceIsReentered)
{
    keys({KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_ENTER, KC_DOWN, KC_DOWN});
    console.push(KC_DOWN, [] { EXPECT_EQ(item_colours(43, 5), "IISDI") << "on Find"; });
    console.push(KC_UP, [] { EXPECT_EQ(item_colours(43, 5), "IIIDS") << "Down from Find: Print"; });
    console.push(KC_ENTER,
                 [] { EXPECT_EQ(item_colours(43, 5), "IISDI") << "Up from Print: Find"; });
    // The next run enters the Invoices pull-down again at once, Find still highlighted.
    console.push(KC_UP, [] {
        EXPECT_EQ(item_colours(43, 5), "IISDI");
        EXPECT_EQ(vconsole_attr(43, 1), BAR_SELECT);
    });
    console.push(KC_UP);
    console.push(KC_ENTER, [] { EXPECT_EQ(item_colours(43, 5), "SIIDI"); });
    keys({KC_ESC, KC_ESC});
    run_to_end();
}

TEST_F(AppTest, RecordsStaffStaysOpenForTheNextRun)
{
    keys({KC_ENTER, KC_DOWN, KC_ENTER});
    console.push(KC_ESC, [] {
        EXPECT_EQ(item_colours(7, 6), "ISIIII") << "Staff still highlighted";
        EXPECT_EQ(vconsole_attr(7, 1), BAR_SELECT);
        EXPECT_EQ(vconsole_cursor_start(), 0x20);
    });
    console.push(KC_ESC, [] { EXPECT_EQ(vconsole_row(3), std::string(80, 'd')); });
    run_to_end();
}

TEST_F(AppTest, EnterOnLogoutKeepsTheProgramRunning)
{
    console.push(KC_LEFT);
    console.push(KC_ENTER);
    console.push(KC_ENTER, [] { EXPECT_EQ(vconsole_attr(69, 1), BAR_SELECT); });
    console.push(KC_ESC, [] { EXPECT_EQ(vconsole_attr(69, 1), BAR_SELECT); });
    run_to_end();
}

// The bar and the Invoices pull-down answer F1 with a help box (help_test.cpp).
TEST_F(AppTest, F1BeepsInThePullDownsWithoutHelp)
{
    keys({KC_ENTER, KC_F1, KC_RIGHT, KC_F1, KC_RIGHT, KC_F1, KC_RIGHT, KC_RIGHT, KC_F1, KC_ESC,
          KC_ESC});
    run_to_end();
    EXPECT_EQ(console.beeps, 4);
}

TEST_F(AppTest, LeavingByEscOnLogoutFromAnOpenPullDown)
{
    keys({KC_ENTER, KC_DOWN, KC_ENTER, KC_LEFT, KC_ESC});
    run_to_end();
}

// A status form whose "menu", "option" or "message" has another type than the value the program
// writes: read in the wrong shape the value would crash the program (a number taken for a text)
// or show a pointer's bits, so such a field counts as missing, keeps what it showed, and the
// fields of the right type still report the choice (LOGOUT: menu 6, option 0, the message).
TEST_F(AppTest, AStatusFieldOfAnotherTypeCountsAsMissing)
{
    struct Row {
        const char *name;
        FieldType menu, option, message;
    };
    const Row rows[] = {
        {"all as the program writes them", FT_NUMBER, FT_NUMBER, FT_TEXT},
        {"menu a text", FT_TEXT, FT_NUMBER, FT_TEXT},
        {"option a text", FT_NUMBER, FT_TEXT, FT_TEXT},
        {"menu a decimal", FT_DECIMAL, FT_NUMBER, FT_TEXT},
        {"option a choice", FT_NUMBER, FT_CHOICE, FT_TEXT},
        {"message a number", FT_NUMBER, FT_NUMBER, FT_NUMBER},
        {"message a logical", FT_NUMBER, FT_NUMBER, FT_LOGICAL},
    };
    SavedForms saved_forms;
    char dir[] = "/tmp/app_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    set_forms(dir);
    const std::string path = std::string(dir) + "/pulldown.CFO";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormBytes form(3, 0x1F, 40, 5, 1);
        const struct {
            const char *name;
            FieldType type;
            uint8_t col, row, width;
        } fields[] = {{"menu", row.menu, 2, 1, 2},
                      {"option", row.option, 6, 1, 2},
                      {"message", row.message, 2, 2, 26}};
        for (const auto &f : fields) {
            FieldRecord record(f.name, f.type, f.width);
            record.at(f.col, f.row).attr(0x1E);
            if (f.type == FT_CHOICE)
                record.byte(41, 2);
            form.record(record);
            if (f.type == FT_CHOICE)
                form.counted("A^B");
        }
        ASSERT_TRUE(form.write(path));

        // Screen columns and widths of the three fields, on rows 3 and 4 below the frame line.
        auto menu = [] { return vconsole_row(3).substr(2, 2); };
        auto option = [] { return vconsole_row(3).substr(6, 2); };
        auto message = [] { return vconsole_row(4).substr(2, 26); };
        std::string menu_before, option_before, message_before;
        console.push(KC_LEFT, [&] {
            menu_before = menu();
            option_before = option();
            message_before = message();
        });
        console.push(KC_ENTER);
        console.push(KC_ESC, [&] {
            EXPECT_EQ(menu(), row.menu == FT_NUMBER ? " 6" : menu_before);
            EXPECT_EQ(option(), row.option == FT_NUMBER ? " 0" : option_before);
            EXPECT_EQ(message(),
                      row.message == FT_TEXT ? "No sub-menu available     " : message_before);
        });
        EXPECT_EQ(app_run(), 1);
        EXPECT_EQ(vconsole_screen(), screen_before);
        EXPECT_EQ(mem_live_blocks(), blocks_before);
        EXPECT_TRUE(console.steps.empty()) << "keys left unread";
    }
    std::remove(path.c_str());
    rmdir(dir);
}

} // namespace
