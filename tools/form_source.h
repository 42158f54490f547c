// Form sources: the readable TOML text of a form and its conversion to and from the bytes of a
// ".CFO" form file. Owns the names that sources use for colours, frames, types, styles and flags,
// the tag that compiled files carry in their free header bytes, and the clock under which a file
// is read so that its date fields keep their stored words.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_file.h"

// Compiles a form source. `source_name` starts every message. 1 compiled: *bytes holds the whole
// form file. 2 refused: *errors holds one line per mistake, "NAME:LINE:COLUMN: what is wrong",
// in source order, and *bytes is unchanged.
int form_source_compile(std::string_view text, const std::string &source_name, std::string *bytes,
                        std::string *errors);

// The source of a loaded form (FS_LOADED or FS_OPEN) whose date words are the stored ones, as
// form_file_read_stored leaves them. Compiling it gives a file that loads to the same form; for a
// file that form_source_compile wrote, the very same bytes.
std::string form_source_dump(const Form *form);

// "refused at byte N, field K: the reader's reason" for a refusal of form_file_read.
std::string form_source_refusal(const FormFileError &error);

// Loads a form file as the program does (form_file_read with today's clock) and describes the
// outcome in one line: for a form, its size, field count and field names; for a refused file,
// the reader's reason with the byte offset and field number where it stopped. 1 read, 2 refused.
// When warnings is given, the form_lint lines of a form that was read are appended to it.
int form_source_check(std::FILE *file, std::string *line,
                      std::vector<std::string> *warnings = nullptr);
