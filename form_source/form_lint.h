// Warnings about a form that loads but will not show as meant: fields that overlap, fields
// whose text runs past the inside of the frame, and limits or items that the field's width can
// never show. Only facts of the file itself: where each field's text stands and how wide it is;
// besides, for the program's own forms, fields of the names it looks up that it cannot use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"

// The warnings for a loaded form (FS_LOADED), one line each, in the order of its fields; none for
// a form without such faults. A field is named "field N" (1-based, file order) with its name in
// quotes when it has one. The form is not changed.
std::vector<std::string> form_lint(const Form *form);

// Warnings about the fields that the program looks up by name in its own form `form_name` (the
// name it loads the file by, found without regard to case): a field of such a name whose type
// is not the one the program needs, which the program then takes as absent. None for the forms
// of other names.
std::vector<std::string> form_lint_program_fields(const Form *form, std::string_view form_name);
