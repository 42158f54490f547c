// Fuzz target: key streams into a list box over a generated source on a 60 x 20 virtual console.
// The first four bytes make the source (0 to 255 rows of names in sorted order, keys that are not
// positions, every seventh row or none disabled, with or without a search, a count and
// positions), the program's text mode (code page 437, or UTF-8 with names of several scripts and
// typed characters of them as KC_TEXT) and the list (its height and a heading); each further byte
// is a key of a table of list keys and letters, from 0xE0 to 0xEF a mouse report of the next two
// bytes' cell
// (fuzz_push_mouse), or, from 0xF0, a switch that makes the source fail from then on or
// recover. After every run the page is consecutive rows of the source, the highlight on a shown
// row, a chosen key an enabled row's, nothing drawn outside the list, and after hiding the screen
// is back and no block held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "ui/keys.h"
#include "ui/listbox.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "ui/virtual_console.h"

namespace
{

constexpr uint16_t keys[] = {
    KC_UP,          KC_DOWN,        KC_PGUP,
    KC_PGDN,        KC_HOME,        KC_END,
    KC_CTRL_HOME,   KC_CTRL_END,    KC_ENTER,
    KC_BACKSPACE,   KC_F1,          KC_LEFT,
    KC_PASTE,       0x1E61 /* a */, 0x3062 /* b */,
    0x326D /* m */, 0x1675 /* u */, 0x0081 /* u umlaut */,
    0x1F73 /* s */, 0x0B30 /* 0 */, KC_SPACE,
};
constexpr std::size_t key_count = sizeof keys / sizeof *keys;

const char *const stems[] = {"Andersen",
                             "\x8f"
                             "berg",
                             "Bauer",
                             "M\x81ller",
                             "Muller",
                             "Mustermann",
                             "Stra\xe1"
                             "er",
                             "Strand",
                             "",
                             "0815"};
// The same in UTF-8 with names of other scripts, and characters of them to type.
const char *const utf8_stems[] = {"Andersen", "Åberg", "Müller", "Mustermann", "Straßer",
                                  "Ørsted",   "Ελένη", "Иванов", "Иванова",    "山田"};
const char *const typed[] = {"и", "в", "а", "山", "田", "ü", "ø", "ε", "Ø"};
constexpr std::size_t typed_count = sizeof typed / sizeof *typed;

struct Source {
    struct Row {
        int64_t key;
        std::string text;
        bool enabled;
    };
    std::vector<Row> rows;
    bool failing = false;

