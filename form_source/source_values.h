// Values in a form source in the shape that the type table gives them (forms/field_type.h): an
// initial value or a limit read from its TOML node, and written back as the text that reads to
// the same stored bytes.
#pragma once

#include <string>

#include "form_source/source_reader.h"
#include "forms/field_type.h"

// Reads the node as a value of the shape into *out: an integer of 32 bits; a number, or a NaN
// text ("-nan", "nan(0x1)"); a date "DD.MM.YY" (day first), a date word ("TODAY") or a day
// number; true, false or a byte; a byte. false (reported) otherwise, *out unchanged. NONE and
// TEXT read nothing and give false.
bool source_value_read(SourceReader *in, const toml::node &node, const std::string &key,
                       ValueShape shape, FieldValue *out);

// The source text of a value of the shape; empty for NONE and TEXT.
std::string source_value_text(ValueShape shape, const FieldValue &value);

// Whether a value of the shape holds anything but zero bytes.
bool source_value_holds(ValueShape shape, const FieldValue &value);
