// The one reader of ".CFO" form files: finds a file by name, reads it into a Form, and says why a
// file was refused (which check failed, at which byte offset, in which field). form_load is built
// on it; tools report its reasons.
#pragma once

#include <cstddef>
#include <cstdio>

#include "forms/form.h"

// File layout: a 59-byte file header (signature T, 2, 3, K at offsets 0, 22, 24, 41), a 12-byte
// form header at offset 59, then per field a 48-byte record and the trailing data of its type.
enum {
    FORM_FILE_HEADER_SIZE = 59,
    FORM_HEADER_SIZE = 12,
    FORM_FIELD_RECORD_SIZE = 48,
    FORM_PATH_MAX = 255,
};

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
    FORM_FILE_SHORT_LENGTH,      // the file ends where a length byte is expected
    FORM_FILE_BAD_DATE,          // a date field's initial value fails validation
    FORM_FILE_NO_MEMORY,         // an allocation failed
};

struct FormFileError {
    FormFileStatus status; // FORM_FILE_OK when the form was read
    long offset;           // byte offset in the file where the failing item starts; -1 if none
    int field;             // 1-based number of the field being read; 0 outside the fields
};

// The path that form_load opens for `name` (the FORMS lookup and the ".CFO" default). 1 written
// into path (NUL-terminated); 2 refused (FORM_FILE_BAD_PATH), path unchanged.
int form_file_path(const char *name, char *path, std::size_t size);

// Reads a form from an open file, positioned anywhere, into an empty Form. 1 read (FS_LOADED);
// 2 refused (FS_EMPTY, field_count 0, nothing held) with the reason in *error when error is not
// null.
int form_file_read(std::FILE *file, Form *form, FormFileError *error);

// A short English text for a status ("the file ends inside a field record").
const char *form_file_status_text(FormFileStatus status);
