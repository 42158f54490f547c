// formtool: makes and inspects ".CFO" form files. compile turns a TOML form source into a form
// file, dump writes the source of a form file, check loads a file the way the program does and
// says why it is refused, preview shows the form in the terminal, run lets the user fill it in
// there and prints the values as JSON. Exit status: 0 done, 1 an error in the input or its file,
// 2 a usage error, 3 the form was cancelled, 4 the terminal went away during run or preview.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <langinfo.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "form_source/form_source.h"
#include "forms/field_entry.h"
#include "forms/field_type.h"
#include "forms/form.h"
#include "forms/form_edit.h"
#include "forms/form_file.h"
#include "forms/form_layout.h"
#include "snapshot/snapshot.h"
#include "tools/file_io.h"
#include "ui/console.h"
#include "ui/cp437.h"
#include "ui/terminal.h"
#include "ui/text.h"
#include "ui/virtual_console.h"
#include "values/date.h"

namespace
{

constexpr int EXIT_OK = 0;
constexpr int EXIT_INPUT = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_CANCELLED = 3;
constexpr int EXIT_TERMINAL_LOST = 4;

const char usage_text[] =
    "Usage: formtool COMMAND [ARGUMENTS]\n"
    "Makes and inspects the .CFO form files of the forms engine.\n"
    "\n"
    "Commands:\n"
    "  compile SOURCE -o FILE.CFO [--version 1|2]\n"
    "                               compile a TOML form source into a form file, of the\n"
    "                               version given (1 for every reader, 2 for any script)\n"
    "  dump FILE.CFO [-o SOURCE]    write the source of a form file (to standard output)\n"
    "  check FILE.CFO               load the file as the program does; say why it is refused,\n"
    "                               and warn of overlapping fields, fields past the frame\n"
    "                               and limits the width cannot show\n"
    "  preview FILE.CFO [--col N --row N]\n"
    "                               show the form in the terminal (centred unless placed)\n"
    "                               until a key is pressed\n"
    "  preview --svg FILE.CFO [-o FILE.svg]\n"
    "                               write the form as the engine draws it, as an SVG picture\n"
    "  run FILE.CFO [--col N --row N] [--values FILE.json] [--set NAME=VALUE ...]\n"
    "      [--format json|lines|shell] [--check] [--no-mouse] [--no-confirm]\n"
    "                               let the user fill in the form on the terminal (centred\n"
    "                               unless placed, fields first filled from the JSON object\n"
    "                               and set as if typed; a click moves to a field unless\n"
    "                               --no-mouse); on accept print the values as one JSON\n"
    "                               object, NAME=VALUE lines or NAME='VALUE' shell\n"
    "                               assignments; --check: check the values given and end\n"
    "                               without showing the form; Esc on a changed form of\n"
    "                               version 2 asks before it discards it, unless the form\n"
    "                               says not to or --no-confirm\n"
    "\n"
    "Options:\n"
    "  -h, --help                   show this help and exit\n"
    "\n"
    "Exit status: 0 done, 1 an error in the input, 2 a usage error, 3 run was cancelled,\n"
    "4 the terminal went away during run or preview.\n"
    "The source format is described in docs/form-source.md.\n";

// Whether messages and dumps keep to ASCII: everywhere but where the locale's characters are
// UTF-8, since any other terminal could take the bytes of a UTF-8 character for controls.
bool ascii_only = true;

// One line of a message, with every text in it that came from a file or an argument escaped so
// that it cannot act on the terminal.
void say(std::FILE *to, const std::string &line)
{
    std::string shown = form_source_shown(line, ascii_only) + "\n";
    std::fputs(shown.c_str(), to);
}

// Each line of a multi-line report, said as above.
void say_lines(std::FILE *to, const std::string &lines)
{
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        say(to, lines.substr(start, end - start));
        start = end + 1;
    }
}

