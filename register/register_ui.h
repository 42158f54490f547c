// The register's screens on the console: a menu of Browse all, Find, New and Quit; the list of
// patients with Enter to edit, Ins to add and Del to delete (asked first); the patient card.
#pragma once

#include "forms/form.h"
#include "register/patients.h"

// Runs the register on the console until Quit or Esc in its menu, editing on `card` (the loaded
// patient card) and showing `path` in the top bar. Result 0.
int register_run(PatientStore *store, Form *card, const char *path);
