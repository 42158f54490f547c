// The one reader of ".CFO" form files: finds a file by name, reads it into a Form, and says why a
// file was refused (which check failed, at which byte offset, in which field). form_load is built
// on it; tools report its reasons.
#pragma once

#include <cstddef>
#include <cstdio>

#include "../values/form_records.h"
#include "../values/logical.h"

enum { FORM_PATH_MAX = 255 };

enum FormFileStatus {
    FORM_FILE_OK = 0,
    FORM_FILE_BAD_PATH,          // no name, or the path would pass FORM_PATH_MAX
    FORM_FILE_CANNOT_OPEN,       // the file could not be opened for reading
    FORM_FILE_SHORT_HEADER,      // fewer than 59 bytes
    FORM_FILE_BAD_SIGNATURE,     // a signature byte differs
    FORM_FILE_SHORT_FORM_HEADER, // the file ends inside the form header
    FORM_FILE_TOO_MANY_FIELDS,   // field_count above FORM_MAX_FIELDS
    FORM_FILE_SHORT_RECORD,      // the file ends inside a field record
    FORM_FILE_SHORT_TEXT,        // the file ends inside an initial or extra text or an item list
    FORM_FILE_SHORT_LENGTH,      // the file ends where a length byte or word is expected
    FORM_FILE_BAD_DATE,          // a date field's initial value fails validation
    FORM_FILE_NO_MEMORY,         // an allocation failed
    FORM_FILE_READ_ERROR,        // the system reported an error while reading
    // Second version only:
    FORM_FILE_NEEDS_UTF8,        // the program has not asked for UTF-8 (ui/text.h: TEXT_UTF8)
    FORM_FILE_BAD_TEXT,          // a text is not UTF-8, or holds a NUL
    FORM_FILE_LONG_TEXT,         // an initial text wider than its field, or a text too long
    FORM_FILE_SHORT_ADDITION,    // the file ends inside a list of additions
    FORM_FILE_REQUIRED_ADDITION, // an addition that the reader must honour and does not know
    FORM_FILE_BAD_ADDITION,      // a known addition whose bytes do not fit it, one for a type
                                 // that does not take it, or one given twice
    FORM_FILE_STATUS_END,        // one past the last status
};

struct FormFileError {
    FormFileStatus status; // FORM_FILE_OK when the form was read
    long offset;           // byte offset in the file where the failing item starts; -1 if none
    int field;             // 1-based number of the field being read; 0 outside the fields
};

// The second version's bounds: an extra text and an item list take at most this many bytes (the
// longest item of values/logical.h).
enum { FORM_V2_LIST_MAX = CHOICE_ITEM_MAX };

// Names are given in the DOS manner: backslashes and slashes both separate directories, and a
// leading drive ("A:") is dropped, since drives mean nothing here (A:pulldown is pulldown.CFO in
// the current directory). A name without an extension gets ".CFO". A name with neither drive nor
// directory is looked up in the folder named by FORMS when FORMS is set and not empty (joined
// with one '/'; its backslashes are separators too); otherwise in the current directory.

// The path that form_load tries first for `name`. 1 written into path (NUL-terminated); 2 refused
// (no name, an empty base name, or a path longer than FORM_PATH_MAX or than size - 1 characters),
// path unchanged. A path is never cut short.
int form_file_path(const char *name, char *path, std::size_t size);

// Opens the form file for `name` for binary reading: the path of form_file_path, and when that
// cannot be opened and ".CFO" was added by default, the same path ending in ".cfo". Returns the
// open file (the caller closes it), with the path opened in `path` when path is not null; null
// with FORM_FILE_BAD_PATH or FORM_FILE_CANNOT_OPEN in *error (and the first path tried in
// `path`, when there is one) when error is not null. It never waits: a named pipe or a device
// opens without blocking, and reading it then refuses the form.
std::FILE *form_file_open(const char *name, char *path, std::size_t size, FormFileError *error);

// Reads a form from the start of an open file (a file that cannot seek, such as a pipe, is read
// from where it stands) into an empty Form; nothing after the last field entry is read. 1 read
// (FS_LOADED, error->status FORM_FILE_OK); 2 refused (FS_EMPTY, field_count 0, nothing held)
// with the reason in *error. error may be null. The file is left open.
int form_file_read(std::FILE *file, Form *form, FormFileError *error);

// Releases one FormField and the texts that hang from it (its text buffer, extra text and item
// list); null is ignored.
void form_field_free(FormField *field);

// Releases every field of the Form with form_field_free and sets field_count to 0; the state and
// the screen-save buffer stay as they are. form_free and a refused read use it.
void form_file_free_fields(Form *form);

// As form_file_read, but the date words of date fields stay as the file stores them: the codes
// of YESTERDAY, TODAY and TOMORROW are not replaced and initial dates are not validated. For tools
// that show or write back what a file holds.
int form_file_read_stored(std::FILE *file, Form *form, FormFileError *error);

// Whether n bytes are UTF-8 without a NUL: what every text of the second version must be.
// Characters that may not be shown pass (they are drawn as U+FFFD).
bool form_file_is_utf8(const char *text, std::size_t n);

// A short English text for a status ("the file ends inside a field record").
const char *form_file_status_text(FormFileStatus status);
