// Values in a form source in the shape that the type table gives them (forms/field_type.h): an
// initial value or a limit read from its TOML node, and written back as the text that reads to
// the same stored bytes.
#pragma once

#include <string>

#include "form_source/source_reader.h"
#include "forms/field_type.h"

// Reads the node as a value of the shape into *out: an integer of 32 bits; a number, or a NaN
// text ("-nan", "nan(0x1)"); a date "YYYY-MM-DD" (also as a TOML date, 2020-01-01 unquoted),
// "DD.MM.YY" (day first, read as the loader reads stored dates: 00 is 2000, 01 to 99 are 1901 to
// 1999), a date word ("TODAY") or a day number; true, false or a byte; a byte. false (reported)
// otherwise, *out unchanged. NONE and TEXT read nothing and give false.
bool source_value_read(SourceReader *in, const toml::node &node, const std::string &key,
                       ValueShape shape, FieldValue *out);

// The source text of a value of the shape; empty for NONE and TEXT. A date is "YYYY-MM-DD", its
// word or, for no date, 0.
std::string source_value_text(ValueShape shape, const FieldValue &value);

// Whether a value of the shape holds anything but zero bytes.
bool source_value_holds(ValueShape shape, const FieldValue &value);
