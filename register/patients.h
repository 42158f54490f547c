// The patient register's store: patients in an SQLite database, sorted by surname and first name
// through an index on their folded names, each write one transaction, and the list source that
// browses and finds on that index a row at a time. Names of every script are kept as UTF-8 (NFC),
// in the database, on the screen and on the card alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/listbox.h"
#include "values/form_records.h"

// Widths in columns of the patient card's text fields, and the bytes their UTF-8 takes with its
// NUL.
enum { PATIENT_SURNAME_WIDTH = 24, PATIENT_FIRST_WIDTH = 20, PATIENT_NOTE_WIDTH = 30 };
constexpr size_t patient_text_size(int width)
{
    return FIELD_TEXT_BYTES_PER_COLUMN * static_cast<size_t>(width) + 1;
}

// One patient, texts in UTF-8 as the card shows them: NFC, none of the characters ui/text.h
// refuses, each within its field's width in columns.
struct Patient {
    int64_t id;                                             // the row's key; 0 for a patient not
                                                            // yet stored
    char surname[patient_text_size(PATIENT_SURNAME_WIDTH)]; // not empty once stored
    char first[patient_text_size(PATIENT_FIRST_WIDTH)];     //
    DayNumber born;                                         // 0: not known
    uint8_t insured;                                        // 0 or 1
    uint8_t insurer;                                        // 1..4, the card's choice
    double fee;                                             // 0..500
    char note[patient_text_size(PATIENT_NOTE_WIDTH)];       //
};

// Results of the store's calls.
enum { STORE_OK = 0, STORE_NOT_FOUND = 1, STORE_FAILED = 2 };

struct PatientStore;

// Opens the database at `path`, creating it (mode 0600) and its tables when missing, and the
// index's keys made again where an older register folded them in code page 437. Result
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

// A UTF-8 text as a field of `width` columns holds it, into out (size bytes, NUL-ended): in NFC,
// a character that may not be shown (ui/text.h) as U+FFFD, cut after its last whole character
// that fits the columns and the bytes.
void patient_text_fit(const char *utf8, int width, char *out, size_t size);

// The default database file: $XDG_DATA_HOME/medoffice/register.db, else
// $HOME/.local/share/medoffice/register.db, its folder created (0700) when missing. False when
// neither variable is set, the path does not fit `size`, or the folder cannot be made.
bool store_default_path(char *path, size_t size);