    int give(long i, ListRow *out) const
    {
        if (i < 0 || i >= static_cast<long>(rows.size()))
            return LS_NONE;
        const Row &r = rows[static_cast<size_t>(i)];
        out->key = r.key;
        out->enabled = r.enabled ? 1 : 0;
        std::snprintf(out->text, sizeof out->text, "%s", r.text.c_str());
        return LS_OK;
    }
    long index_of(int64_t key) const
    {
        // Keys are 7 + 3 i.
        long i = (key - 7) / 3;
        return key >= 7 && (key - 7) % 3 == 0 && i < static_cast<long>(rows.size()) ? i : -1;
    }
    static int fetch(void *c, ListFetch how, int64_t key, ListRow *row)
    {
        auto *s = static_cast<Source *>(c);
        if (s->failing) {
            std::memset(row, 0x41, sizeof *row);
            return LS_FAILED;
        }
        long at = s->index_of(key);
        long n = static_cast<long>(s->rows.size());
        switch (how) {
        case LF_FIRST:
            return s->give(0, row);
        case LF_LAST:
            return s->give(n - 1, row);
        case LF_NEXT:
            return at < 0 ? LS_NONE : s->give(at + 1, row);
        case LF_PREVIOUS:
            return at < 0 ? LS_NONE : s->give(at - 1, row);
        case LF_KEY:
            return s->give(at, row);
        }
        return LS_FAILED;
    }
    static int find(void *c, const char *prefix, ListRow *row)
    {
        auto *s = static_cast<Source *>(c);
        if (s->failing)
            return LS_FAILED;
        for (size_t i = 0; i < s->rows.size(); ++i) {
            char folded[LB_FOLD_MAX];
            listbox_fold(s->rows[i].text.c_str(), folded, sizeof folded);
            if (std::strncmp(folded, prefix, std::strlen(prefix)) == 0)
                return s->give(static_cast<long>(i), row);
        }
        return LS_NONE;
    }
    static int32_t count(void *c)
    {
        return static_cast<int32_t>(static_cast<Source *>(c)->rows.size());
    }
    static int32_t position(void *c, int64_t key)
    {
        long i = static_cast<Source *>(c)->index_of(key);
        return i < 0 ? -1 : static_cast<int32_t>(i + 1);
    }
};

std::string state(const ListBox &lb)
{
    char text[160];
    std::snprintf(text, sizeof text, "shown %d current %d page %d top %d total %d\n", lb.shown,
                  lb.current, lb.page, static_cast<int>(lb.top_position),
                  static_cast<int>(lb.total));
    return text + vconsole_screen();
}

void check_page(const ListBox &lb, const Source &source, int cols, int rows)
{
    FUZZ_REQUIRE(lb.shown >= 0 && lb.shown <= lb.page, state(lb));
    FUZZ_REQUIRE(lb.shown == 0 ? lb.current == 0 : lb.current >= 0 && lb.current < lb.shown,
                 state(lb));
    long first = lb.shown > 0 ? source.index_of(lb.rows[0].key) : 0;
    for (int i = 0; i < lb.shown; ++i)
        FUZZ_REQUIRE(source.index_of(lb.rows[i].key) == first + i, state(lb));
    // A short page only when the list is shorter than the page.
    FUZZ_REQUIRE(lb.shown == std::min<long>(lb.page, static_cast<long>(source.rows.size())),
                 state(lb));
    FUZZ_REQUIRE(lb.more_above == (first > 0 ? 1 : 0), state(lb));
    FUZZ_REQUIRE(lb.more_below ==
                     (first + lb.shown < static_cast<long>(source.rows.size()) ? 1 : 0),
                 state(lb));
    if (lb.top_position > 0)
        FUZZ_REQUIRE(lb.top_position == first + 1, state(lb));
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col) {
            bool inside = col >= lb.col && col < lb.col + lb.width && row >= lb.row &&
                          row < lb.row + lb.height;
            FUZZ_REQUIRE(inside ||
                             (vconsole_char(col, row) == ' ' && vconsole_attr(col, row) == 0x07),
                         state(lb));
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    constexpr int cols = 60, screen_rows = 20;
    vconsole_start(cols, screen_rows);
    const long live = mem_live_blocks();
    const bool utf8 = (data[1] & 0x10) != 0;
    text_set_mode(utf8 ? TEXT_UTF8 : TEXT_CP437);
    Source source;
    int n = data[0];
    for (int i = 0; i < n; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%s %03d\tx",
                      (utf8 ? utf8_stems : stems)[(i * 10) / (n + 1)], i);
        bool enabled = (data[1] & 1) == 0 || i % 7 != 3;
        source.rows.push_back({7 + 3 * static_cast<int64_t>(i), text, enabled});
    }
    ListSource s{};
    s.context = &source;
    s.fetch = Source::fetch;
    s.find = (data[1] & 2) != 0 ? Source::find : nullptr;
    s.count = (data[1] & 4) != 0 ? Source::count : nullptr;
    s.position = (data[1] & 8) != 0 ? Source::position : nullptr;
    const ListColours colours = {0x31, 0x3E, 0x30, 0x70, 0x1F, 0x78, 0x3F};
    ListBox lb;
    int height = 3 + data[2] % (screen_rows - 2);
    int width = 8 + data[3] % (cols - 7);
    listbox_init(&lb, "List", &colours, 1, width, height, &s);
    if ((data[3] & 0x80) != 0)
        lb.heading = "Name\tMore";
    const uint8_t widths[] = {12, 0};
    lb.columns = widths;
    int col = 1 + data[2] % (cols - width + 1);
    int row = 1 + data[1] % (screen_rows - height + 1);
    if (listbox_show(&lb, col, row) != LB_OK) {
        FUZZ_REQUIRE(lb.col == 0, "a refused list is not shown");
        FUZZ_REQUIRE(mem_live_blocks() == live, "a refused list holds a block");
        vconsole_stop();
        text_set_mode(TEXT_CP437);
        return 0;
    }
    check_page(lb, source, cols, screen_rows);
    // The keys run by run: each ends with Esc, and a switch between runs makes the source fail
    // or recover.
    std::size_t i = 4;
    while (i <= size) {
        for (; i < size && data[i] < 0xF0; ++i) {
            if (data[i] >= 0xE0 && i + 2 < size) {
                fuzz_push_mouse(data[i], data[i + 1], data[i + 2], cols, screen_rows);
                i += 2;
            } else if (std::size_t k = data[i] % (key_count + (utf8 ? typed_count : 0));
                       k >= key_count) {
                vconsole_push_text(typed[k - key_count]);
            } else {
                vconsole_push_key(keys[k]);
            }
        }
        vconsole_push_key(KC_ESC);
        while (vconsole_keys_left() > 0) {
            int64_t key = -1;
            int result = listbox_run(&lb, &key);
            FUZZ_REQUIRE(result == LB_CHOSEN || result == LB_ENDED, state(lb));
            if (result == LB_CHOSEN) {
                long at = source.index_of(key);
                FUZZ_REQUIRE(at >= 0 && source.rows[static_cast<size_t>(at)].enabled, state(lb));
            }
            check_page(lb, source, cols, screen_rows);
            FUZZ_REQUIRE(std::strlen(lb.prefix) <= LB_PREFIX_MAX, state(lb));
            FUZZ_REQUIRE(!utf8 || text_check(lb.prefix, std::strlen(lb.prefix), nullptr) == TEXT_OK,
                         "the prefix holds half a character");
        }
        source.failing = !source.failing;
        ++i;
    }
    source.failing = false;
    FUZZ_REQUIRE(listbox_refresh(&lb) == LB_OK, state(lb));
    check_page(lb, source, cols, screen_rows);
    listbox_hide(&lb);
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= cols; ++c)
            FUZZ_REQUIRE(vconsole_char(c, r) == ' ' && vconsole_attr(c, r) == 0x07,
                         "the screen is not back after hiding");
    FUZZ_REQUIRE(mem_live_blocks() == live, "a block is still held");
    vconsole_stop();
    text_set_mode(TEXT_CP437);
    return 0;
}
