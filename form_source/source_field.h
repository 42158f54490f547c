// One field of a form source, a [[field]] table, to its record and trailing bytes and back. Both
// directions walk the type table (forms/field_type.h): a key is read or written where the
// field's type has what it names, and refused where it has not.
#pragma once

#include <cstdint>
#include <string>

#include <toml++/toml.h>

#include "form_source/source_reader.h"
#include "values/form_records.h"

// What the fields of a source take from its [form] table: the size, to warn of fields outside
// the frame (-1 while unknown), and the colour, which a field has unless it names its own.
struct SourceForm {
    int width = -1;
    int height = -1;
    uint8_t attr = 0x07;
    FormAdditions additions{}; // what the [form] table adds (version 2)
};

// Appends the record and trailing bytes of field `number` (1-based) to *out; false, with every
// mistake reported and *out unchanged, when the table does not make a field.
bool source_field_compile(SourceReader *in, const toml::table &table, int number,
                          const SourceForm &form, std::string *out);

// Whether the [[field]] table has a key of an addition (forms/field_addition.h), which only a
// form of version 2 holds.
bool source_field_has_additions(const toml::table &table);

// Appends the [[field]] table of a loaded field, whose date words are the stored ones.
void source_field_dump(std::string *out, const FormField &field);
