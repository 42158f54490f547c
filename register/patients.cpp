// The patient store on SQLite: the schema (patients, an index on their folded names and id, a
// count kept by triggers, the version of the index's folding in user_version), the texts as the
// card's fields hold them, the prepared statements of the list source, and each write as one
// transaction in write-ahead-log mode with full syncs, so that a killed program leaves every
// committed patient and no part of another.
#include "register/patients.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "register/names.h"
#include "ui/text.h"
#include "values/date.h"

struct PatientStore {
    sqlite3 *db = nullptr;
    // The list's statements: rows by place in the order of the index, by id, the search, the count.
    sqlite3_stmt *first = nullptr, *last = nullptr, *next = nullptr, *previous = nullptr;
    sqlite3_stmt *row = nullptr, *find = nullptr, *count = nullptr;
    sqlite3_stmt *insert = nullptr, *update = nullptr, *remove = nullptr, *get = nullptr;
    sqlite3_stmt *max_id = nullptr;
};

namespace
{

constexpr const char *schema = R"(
CREATE TABLE IF NOT EXISTS patient(
    id INTEGER PRIMARY KEY,
    surname TEXT NOT NULL, first TEXT NOT NULL, born INTEGER NOT NULL,
    insured INTEGER NOT NULL, insurer INTEGER NOT NULL, fee REAL NOT NULL, note TEXT NOT NULL,
    sort_key BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS patient_by_name ON patient(sort_key);
CREATE TABLE IF NOT EXISTS patient_count(n INTEGER NOT NULL);
INSERT INTO patient_count SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM patient_count);
CREATE TRIGGER IF NOT EXISTS patient_added AFTER INSERT ON patient
    BEGIN UPDATE patient_count SET n = n + 1; END;
CREATE TRIGGER IF NOT EXISTS patient_removed AFTER DELETE ON patient
    BEGIN UPDATE patient_count SET n = n - 1; END;
)";

// The page cache, bounded: the list reads a few pages of the index per key, so a register of a
// million patients needs no more memory than one of a thousand.
constexpr const char *cache_size = "PRAGMA cache_size=-256";

constexpr const char *list_columns = "SELECT id, surname, first, born FROM patient ";
constexpr const char *after_key = "sort_key > (SELECT sort_key FROM patient WHERE id = ?1) ";
constexpr const char *before_key = "sort_key < (SELECT sort_key FROM patient WHERE id = ?1) ";

// The version of the index's keys, in the database's user_version: 0 for keys folded in code
// page 437 by an older register, 1 for keys of text_fold.
constexpr int key_version = 1;

// What the index sorts by: the folded surname (text_fold, the folding of the list's type-ahead
// in a program of UTF-8), a tab, the folded first name, a tab and the id in eight bytes, most
// significant first, so that every key is one of a kind and patients of the same name keep the
// order they were added in.
std::string sort_key(const char *surname_utf8, const char *first_utf8, int64_t id)
{
    char surname[LB_FOLD_MAX], first[LB_FOLD_MAX];
    text_fold(surname_utf8, std::strlen(surname_utf8), surname, sizeof surname);
    text_fold(first_utf8, std::strlen(first_utf8), first, sizeof first);
    std::string key = std::string(surname) + '\t' + first + '\t';
    for (int shift = 56; shift >= 0; shift -= 8)
        key += static_cast<char>((static_cast<uint64_t>(id) >> shift) & 0xFF);
    return key;
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool prepare(sqlite3 *db, const std::string &sql, sqlite3_stmt **stmt)
{
    return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) ==
           SQLITE_OK;
}

// The text of a column as a field of `width` columns holds it.
void column_text(sqlite3_stmt *stmt, int column, int width, char *out, size_t size)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    patient_text_fit(text != nullptr ? text : "", width, out, size);
}

// The bytes of the longest start of the text made of whole characters that takes at most `room`.
size_t whole_characters(const char *text, size_t room)
{
    size_t n = std::strlen(text), at = 0;
    while (at < n) {
        size_t next = at + text_next(text + at, n - at).length;
        if (next > room)
            break;
        at = next;
    }
    return at;
}

