// The harness's floor: the least a program can do for a key. It waits in poll, reads what came
// and writes the fewest bytes the keys need, all made before the first key. `compare_floor menu`
// shows six items where medoffice's Records pull-down has them (the same width and colours) and
// moves the highlight with Down and Up; `compare_floor field` shows a field of 34 columns,
// echoes typed letters and rubs one out for a Backspace. A read of a lone Esc ends it at once,
// without waiting for more bytes.
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{

constexpr const char *items[] = {" Patient     ", " Staff       ", " Doctors     ",
                                 " Suppliers   ", " Appointment ", " Invoice     "};
constexpr int item_count = 6, item_col = 8, first_row = 3;
constexpr int field_width = 34, field_col = 23, field_row = 12;

void put(const char *bytes, size_t n)
{
    while (n > 0) {
        ssize_t done = write(1, bytes, n);
        if (done <= 0)
            return;
        bytes += done;
        n -= static_cast<size_t>(done);
    }
}

void put(const char *text)
{
    put(text, std::strlen(text));
}

// An item's line at its place: cursor address, background (the foreground stays bright white),
// text.
struct Line {
    char bytes[48];
    size_t size;
};

Line item_line(int item, bool highlighted)
{
    Line line{};
    int n = std::snprintf(line.bytes, sizeof line.bytes, "\x1b[%d;%dH\x1b[%dm%s", first_row + item,
                          item_col, highlighted ? 44 : 45, items[item]);
    line.size = static_cast<size_t>(n);
    return line;
}

// Down and Up in a read of keys (CSI or SS3 form): the item the highlight ends on, not past the
// first or last.
int moved(const char *keys, size_t n, int item)
{
    for (size_t i = 0; i + 2 < n; ++i)
        if (keys[i] == 0x1b && (keys[i + 1] == '[' || keys[i + 1] == 'O')) {
            if (keys[i + 2] == 'B' && item + 1 < item_count)
                ++item;
            else if (keys[i + 2] == 'A' && item > 0)
                --item;
            i += 2;
        }
    return item;
}

} // namespace

int main(int argc, char **argv)
{
    bool field = argc > 1 && std::strcmp(argv[1], "field") == 0;
    struct termios saved {
    };
    if (tcgetattr(0, &saved) != 0)
        return 1;
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSADRAIN, &raw);

    Line lines[2][item_count];
    put("\x1b[?1049h\x1b[?1h\x1b=\x1b[H\x1b[2J\x1b[97m");
    if (field) {
        char blank[field_width + 1] = {};
        std::memset(blank, ' ', field_width);
        char screen[96];
        int n = std::snprintf(screen, sizeof screen, "\x1b[%d;%dH\x1b[44m%s\x1b[%d;%dH", field_row,
                              field_col, blank, field_row, field_col);
        put(screen, static_cast<size_t>(n));
    } else {
        for (int i = 0; i < item_count; ++i) {
            lines[0][i] = item_line(i, false);
            lines[1][i] = item_line(i, true);
            const Line &shown = lines[i == 0 ? 1 : 0][i];
            put(shown.bytes, shown.size);
        }
        put("\x1b[?25l");
    }

    int item = 0, length = 0;
    char keys[1024], out[4 * sizeof keys];
    for (;;) {
        struct pollfd pfd = {0, POLLIN, 0};
        if (poll(&pfd, 1, -1) < 0)
            continue;
        ssize_t got = read(0, keys, sizeof keys);
        if (got <= 0 || (got == 1 && keys[0] == 0x1b))
            break;
        auto n = static_cast<size_t>(got);
        size_t used = 0;
        if (field) {
            for (size_t i = 0; i < n; ++i)
                if ((keys[i] == 0x7f || keys[i] == 0x08) && length > 0) {
                    std::memcpy(out + used, "\b \b", 3);
                    used += 3;
                    --length;
                } else if (keys[i] >= 0x20 && keys[i] < 0x7f && length < field_width) {
                    out[used++] = keys[i];
                    ++length;
                }
        } else {
            int to = moved(keys, n, item);
            if (to != item) {
                const Line &from_line = lines[0][item], &to_line = lines[1][to];
                std::memcpy(out, from_line.bytes, from_line.size);
                std::memcpy(out + from_line.size, to_line.bytes, to_line.size);
                used = from_line.size + to_line.size;
                item = to;
            }
        }
        put(out, used);
    }
    put("\x1b[m\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l");
    tcsetattr(0, TCSADRAIN, &saved);
    return 0;
}