void say_error(const std::string &path, const std::string &what)
{
    say(stderr, "formtool: " + path + ": " + what);
}

int usage_error(const std::string &message)
{
    say(stderr, "formtool: " + message);
    std::fputs("Try 'formtool --help'.\n", stderr);
    return EXIT_USAGE;
}

// An argument of `command` that is none of its options: its one form file, or EXIT_USAGE (said)
// for an unknown option or a second file.
int take_form_file(const char *command, const std::string &arg, std::string *path)
{
    if (!arg.empty() && arg[0] == '-')
        return usage_error(std::string(command) + ": unknown option '" + arg + "'");
    if (!path->empty())
        return usage_error(std::string(command) + ": one form file only, '" + arg +
                           "' is one too many");
    *path = arg;
    return EXIT_OK;
}

bool is_help(const std::string &a)
{
    return a == "-h" || a == "--help";
}

// Writes bytes to path as file_io_write does; false with the message on stderr.
bool write_file(const std::string &path, const std::string &bytes)
{
    if (file_io_write(path, bytes))
        return true;
    say_error(path, std::string("cannot write: ") + std::strerror(errno));
    return false;
}

// Writes bytes to standard output; false with the message on stderr.
bool write_stdout(const std::string &bytes, const char *what)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
        std::fflush(stdout) == 0)
        return true;
    say(stderr, std::string("formtool: cannot write ") + what +
                    " to standard output: " + std::strerror(errno));
    return false;
}

// A file opened as file_io_open_input does; -1 with the message on stderr.
int open_input(const std::string &path)
{
    std::string problem;
    int fd = file_io_open_input(path, &problem);
    if (fd < 0)
        say_error(path, problem);
    return fd;
}

// A source of at most FORM_SOURCE_MAX_BYTES bytes, or one byte more for compile to refuse.
bool read_source(const std::string &path, std::string *text)
{
    std::string problem;
    if (file_io_read(path, FORM_SOURCE_MAX_BYTES, text, &problem))
        return true;
    say_error(path, problem);
    return false;
}

// States the text mode that the form file needs (ui/text.h): code page 437 for the first
// version, so that such a form runs exactly as it always has, and UTF-8 for the second. Its
// signature is peeked at and the file put back at its start; a file that cannot seek back (a
// pipe) is read in UTF-8, in which both versions read.
void state_text_mode(std::FILE *file)
{
    uint8_t head[FORM_V2_SIGNATURE_SIZE] = {};
    bool seekable = std::fseek(file, 0, SEEK_SET) == 0;
    bool v2 = !seekable || (std::fread(head, 1, sizeof head, file) == sizeof head &&
                            std::memcmp(head, form_signature_v2, sizeof head) == 0);
    if (seekable)
        std::fseek(file, 0, SEEK_SET);
    text_set_mode(v2 ? TEXT_UTF8 : TEXT_CP437);
}

