// Form sources: the readable TOML text of a form (docs/form-source.md) and its conversion to and
// from the bytes of a ".CFO" form file; a form loaded from its source at run time. The library
// form_source, which formtool's compile, dump and check use; programs link it to load forms
// without a compiled file. Its inside (not installed): form_source/source_reader.h reads typed
// values with their diagnostics, source_bounds.h bounds a source before it is parsed,
// source_field.h turns a [[field]] table into a record and back, source_values.h and
// source_names.h give the values and names that sources use, source_text.h their code page 437
// texts. All texts of a source are UTF-8; those of a form are code page 437 bytes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "../forms/form_file.h"

// The largest source that form_source_compile reads; a larger one is refused unparsed.
constexpr std::size_t FORM_SOURCE_MAX_BYTES = 1 << 20;

// Compiles a form source. `source_name` starts every message. 1 compiled: *bytes holds the whole
// form file. 2 refused: *errors holds one line per mistake, "NAME:LINE:COLUMN: what is wrong",
// in source order, and *bytes is unchanged. Either way *warnings, when given, gets one line
// "NAME:LINE:COLUMN: warning: ..." for each thing that the form file can hold but that will not
// show as meant (a form too small to have an inside, a field past the frame). Texts from the
// source are shown as form_source_shown shows them. The file is of the version that the source's
// [form] 'version' asks for, else of the first unless a text needs the second; `version` (1 or
// 2) overrides both, and then a text that the version cannot hold is a mistake.
int form_source_compile(std::string_view text, const std::string &source_name, std::string *bytes,
                        std::string *errors, std::string *warnings = nullptr, int version = 0);

// Loads a form from its source text at run time: the text compiled as form_source_compile (and so
// formtool compile) compiles it, with the same checks and the same messages, and the form file
// read into the Form as form_load reads one (a Form that holds a form is released first, as
// form_load does). 1 loaded (FS_LOADED), with the warnings in *messages; 2 refused (FS_EMPTY,
// nothing held), with the errors in *messages (and a refusal of the reader, "NAME: refused ...",
// should a date's initial value not hold on the day of loading). Messages are lines
// "NAME:LINE:COLUMN: ...", each ended by a newline; messages may be null.
int form_source_load(Form *form, std::string_view text, const std::string &source_name,
                     std::string *messages = nullptr);

// form_source_load of the source file at path, read as formtool compile reads it: a regular file
// of at most FORM_SOURCE_MAX_BYTES bytes (a larger one is refused by the compile). A file that
// cannot be read gives 2 with "PATH: cannot open: REASON", "PATH: not a regular file" or "PATH:
// cannot read: REASON" in *messages.
int form_source_load_file(Form *form, const std::string &path, std::string *messages = nullptr);

// The source of a loaded form (FS_LOADED or FS_OPEN) whose date words are the stored ones, as
// form_file_read_stored leaves them. Compiling it gives a file that loads to the same form; for a
// file that form_source_compile wrote, the very same bytes. Texts are written as the glyphs of
// their bytes, which are no control characters; with ascii_only (for a terminal that is not
// UTF-8), every glyph outside ASCII as its TOML escape, \u263A.
std::string form_source_dump(const Form *form, bool ascii_only = false);

// "refused at byte N, field K: the reader's reason" for a refusal of form_file_read.
std::string form_source_refusal(const FormFileError &error);

// Loads a form file as the program does (form_file_read with today's clock) and describes the
// outcome in one line: for a form, its size, field count and field names; for a refused file,
// the reader's reason with the byte offset and field number where it stopped. 1 read, 2 refused.
// When warnings is given, the form_lint lines of a form that was read are appended to it, and
// those of form_lint_program_fields for `form_name`, the name the program would load it by.
int form_source_check(std::FILE *file, std::string *line,
                      std::vector<std::string> *warnings = nullptr,
                      std::string_view form_name = {});

// UTF-8 text made safe to show on a terminal (source_text_shown): every control character (C0,
// DEL, C1) as the TOML escape that writes it (\u001B), a byte that is not UTF-8 as \xNN; with
// ascii_only, every character outside ASCII escaped as well.
std::string form_source_shown(std::string_view text, bool ascii_only);

// A text of a form file (code page 437) for a message (source_text_shown_cp437): the bytes of the
// control range (0x00 to 0x1F and 0x7F) as \xNN, the others as the UTF-8 of their glyphs.
std::string form_source_shown_cp437(std::string_view bytes);
