// Form sources: the TOML text of a form to form file bytes and back, and to a loaded form. The
// document's own parts are here (its bounds and parse, the [form] table, the file header and its
// tag, the order of the fields); a field's table is form_source/source_field.cpp, its values
// form_source/source_values.cpp.
#include "form_source/form_source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include <toml++/toml.h>

#include "form_source/form_lint.h"
#include "form_source/source_bounds.h"
#include "form_source/source_field.h"
#include "form_source/source_reader.h"
#include "form_source/source_text.h"
#include "forms/field_addition.h"
#include "forms/field_rule.h"
#include "forms/form.h"
#include "forms/form_layout.h"

namespace
{

// The free bytes of the file header hold a readable tag around the four signature bytes, ended
// for DOS type by CR LF and Ctrl-Z.
constexpr char header_tag[] = "Text form, medoffice v2.3 by formtool   OK\r\n\x1a";

constexpr bool tag_carries_signature()
{
    for (const FormSignatureByte &s : form_signature)
        if (static_cast<uint8_t>(header_tag[s.offset]) != s.value)
            return false;
    return true;
}
static_assert(sizeof header_tag - 1 <= FORM_FILE_HEADER_SIZE);
static_assert(tag_carries_signature());

constexpr int max_form_width = CONSOLE_MAX_COLUMNS; // a frame line is written in one piece

constexpr std::array<const char *, 7> form_keys = {"width",   "height",         "colour",  "frame",
                                                   "version", "confirm_cancel", "language"};

// Whether a string of the document holds a character that code page 437 lacks (after NFC): its
// texts then need the second version.
bool needs_utf8(const toml::node &node)
{
    if (const auto *text = node.as_string()) {
        std::string cp437;
        uint32_t bad = 0;
        return !source_text_to_cp437(source_text_nfc(text->get()), &cp437, &bad) && bad != 0;
    }
    if (const auto *table = node.as_table())
        for (auto &&entry : *table)
            if (needs_utf8(entry.second))
                return true;
    if (const auto *array = node.as_array())
        for (const toml::node &item : *array)
            if (needs_utf8(item))
                return true;
    return false;
}

// Whether the [form] table or a [[field]] table of the document has an addition, which needs
// the second version.
bool has_additions(const toml::table &doc)
{
    if (const toml::table *form = doc["form"].as_table())
        for (const FormAdditionInfo &row : form_additions)
            if (form->contains(row.key))
                return true;
    const toml::node *fields = doc.get("field");
    const toml::array *list = fields != nullptr ? fields->as_array() : nullptr;
    if (list != nullptr)
        for (const toml::node &f : *list)
            if (f.is_table() && source_field_has_additions(*f.as_table()))
                return true;
    return false;
}

// The version of the file: `forced` when 1 or 2, else [form]'s 'version' when given, else 2
// where a text or an addition needs it.
void choose_version(SourceReader *in, const toml::table &doc, int forced)
{
    int64_t version = needs_utf8(doc) || has_additions(doc) ? 2 : 1;
    const toml::node *form = doc.get("form");
    const toml::node *given =
        form != nullptr && form->is_table() ? form->as_table()->get("version") : nullptr;
    if (given != nullptr && !in->integer(*given, "version", 1, 2, &version))
        version = 1;
    if (forced == 1 || forced == 2)
        version = forced;
    in->set_version(static_cast<uint8_t>(version), forced == 1 || forced == 2);
}

// The source as a TOML document, when it keeps its bounds and parses; false (reported)
// otherwise.
bool parse_document(std::string_view text, const std::string &source_name, SourceReader *in,
                    toml::table *doc)
{
    if (text.size() > FORM_SOURCE_MAX_BYTES)
        in->error(1, 1,
                  "the source has more than " + std::to_string(FORM_SOURCE_MAX_BYTES) + " bytes");
    else
        source_bounds_check(text, in);
    if (in->failed())
        return false;
    try {
        *doc = toml::parse(text, source_name);
    } catch (const toml::parse_error &e) {
        in->error(e.source(), std::string(e.description()));
    }
    return !in->failed();
}

bool compile_form_header(SourceReader *in, const toml::table &t, SourceForm *form, uint8_t *frame)
{
    in->check_keys(t, form_keys, "[form]");
    bool ok = true;
    const char *keys[2] = {"width", "height"};
    const char *units[2] = {"columns", "rows"};
    int *dims[2] = {&form->width, &form->height};
    for (int k = 0; k < 2; ++k) {
        const toml::node *n = t.get(keys[k]);
        int64_t v = 0;
        if (n == nullptr) {
            in->error(t.source(), std::string("[form] has no '") + keys[k] + "'");
            ok = false;
        } else if (in->integer(*n, keys[k], 0, 255, &v)) {
            *dims[k] = static_cast<int>(v);
            std::string is = std::string("'") + keys[k] + "' is " + std::to_string(v);
            if (v < 3)
                in->warning(n->source(), is + ": a form of fewer than 3 " + units[k] +
                                             " has no inside, and its fields are not shown");
            else if (k == 0 && v > max_form_width)
                in->warning(n->source(), is + ": a form wider than " +
                                             std::to_string(max_form_width) +
                                             " columns fits on no screen");
        } else {
            ok = false;
        }
    }
    if (const toml::node *n = t.get("colour"))
        ok = in->colour(*n, "colour", &form->attr) && ok;
    *frame = 1;
    if (const toml::node *n = t.get("frame"))
        ok = in->named(*n, "frame", frame_names, frame) && ok;
    // The form's additions, true or false or one of their names, only in a form of version 2.
    for (const FormAdditionInfo &row : form_additions) {
        const toml::node *n = t.get(row.key);
        bool flag = false;
        uint8_t value = 0;
        std::vector<Named> names;
        for (const AdditionName &name : row.names)
            names.push_back({name.name, name.value});
        if (n == nullptr || !(row.yes_no ? in->boolean(*n, row.key, &flag)
                                         : in->named(*n, row.key, names, &value))) {
            ok = n == nullptr && ok;
            continue;
        }
        if (!row.yes_no && source_name_of(names, value) == nullptr) {
            in->error(n->source(),
                      std::string("'") + row.key + "' must be one of " + source_name_list(names));
            ok = false;
            continue;
        }
        if (in->version() != 2) {
            if (in->version_forced()) {
                in->warning(n->source(), std::string("'") + row.key +
                                             "' is left out: a form of version 1 has none");
            } else {
                in->error(n->source(), std::string("'") + row.key + "' needs a form of version 2");
                ok = false;
            }
            continue;
        }
        form->additions.*row.byte = row.yes_no ? row.names[flag ? 0 : 1].value : value;
    }
    return ok;
}

// The [form] table of the document; a form whose header has a mistake counts as unknown.
void compile_form(SourceReader *in, const toml::table &doc, SourceForm *form, uint8_t *frame)
{
    for (auto &&[key, node] : doc) {
        (void)node;
        if (key.str() != "form" && key.str() != "field")
            in->error(key.source(), "unknown key '" + std::string(key.str()) +
                                        "'; a source holds [form] and [[field]] tables");
    }
    const toml::node *form_node = doc.get("form");
    if (form_node == nullptr)
        in->error(doc.source(), "the source has no [form] table");
    else if (!form_node->is_table())
        in->wrong_kind(*form_node, "form", "a table");
    else if (!compile_form_header(in, *form_node->as_table(), form, frame))
        *form = SourceForm{};
}

// The records of the [[field]] tables in *body; the number of fields.
int compile_fields(SourceReader *in, const toml::table &doc, const SourceForm &form,
                   std::string *body)
{
    const toml::node *fields = doc.get("field");
    if (fields == nullptr)
        return 0;
    const toml::array *list = fields->as_array();
    if (list == nullptr || !list->is_array_of_tables()) {
        in->wrong_kind(*fields, "field", "a list of [[field]] tables");
        return 0;
    }
    int count = 0;
    for (const toml::node &f : *list) {
        if (++count > FORM_MAX_FIELDS) {
            in->error(f.source(), "field " + std::to_string(count) +
                                      " is one too many: a form holds at most " +
                                      std::to_string(FORM_MAX_FIELDS) + " fields");
            break;
        }
        source_field_compile(in, *f.as_table(), count, form, body);
    }
    return count;
}

// The types that the rule of a key names, from the rules' table; 0 for a key of no rule.
uint8_t rule_types(std::string_view key)
{
    for (const FieldRuleInfo &rule : field_rules)
        for (const FieldAdditionInfo &row : field_additions)
            if (row.shape == AdditionShape::TEXT && row.text == rule.other && key == row.key)
                return rule.other_types;
    return 0;
}

// Every rule across fields must name a field of the form, of a type the rule takes (the first
// field of the name, its letters of ASCII without regard to case, as the engine finds it).
void check_rule_names(SourceReader *in, const toml::table &doc)
{
    const toml::node *fields = doc.get("field");
    const toml::array *list = fields != nullptr ? fields->as_array() : nullptr;
    if (list == nullptr || !list->is_array_of_tables())
        return;
    std::vector<std::pair<std::string, uint8_t>> named; // lower-case name, type
    for (const toml::node &f : *list) {
        const toml::table &t = *f.as_table();
        std::string name = t["name"].value_or(std::string());
        for (char &c : name)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        // Only an integer is a type's number (a float would not convert); the field's own
        // reading refuses any other.
        const auto *number = t["type"].as_integer();
        uint8_t type = number != nullptr ? static_cast<uint8_t>(number->get()) : 0;
        if (const auto *text = t["type"].as_string())
            if (const Named *found =
                    source_name_find(type_names, source_normalise(text->get(), '-')))
                type = found->value;
        named.emplace_back(name, type);
    }
    for (const toml::node &f : *list) {
        for (auto &&[key, node] : *f.as_table()) {
            const uint8_t types = rule_types(key.str());
            const auto *text = node.as_string();
            if (types == 0 || text == nullptr || text->get().empty())
                continue;
            std::string wanted = text->get();
            for (char &c : wanted)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            auto found = std::find_if(named.begin(), named.end(),
                                      [&](const auto &n) { return n.first == wanted; });
            if (found == named.end())
                in->error(node.source(), "'" + std::string(key.str()) + "': no field is named \"" +
                                             text->get() + "\"");
            else if ((types & (1u << found->second)) == 0)
                in->error(node.source(), "'" + std::string(key.str()) + "': the field \"" +
                                             text->get() + "\" is of another type");
        }
    }
}

// The file header with its tag (version 1) or signature (version 2), the form header, and in
// version 2 the form's list of additions, empty.
std::string file_head(const SourceForm &form, uint8_t frame, int count, uint8_t version)
{
    std::string file(FORM_FILE_HEADER_SIZE, '\0');
    if (version == 1)
        std::memcpy(file.data(), header_tag, sizeof header_tag - 1);
    else
        std::memcpy(file.data(), form_signature_v2, sizeof form_signature_v2);
    std::array<uint8_t, FORM_HEADER_SIZE> head{};
    form_layout_put_word(&head[FORM_HEADER_FIELD_COUNT], static_cast<uint16_t>(count));
    head[FORM_HEADER_ATTR] = form.attr;
    head[FORM_HEADER_HEIGHT] = static_cast<uint8_t>(form.height);
    head[FORM_HEADER_WIDTH] = static_cast<uint8_t>(form.width);
    head[FORM_HEADER_FRAME] = frame;
    file.append(reinterpret_cast<const char *>(head.data()), head.size());
    if (version == 2)
        form_additions_write(form.additions, &file);
    return file;
}

// The Form emptied as form_load empties it: a form that it holds released first.
void make_empty(Form *form)
{
    if (form->state == FS_LOADED || form->state == FS_OPEN)
        form_free(form);
    form->state = FS_EMPTY;
    form->field_count = 0;
    form->saved_screen = nullptr;
}

} // namespace