// Opens a form file for reading as open_input does, and states the text mode it needs; null with
// the message on stderr.
std::FILE *open_form_file(const std::string &path)
{
    int fd = open_input(path);
    if (fd < 0)
        return nullptr;
    std::FILE *file = fdopen(fd, "rb");
    if (file == nullptr) {
        say_error(path, std::string("cannot open: ") + std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    state_text_mode(file);
    return file;
}

// Reads the form file at path into an empty Form with `reader` (form_file_read, or
// form_file_read_stored for tools that write back what the file holds). false with the reason
// on stderr and the Form empty.
bool read_form_file(const std::string &path, Form *form,
                    int (*reader)(std::FILE *, Form *, FormFileError *))
{
    std::FILE *file = open_form_file(path);
    if (file == nullptr)
        return false;
    FormFileError error{};
    int read = reader(file, form, &error);
    std::fclose(file);
    if (read != 1)
        say_error(path, form_source_refusal(error));
    return read == 1;
}

int cmd_compile(const std::vector<std::string> &args)
{
    std::string source, output;
    int version = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size())
                return usage_error("-o needs a file name");
            output = args[++i];
        } else if (args[i] == "--version") {
            if (i + 1 >= args.size() || (args[i + 1] != "1" && args[i + 1] != "2"))
                return usage_error("--version needs 1 or 2");
            version = args[++i][0] - '0';
        } else if (!args[i].empty() && args[i][0] == '-' && args[i] != "-") {
            return usage_error(std::string("compile: unknown option '") + args[i] + "'");
        } else if (source.empty()) {
            source = args[i];
        } else {
            return usage_error(std::string("compile: one source only, '") + args[i] +
                               "' is one too many");
        }
    }
    if (source.empty() || output.empty())
        return usage_error("compile needs a SOURCE and -o FILE.CFO");
    std::string text;
    if (!read_source(source, &text))
        return EXIT_INPUT;
    std::string bytes, errors, warnings;
    int compiled = form_source_compile(text, source, &bytes, &errors, &warnings, version);
    say_lines(stderr, errors);
    say_lines(stderr, warnings);
    if (compiled != 1)
        return EXIT_INPUT;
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
        } else if (int status = take_form_file("dump", args[i], &path); status != EXIT_OK) {
            return status;
        }
    }
    if (path.empty())
        return usage_error("dump needs a FILE.CFO");
    Form form{};
    if (!read_form_file(path, &form, form_file_read_stored))
        return EXIT_INPUT;
    std::string text = form_source_dump(&form, ascii_only);
    form_free(&form);
    if (!output.empty())
        return write_file(output, text) ? EXIT_OK : EXIT_INPUT;
    return write_stdout(text, "the source") ? EXIT_OK : EXIT_INPUT;
}

// The name under which the program would load the file: its base name without the extension.
std::string form_name_of(const std::string &path)
{
    std::string base = path.substr(path.rfind('/') + 1);
    return base.substr(0, base.rfind('.'));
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
    int read = form_source_check(file, &line, &warnings, form_name_of(args[0]));
    std::fclose(file);
    if (read != 1) {
        say_error(args[0], line);
        return EXIT_INPUT;
    }
    say(stdout, args[0] + ": " + line);
    if (std::fflush(stdout) != 0) {
        say(stderr,
            std::string("formtool: cannot write to standard output: ") + std::strerror(errno));
        return EXIT_INPUT;
    }
    // Warnings tell of a form that shows other than meant; it still loads, so the status stays 0.
    for (const std::string &w : warnings)
        say_error(args[0], "warning: " + w);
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
        say_error(path, "the form of " + std::to_string(width) + " x " + std::to_string(height) +
                            " cannot be drawn");
        return EXIT_INPUT;
    }
    if (!output.empty())
        return write_file(output, svg) ? EXIT_OK : EXIT_INPUT;
    return write_stdout(svg, "the picture") ? EXIT_OK : EXIT_INPUT;
}

