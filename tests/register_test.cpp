// The patient register's store on a database in a temporary folder: patients stored, read back,
// changed and deleted with their names of any script exact, the list source's order, search,
// count and position on the index of folded names, texts another program wrote, the keys of an
// older register, generated patients, and the files' modes.
#include "register/patients.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "register/names.h"
#include "ui/text.h"

namespace
{

// Each test gets its own folder and an empty open store, so ids, counts and order in one test
// never depend on another. Tests reach the store through `store`, or go round it with a second
// SQLite connection on `path` to plant rows the store itself did not write.
class RegisterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X, so the pattern must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/register_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/patients.db";
        char error[256];
        ASSERT_EQ(store_open(path.c_str(), &store, error, sizeof error), STORE_OK) << error;
    }
    void TearDown() override
    {
        // The store is closed before its folder goes, so that no open database still works on
        // files being removed.
        store_close(store);
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Returns the id that store_insert puts into p, which tests then use as the list's key. The
    // check is an EXPECT because a fatal ASSERT can't stand in a function that returns a value.
    int64_t add(const char *surname, const char *first, DayNumber born = 20000)
    {
        Patient p{};
        std::snprintf(p.surname, sizeof p.surname, "%s", surname);
        std::snprintf(p.first, sizeof p.first, "%s", first);
        p.born = born;
        p.insured = 1;
        p.insurer = 2;
        p.fee = 12.5;
        EXPECT_EQ(store_insert(store, &p), STORE_OK);
        return p.id;
    }

    // The list's rows from the first on, as the source gives them.
    std::vector<std::string> rows()
    {
        // Walks the source by key: each row's key is handed back to get the one after it, so two
        // rows with equal names must still have a fixed order or the walk would skip or repeat.
        // The text is copied out before the next fetch overwrites row.
        ListSource source = store_list_source(store);
        std::vector<std::string> out;
        ListRow row;
        int result = source.fetch(source.context, LF_FIRST, 0, &row);
        while (result == LS_OK) {
            out.emplace_back(row.text);
            result = source.fetch(source.context, LF_NEXT, row.key, &row);
        }
        // The loop stops on anything but LS_OK; this tells the end of the list from a failed read.
        EXPECT_EQ(result, LS_NONE);
        return out;
    }

    std::string dir, path;
    PatientStore *store = nullptr;
};

