// Warnings about a form that loads but will not show as meant: fields that overlap, fields
// whose text runs past the inside of the frame, and limits or items that the field's width can
// never show. Only facts of the file itself: where each field's text stands and how wide it is.
#pragma once

#include <string>
#include <vector>

#include "forms/form.h"

// The warnings for a loaded form (FS_LOADED), one line each, in the order of its fields; none for
// a form without such faults. A field is named "field N" (1-based, file order) with its name in
// quotes when it has one. The form is not changed.
std::vector<std::string> form_lint(const Form *form);