// The keys of every patient made again where an older register made them (key_version), inside
// the set-up's transaction. False when the database could not be read or written.
bool make_keys_again(sqlite3 *db)
{
    sqlite3_stmt *version = nullptr, *each = nullptr, *set = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
              sqlite3_step(version) == SQLITE_ROW;
    bool old = ok && sqlite3_column_int(version, 0) < key_version;
    sqlite3_finalize(version);
    if (!old)
        return ok;
    ok = sqlite3_prepare_v2(db, "SELECT id, surname, first FROM patient", -1, &each, nullptr) ==
             SQLITE_OK &&
         sqlite3_prepare_v2(db, "UPDATE patient SET sort_key = ?1 WHERE id = ?2", -1, &set,
                            nullptr) == SQLITE_OK;
    int step = SQLITE_DONE;
    while (ok && (step = sqlite3_step(each)) == SQLITE_ROW) {
        int64_t id = sqlite3_column_int64(each, 0);
        const auto *surname = reinterpret_cast<const char *>(sqlite3_column_text(each, 1));
        const auto *first = reinterpret_cast<const char *>(sqlite3_column_text(each, 2));
        std::string key =
            sort_key(surname != nullptr ? surname : "", first != nullptr ? first : "", id);
        sqlite3_bind_blob(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(set, 2, id);
        ok = sqlite3_step(set) == SQLITE_DONE;
        sqlite3_reset(set);
    }
    sqlite3_finalize(each);
    sqlite3_finalize(set);
    return ok && step == SQLITE_DONE &&
           exec(db, ("PRAGMA user_version = " + std::to_string(key_version)).c_str());
}

// One step of a list statement into a row: LS_OK, LS_NONE at the end, LS_FAILED.
int list_row(sqlite3_stmt *stmt, ListRow *row)
{
    int step = sqlite3_step(stmt);
    int result = LS_FAILED;
    if (step == SQLITE_ROW) {
        char surname[patient_text_size(PATIENT_SURNAME_WIDTH)];
        char first[patient_text_size(PATIENT_FIRST_WIDTH)];
        column_text(stmt, 1, PATIENT_SURNAME_WIDTH, surname, sizeof surname);
        column_text(stmt, 2, PATIENT_FIRST_WIDTH, first, sizeof first);
        auto born = static_cast<DayNumber>(sqlite3_column_int(stmt, 3));
        char date[16] = "";
        if (born != 0) {
            int y = 0, m = 0, d = 0;
            date_split(born, &y, &m, &d);
            std::snprintf(date, sizeof date, "%02d.%02d.%04d", d, m, y);
        }
        row->key = sqlite3_column_int64(stmt, 0);
        row->enabled = 1;
        // The date whole; names whose UTF-8 would pass the row's bytes cut at a whole character,
        // the first name before the surname.
        size_t room = LB_TEXT_MAX - 2 - std::strlen(date);
        bool fits = std::strlen(surname) + std::strlen(first) <= room;
        int surname_len =
            static_cast<int>(fits ? std::strlen(surname) : whole_characters(surname, room));
        int first_len = static_cast<int>(
            fits ? std::strlen(first)
                 : whole_characters(first, room - static_cast<size_t>(surname_len)));
        std::snprintf(row->text, sizeof row->text, "%.*s\t%.*s\t%s", surname_len, surname,
                      first_len, first, date);
        result = LS_OK;
    } else if (step == SQLITE_DONE) {
        result = LS_NONE;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return result;
}

int list_fetch(void *context, ListFetch how, int64_t key, ListRow *row)
{
    auto *s = static_cast<PatientStore *>(context);
    sqlite3_stmt *stmt = how == LF_FIRST      ? s->first
                         : how == LF_LAST     ? s->last
                         : how == LF_NEXT     ? s->next
                         : how == LF_PREVIOUS ? s->previous
                                              : s->row;
    if (how != LF_FIRST && how != LF_LAST)
        sqlite3_bind_int64(stmt, 1, key);
    return list_row(stmt, row);
}

int list_find(void *context, const char *prefix, ListRow *row)
{
    auto *s = static_cast<PatientStore *>(context);
    size_t len = std::strlen(prefix);
    sqlite3_bind_blob(s->find, 1, prefix, static_cast<int>(len), SQLITE_TRANSIENT);
    int step = sqlite3_step(s->find);
    int64_t id = 0;
    bool found = false;
    if (step == SQLITE_ROW) {
        const void *key = sqlite3_column_blob(s->find, 1);
        auto key_len = static_cast<size_t>(sqlite3_column_bytes(s->find, 1));
        found = key_len >= len && std::memcmp(key, prefix, len) == 0;
        id = sqlite3_column_int64(s->find, 0);
    }
    sqlite3_reset(s->find);
    sqlite3_clear_bindings(s->find);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        return LS_FAILED;
    if (!found)
        return LS_NONE;
    return list_fetch(context, LF_KEY, id, row);
}

int32_t list_count(void *context)
{
    long n = store_count(static_cast<PatientStore *>(context));
    return n >= 0 && n <= INT32_MAX ? static_cast<int32_t>(n) : -1;
}

// The patient's values into the insert or update statement, parameters 1 to 9 (9 the id).
void bind_patient(sqlite3_stmt *stmt, const Patient &p, int64_t id)
{
    sqlite3_bind_text(stmt, 1, p.surname, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, p.first, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 3, p.born);
    sqlite3_bind_int(stmt, 4, p.insured);
    sqlite3_bind_int(stmt, 5, p.insurer);
    sqlite3_bind_double(stmt, 6, p.fee);
    sqlite3_bind_text(stmt, 7, p.note, -1, SQLITE_TRANSIENT);
    std::string key = sort_key(p.surname, p.first, id);
    sqlite3_bind_blob(stmt, 8, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 9, id);
}

// The id for a new patient: one past the greatest, read inside the writing transaction.
int64_t next_id(PatientStore *s)
{
    int64_t id = 0;
    if (sqlite3_step(s->max_id) == SQLITE_ROW)
        id = sqlite3_column_int64(s->max_id, 0);
    sqlite3_reset(s->max_id);
    return id + 1;
}

// Runs a write statement; true when it was done.
bool run(sqlite3_stmt *stmt)
{
    int step = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return step == SQLITE_DONE;
}

// A write in a transaction of its own: committed whole or rolled back whole.
template <typename Write> int transaction(PatientStore *s, Write write)
{
    if (!exec(s->db, "BEGIN IMMEDIATE"))
        return STORE_FAILED;
    int result = write();
    if (result == STORE_OK && exec(s->db, "COMMIT"))
        return STORE_OK;
    exec(s->db, "ROLLBACK");
    return result == STORE_OK ? STORE_FAILED : result;
}

} // namespace

int store_open(const char *path, PatientStore **store, char *error, size_t size)
{
    // The file is made here, so that it (and the log files SQLite gives its mode) is the user's
    // alone; an existing file keeps its mode.
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::snprintf(error, size, "%s: %s", path, std::strerror(errno));
        return STORE_FAILED;
    }
    ::close(fd);
    auto *s = new PatientStore;
    const char *step = "open";
    bool ok = sqlite3_open_v2(path, &s->db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    ok = ok && (step = "set up", sqlite3_busy_timeout(s->db, 2000) == SQLITE_OK) &&
         exec(s->db, "PRAGMA journal_mode=WAL") && exec(s->db, "PRAGMA synchronous=FULL") &&
         exec(s->db, cache_size) && exec(s->db, "BEGIN IMMEDIATE") && exec(s->db, schema) &&
         make_keys_again(s->db) && exec(s->db, "COMMIT");
    std::string cols = list_columns;
    ok = ok && (step = "prepare", true) &&
         prepare(s->db, cols + "ORDER BY sort_key LIMIT 1", &s->first) &&
         prepare(s->db, cols + "ORDER BY sort_key DESC LIMIT 1", &s->last) &&
         prepare(s->db, cols + "WHERE " + after_key + "ORDER BY sort_key LIMIT 1", &s->next) &&
         prepare(s->db, cols + "WHERE " + before_key + "ORDER BY sort_key DESC LIMIT 1",
                 &s->previous) &&
         prepare(s->db, cols + "WHERE id = ?1", &s->row) &&
         prepare(s->db,
                 "SELECT id, sort_key FROM patient WHERE sort_key >= ?1 ORDER BY sort_key LIMIT 1",
                 &s->find) &&
         prepare(s->db, "SELECT n FROM patient_count", &s->count) &&
         prepare(s->db,
                 "INSERT INTO patient(surname, first, born, insured, insurer, fee, note, "
                 "sort_key, id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                 &s->insert) &&
         prepare(s->db, "SELECT coalesce(max(id), 0) FROM patient", &s->max_id) &&
         prepare(s->db,
                 "UPDATE patient SET surname = ?1, first = ?2, born = ?3, insured = ?4, "
                 "insurer = ?5, fee = ?6, note = ?7, sort_key = ?8 WHERE id = ?9",
                 &s->update) &&
         prepare(s->db, "DELETE FROM patient WHERE id = ?1", &s->remove) &&
         prepare(s->db,
                 "SELECT surname, first, born, insured, insurer, fee, note FROM patient WHERE "
                 "id = ?1",
                 &s->get);
    if (!ok) {
        std::snprintf(error, size, "%s: cannot %s the database: %s", path, step,
                      s->db != nullptr ? sqlite3_errmsg(s->db) : "out of memory");
        store_close(s);
        return STORE_FAILED;
    }
    *store = s;
    return STORE_OK;
}

void store_close(PatientStore *s)
{
    if (s == nullptr)
        return;
    for (sqlite3_stmt *stmt : {s->first, s->last, s->next, s->previous, s->row, s->find, s->count,
                               s->insert, s->update, s->remove, s->get, s->max_id})
        sqlite3_finalize(stmt);
    sqlite3_close(s->db);
    delete s;
}

int store_insert(PatientStore *s, Patient *p)
{
    return transaction(s, [&] {
        int64_t id = next_id(s);
        bind_patient(s->insert, *p, id);
        if (!run(s->insert))
            return STORE_FAILED;
        p->id = id;
        return STORE_OK;
    });
}

int store_update(PatientStore *s, const Patient *p)
{
    return transaction(s, [&] {
        bind_patient(s->update, *p, p->id);
        if (!run(s->update))
            return STORE_FAILED;
        return sqlite3_changes(s->db) == 1 ? STORE_OK : STORE_NOT_FOUND;
    });
}

int store_delete(PatientStore *s, int64_t id)
{
    return transaction(s, [&] {
        sqlite3_bind_int64(s->remove, 1, id);
        if (!run(s->remove))
            return STORE_FAILED;
        return sqlite3_changes(s->db) == 1 ? STORE_OK : STORE_NOT_FOUND;
    });
}

int store_get(PatientStore *s, int64_t id, Patient *p)
{
    sqlite3_bind_int64(s->get, 1, id);
    int step = sqlite3_step(s->get);
    if (step == SQLITE_ROW) {
        p->id = id;
        column_text(s->get, 0, PATIENT_SURNAME_WIDTH, p->surname, sizeof p->surname);
        column_text(s->get, 1, PATIENT_FIRST_WIDTH, p->first, sizeof p->first);
        p->born = static_cast<DayNumber>(sqlite3_column_int(s->get, 2));
        p->insured = sqlite3_column_int(s->get, 3) != 0 ? 1 : 0;
        p->insurer = static_cast<uint8_t>(sqlite3_column_int(s->get, 4));
        p->fee = sqlite3_column_double(s->get, 5);
        column_text(s->get, 6, PATIENT_NOTE_WIDTH, p->note, sizeof p->note);
    }
    sqlite3_reset(s->get);
    sqlite3_clear_bindings(s->get);
    return step == SQLITE_ROW ? STORE_OK : step == SQLITE_DONE ? STORE_NOT_FOUND : STORE_FAILED;
}

int store_generate(PatientStore *s, long n, unsigned seed)
{
    long start = store_count(s);
    return transaction(s, [&] {
        int64_t id = next_id(s);
        for (long i = 0; i < n; ++i) {
            Patient p{};
            names_patient(seed, start + i, &p);
            bind_patient(s->insert, p, id + i);
            if (!run(s->insert))
                return STORE_FAILED;
        }
        return STORE_OK;
    });
}

long store_count(PatientStore *s)
{
    long n = -1;
    if (sqlite3_step(s->count) == SQLITE_ROW)
        n = static_cast<long>(sqlite3_column_int64(s->count, 0));
    sqlite3_reset(s->count);
    return n;
}

ListSource store_list_source(PatientStore *s)
{
    ListSource source{};
    source.context = s;
    source.fetch = list_fetch;
    source.find = list_find;
    source.count = list_count;
    return source;
}

void patient_text_fit(const char *utf8, int width, char *out, size_t size)
{
    if (size == 0)
        return;
    // The graphemes that fit the columns as they are where they are ASCII, else in NFC at one go;
    // where one of them may not be shown or their NFC passes the bytes, grapheme by grapheme
    // below.
    size_t n = std::strlen(utf8), k = 0;
    int taken = 0;
    bool shown = true, ascii = true;
    while (k < n) {
        TextGrapheme g = text_next(utf8 + k, n - k);
        if (taken + g.width > width)
            break;
        shown = shown && g.refusal == TEXT_OK;
        ascii = ascii && g.length == 1;
        taken += g.width;
        k += g.length;
    }
    if (shown && ascii && k < size) {
        std::memcpy(out, utf8, k);
        out[k] = 0;
        return;
    }
    if (shown && text_nfc(utf8, k, out, size) >= 0)
        return;
    k = 0;
    taken = 0;
    for (size_t i = 0; i < n;) {
        TextGrapheme g = text_next(utf8 + i, n - i);
        char piece[TEXT_GRAPHEME_MAX + 1];
        long len = g.refusal == TEXT_OK ? text_nfc(utf8 + i, g.length, piece, sizeof piece) : -1;
        if (len < 0) {
            std::memcpy(piece, "\xEF\xBF\xBD", 4); // U+FFFD
            len = 3;
        }
        if (taken + g.width > width || k + static_cast<size_t>(len) >= size)
            break;
        std::memcpy(out + k, piece, static_cast<size_t>(len));
        k += static_cast<size_t>(len);
        taken += g.width;
        i += g.length;
    }
    out[k] = 0;
}

bool store_default_path(char *path, size_t size)
{
    const char *data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data != nullptr && data[0] == '/') {
        folder = data;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] == 0)
            return false;
        folder = std::string(home) + "/.local/share";
        std::string local = std::string(home) + "/.local";
        ::mkdir(local.c_str(), 0700);
    }
    ::mkdir(folder.c_str(), 0700);
    folder += "/medoffice";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    int n = std::snprintf(path, size, "%s/register.db", folder.c_str());
    return n > 0 && static_cast<size_t>(n) < size;
}