// Shows the form on the terminal, centred where no position is given, and runs `use` on it
// while it is open (use closes it). The form stays loaded. EXIT_INPUT with the message on stderr
// when there is no terminal or the form does not fit where it was placed or centred; a terminal
// that goes away meanwhile ends formtool at once with EXIT_TERMINAL_LOST and a line on stderr.
template <typename Use>
int on_terminal(const std::string &path, Form *form, const char *command, int col, int row, Use use)
{
    terminal_set_lost((std::string("formtool ") + command).c_str(), EXIT_TERMINAL_LOST);
    if (int started = terminal_start(); started != TERMINAL_OK) {
        say(stderr, std::string("formtool: ") + command + ": " + terminal_start_problem(started));
        return EXIT_INPUT;
    }
    TextInfo info{};
    console_get_info(&info);
    std::string place = col != 0 ? "at column " + std::to_string(col) : "centred across";
    place += row != 0 ? (col != 0 ? ", row " : " and at row ") + std::to_string(row)
                      : (col != 0 ? " and centred down" : " and down");
    if (col == 0)
        col = info.screen_width > form->width ? (info.screen_width - form->width) / 2 + 1 : 1;
    if (row == 0)
        row = info.screen_height > form->height ? (info.screen_height - form->height) / 2 + 1 : 1;
    int opened = form_open(form, static_cast<int16_t>(col), static_cast<int16_t>(row));
    int status = opened == 1 ? use(form) : EXIT_INPUT;
    terminal_stop();
    if (opened != 1)
        say_error(path, "the form of " + std::to_string(form->width) + " x " +
                            std::to_string(form->height) + " does not fit " + place +
                            " on a terminal of " + std::to_string(info.screen_width) + " x " +
                            std::to_string(info.screen_height));
    return status;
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
            if (i + 1 >= args.size() ||
                !parse_position(args[i + 1], args[i] == "--col" ? &col : &row))
                return usage_error(args[i] + " needs a number from 1 to 255");
            ++i;
        } else if (int status = take_form_file("preview", args[i], &path); status != EXIT_OK) {
            return status;
        }
    }
    if (path.empty())
        return usage_error("preview needs a FILE.CFO");
    if (svg && (col != 0 || row != 0))
        return usage_error("preview --svg draws the form alone: no --col or --row");
    if (!svg && !output.empty())
        return usage_error("preview writes to -o only with --svg");
    Form form{};
    if (!read_form_file(path, &form, form_file_read))
        return EXIT_INPUT;
    if (svg)
        return preview_svg(path, &form, output);
    int status = on_terminal(path, &form, "preview", col, row, [](Form *f) {
        set_cursor_shape(CS_HIDDEN);
        key_read();
        form_close(f);
        return EXIT_OK;
    });
    form_free(&form);
    return status;
}

// The UTF-8 of a text of code page 437 bytes, each byte as its glyph.
std::string utf8_of(const char *bytes)
{
    std::string out;
    for (; *bytes != 0; ++bytes)
        out += cp437_to_utf8(static_cast<uint8_t>(*bytes));
    return out;
}

// A text of the field as UTF-8: a first-version form, read in TEXT_CP437, holds code page 437.
std::string utf8_of(const FormField *f, const char *text)
{
    return f->text_kind == FIELD_TEXT_CP437 ? utf8_of(text) : std::string(text);
}

// The field's name as UTF-8: the file's bytes, code page 437 but in a second-version form.
std::string name_of(const FormField *f)
{
    return f->text_kind == FIELD_TEXT_UTF8 ? std::string(f->name) : utf8_of(f->name);
}

// Whether the field's name is its key in the output: a field without a name, or with one that an
// earlier field has (found without regard to case), has none.
bool has_own_name(Form *form, uint16_t index)
{
    int16_t first = 0;
    return form->fields[index]->name[0] != 0 &&
           form_find_field(form, form->fields[index]->name, &first) == 1 && first == index + 1;
}

// JSON text with every character that ui/text.h refuses (a bidirectional control, say, that a
// form of the second version may hold) written as its escape: the same text, safe on a terminal.
// The JSON's own control characters are escapes already.
std::string json_shown(const std::string &json)
{
    std::string out;
    for (std::size_t i = 0; i < json.size();) {
        TextGrapheme g = text_next(json.data() + i, json.size() - i);
        if (g.refusal == TEXT_OK) {
            out.append(json, i, g.length);
            i += g.length;
            continue;
        }
        for (std::size_t end = i + g.length; i < end;) {
            uint32_t cp = TEXT_REPLACEMENT;
            std::size_t n = text_code_point(json.data() + i, end - i, &cp);
            char escape[16];
            if (cp > 0xFFFF)
                std::snprintf(escape, sizeof escape, "\\u%04x\\u%04x",
                              0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF));
            else
                std::snprintf(escape, sizeof escape, "\\u%04x", cp);
            out += escape;
            i += n > 0 ? n : 1;
        }
    }
    return out;
}

