// formtool: makes and inspects ".CFO" form files. compile turns a TOML form source into a form
// file, dump writes the source of a form file, check loads a file the way the program does and
// says why it is refused, preview shows the form in the terminal. Exit status: 0 done, 1 an
// error in the input or its file, 2 a usage error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "forms/form.h"
#include "forms/form_file.h"
#include "tools/form_source.h"
#include "ui/console.h"
#include "ui/snapshot.h"
#include "ui/terminal.h"
#include "ui/virtual_console.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_INPUT = 1;
constexpr int EXIT_USAGE = 2;

const char usage_text[] =
    "Usage: formtool COMMAND [ARGUMENTS]\n"
    "Makes and inspects the .CFO form files of the forms engine.\n"
    "\n"
    "Commands:\n"
    "  compile SOURCE -o FILE.CFO   compile a TOML form source into a form file\n"
    "  dump FILE.CFO [-o SOURCE]    write the source of a form file (to standard output)\n"
    "  check FILE.CFO               load the file as the program does; say why it is refused,\n"
    "                               and warn of overlapping fields, fields past the frame\n"
    "                               and limits the width cannot show\n"
    "  preview FILE.CFO [--col N --row N]\n"
    "                               show the form in the terminal (centred unless placed)\n"
    "                               until a key is pressed\n"
    "  preview --svg FILE.CFO [-o FILE.svg]\n"
    "                               write the form as the engine draws it, as an SVG picture\n"
    "\n"
    "Options:\n"
    "  -h, --help                   show this help and exit\n"
    "\n"
    "Exit status: 0 done, 1 an error in the input, 2 a usage error.\n"
    "The source format is described in docs/form-source.md.\n";

int usage_error(const std::string &message)
{
    std::fprintf(stderr, "formtool: %s\nTry 'formtool --help'.\n", message.c_str());
    return EXIT_USAGE;
}

bool is_help(const std::string &a)
{
    return a == "-h" || a == "--help";
}

// Writes bytes to path through a temporary file in the same folder, so that a failed write
// leaves any older file as it was. false with the message on stderr.
bool write_file(const std::string &path, const std::string &bytes)
{
    std::string temp = path + ".tmpXXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "formtool: %s: cannot write: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    int saved = errno;
    bool ok = done == bytes.size() && fchmod(fd, 0644) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(name.data(), path.c_str()) == 0)
        return true;
    saved = errno != 0 ? errno : saved;
    std::remove(name.data());
    std::fprintf(stderr, "formtool: %s: cannot write: %s\n", path.c_str(), std::strerror(saved));
    return false;
}

bool read_file(const std::string &path, std::string *text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "formtool: %s: cannot open: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        std::fprintf(stderr, "formtool: %s: cannot read\n", path.c_str());
        return false;
    }
    *text = s.str();
    return true;
}

// Opens path for reading; null with the message on stderr.
std::FILE *open_form_file(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        std::fprintf(stderr, "formtool: %s: cannot open: %s\n", path.c_str(), std::strerror(errno));
    return file;
}

int cmd_compile(const std::vector<std::string> &args)
{
    std::string source, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size())
                return usage_error("-o needs a file name");
            output = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-' && args[i] != "-") {
            return usage_error(std::string("compile: unknown option '") + args[i] + "'");
        } else if (source.empty()) {
            source = args[i];
        } else {
            return usage_error(std::string("compile: one source only, '") + args[i] + "' is one too many");
        }
    }
    if (source.empty() || output.empty())
        return usage_error("compile needs a SOURCE and -o FILE.CFO");
    std::string text;
    if (!read_file(source, &text))
        return EXIT_INPUT;
    std::string bytes, errors;
    if (form_source_compile(text, source, &bytes, &errors) != 1) {
        std::fputs(errors.c_str(), stderr);
        return EXIT_INPUT;
    }
    return write_file(output, bytes) ? EXIT_OK : EXIT_INPUT;
}

int cmd_dump(const std::vector<std::string> &args)
{
    std::string path, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size())
                return usage_error("-o needs a file name");
            output = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usage_error(std::string("dump: unknown option '") + args[i] + "'");
        } else if (path.empty()) {
            path = args[i];
        } else {
            return usage_error(std::string("dump: one form file only, '") + args[i] + "' is one too many");
        }
    }
    if (path.empty())
        return usage_error("dump needs a FILE.CFO");
    std::FILE *file = open_form_file(path);
    if (file == nullptr)
        return EXIT_INPUT;
    Form form{};
    FormFileError error{};
    int read = form_file_read_stored(file, &form, &error);
    std::fclose(file);
    if (read != 1) {
        std::fprintf(stderr, "formtool: %s: %s\n", path.c_str(), form_source_refusal(error).c_str());
        return EXIT_INPUT;
    }
    std::string text = form_source_dump(&form);
    form_free(&form);
    if (!output.empty())
        return write_file(output, text) ? EXIT_OK : EXIT_INPUT;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "formtool: cannot write the source: %s\n", std::strerror(errno));
        return EXIT_INPUT;
    }
    return EXIT_OK;
}

