// The patient register's store on a database in a temporary folder: patients stored, read back,
// changed and deleted with their names exact, the list source's order, search, count and
// position on the index of folded names, generated patients, and the files' modes.
#include "register/patients.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "register/names.h"

namespace
{

class RegisterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/register_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/patients.db";
        char error[256];
        ASSERT_EQ(store_open(path.c_str(), &store, error, sizeof error), STORE_OK) << error;
    }
    void TearDown() override
    {
        store_close(store);
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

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
        ListSource source = store_list_source(store);
        std::vector<std::string> out;
        ListRow row;
        int result = source.fetch(source.context, LF_FIRST, 0, &row);
        while (result == LS_OK) {
            out.emplace_back(row.text);
            result = source.fetch(source.context, LF_NEXT, row.key, &row);
        }
        EXPECT_EQ(result, LS_NONE);
        return out;
    }

    std::string dir, path;
    PatientStore *store = nullptr;
};

TEST_F(RegisterTest, PatientsAreStoredChangedAndDeletedExactly)
{
    int64_t id = add("M\x81ller-L\x82"
                     "f\x8Avre",
                     "J\x81rgen");
    Patient p{};
    ASSERT_EQ(store_get(store, id, &p), STORE_OK);
    EXPECT_STREQ(p.surname, "M\x81ller-L\x82"
                            "f\x8Avre");
    EXPECT_STREQ(p.first, "J\x81rgen");
    EXPECT_EQ(p.born, 20000);
    EXPECT_EQ(p.insurer, 2);
    EXPECT_DOUBLE_EQ(p.fee, 12.5);
    EXPECT_EQ(store_count(store), 1);

    std::snprintf(p.note, sizeof p.note, "%s", "allergic to \x9B nothing");
    std::snprintf(p.surname, sizeof p.surname, "%s",
                  "Stra\xE1"
                  "e");
    ASSERT_EQ(store_update(store, &p), STORE_OK);
    Patient back{};
    ASSERT_EQ(store_get(store, id, &back), STORE_OK);
    EXPECT_STREQ(back.surname, "Stra\xE1"
                               "e");
    EXPECT_STREQ(back.note, "allergic to \x9B nothing");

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
    ASSERT_EQ(stat((path + "-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegisterTest, TheListIsSortedByFoldedNamesAndSearchedOnTheIndex)
{
    int64_t mueller = add("M\x81ller", "Anna");
    add("Mustermann", "Max");
    add("Muller", "Zoe");
    add("\x8F"
        "berg",
        "Lars");
    add("Andersson", "Elin");
    int64_t anna2 = add("M\x81ller", "Anna", 30000);
    add("Weber", "Paul");
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "\x8F"
                          "berg\tLars\t04.10.1954",
                          "Andersson\tElin\t04.10.1954", "M\x81ller\tAnna\t04.10.1954",
                          "M\x81ller\tAnna\t19.02.1982", "Muller\tZoe\t04.10.1954",
                          "Mustermann\tMax\t04.10.1954", "Weber\tPaul\t04.10.1954"}))
        << "same names in the order they were added";

    ListSource source = store_list_source(store);
    ListRow row;
    struct Row {
        const char *prefix;
        int result;
        const char *text;
    } finds[] = {
        {"mul", LS_OK, "M\x81ller\tAnna\t04.10.1954"},
        {"mus", LS_OK, "Mustermann\tMax\t04.10.1954"},
        {"a", LS_OK,
         "\x8F"
         "berg\tLars\t04.10.1954"},
        {"an", LS_OK, "Andersson\tElin\t04.10.1954"},
        {"mux", LS_NONE, nullptr},
        {"zz", LS_NONE, nullptr},
    };
    for (const Row &f : finds) {
        SCOPED_TRACE(f.prefix);
        ASSERT_EQ(source.find(source.context, f.prefix, &row), f.result);
        if (f.text != nullptr) {
            EXPECT_STREQ(row.text, f.text);
        }
    }
    EXPECT_EQ(source.count(source.context), 7);
    EXPECT_EQ(source.position, nullptr) << "no counting on the index";
    ASSERT_EQ(source.fetch(source.context, LF_LAST, 0, &row), LS_OK);
    EXPECT_STREQ(row.text, "Weber\tPaul\t04.10.1954");
    ASSERT_EQ(source.fetch(source.context, LF_PREVIOUS, anna2, &row), LS_OK);
    EXPECT_EQ(row.key, mueller);
    EXPECT_EQ(source.fetch(source.context, LF_KEY, 999, &row), LS_NONE);
    EXPECT_EQ(source.fetch(source.context, LF_NEXT, 999, &row), LS_NONE) << "a key that is gone";
}

TEST_F(RegisterTest, GeneratedPatientsArePlausibleAndRepeat)
{
    ASSERT_EQ(store_generate(store, 500, 1), STORE_OK);
    EXPECT_EQ(store_count(store), 500);
    std::vector<std::string> first = rows();
    ASSERT_EQ(first.size(), 500u);
    for (const std::string &r : first) {
        EXPECT_EQ(r.find('?'), std::string::npos) << r << ": a name code page 437 lacks";
        EXPECT_NE(r.find('\t'), 0u);
    }
    // Patient n of a seed is the same whatever came before it.
    Patient a{}, b{};
    names_patient(1, 123, &a);
    names_patient(1, 123, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    names_patient(2, 123, &b);
    EXPECT_NE(std::string(a.surname) + a.first + std::to_string(a.born),
              std::string(b.surname) + b.first + std::to_string(b.born));
    // Every name of the tables in code page 437, from many patients.
    for (long n = 0; n < 5000; ++n) {
        names_patient(7, n, &a);
        ASSERT_EQ(std::strchr(a.surname, '?'), nullptr) << a.surname;
        ASSERT_EQ(std::strchr(a.first, '?'), nullptr) << a.first;
        ASSERT_NE(a.born, 0);
    }
}

TEST_F(RegisterTest, TheDefaultDatabaseIsInTheUsersDataFolder)
{
    const char *old = std::getenv("XDG_DATA_HOME");
    std::string saved = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    char where[512];
    ASSERT_TRUE(store_default_path(where, sizeof where));
    EXPECT_EQ(std::string(where), dir + "/medoffice/register.db");
    struct stat st {
    };
    ASSERT_EQ(stat((dir + "/medoffice").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char small[8];
    EXPECT_FALSE(store_default_path(small, sizeof small));
    if (old != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