// Every editable field that has a name of its own, in file order, as one JSON object, each
// value in the JSON of its shape.
nlohmann::ordered_json values_object(Form *form)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (uint16_t i = 0; i < form->field_count; ++i) {
        const FormField *f = form->fields[i];
        const FieldTypeInfo *info = field_type_editable(f);
        if ((f->flags & FF_PROTECTED) != 0 || info == nullptr || !has_own_name(form, i))
            continue;
        nlohmann::ordered_json &value = out[name_of(f)];
        switch (info->value) {
        case ValueShape::INT32:
            if (f->additions.is_empty == 0) // an empty number is null
                value = f->value.number;
            break;
        case ValueShape::BINARY64:
            if (f->additions.is_empty == 0)
                value = f->value.decimal; // not a number (NaN, infinite) prints as null
            break;
        case ValueShape::TEXT:
            value = utf8_of(f, f->value.text);
            break;
        case ValueShape::DATE_WORD:
            if (f->value.date != 0) {
                int year = 0, month = 0, day = 0;
                date_split(f->value.date, &year, &month, &day);
                char text[16];
                std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
                value = text;
            }
            break;
        case ValueShape::LOGICAL:
            value = f->value.logical != 0;
            break;
        case ValueShape::ITEM:
            if (f->value.choice >= 1 && f->value.choice <= f->choice_count) {
                char item[FORM_CHOICE_TEXT_SIZE];
                form_get_choice_text(form, static_cast<int16_t>(i + 1), item, sizeof item);
                value = utf8_of(f, item);
            }
            break;
        case ValueShape::NONE:
            break;
        }
    }
    return out;
}

// The ways run prints the values.
enum class Format { JSON, LINES, SHELL };

