// Names for generated patients: tables of surnames and first names as the practices' patients
// bear them, in groups that are written alike (Latin letters of many languages with their
// accents, Vietnamese, Greek, Cyrillic, Japanese), and the plausible patient made of them.
#pragma once

#include <cstdint>

#include "register/patients.h"

// The n-th patient of the series that `seed` starts (n from 0): a surname and a first name of
// one group, each within its field's width, a date of birth between 1925 and 2023, insurance and
// a fee. Fills every member but id.
void names_patient(unsigned seed, long n, Patient *p);
