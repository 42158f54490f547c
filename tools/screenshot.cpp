// screenshot: runs the practice's program on an in-memory screen with keys given on the command
// line and writes the screen as it stands when the program asks for the key after the last one,
// as SVG and as plain text. Exit status: 0 written, 1 the program ended before the keys did or a
// file could not be written, 2 a usage error.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "tools/snapshot.h"
#include "ui/console.h"
#include "ui/keys.h"

namespace
{

const char usage_text[] =
    "Usage: screenshot [--size COLSxROWS] [--svg FILE] [--text FILE] [KEY...]\n"
    "Runs medoffice on an in-memory screen (80x25 unless given), types the KEYs one by one when\n"
    "the program asks for a key, and writes the screen at the moment it asks for one more:\n"
    "as SVG to --svg FILE, as text to --text FILE, as text to standard output when neither is\n"
    "given. KEYs are tmux's key names, one per argument or several in one separated by blanks:\n"
    "Enter Escape Up Down Left Right Home End PPage NPage IC DC BSpace Tab Space F1..F10 C-c,\n"
    "or a single character. The form files come from the folder that FORMS names.\n"
    "Exit status: 0 written, 1 the program ended before the keys did or a file could not be\n"
    "written, 2 a usage error.\n";

struct KeyName {
    const char *name;
    KeyCode key;
};
const KeyName key_names[] = {
    {"Enter", KC_ENTER},
    {"Escape", KC_ESC},
    {"Up", KC_UP},
    {"Down", KC_DOWN},
    {"Left", KC_LEFT},
    {"Right", KC_RIGHT},
    {"Home", KC_HOME},
    {"End", KC_END},
    {"PPage", KC_PGUP},
    {"NPage", KC_PGDN},
    {"IC", KC_INS},
    {"DC", KC_DEL},
    {"BSpace", KC_BACKSPACE},
    {"Tab", KC_TAB},
    {"Space", KC_SPACE},
    {"C-c", KC_CTRL_C},
    {"F1", KC_F1},
    {"F2", KC_F2},
    {"F3", KC_F3},
    {"F4", KC_F4},
    {"F5", KC_F5},
    {"F6", KC_F6},
    {"F7", KC_F7},
    {"F8", KC_F8},
    {"F9", KC_F9},
    {"F10", KC_F10},
};

// The key word of a name; false for an unknown name.
bool parse_key(const std::string &name, KeyCode *key)
{
    for (const KeyName &k : key_names)
        if (name == k.name) {
            *key = k.key;
            return true;
        }
    if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0]))) {
        *key = key_for_char(static_cast<uint8_t>(name[0]));
        return true;
    }
    return false;
}

// Keys from the script, then the picture, then keys that lead the program out from any of its
// screens: Esc leaves a pull-down and then the bar, Enter ends a help box.
class ScriptBackend : public ConsoleBackend
{
  public:
    explicit ScriptBackend(std::vector<KeyCode> keys) : keys_(std::move(keys)) {}

    KeyCode read_key() override
    {
        if (next_ < keys_.size())
            return keys_[next_++];
        if (!taken_)
            take();
        static const KeyCode way_out[] = {KC_ESC, KC_ESC, KC_ENTER};
        if (++unwinding_ > 30) {
            std::fputs("screenshot: the program does not end after the script\n", stderr);
            std::exit(1);
        }
        return way_out[unwinding_ % 3];
    }
    int key_waiting() override { return 0; }
    void speaker_on(unsigned) override {}
    void delay_ms(unsigned) override {}
    void speaker_off() override {}
    // The same day on every run, so that pictures do not change with the date.
    void local_date(long offset_seconds, int *day, int *month, int *year) override
    {
        clock_local_date(static_cast<std::time_t>(946728000), offset_seconds, day, month, year);
    }

    void take()
    {
        TextInfo info{};
        console_get_info(&info);
        const ConsoleCell *cells = console_cells();
        screen_.assign(cells, cells + info.screen_width * info.screen_height);
        taken_ = true;
    }
    bool taken() const { return taken_; }
    bool all_keys_read() const { return next_ == keys_.size(); }
    const std::vector<ConsoleCell> &screen() const { return screen_; }

  private:
    std::vector<KeyCode> keys_;
    std::size_t next_ = 0;
    bool taken_ = false;
    int unwinding_ = -1;
    std::vector<ConsoleCell> screen_;
};

int usage_error(const std::string &message)
{
    std::fprintf(stderr, "screenshot: %s\nTry 'screenshot --help'.\n", message.c_str());
    return 2;
}

bool write_text(const std::string &path, const std::string &text)
{
    std::FILE *f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f != nullptr && f != stdout)
        ok = std::fclose(f) == 0 && ok;
    else if (f == stdout)
        ok = std::fflush(stdout) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "screenshot: %s: cannot write: %s\n", path.c_str(),
                     std::strerror(errno));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    int columns = 80;
    int rows = 25;
    std::string svg_path, text_path;
    std::vector<KeyCode> keys;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (a == "--size" || a == "--svg" || a == "--text") {
            if (i + 1 >= argc)
                return usage_error(a + " needs a value");
            std::string v = argv[++i];
            if (a == "--svg") {
                svg_path = v;
            } else if (a == "--text") {
                text_path = v;
            } else {
                char x = 0, rest = 0;
                if (std::sscanf(v.c_str(), "%d%c%d%c", &columns, &x, &rows, &rest) != 3 ||
                    x != 'x' || columns < 1 || columns > CONSOLE_MAX_COLUMNS || rows < 1 ||
                    rows > CONSOLE_MAX_ROWS)
                    return usage_error("--size needs COLSxROWS, at most 132x255");
            }
            continue;
        }
        std::istringstream words(a);
        std::string word;
        while (words >> word) {
            KeyCode key = 0;
            if (!parse_key(word, &key))
                return usage_error("unknown key '" + word + "'");
            keys.push_back(key);
        }
    }

    ScriptBackend backend(keys);
    console_install(&backend, columns, rows);
    app_run();
    if (!backend.all_keys_read()) {
        console_install(nullptr, 0, 0);
        std::fputs("screenshot: the program ended before the last key\n", stderr);
        return 1;
    }
    // A script whose last key ends the program pictures the screen it leaves.
    if (!backend.taken())
        backend.take();
    console_install(nullptr, 0, 0);

    const ConsoleCell *cells = backend.screen().data();
    bool ok = true;
    if (!svg_path.empty())
        ok = write_text(svg_path, snapshot_svg(cells, columns, rows)) && ok;
    if (!text_path.empty() || svg_path.empty())
        ok = write_text(text_path.empty() ? "-" : text_path, snapshot_text(cells, columns, rows)) &&
             ok;
    return ok ? 0 : 1;
}