int form_source_compile(std::string_view text, const std::string &source_name, std::string *bytes,
                        std::string *errors, std::string *warnings, int version)
{
    SourceReader in(source_name);
    toml::table doc;
    if (!parse_document(text, source_name, &in, &doc)) {
        *errors = in.errors();
        return 2;
    }
    SourceForm form;
    uint8_t frame = 1;
    choose_version(&in, doc, version);
    compile_form(&in, doc, &form, &frame);
    std::string body;
    const int count = compile_fields(&in, doc, form, &body);
    check_rule_names(&in, doc);
    if (warnings != nullptr)
        *warnings = in.warnings();
    if (in.failed()) {
        *errors = in.errors();
        return 2;
    }
    *bytes = file_head(form, frame, count, in.version()) + body;
    return 1;
}

int form_source_load(Form *form, std::string_view text, const std::string &source_name,
                     std::string *messages)
{
    make_empty(form);
    std::string bytes, errors, warnings;
    int compiled = form_source_compile(text, source_name, &bytes, &errors, &warnings);
    std::string said = compiled == 1 ? warnings : errors;
    int result = 2;
    if (compiled == 1) {
        FormFileError error{};
        std::FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
        if (file == nullptr) {
            error.status = FORM_FILE_NO_MEMORY;
            error.offset = -1;
        } else {
            result = form_file_read(file, form, &error);
            std::fclose(file);
        }
        if (result != 1)
            said += source_name + ": " + form_source_refusal(error) + "\n";
    }
    if (messages != nullptr)
        *messages = said;
    return result;
}

