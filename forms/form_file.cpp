// The ".CFO" form file: where a name leads (drive, directories, FORMS, the default extension) and
// the one reader of its bytes. The reader follows the stored layout (forms/form_layout.h) and the
// type table (forms/field_type.h) and says which check failed, at which offset, in which field.
#include "forms/form_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/field_addition.h"
#include "forms/field_rule.h"
#include "forms/field_type.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "values/validate.h"

namespace
{

constexpr const char *default_extension = ".CFO";
constexpr const char *default_extension_lower = ".cfo";

// A name or directory in the DOS manner as a path of this system: the drive dropped, every
// backslash a '/'.
std::string local_path(const char *text, bool *had_drive)
{
    *had_drive = std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
    std::string out(*had_drive ? text + 2 : text);
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// Builds the path for name; `defaulted` tells whether ".CFO" was added. False when refused.
bool build_path(const char *name, std::string *path, bool *defaulted)
{
    if (name == nullptr || name[0] == 0)
        return false;
    bool had_drive = false;
    std::string local = local_path(name, &had_drive);
    std::size_t slash = local.rfind('/');
    bool has_directory = slash != std::string::npos;
    std::string file = has_directory ? local.substr(slash + 1) : local;
    if (file.empty())
        return false;
    *defaulted = file.find('.') == std::string::npos;
    std::string extension = *defaulted ? default_extension : "";

    const char *forms = std::getenv("FORMS");
    if (!had_drive && !has_directory && forms != nullptr && forms[0] != 0) {
        bool forms_drive = false;
        std::string folder = local_path(forms, &forms_drive);
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        *path = folder + file + extension;
    } else {
        *path = local + extension;
    }
    return path->size() <= FORM_PATH_MAX;
}

// Opens a path for binary reading without waiting: a named pipe or device where a form file
// should be must not stop the program (reading it then fails instead). Null when it cannot be
// opened.
std::FILE *open_for_reading(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE *file = fdopen(fd, "rb");
    if (file == nullptr)
        close(fd);
    return file;
}

void set_error(FormFileError *error, FormFileStatus status, long offset, int field)
{
    if (error != nullptr)
        *error = {status, offset, field};
}

// Sequential reading with the offset of every item, for the reasons of a refusal.
class Reader
{
  public:
    Reader(std::FILE *file, FormFileError *error) : file_(file), error_(error) {}

    // Reads n bytes; on a short read records `status` at the item's start (or a read error).
    bool take(void *buffer, std::size_t n, FormFileStatus status, int field)
    {
        std::size_t got = n == 0 ? 0 : std::fread(buffer, 1, n, file_);
        if (got == n) {
            offset_ += static_cast<long>(n);
            return true;
        }
        fail(std::ferror(file_) ? FORM_FILE_READ_ERROR : status, offset_, field);
        return false;
    }

    // Passes over n bytes, read in pieces (the file may not seek); as take on a short read.
    bool skip(std::size_t n, FormFileStatus status, int field)
    {
        char piece[512];
        long start = offset_;
        while (n > 0) {
            std::size_t part = n < sizeof piece ? n : sizeof piece;
            if (std::fread(piece, 1, part, file_) != part) {
                fail(std::ferror(file_) ? FORM_FILE_READ_ERROR : status, start, field);
                return false;
            }
            offset_ += static_cast<long>(part);
            n -= part;
        }
        return true;
    }

    void fail(FormFileStatus status, long offset, int field)
    {
        set_error(error_, status, offset, field);
    }
    long offset() const { return offset_; }

  private:
    std::FILE *file_;
    FormFileError *error_;
    long offset_ = 0;
};

// A text of n bytes from the file, NUL-terminated, in a block of n + 1 bytes.
char *take_text(Reader &in, std::size_t n, int field)
{
    long start = in.offset();
    char *text = static_cast<char *>(mem_alloc(n + 1));
    if (text == nullptr) {
        in.fail(FORM_FILE_NO_MEMORY, start, field);
        return nullptr;
    }
    text[n] = 0;
    if (!in.take(text, n, FORM_FILE_SHORT_TEXT, field)) {
        mem_free(text);
        return nullptr;
    }
    return text;
}

// A first-version text of n bytes as the field holds it: in FIELD_TEXT_UTF8_CP437 converted to
// UTF-8 in a block of its own (the code page 437 bytes freed), else as it is.
char *as_held(char *text, std::size_t n, const FormField *field)
{
    if (field->text_kind != FIELD_TEXT_UTF8_CP437)
        return text;
    std::size_t size = 3 * n + 1; // a glyph takes at most 3 bytes of UTF-8
    char *utf8 = static_cast<char *>(mem_alloc(size));
    if (utf8 != nullptr)
        text_from_cp437(text, std::strlen(text), utf8, size);
    mem_free(text);
    return utf8;
}

// A length byte (first version) or word (second) and the text it announces (at most `most`
// bytes in the second version), as the field holds it.
char *take_counted_text(Reader &in, int field_number, const FormField *field, uint8_t version)
{
    long start = in.offset();
    uint8_t length[FORM_V2_LENGTH_SIZE] = {};
    std::size_t size = version == FORM_FILE_V1 ? 1 : FORM_V2_LENGTH_SIZE;
    if (!in.take(length, size, FORM_FILE_SHORT_LENGTH, field_number))
        return nullptr;
    std::size_t n = version == FORM_FILE_V1 ? length[0] : form_layout_word(length);
    if (version == FORM_FILE_V2 && n > FORM_V2_LIST_MAX) {
        in.fail(FORM_FILE_LONG_TEXT, start, field_number);
        return nullptr;
    }
    char *text = take_text(in, n, field_number);
    if (text == nullptr)
        return nullptr;
    if (version == FORM_FILE_V2 && !form_file_is_utf8(text, n)) {
        in.fail(FORM_FILE_BAD_TEXT, start, field_number);
        mem_free(text);
        return nullptr;
    }
    char *held = as_held(text, n, field);
    if (held == nullptr)
        in.fail(FORM_FILE_NO_MEMORY, start, field_number);
    return held;
}

// Reads the form's list of additions (second version) into it: the tags of form_additions
// kept, others skipped unless they are required.
bool take_form_additions(Reader &in, FormAdditions *additions)
{
    uint8_t count[2];
    if (!in.take(count, sizeof count, FORM_FILE_SHORT_ADDITION, 0))
        return false;
    for (uint16_t i = 0; i < form_layout_word(count); ++i) {
        long start = in.offset();
        uint8_t head[FORM_ADDITION_HEAD_SIZE];
        if (!in.take(head, sizeof head, FORM_FILE_SHORT_ADDITION, 0))
            return false;
        const uint16_t tag = form_layout_word(head);
        const uint16_t size = form_layout_word(head + 2);
        if (!form_addition_known(tag)) {
            if ((tag & FORM_ADDITION_REQUIRED) != 0) {
                in.fail(FORM_FILE_REQUIRED_ADDITION, start, 0);
                return false;
            }
            if (!in.skip(size, FORM_FILE_SHORT_ADDITION, 0))
                return false;
            continue;
        }
        uint8_t byte = 0;
        if (size != 1) {
            in.fail(FORM_FILE_BAD_ADDITION, start, 0);
            return false;
        }
        if (!in.take(&byte, 1, FORM_FILE_SHORT_ADDITION, 0))
            return false;
        if (form_addition_take(additions, tag, &byte, 1) != ADDITION_TAKEN) {
            in.fail(FORM_FILE_BAD_ADDITION, start, 0);
            return false;
        }
    }
    return true;
}

// Reads a field's list of additions (second version) into it: the tags of field_additions
// kept, others skipped unless they are required.
bool take_additions(Reader &in, int number, FormField *field)
{
    uint8_t count[2];
    if (!in.take(count, sizeof count, FORM_FILE_SHORT_ADDITION, number))
        return false;
    for (uint16_t i = 0; i < form_layout_word(count); ++i) {
        long start = in.offset();
        uint8_t head[FORM_ADDITION_HEAD_SIZE];
        if (!in.take(head, sizeof head, FORM_FILE_SHORT_ADDITION, number))
            return false;
        const uint16_t tag = form_layout_word(head);
        const uint16_t size = form_layout_word(head + 2);
        if (field_addition_info(tag) == nullptr) {
            if ((tag & FORM_ADDITION_REQUIRED) != 0) {
                in.fail(FORM_FILE_REQUIRED_ADDITION, start, number);
                return false;
            }
            if (!in.skip(size, FORM_FILE_SHORT_ADDITION, number))
                return false;
            continue;
        }
        if (size > FIELD_ADDITION_MOST) {
            in.fail(FORM_FILE_BAD_ADDITION, start, number);
            return false;
        }
        uint8_t bytes[FIELD_ADDITION_MOST];
        if (!in.take(bytes, size, FORM_FILE_SHORT_ADDITION, number))
            return false;
        const int taken = field_addition_take(field, tag, bytes, size);
        if (taken != ADDITION_TAKEN) {
            in.fail(taken == ADDITION_NO_MEMORY ? FORM_FILE_NO_MEMORY : FORM_FILE_BAD_ADDITION,
                    start, number);
            return false;
        }
    }
    // A note is drawn row by row from its text: it has no asterisks to show.
    if (field->additions.masked != 0 && field->additions.lines >= 2) {
        in.fail(FORM_FILE_BAD_ADDITION, -1, number);
        return false;
    }
    // A field that may be empty starts empty where the file gives it 0.
    field->additions.is_empty =
        field->additions.may_be_empty != 0 &&
        (field->type == FT_DECIMAL ? field->value.decimal == 0 : field->value.number == 0);
    return true;
}

// The record's members, and its limits and value in the shapes of its type's row.
void decode_record(const uint8_t *r, const FieldTypeInfo *info, FormField *f)
{
    std::memcpy(f->name, r + FIELD_RECORD_NAME, FIELD_NAME_SIZE - 1);
    f->name[FIELD_NAME_SIZE - 1] = 0;
    f->width = r[FIELD_RECORD_WIDTH];
    f->decimals = r[FIELD_RECORD_DECIMALS];
    f->style = r[FIELD_RECORD_STYLE];
    f->col = r[FIELD_RECORD_COL];
    f->row = r[FIELD_RECORD_ROW];
    f->has_min = r[FIELD_RECORD_HAS_MIN];
    f->has_max = r[FIELD_RECORD_HAS_MAX];
    f->has_init_text = r[FIELD_RECORD_HAS_INIT_TEXT];
    f->has_extra_text = r[FIELD_RECORD_HAS_EXTRA_TEXT];
    f->attr = r[FIELD_RECORD_ATTR];
    f->flags = r[FIELD_RECORD_FLAGS];
    if (info == nullptr)
        return;
    f->min = field_type_load(info->limits, r + field_type_limit_offset(*info, 0));
    f->max = field_type_load(info->limits, r + field_type_limit_offset(*info, 1));
    f->value = field_type_load(info->value, r + FIELD_RECORD_VALUE);
    if (info->trailing == TrailingData::ITEMS)
        f->choice_count = r[FIELD_RECORD_ITEM_COUNT];
}

// The initial text of a second version's text field: a length word and that much UTF-8, which
// the field's width in columns and its buffer hold.
bool take_initial_text(Reader &in, int number, FormField *field)
{
    long start = in.offset();
    uint8_t length[FORM_V2_LENGTH_SIZE];
    if (!in.take(length, sizeof length, FORM_FILE_SHORT_LENGTH, number))
        return false;
    std::size_t n = form_layout_word(length);
    if (n >= field_text_size(*field)) {
        in.fail(FORM_FILE_LONG_TEXT, start, number);
        return false;
    }
    char *text = const_cast<char *>(field->value.text);
    if (!in.take(text, n, FORM_FILE_SHORT_TEXT, number))
        return false;
    text[n] = 0;
    if (!form_file_is_utf8(text, n)) {
        in.fail(FORM_FILE_BAD_TEXT, start, number);
        return false;
    }
    if (text_width(text, n) > field->width) {
        in.fail(FORM_FILE_LONG_TEXT, start, number);
        return false;
    }
    return true;
}

// The initial text of a first-version text field: `width` bytes, which end at the first NUL.
bool take_fixed_text(Reader &in, int number, FormField *field)
{
    char *text = const_cast<char *>(field->value.text);
    if (field->text_kind == FIELD_TEXT_CP437)
        return in.take(text, field->width, FORM_FILE_SHORT_TEXT, number);
    char bytes[256];
    bytes[field->width] = 0;
    if (!in.take(bytes, field->width, FORM_FILE_SHORT_TEXT, number))
        return false;
    text_from_cp437(bytes, std::strlen(bytes), text, field_text_size(*field));
    return true;
}

// The trailing data of the field's type; false (with the reason) when refused.
bool read_trailing(Reader &in, int number, const FieldTypeInfo *info, FormField *field,
                   uint8_t version)
{
    switch (info != nullptr ? info->trailing : TrailingData::NONE) {
    case TrailingData::TEXTS: {
        long text_start = in.offset();
        std::size_t size = field_text_size(*field);
        char *text = static_cast<char *>(mem_alloc(size));
        if (text == nullptr) {
            in.fail(FORM_FILE_NO_MEMORY, text_start, number);
            return false;
        }
        text[size - 1] = 0;
        text[0] = 0;
        field->value.text = text;
        if (field->has_init_text &&
            !(version == FORM_FILE_V1 ? take_fixed_text(in, number, field)
                                      : take_initial_text(in, number, field)))
            return false;
        return !field->has_extra_text ||
               (field->extra_text = take_counted_text(in, number, field, version)) != nullptr;
    }
    case TrailingData::ITEMS:
        return (field->choice_list = take_counted_text(in, number, field, version)) != nullptr;
    case TrailingData::NONE:
        break;
    }
    return true;
}

// A stored date word as a day number: the codes name days relative to today.
DayNumber resolve_date(DayNumber stored, uint8_t style)
{
    for (const DateCode &code : date_codes)
        if (stored == code.code)
            return date_to_days(code.word, style);
    return stored;
}

// How the date words of date fields are taken: as the day they stand for, or as stored.
enum class Dates { RESOLVED, STORED };

// The date codes of the field's limits and value replaced by their days, and the initial date
// checked against the limits as the field would check it; false (with the reason) when it fails.
bool resolve_dates(Reader &in, int number, long start, const FieldTypeInfo *info, FormField *field)
{
    if (info == nullptr || info->value != ValueShape::DATE_WORD)
        return true;
    if (info->limits == ValueShape::DATE_WORD && field->has_min)
        field->min.date = resolve_date(field->min.date, field->style);
    if (info->limits == ValueShape::DATE_WORD && field->has_max)
        field->max.date = resolve_date(field->max.date, field->style);
    field->value.date = resolve_date(field->value.date, field->style);
    if (field_validate(&field->value, field) != 0)
        return true;
    in.fail(FORM_FILE_BAD_DATE, start + FIELD_RECORD_VALUE, number);
    return false;
}

// Reads field `number` (1-based) with its trailing data (and in the second version its
// additions) into a new FormField; null when refused.
FormField *read_field(Reader &in, int number, Dates dates, uint8_t version)
{
    long start = in.offset();
    uint8_t record[FORM_FIELD_RECORD_SIZE];
    if (!in.take(record, sizeof record, FORM_FILE_SHORT_RECORD, number))
        return nullptr;
    auto *field = static_cast<FormField *>(mem_alloc(sizeof(FormField)));
    if (field == nullptr) {
        in.fail(FORM_FILE_NO_MEMORY, start, number);
        return nullptr;
    }
    *field = FormField{};
    field->type = record[FIELD_RECORD_TYPE];
    field->text_kind = version == FORM_FILE_V2    ? FIELD_TEXT_UTF8
                       : text_mode() == TEXT_UTF8 ? FIELD_TEXT_UTF8_CP437
                                                  : FIELD_TEXT_CP437;
    const FieldTypeInfo *info = field_type_info(field->type);
    decode_record(record, info, field);
    if (version == FORM_FILE_V2 && !form_file_is_utf8(field->name, std::strlen(field->name))) {
        in.fail(FORM_FILE_BAD_TEXT, start + FIELD_RECORD_NAME, number);
        form_field_free(field);
        return nullptr;
    }
    if (read_trailing(in, number, info, field, version) &&
        (version == FORM_FILE_V1 || take_additions(in, number, field)) &&
        (dates == Dates::STORED || resolve_dates(in, number, start, info, field)))
        return field;
    form_field_free(field);
    return nullptr;
}

} // namespace

void form_field_free(FormField *field)
{
    if (field == nullptr)
        return;
    const FieldTypeInfo *info = field_type_info(field->type);
    if (info != nullptr && info->value == ValueShape::TEXT)
        mem_free(const_cast<char *>(field->value.text));
    mem_free(field->extra_text);
    mem_free(field->choice_list);
    field_additions_free(&field->additions);
    mem_free(field);
}

void form_file_free_fields(Form *form)
{
    for (uint16_t i = 0; i < form->field_count && i < FORM_MAX_FIELDS; ++i) {
        form_field_free(form->fields[i]);
        form->fields[i] = nullptr;
    }
    form->field_count = 0;
}

int form_file_path(const char *name, char *path, std::size_t size)
{
    std::string built;
    bool defaulted = false;
    if (!build_path(name, &built, &defaulted) || path == nullptr || built.size() >= size)
        return 2;
    std::memcpy(path, built.c_str(), built.size() + 1);
    return 1;
}

std::FILE *form_file_open(const char *name, char *path, std::size_t size, FormFileError *error)
{
    std::string built;
    bool defaulted = false;
    if (!build_path(name, &built, &defaulted) || (path != nullptr && built.size() >= size)) {
        set_error(error, FORM_FILE_BAD_PATH, -1, 0);
        return nullptr;
    }
    std::FILE *file = open_for_reading(built);
    if (file == nullptr && defaulted) {
        std::string lower = built.substr(0, built.size() - 4) + default_extension_lower;
        file = open_for_reading(lower);
        if (file != nullptr)
            built = lower;
    }
    if (path != nullptr)
        std::memcpy(path, built.c_str(), built.size() + 1);
    if (file == nullptr)
        set_error(error, FORM_FILE_CANNOT_OPEN, -1, 0);
    else
        set_error(error, FORM_FILE_OK, -1, 0);
    return file;
}

namespace
{

// The version whose signature the file header holds; false (reported) for none. A file that is
// neither is told by the first version's first differing byte, or the second's when it begins
// as the second's does.
bool signature_version(const uint8_t *header, Reader *in, uint8_t *version)
{
    long first_v1 = -1;
    for (const FormSignatureByte &s : form_signature)
        if (first_v1 < 0 && header[s.offset] != s.value)
            first_v1 = s.offset;
    if (first_v1 < 0) {
        *version = FORM_FILE_V1;
        return true;
    }
    if (header[0] != form_signature_v2[0]) {
        in->fail(FORM_FILE_BAD_SIGNATURE, first_v1, 0);
        return false;
    }
    for (int i = 1; i < FORM_V2_SIGNATURE_SIZE; ++i) {
        if (header[i] != form_signature_v2[i]) {
            in->fail(FORM_FILE_BAD_SIGNATURE, i, 0);
            return false;
        }
    }
    *version = FORM_FILE_V2;
    return true;
}

int read_form(std::FILE *file, Form *form, FormFileError *error, Dates dates)
{
    form->state = FS_EMPTY;
    form->field_count = 0;
    form->saved_screen = nullptr;
    for (FormField *&entry : form->fields)
        entry = nullptr;
    set_error(error, FORM_FILE_OK, -1, 0);
    std::fseek(file, 0, SEEK_SET);
    Reader in(file, error);

    uint8_t header[FORM_FILE_HEADER_SIZE];
    if (!in.take(header, sizeof header, FORM_FILE_SHORT_HEADER, 0))
        return 2;
    uint8_t version = 0;
    if (!signature_version(header, &in, &version))
        return 2;
    if (version == FORM_FILE_V2 && text_mode() != TEXT_UTF8) {
        in.fail(FORM_FILE_NEEDS_UTF8, 0, 0);
        return 2;
    }
    uint8_t form_header[FORM_HEADER_SIZE];
    if (!in.take(form_header, sizeof form_header, FORM_FILE_SHORT_FORM_HEADER, 0))
        return 2;
    uint16_t count = form_layout_word(form_header + FORM_HEADER_FIELD_COUNT);
    if (count > FORM_MAX_FIELDS) {
        in.fail(FORM_FILE_TOO_MANY_FIELDS, FORM_FILE_HEADER_SIZE, 0);
        return 2;
    }
    form->attr = form_header[FORM_HEADER_ATTR];
    form->col = 0;
    form->row = 0;
    form->height = form_header[FORM_HEADER_HEIGHT];
    form->width = form_header[FORM_HEADER_WIDTH];
    form->frame_style = form_header[FORM_HEADER_FRAME];
    form->version = version;
    form->additions = FormAdditions{};
    if (version == FORM_FILE_V2 && !take_form_additions(in, &form->additions))
        return 2;

    for (uint16_t i = 0; i < count; ++i) {
        FormField *field = read_field(in, i + 1, dates, version);
        if (field == nullptr) {
            form_file_free_fields(form);
            return 2;
        }
        form->fields[i] = field;
        form->field_count = static_cast<uint16_t>(i + 1);
    }
    for (uint16_t i = 0; i < form->field_count; ++i)
        form->fields[i]->additions.language = form->additions.language;
    // A rule across fields must name a field of the type it needs, now that all are read.
    if (int misnamed = field_rules_misnamed(form); misnamed != 0) {
        in.fail(FORM_FILE_BAD_ADDITION, -1, misnamed);
        form_file_free_fields(form);
        return 2;
    }
    form->state = FS_LOADED;
    return 1;
}

} // namespace

int form_file_read(std::FILE *file, Form *form, FormFileError *error)
{
    return read_form(file, form, error, Dates::RESOLVED);
}

int form_file_read_stored(std::FILE *file, Form *form, FormFileError *error)
{
    return read_form(file, form, error, Dates::STORED);
}

const char *form_file_status_text(FormFileStatus status)
{
    switch (status) {
    case FORM_FILE_OK:
        return "the form was read";
    case FORM_FILE_BAD_PATH:
        return "no usable path for the name (empty, or longer than 255 characters)";
    case FORM_FILE_CANNOT_OPEN:
        return "the file could not be opened for reading";
    case FORM_FILE_SHORT_HEADER:
        return "the file is shorter than its 59-byte header";
    case FORM_FILE_BAD_SIGNATURE:
        return "the file is not a form file (a signature byte differs)";
    case FORM_FILE_SHORT_FORM_HEADER:
        return "the file ends inside the form header";
    case FORM_FILE_TOO_MANY_FIELDS:
        return "the form header announces more than 128 fields";
    case FORM_FILE_SHORT_RECORD:
        return "the file ends inside a field record";
    case FORM_FILE_SHORT_TEXT:
        return "the file ends inside a text";
    case FORM_FILE_SHORT_LENGTH:
        return "the file ends where a length byte is expected";
    case FORM_FILE_BAD_DATE:
        return "the initial value of a date field is outside its limits";
    case FORM_FILE_NO_MEMORY:
        return "not enough memory";
    case FORM_FILE_READ_ERROR:
        return "the file could not be read";
    case FORM_FILE_NEEDS_UTF8:
        return "the form's texts are UTF-8 (a second-version file), and the program has not "
               "asked for UTF-8";
    case FORM_FILE_BAD_TEXT:
        return "a text is not UTF-8";
    case FORM_FILE_LONG_TEXT:
        return "a text is longer than its field or than a form file's texts may be";
    case FORM_FILE_SHORT_ADDITION:
        return "the file ends inside a list of additions";
    case FORM_FILE_REQUIRED_ADDITION:
        return "the file needs an addition that this reader does not know";
    case FORM_FILE_BAD_ADDITION:
        return "an addition does not fit its field (its size, its bytes, its type, or twice)";
    case FORM_FILE_STATUS_END:
        break;
    }
    return "unknown status";
}

bool form_file_is_utf8(const char *text, std::size_t n)
{
    if (std::memchr(text, 0, n) != nullptr)
        return false;
    for (std::size_t at = 0; at < n;) {
        TextGrapheme g = text_next(text + at, n - at);
        if (g.refusal == TEXT_NOT_UTF8 || g.length == 0)
            return false;
        at += g.length;
    }
    return true;
}
