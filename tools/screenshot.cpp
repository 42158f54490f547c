// screenshot: runs the practice's program, the entry loop of a form as `formtool run` shows it, or
// the patient register on a database of generated patients, on an in-memory screen with keys given
// on the command line and writes the screen as it stands when the program asks for the key after
// the last one, as SVG and as plain text. Exit status: 0 written, 1 the program ended before the
// keys did, the form was not found or a file could not be written, 2 a usage error.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "forms/form.h"
#include "forms/form_edit.h"
#include "register/patients.h"
#include "register/register_ui.h"
#include "snapshot/snapshot.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/text.h"
#include "ui/virtual_console.h"

namespace
{

const char usage_text[] =
    "Usage: screenshot [--size COLSxROWS] [--svg FILE] [--text FILE] [--form NAME | --register N]\n"
    "       [KEY...]\n"
    "Runs medoffice on an in-memory screen (80x25 unless given), or with --form the form NAME\n"
    "filled in as formtool run shows it (centred), or with --register medoffice-register on a\n"
    "database \"register.db\" of N generated patients; types the KEYs one by one when the program\n"
    "asks for a key, and writes the screen at the moment it asks for one more: as SVG to --svg\n"
    "FILE, as text to --text FILE, as text to standard output when neither is given. KEYs are\n"
    "tmux's key names, one per argument or several in one separated by blanks: Enter Escape Up\n"
    "Down Left Right Home End PPage NPage IC DC BSpace Tab BTab Space F1..F10 C-c; any other\n"
    "word is typed character by character. The form files come from the folder that FORMS\n"
    "names. The clock says 1 January 2000.\n"
    "Exit status: 0 written, 1 the program ended before the keys did, the form was not found\n"
    "or a file could not be written, 2 a usage error.\n";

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
    {"BTab", KC_SHIFT_TAB},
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

// The key words of a word: a key's name, or else its characters typed one by one, as tmux
// takes them; false for a word with a character that is not printable ASCII.
bool parse_keys(const std::string &word, std::vector<KeyCode> *keys)
{
    for (const KeyName &k : key_names)
        if (word == k.name) {
            keys->push_back(k.key);
            return true;
        }
    for (char c : word) {
        if (!std::isprint(static_cast<unsigned char>(c)))
            return false;
        keys->push_back(key_for_char(static_cast<uint8_t>(c)));
    }
    return true;
}

// The form NAME (looked up through FORMS) opened at the centre of the screen, as formtool run
// places it, and filled in; false when it cannot be loaded or shown.
bool run_form(const std::string &name)
{
    text_set_mode(TEXT_UTF8); // as formtool asks for it: a form of either version
    Form form{};
    if (form_load(&form, name.c_str()) != 1)
        return false;
    TextInfo info{};
    console_get_info(&info);
    int col = info.screen_width > form.width ? (info.screen_width - form.width) / 2 + 1 : 1;
    int row = info.screen_height > form.height ? (info.screen_height - form.height) / 2 + 1 : 1;
    bool shown = form_open(&form, static_cast<int16_t>(col), static_cast<int16_t>(row)) == 1;
    if (shown) {
        form_edit(&form, nullptr, nullptr);
        form_close(&form);
    }
    form_release(&form);
    return shown;
}

// The register on a database of n generated patients in a folder of its own, named register.db
// in the top bar as a user would see it run there; false when it cannot be made or the card is
// missing.
bool run_register(long n)
{
    char folder[] = "/tmp/screenshot.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    std::string path = std::string(folder) + "/register.db";
    PatientStore *store = nullptr;
    char error[256];
    Form card{};
    text_set_mode(TEXT_UTF8); // as medoffice-register asks for it
    bool ok = store_open(path.c_str(), &store, error, sizeof error) == STORE_OK &&
              store_generate(store, n, 1) == STORE_OK && form_load(&card, "card") == 1;
    if (ok)
        register_run(store, &card, "register.db");
    form_release(&card);
    store_close(store);
    for (const char *end : {"", "-wal", "-shm"})
        std::remove((path + end).c_str());
    rmdir(folder);
    return ok;
}

// The screen when the program asks for the key after the script's last; from then on the keys
// that lead the program out from any of its screens: Esc leaves a pull-down and then the bar,
// Y discards a changed form where Esc asks first, Enter ends a help box.
class Picture
{
  public:
    // The virtual console's read hook: nothing while the script lasts.
    void on_read()
    {
        if (vconsole_keys_left() > 0)
            return;
        if (!taken_)
            take();
        static const KeyCode way_out[] = {KC_ESC, key_for_char('y'), KC_ESC, KC_ENTER};
        constexpr int steps = sizeof way_out / sizeof *way_out;
        if (++unwinding_ > 32) {
            std::fputs("screenshot: the program does not end after the script\n", stderr);
            std::exit(1);
        }
        vconsole_push_key(way_out[(unwinding_ - 1) % steps]);
    }
    void take()
    {
        TextInfo info{};
        console_get_info(&info);
        const ScreenCell *cells = console_cells();
        screen_.assign(cells, cells + info.screen_width * info.screen_height);
        taken_ = true;
    }
    bool taken() const { return taken_; }
    const std::vector<ScreenCell> &screen() const { return screen_; }

  private:
    bool taken_ = false;
    int unwinding_ = 0;
    std::vector<ScreenCell> screen_;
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
    std::string svg_path, text_path, form;
    long patients = -1;
    std::vector<KeyCode> keys;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (a == "--size" || a == "--svg" || a == "--text" || a == "--form" || a == "--register") {
            if (i + 1 >= argc)
                return usage_error(a + " needs a value");
            std::string v = argv[++i];
            if (a == "--svg") {
                svg_path = v;
            } else if (a == "--register") {
                char *end = nullptr;
                patients = std::strtol(v.c_str(), &end, 10);
                if (*end != 0 || patients < 0 || patients > 10000000)
                    return usage_error("--register needs a number of patients");
            } else if (a == "--form") {
                form = v;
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
        while (words >> word)
            if (!parse_keys(word, &keys))
                return usage_error("unknown key '" + word + "'");
    }

    // The same day on every run, so that pictures do not change with the date.
    vconsole_start(columns, rows);
    vconsole_set_date(1, 1, 2000);
    for (KeyCode key : keys)
        vconsole_push_key(key);
    Picture picture;
    vconsole_on_read([&picture] { picture.on_read(); });
    if (!form.empty() && !run_form(form)) {
        vconsole_stop();
        std::fprintf(stderr, "screenshot: the form %s cannot be loaded or shown\n", form.c_str());
        return 1;
    }
    if (patients >= 0 && !run_register(patients)) {
        vconsole_stop();
        std::fputs("screenshot: the register cannot be set up\n", stderr);
        return 1;
    }
    if (form.empty() && patients < 0)
        app_run();
    if (vconsole_keys_left() > 0) {
        vconsole_stop();
        std::fputs("screenshot: the program ended before the last key\n", stderr);
        return 1;
    }
    // A script whose last key ends the program pictures the screen it leaves.
    if (!picture.taken())
        picture.take();
    vconsole_stop();

    const ScreenCell *cells = picture.screen().data();
    bool ok = true;
    if (!svg_path.empty())
        ok = write_text(svg_path, snapshot_svg(cells, columns, rows)) && ok;
    if (!text_path.empty() || svg_path.empty())
        ok = write_text(text_path.empty() ? "-" : text_path, snapshot_text(cells, columns, rows)) &&
             ok;
    return ok ? 0 : 1;
}