int cmd_check(const std::vector<std::string> &args)
{
    if (args.size() != 1 || (!args[0].empty() && args[0][0] == '-'))
        return usage_error("check needs exactly one FILE.CFO");
    std::FILE *file = open_form_file(args[0]);
    if (file == nullptr)
        return EXIT_INPUT;
    std::string line;
    std::vector<std::string> warnings;
    int read = form_source_check(file, &line, &warnings);
    std::fclose(file);
    if (read != 1) {
        std::fprintf(stderr, "formtool: %s: %s\n", args[0].c_str(), line.c_str());
        return EXIT_INPUT;
    }
    std::printf("%s: %s\n", args[0].c_str(), line.c_str());
    std::fflush(stdout);
    // Warnings tell of a form that shows other than meant; it still loads, so the status stays 0.
    for (const std::string &w : warnings)
        std::fprintf(stderr, "formtool: %s: warning: %s\n", args[0].c_str(), w.c_str());
    return EXIT_OK;
}

// A position of 1 to 255; false when the text is none.
bool parse_position(const std::string &text, int *out)
{
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || errno != 0 || v < 1 || v > 255)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// The form alone, drawn by form_open on an in-memory screen of its own size, as SVG.
int preview_svg(const std::string &path, Form *form, const std::string &output)
{
    vconsole_start(form->width, form->height);
    int opened = form_open(form, 1, 1);
    std::string svg;
    if (opened == 1) {
        svg = snapshot_svg(console_cells(), form->width, form->height);
        form_close(form);
    }
    vconsole_stop();
    unsigned width = form->width;
    unsigned height = form->height;
    form_free(form);
    if (opened != 1) {
        std::fprintf(stderr, "formtool: %s: the form of %u x %u cannot be drawn\n", path.c_str(),
                     width, height);
        return EXIT_INPUT;
    }
    if (!output.empty())
        return write_file(output, svg) ? EXIT_OK : EXIT_INPUT;
    if (std::fwrite(svg.data(), 1, svg.size(), stdout) != svg.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "formtool: cannot write the picture: %s\n", std::strerror(errno));
        return EXIT_INPUT;
    }
    return EXIT_OK;
}

int cmd_preview(const std::vector<std::string> &args)
{
    std::string path, output;
    int col = 0;
    int row = 0;
    bool svg = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--svg") {
            svg = true;
        } else if (args[i] == "-o") {
            if (i + 1 >= args.size())
                return usage_error("-o needs a file name");
            output = args[++i];
        } else if (args[i] == "--col" || args[i] == "--row") {
            if (i + 1 >= args.size() || !parse_position(args[i + 1], args[i] == "--col" ? &col : &row))
                return usage_error(args[i] + " needs a number from 1 to 255");
            ++i;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usage_error("preview: unknown option '" + args[i] + "'");
        } else if (path.empty()) {
            path = args[i];
        } else {
            return usage_error("preview: one form file only, '" + args[i] + "' is one too many");
        }
    }
    if (path.empty())
        return usage_error("preview needs a FILE.CFO");
    if (svg && (col != 0 || row != 0))
        return usage_error("preview --svg draws the form alone: no --col or --row");
    if (!svg && !output.empty())
        return usage_error("preview writes to -o only with --svg");
    std::FILE *file = open_form_file(path);
    if (file == nullptr)
        return EXIT_INPUT;
    Form form{};
    FormFileError error{};
    int read = form_file_read(file, &form, &error);
    std::fclose(file);
    if (read != 1) {
        std::fprintf(stderr, "formtool: %s: %s\n", path.c_str(), form_source_refusal(error).c_str());
        return EXIT_INPUT;
    }
    if (svg)
        return preview_svg(path, &form, output);
    if (terminal_start() != TERMINAL_OK) {
        form_free(&form);
        std::fprintf(stderr, "formtool: preview needs a terminal (and a known TERM)\n");
        return EXIT_INPUT;
    }
    TextInfo info{};
    console_get_info(&info);
    // Centred where no position is given.
    if (col == 0)
        col = info.screen_width > form.width ? (info.screen_width - form.width) / 2 + 1 : 1;
    if (row == 0)
        row = info.screen_height > form.height ? (info.screen_height - form.height) / 2 + 1 : 1;
    int opened = form_open(&form, static_cast<int16_t>(col), static_cast<int16_t>(row));
    if (opened == 1) {
        set_cursor_shape(CS_HIDDEN);
        key_read();
        form_close(&form);
    }
    terminal_stop();
    unsigned width = form.width;
    unsigned height = form.height;
    form_free(&form);
    if (opened != 1) {
        std::fprintf(stderr, "formtool: %s: the form of %u x %u does not fit at column %d, row %d "
                             "of a terminal of %u x %u\n", path.c_str(), width, height, col, row, info.screen_width, info.screen_height);
        return EXIT_INPUT;
    }
    return EXIT_OK;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage_error("no command given");
    if (is_help(args[0])) {
        std::fputs(usage_text, stdout);
        return EXIT_OK;
    }
    std::string command = args[0];
    args.erase(args.begin());
    for (const std::string &a : args)
        if (is_help(a)) {
            std::fputs(usage_text, stdout);
            return EXIT_OK;
        }
    if (command == "compile")
        return cmd_compile(args);
    if (command == "dump")
        return cmd_dump(args);
    if (command == "check")
        return cmd_check(args);
    if (command == "preview")
        return cmd_preview(args);
    return usage_error(std::string("unknown command '") + command + "'");
}
