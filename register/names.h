// Names for generated patients: tables of surnames and first names as the practices' patients
// bear them, one row per name and script (for now those that code page 437 holds: German, French,
// Spanish and Scandinavian names with their accents), and the plausible patient made of them.
#pragma once

#include <cstdint>

#include "register/patients.h"

// The n-th patient of the series that `seed` starts (n from 0): names, a date of birth between
// 1925 and 2023, insurance and a fee. Fills every member but id.
void names_patient(unsigned seed, long n, Patient *p);
