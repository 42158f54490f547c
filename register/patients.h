// The patient register's store: patients in an SQLite database, sorted by surname and first name
// through an index on their folded names, each write one transaction, and the list source that
// browses and finds on that index a row at a time. Names are kept as UTF-8 in the database and
// handed to the screen and the card as code page 437.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/listbox.h"
#include "values/form_records.h"

// Sizes of the patient card's fields, with their NUL.
enum { PATIENT_SURNAME = 25, PATIENT_FIRST = 21, PATIENT_NOTE = 31 };

// One patient, texts in code page 437 as the card shows them.
struct Patient {
    int64_t id;                    // the row's key; 0 for a patient not yet stored
    char surname[PATIENT_SURNAME]; // not empty once stored
    char first[PATIENT_FIRST];     //
    DayNumber born;                // 0: not known
    uint8_t insured;               // 0 or 1
    uint8_t insurer;               // 1..4, the card's choice
    double fee;                    // 0..500
    char note[PATIENT_NOTE];       //
};

// Results of the store's calls.
enum { STORE_OK = 0, STORE_NOT_FOUND = 1, STORE_FAILED = 2 };

struct PatientStore;

// Opens the database at `path`, creating it (mode 0600) and its tables when missing. Result
// STORE_OK with *store set; STORE_FAILED with the reason in `error` (of `size` bytes) and *store
// untouched.
int store_open(const char *path, PatientStore **store, char *error, size_t size);
// Closes the database; null is ignored.
void store_close(PatientStore *store);

// Adds the patient in one transaction and sets p->id. STORE_OK or STORE_FAILED (nothing stored).
int store_insert(PatientStore *store, Patient *p);
// Replaces the stored patient of p->id in one transaction. STORE_OK, STORE_NOT_FOUND, or
// STORE_FAILED (the old record kept).
int store_update(PatientStore *store, const Patient *p);
// Removes the patient of `id` in one transaction. STORE_OK, STORE_NOT_FOUND or STORE_FAILED.
int store_delete(PatientStore *store, int64_t id);
// The patient of `id` into *p. STORE_OK, STORE_NOT_FOUND or STORE_FAILED (*p untouched).
int store_get(PatientStore *store, int64_t id, Patient *p);
// Adds n generated patients (the same for the same seed) in one transaction. STORE_OK or
// STORE_FAILED with none of them stored.
int store_generate(PatientStore *store, long n, unsigned seed);
// The number of patients, or -1 when it cannot be read.
long store_count(PatientStore *store);

// The source of the list of every patient by surname, first name: the rows "surname\tfirst
// name\tborn", keyed by id; find on the index of folded names; the count kept in the database.
// It has no position: counting the rows before one would read the index up to it.
ListSource store_list_source(PatientStore *store);

// A UTF-8 text as code page 437 (a character that code page lacks as '?'), and back; both cut
// at `size` bytes with their NUL.
void patient_text_from_utf8(const char *utf8, char *out, size_t size);
void patient_text_to_utf8(const char *cp437, char *out, size_t size);

// The default database file: $XDG_DATA_HOME/medoffice/register.db, else
// $HOME/.local/share/medoffice/register.db, its folder created (0700) when missing. False when
// neither variable is set, the path does not fit `size`, or the folder cannot be made.
bool store_default_path(char *path, size_t size);