// A value of the object as a text, as --set takes it: a text or item as it is, a number or a
// logical value as JSON writes it, nothing for null.
std::string value_text(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

// A value of the lines format: a backslash, a line break, a carriage return and a tab as \\, \n,
// \r and \t, any other control byte as \xHH, so that each value is one line and no byte of it
// acts on a terminal.
std::string line_escaped(const std::string &value)
{
    std::string out;
    for (char c : value) {
        auto b = static_cast<uint8_t>(c);
        char escape[8];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (b < 0x20 || b == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// A value quoted for a POSIX shell's eval: inside single quotes, where no byte but the quote
// itself means anything, a quote as '\'' and a control byte (but for the line break and tab) as
// the output of printf, "$(printf '\033')", so that eval gives back every byte and none reaches
// a terminal as a control.
std::string shell_quoted(const std::string &value)
{
    std::string out = "'";
    for (char c : value) {
        auto b = static_cast<uint8_t>(c);
        char escape[32];
        if (c == '\'')
            out += "'\\''";
        else if ((b < 0x20 && c != '\n' && c != '\t') || b == 0x7F) {
            std::snprintf(escape, sizeof escape, "'\"$(printf '\\%03o')\"'", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Whether the name is one a shell variable can have: a letter or _, then letters, digits and _.
bool shell_name(const std::string &name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// The values printed in the format: one JSON object on a line; a line NAME=VALUE per field; a
// line NAME='VALUE' per field for eval.
std::string values_text(Form *form, Format format)
{
    nlohmann::ordered_json values = values_object(form);
    if (format == Format::JSON)
        return json_shown(
                   values.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
               "\n";
    std::string out;
    for (const auto &[name, value] : values.items()) {
        if (format == Format::LINES)
            out += json_shown(name + "=" + line_escaped(value_text(value))) + "\n";
        else
            out += name + "=" + shell_quoted(value_text(value)) + "\n";
    }
    return out;
}

// For the shell format: a field whose name no shell variable can have is an error, said before
// anything is shown. true when every name can be one.
bool shell_names(const std::string &path, Form *form)
{
    nlohmann::ordered_json values = values_object(form);
    for (const auto &[name, value] : values.items())
        if (!shell_name(name)) {
            say_error(path, "--format shell: the field '" + name +
                                "' has a name that no shell variable can have");
            return false;
        }
    return true;
}

// One --set (or a value of --values, `given` saying which): the field of that name given the
// value, read and stored as typing the value and leaving the field would (field_entry_typed,
// field_entry_set_text). false with the message on stderr.
bool set_value(const std::string &path, Form *form, const std::string &assignment,
               const std::string &given = "--set ")
{
    std::size_t equals = assignment.find('=');
    std::string name = assignment.substr(0, equals);
    std::string value_utf8 = assignment.substr(equals + 1);
    // The name in the mode of the form's texts: code page 437 for a first-version form.
    std::vector<char> in_mode(3 * name.size() + 1);
    int refusal = TEXT_OK;
    std::size_t at = 0;
    if (text_mode() == TEXT_UTF8 ||
        text_to_cp437(name.data(), name.size(), in_mode.data(), in_mode.size(), &refusal, &at) < 0)
        std::snprintf(in_mode.data(), in_mode.size(), "%s", name.c_str());
    int16_t number = 0;
    form_find_field(form, in_mode.data(), &number);
    if (number == 0) {
        say_error(path, given + name + ": the form has no field of that name");
        return false;
    }
    if ((form->fields[number - 1]->flags & FF_PROTECTED) != 0) {
        say_error(path, given + name + ": a protected field cannot be set");
        return false;
    }
    std::vector<char> typed(3 * value_utf8.size() + 1); // NFC takes at most three times the bytes
    char reason[FIELD_ENTRY_REASON_SIZE];
    if (field_entry_typed(form->fields[number - 1], value_utf8.c_str(), typed.data(), typed.size(),
                          reason, sizeof reason) == 1 &&
        field_entry_set_text(form, number, typed.data(), reason, sizeof reason) == 1)
        return true;
    say_error(path, given + name + "=" + value_utf8 + ": " + reason);
    return false;
}

// The largest JSON file --values reads.
constexpr std::size_t VALUES_MAX_BYTES = 1 << 20;

// --values: each member of the JSON object in the file set as --set sets it, in the file's
// order: a text as it is, a number or true and false as JSON writes them, null as nothing (no
// date, none chosen, an empty text). false with the message on stderr.
bool prefill(const std::string &path, Form *form, const std::string &values_path)
{
    std::string text, problem;
    if (!file_io_read(values_path, VALUES_MAX_BYTES, &text, &problem)) {
        say_error(values_path, "--values: " + problem);
        return false;
    }
    if (text.size() > VALUES_MAX_BYTES) {
        say_error(values_path, "--values: more than 1 MiB");
        return false;
    }
    nlohmann::ordered_json values = nlohmann::ordered_json::parse(text, nullptr, false);
    if (values.is_discarded() || !values.is_object()) {
        say_error(values_path, "--values: not a JSON object");
        return false;
    }
    for (const auto &[name, value] : values.items()) {
        if (value.is_array() || value.is_object()) {
            say_error(values_path, "--values " + name + ": a list or object fills no field");
            return false;
        }
        if (!set_value(path, form, name + "=" + value_text(value),
                       "--values " + values_path + ": "))
            return false;
    }
    return true;
}

int cmd_run(const std::vector<std::string> &args)
{
    std::string path;
    std::vector<std::string> sets, value_files;
    int col = 0;
    int row = 0;
    bool mouse = true;
    bool check = false;
    bool confirm = true;
    Format format = Format::JSON;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--col" || args[i] == "--row") {
            if (i + 1 >= args.size() ||
                !parse_position(args[i + 1], args[i] == "--col" ? &col : &row))
                return usage_error(args[i] + " needs a number from 1 to 255");
            ++i;
        } else if (args[i] == "--no-mouse") {
            mouse = false;
        } else if (args[i] == "--no-confirm") {
            confirm = false;
        } else if (args[i] == "--check") {
            check = true;
        } else if (args[i] == "--format") {
            const std::string f = i + 1 < args.size() ? args[i + 1] : "";
            if (f != "json" && f != "lines" && f != "shell")
                return usage_error("--format needs json, lines or shell");
            format = f == "json" ? Format::JSON : f == "lines" ? Format::LINES : Format::SHELL;
            ++i;
        } else if (args[i] == "--values") {
            if (i + 1 >= args.size())
                return usage_error("--values needs a FILE.json");
            value_files.push_back(args[++i]);
        } else if (args[i] == "--set") {
            if (i + 1 >= args.size() || args[i + 1].find('=') == std::string::npos)
                return usage_error("--set needs NAME=VALUE");
            sets.push_back(args[++i]);
        } else if (int status = take_form_file("run", args[i], &path); status != EXIT_OK) {
            return status;
        }
    }
    if (path.empty())
        return usage_error("run needs a FILE.CFO");
    Form form{};
    if (!read_form_file(path, &form, form_file_read))
        return EXIT_INPUT;
    // A form of the second version that leaves it to the program asks; a first-version form
    // ends on Esc as it always has, and a script that wants no question says so.
    if (!confirm)
        form.additions.confirm_cancel = FORM_CONFIRM_NEVER;
    else if (form.version >= 2 && form.additions.confirm_cancel == FORM_CONFIRM_PROGRAM)
        form.additions.confirm_cancel = FORM_CONFIRM_ASK;
    bool given = format != Format::SHELL || shell_names(path, &form);
    for (const std::string &values_path : value_files)
        given = given && prefill(path, &form, values_path);
    for (const std::string &assignment : sets)
        given = given && set_value(path, &form, assignment);
    if (!given || check) {
        form_free(&form);
        return given ? EXIT_OK : EXIT_INPUT;
    }
    int result = FORM_EDIT_REFUSED;
    terminal_keep_signal_keys(true); // Ctrl-C, Ctrl-\ and Ctrl-Z as in every script's command
    terminal_use_mouse(mouse);
    int status = on_terminal(path, &form, "run", col, row, [&result](Form *f) {
        result = form_edit(f, nullptr, nullptr);
        form_close(f);
        return EXIT_OK;
    });
    if (status != EXIT_OK) {
        form_free(&form);
        return status;
    }
    std::string json = result == FORM_EDIT_ACCEPTED ? values_text(&form, format) : std::string();
    form_free(&form);
    if (result == FORM_EDIT_CANCELLED)
        return EXIT_CANCELLED;
    if (result != FORM_EDIT_ACCEPTED) {
        say_error(path, "not enough memory to fill in the form");
        return EXIT_INPUT;
    }
    return write_stdout(json, "the values") ? EXIT_OK : EXIT_INPUT;
}

int run(std::vector<std::string> args)
{
    if (args.empty())
        return usage_error("no command given");
    std::string command = args[0];
    args.erase(args.begin());
    if (is_help(command) || std::any_of(args.begin(), args.end(), is_help)) {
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
    if (command == "run")
        return cmd_run(args);
    return usage_error(std::string("unknown command '") + command + "'");
}

// The status with the outputs closed: output that could not be written (a full disk) turns
// success into an error; a failed standard error can only say so by the status.
int finish(int status)
{
    bool failed = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0)
        failed = true;
    if (failed && status == EXIT_OK) {
        say(stderr,
            std::string("formtool: cannot write to standard output: ") + std::strerror(errno));
        status = EXIT_INPUT;
    }
    if ((std::fflush(stderr) != 0 || std::ferror(stderr) != 0) && status == EXIT_OK)
        status = EXIT_INPUT;
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_CTYPE, "");
    ascii_only = std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0;
    return finish(run(std::vector<std::string>(argv + 1, argv + argc)));
}