int form_source_load_file(Form *form, const std::string &path, std::string *messages)
{
    // Opened only when it is a regular file: a named pipe would wait, a device never end.
    struct stat st = {};
    std::string problem;
    if (::stat(path.c_str(), &st) != 0)
        problem = std::string("cannot open: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    std::string text;
    if (problem.empty()) {
        std::ifstream in(path, std::ios::binary);
        text.resize(FORM_SOURCE_MAX_BYTES + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (!in.eof() && text.size() <= FORM_SOURCE_MAX_BYTES)
            problem = std::string(in.is_open() ? "cannot read: " : "cannot open: ") +
                      std::strerror(errno);
    }
    if (problem.empty())
        return form_source_load(form, text, path, messages);
    make_empty(form);
    if (messages != nullptr)
        *messages = path + ": " + problem + "\n";
    return 2;
}

std::string form_source_dump(const Form *form, bool ascii_only)
{
    std::string out = "# A form source: compile it with \"formtool compile SOURCE -o FILE.CFO\".\n";
    out += "[form]\n";
    source_text_line(&out, "width", std::to_string(form->width));
    source_text_line(&out, "height", std::to_string(form->height));
    source_text_line(&out, "colour", source_colour_text(form->attr));
    const char *frame = source_name_of(frame_names, form->frame_style);
    source_text_line(&out, "frame",
                     frame != nullptr ? std::string("\"") + frame + "\""
                                      : std::to_string(form->frame_style));
    if (form->version == FORM_FILE_V2)
        source_text_line(&out, "version", "2");
    for (const FormAdditionInfo &row : form_additions)
        for (std::size_t k = 0; k < row.names.size(); ++k)
            if (form->additions.*row.byte == row.names[k].value)
                source_text_line(&out, row.key,
                                 row.yes_no ? (k == 0 ? "true" : "false")
                                            : "\"" + std::string(row.names[k].name) + "\"");
    for (uint16_t i = 0; i < form->field_count && i < FORM_MAX_FIELDS; ++i)
        if (form->fields[i] != nullptr)
            source_field_dump(&out, *form->fields[i]);
    return ascii_only ? source_text_ascii_escaped(out) : out;
}

std::string form_source_refusal(const FormFileError &error)
{
    std::string line = "refused";
    if (error.offset >= 0)
        line += " at byte " + std::to_string(error.offset);
    if (error.field > 0)
        line +=
            std::string(error.offset >= 0 ? "," : " in") + " field " + std::to_string(error.field);
    return line + ": " + form_file_status_text(error.status);
}

int form_source_check(std::FILE *file, std::string *line, std::vector<std::string> *warnings,
                      std::string_view form_name)
{
    Form form{};
    FormFileError error{};
    if (form_file_read(file, &form, &error) != 1) {
        *line = form_source_refusal(error);
        return 2;
    }
    std::string names;
    for (uint16_t i = 0; i < form.field_count; ++i)
        if (form.fields[i]->name[0] != 0)
            names += std::string(names.empty() ? " (" : ", ") +
                     (form.fields[i]->text_kind == FIELD_TEXT_UTF8
                          ? form_source_shown(form.fields[i]->name, false)
                          : form_source_shown_cp437(form.fields[i]->name));
    *line = "a form of " + std::to_string(form.width) + " x " + std::to_string(form.height) +
            " with " + std::to_string(form.field_count) +
            (form.field_count == 1 ? " field" : " fields") + (names.empty() ? "" : names + ")");
    if (warnings != nullptr) {
        std::vector<std::string> found = form_lint(&form);
        std::vector<std::string> program = form_lint_program_fields(&form, form_name);
        warnings->insert(warnings->end(), found.begin(), found.end());
        warnings->insert(warnings->end(), program.begin(), program.end());
    }
    form_free(&form);
    return 1;
}

std::string form_source_shown(std::string_view text, bool ascii_only)
{
    return source_text_shown(text, ascii_only);
}

std::string form_source_shown_cp437(std::string_view bytes)
{
    return source_text_shown_cp437(bytes);
}