TEST_F(RegisterTest, PatientsAreStoredChangedAndDeletedExactly)
{
    int64_t id = add("Müller-Lefèvre", "Jürgen");
    Patient p{};
    ASSERT_EQ(store_get(store, id, &p), STORE_OK);
    EXPECT_STREQ(p.surname, "Müller-Lefèvre");
    EXPECT_STREQ(p.first, "Jürgen");
    EXPECT_EQ(p.born, 20000);
    EXPECT_EQ(p.insurer, 2);
    EXPECT_DOUBLE_EQ(p.fee, 12.5);
    EXPECT_EQ(store_count(store), 1);

    std::snprintf(p.note, sizeof p.note, "%s", "allergic to ¢ nothing, 5μg");
    std::snprintf(p.surname, sizeof p.surname, "%s", "山田");
    std::snprintf(p.first, sizeof p.first, "%s", "太郎");
    ASSERT_EQ(store_update(store, &p), STORE_OK);
    // A fresh Patient, so that the texts compared below can only have come from the database.
    Patient back{};
    ASSERT_EQ(store_get(store, id, &back), STORE_OK);
    EXPECT_STREQ(back.surname, "山田");
    EXPECT_STREQ(back.first, "太郎");
    EXPECT_STREQ(back.note, "allergic to ¢ nothing, 5μg");

    // Once the row is gone, reading, deleting and changing it all give STORE_NOT_FOUND. The count
    // of 0 shows that the update did not put it back.
    EXPECT_EQ(store_delete(store, id), STORE_OK);
    EXPECT_EQ(store_get(store, id, &back), STORE_NOT_FOUND);
    EXPECT_EQ(store_delete(store, id), STORE_NOT_FOUND);
    p.id = id;
    EXPECT_EQ(store_update(store, &p), STORE_NOT_FOUND);
    EXPECT_EQ(store_count(store), 0);

    // The database and its log are the user's alone.
    struct stat st {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // SQLite keeps the -wal file beside the database while it is in use, so this has to be looked
    // at before the store is closed.
    ASSERT_EQ(stat((path + "-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegisterTest, TheListIsSortedByFoldedNamesAndSearchedOnTheIndex)
{
    int64_t mueller = add("Müller", "Anna");
    add("Mustermann", "Max");
    add("Muller", "Zoe");
    add("Åberg", "Lars");
    add("Andersson", "Elin");
    // Same names as the first Müller but born later: day 20000 shows as 04.10.1954 and day 30000
    // as 19.02.1982, which tells the two rows apart.
    int64_t anna2 = add("Müller", "Anna", 30000);
    add("Weber", "Paul");
    add("Иванов", "Иван");
    add("Ivanov", "Ivan");
    add("Şahin", "Ayşe");
    add("Ørsted", "Søren");
    add("Ελένη", "Νίκος");
    add("山田", "太郎");
    // Müller and Muller fold to the same surname, so the first name decides and both Annas come
    // before Zoe. Åberg sorts as "aberg", before "andersson", and Ørsted falls under o, between
    // Mustermann and Şahin.
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Åberg\tLars\t04.10.1954", "Andersson\tElin\t04.10.1954",
                                        "Ivanov\tIvan\t04.10.1954", "Müller\tAnna\t04.10.1954",
                                        "Müller\tAnna\t19.02.1982", "Muller\tZoe\t04.10.1954",
                                        "Mustermann\tMax\t04.10.1954", "Ørsted\tSøren\t04.10.1954",
                                        "Şahin\tAyşe\t04.10.1954", "Weber\tPaul\t04.10.1954",
                                        "Ελένη\tΝίκος\t04.10.1954", "Иванов\tИван\t04.10.1954",
                                        "山田\t太郎\t04.10.1954"}))
        << "same names in the order they were added, each script after the one before";

    // A find gives the first row in list order whose folded name begins with the prefix: "mul"
    // fits three rows and gives the older Anna. "mux" gives LS_NONE although Ørsted would follow
    // it, so the next row is not enough. Scripts stay apart: "ivan" does not reach Иванов.
    ListSource source = store_list_source(store);
    ListRow row;
    struct Row {
        const char *prefix;
        int result;
        const char *text;
    } finds[] = {
        {"mul", LS_OK, "Müller\tAnna\t04.10.1954"},
        {"mus", LS_OK, "Mustermann\tMax\t04.10.1954"},
        {"a", LS_OK, "Åberg\tLars\t04.10.1954"},
        {"an", LS_OK, "Andersson\tElin\t04.10.1954"},
        {"mux", LS_NONE, nullptr},
        {"zz", LS_NONE, nullptr},
        // Folded as the list's type-ahead folds what is typed (text_fold).
        {"sah", LS_OK, "Şahin\tAyşe\t04.10.1954"},
        {"ors", LS_OK, "Ørsted\tSøren\t04.10.1954"},
        {"иван", LS_OK, "Иванов\tИван\t04.10.1954"},
        {"ivan", LS_OK, "Ivanov\tIvan\t04.10.1954"},
        {"ελεν", LS_OK, "Ελένη\tΝίκος\t04.10.1954"},
        {"山", LS_OK, "山田\t太郎\t04.10.1954"},
    };
    for (const Row &f : finds) {
        SCOPED_TRACE(f.prefix);
        ASSERT_EQ(source.find(source.context, f.prefix, &row), f.result);
        if (f.text != nullptr) {
            EXPECT_STREQ(row.text, f.text);
        }
    }
    EXPECT_EQ(source.count(source.context), 13);
    EXPECT_EQ(source.position, nullptr) << "no counting on the index";
    ASSERT_EQ(source.fetch(source.context, LF_LAST, 0, &row), LS_OK);
    EXPECT_STREQ(row.text, "山田\t太郎\t04.10.1954");
    // Stepping back between equal names must land on the twin. A step that compared names alone
    // would pass over it to Ivanov.
    ASSERT_EQ(source.fetch(source.context, LF_PREVIOUS, anna2, &row), LS_OK);
    EXPECT_EQ(row.key, mueller);
    EXPECT_EQ(source.fetch(source.context, LF_KEY, 999, &row), LS_NONE);
    EXPECT_EQ(source.fetch(source.context, LF_NEXT, 999, &row), LS_NONE) << "a key that is gone";
}

TEST_F(RegisterTest, TextsOfTheDatabaseComeAsTheCardsFieldsHoldThem)
{
    // Texts that another program wrote: each comes cut to its field's columns at a whole
    // character, in NFC, with what may not be shown as U+FFFD, and the row whole.
    std::string yamada;
    // 40 characters of two columns each make 80 columns, more than either name field holds.
    for (int i = 0; i < 20; ++i)
        yamada += "山田";
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The first name holds e with two combining marks, which NFC joins into one ễ. The note holds
    // U+202E, a direction override, and the byte FF, which is not valid UTF-8.
    const std::string insert =
        "INSERT INTO patient(id, surname, first, born, insured, insurer, fee, note, sort_key) "
        "VALUES (7, '" +
        yamada + "', 'Nguye\u0302\u0303n " + yamada +
        "', 20000, 1, 1, 0, 'A' || char(8238) || 'B' || CAST(x'FF' AS TEXT), 'x')";
    ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    Patient p{};
    ASSERT_EQ(store_get(store, 7, &p), STORE_OK);
    EXPECT_EQ(std::string(p.surname), yamada.substr(0, 12 * 3)) << "24 columns of 山田";
    // "Nguyễn " takes 7 columns and six wide characters 12, making 19; one more would reach 21.
    EXPECT_EQ(std::string(p.first), "Nguyễn 山田山田山田")
        << "NFC; the next 山 would pass column 20";
    EXPECT_STREQ(p.note, "A\uFFFDB\uFFFD");
    ListSource source = store_list_source(store);
    ListRow row;
    ASSERT_EQ(source.fetch(source.context, LF_KEY, 7, &row), LS_OK);
    EXPECT_EQ(std::string(row.text), std::string(p.surname) + "\t" + p.first + "\t04.10.1954");

    // A row whose names' UTF-8 would pass the row's bytes keeps its date and whole characters.
    std::string long_first;
    // ễ is one column but three bytes, so these names fit their fields by width and yet are long
    // in bytes. Whole, the row would be 72 + 1 + 60 + 1 + 10 = 144 bytes; the first name gives up
    // five characters, leaving 129.
    for (int i = 0; i < 20; ++i)
        long_first += "ễ";
    std::string long_surname;
    for (int i = 0; i < 24; ++i)
        long_surname += "ễ";
    int64_t id = add(long_surname.c_str(), long_first.c_str());
    ASSERT_EQ(source.fetch(source.context, LF_KEY, id, &row), LS_OK);
    EXPECT_EQ(std::string(row.text),
              long_surname + "\t" + long_first.substr(0, 15 * 3) + "\t04.10.1954");
}

TEST_F(RegisterTest, KeysOfAnOlderRegisterAreMadeAgain)
{
    add("Müller", "Anna");
    add("Иванов", "Иван");
    // An older register folded in code page 437 and left user_version at 0.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // With ids as keys, neither search below could match, so they succeed only if store_open made
    // the keys again.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE patient SET sort_key = CAST(id AS BLOB); "
                           "PRAGMA user_version = 0",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    store_close(store);
    // Should the next open fail, TearDown must not get the handle that was already closed.
    store = nullptr;
    char error[256];
    ASSERT_EQ(store_open(path.c_str(), &store, error, sizeof error), STORE_OK) << error;
    ListSource source = store_list_source(store);
    ListRow row;
    ASSERT_EQ(source.find(source.context, "mul", &row), LS_OK);
    EXPECT_STREQ(row.text, "Müller\tAnna\t04.10.1954");
    ASSERT_EQ(source.find(source.context, "ив", &row), LS_OK);
    EXPECT_STREQ(row.text, "Иванов\tИван\t04.10.1954");
}

TEST_F(RegisterTest, GeneratedPatientsArePlausibleAndRepeat)
{
    ASSERT_EQ(store_generate(store, 500, 1), STORE_OK);
    EXPECT_EQ(store_count(store), 500);
    std::vector<std::string> first = rows();
    ASSERT_EQ(first.size(), 500u);
    // A tab at position 0 would mean an empty surname.
    for (const std::string &r : first)
        EXPECT_NE(r.find('\t'), 0u);
    // Patient n of a seed is the same whatever came before it.
    Patient a{}, b{};
    // memcmp also compares padding and the bytes behind each text's end, which is why both structs
    // start zeroed.
    names_patient(1, 123, &a);
    names_patient(1, 123, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    names_patient(2, 123, &b);
    EXPECT_NE(std::string(a.surname) + a.first + std::to_string(a.born),
              std::string(b.surname) + b.first + std::to_string(b.born));
    // Every name as the card's fields take it, from many patients, and names of every group.
    bool seen[5] = {};
    for (long n = 0; n < 5000; ++n) {
        names_patient(7, n, &a);
        for (const auto &[text, width] : {std::pair<const char *, int>{a.surname, 24},
                                          std::pair<const char *, int>{a.first, 20}}) {
            char nfc[128];
            size_t len = std::strlen(text);
            ASSERT_EQ(text_check(text, len, nullptr), TEXT_OK) << text;
            ASSERT_LE(text_width(text, len), width) << text;
            // An unchanged length and text mean the name is already in NFC; a u with a combining
            // diaeresis, three bytes, would come back as a two-byte ü.
            ASSERT_EQ(text_nfc(text, len, nfc, sizeof nfc), static_cast<long>(len)) << text;
            ASSERT_STREQ(nfc, text);
        }
        ASSERT_NE(a.born, 0);
        uint32_t cp = 0;
        text_code_point(a.surname, std::strlen(a.surname), &cp);
        // The surname's first code point picks the group: below 0x370 Latin, below 0x400 Greek,
        // below 0x530 Cyrillic, anything higher Japanese. Vietnamese surnames start with Latin
        // letters too, so slot 4 goes by "Nguy" instead.
        seen[cp < 0x370 ? 0 : cp < 0x400 ? 1 : cp < 0x530 ? 2 : 3] = true;
        seen[4] = seen[4] || std::strstr(a.surname, "Nguy") != nullptr;
    }
    for (bool group : seen)
        EXPECT_TRUE(group) << "Latin, Greek, Cyrillic, Japanese and Vietnamese names";
}

TEST_F(RegisterTest, TheDefaultDatabaseIsInTheUsersDataFolder)
{
    const char *old = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer getenv gave; afterwards old
    // only tells whether the variable was set.
    std::string saved = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    char where[512];
    ASSERT_TRUE(store_default_path(where, sizeof where));
    EXPECT_EQ(std::string(where), dir + "/medoffice/register.db");
    struct stat st {
    };
    // Nothing was opened here, so asking for the path is what makes the folder, with access for
    // its owner alone.
    ASSERT_EQ(stat((dir + "/medoffice").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char small[8];
    EXPECT_FALSE(store_default_path(small, sizeof small));
    // The environment is shared by all tests of the process. A variable that was unset is removed
    // again, since set but empty is a different state.
    if (old != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
