// Generated patients: the name tables and a counter-based random series, so that patient n of a
// seed is the same in every run and needs none of the patients before it.
#include "register/names.h"

#include <cstdio>
#include <span>

#include "values/date.h"

namespace
{

// The names of one group of patients: surnames and first names written alike, the surnames'
// feminine forms where the language has them (the same places; empty: none), and whether its
// surnames are double-barrelled and its first names given in pairs now and then.
struct NameGroup {
    std::span<const char *const> surnames;
    std::span<const char *const> feminine_surnames;
    std::span<const char *const> first_names;
    size_t women_from; // first_names from here on are women's, who bear the feminine forms
    bool pairs;
};

// German, French, Spanish, Portuguese and Scandinavian names, mixed as in a city's practice.
constexpr const char *latin_surnames[] = {
    "Müller",    "Schmidt",   "Schneider", "Fischer",   "Weber",     "Meyer",   "Wagner",
    "Becker",    "Schäfer",   "Köhler",    "Günther",   "Krüger",    "Weiß",    "Groß",
    "Böhm",      "Hoffmann",  "Martin",    "Bernard",   "Dubois",    "Lefèvre", "Lefebvre",
    "Moreau",    "Girard",    "Bélanger",  "Fournier",  "Leclère",   "Gagné",   "García",
    "Fernández", "González",  "Rodríguez", "López",     "Martínez",  "Sánchez", "Pérez",
    "Muñoz",     "Ibáñez",    "Núñez",     "Gonçalves", "Magalhães", "Jensen",  "Nielsen",
    "Hansen",    "Andersson", "Johansson", "Åberg",     "Ångström",  "Öberg",   "Lindqvist",
    "Kjær",      "Ørsted",    "Sørensen",  "Ågren",     "Berg",      "Strand",  "Eriksson",
};
constexpr const char *latin_first_names[] = {
    "Anna",     "Jürgen", "Käthe",  "Jörg", "Lukas", "Sophie", "Maximilian", "Hélène",
    "François", "Chloé",  "Noël",   "Zoé",  "Zoë",   "José",   "María",      "Iñaki",
    "Begoña",   "Lucía",  "Ramón",  "João", "Åsa",   "Björn",  "Märta",      "Sören",
    "Søren",    "Kåre",   "Ingrid", "Lars", "Elin",  "Paul",   "Emma",
};

constexpr const char *polish_surnames[] = {"Kowalski", "Wiśniewski", "Nowak", "Wójcik"};
constexpr const char *polish_feminine[] = {"Kowalska", "Wiśniewska", "Nowak", "Wójcik"};
constexpr const char *polish_first_names[] = {"Łukasz",     "Piotr",     "Tomasz",
                                              "Małgorzata", "Agnieszka", "Zofia"};

constexpr const char *czech_surnames[] = {"Dvořák", "Novák", "Černý", "Svoboda"};
constexpr const char *czech_feminine[] = {"Dvořáková", "Nováková", "Černá", "Svobodová"};
constexpr const char *czech_first_names[] = {"Jiří", "Tomáš", "Jan", "Lenka", "Tereza", "Jana"};

constexpr const char *turkish_surnames[] = {"Şahin", "Yılmaz", "Öztürk", "Çelik"};
constexpr const char *turkish_first_names[] = {"Mehmet", "Emre", "Ayşe", "Zeynep", "Gülşen"};

constexpr const char *vietnamese_surnames[] = {"Nguyễn", "Trần", "Lê", "Phạm", "Hoàng", "Đặng"};
constexpr const char *vietnamese_first_names[] = {"Văn Minh", "Đức Anh", "Quốc Bảo",
                                                  "Thị Lan",  "Hương",   "Thị Thu Hằng"};

constexpr const char *greek_surnames[] = {"Ιωάννου", "Νικολάου", "Γεωργίου", "Οικονόμου"};
constexpr const char *greek_first_names[] = {"Νίκος", "Γιώργος", "Ελένη", "Μαρία", "Σοφία"};

constexpr const char *cyrillic_surnames[] = {"Иванов", "Смирнов", "Кузнецов", "Попов", "Шевченко"};
constexpr const char *cyrillic_feminine[] = {"Иванова", "Смирнова", "Кузнецова", "Попова",
                                             "Шевченко"};
constexpr const char *cyrillic_first_names[] = {"Иван",  "Дмитрий", "Алексей",
                                                "Ольга", "Татьяна", "Юлия"};

constexpr const char *japanese_surnames[] = {"山田", "佐藤", "鈴木", "高橋", "渡辺"};
constexpr const char *japanese_first_names[] = {"太郎", "健太", "翔", "花子", "美咲"};

constexpr NameGroup groups[] = {
    {latin_surnames, {}, latin_first_names, 0, true},
    {polish_surnames, polish_feminine, polish_first_names, 3, false},
    {czech_surnames, czech_feminine, czech_first_names, 3, false},
    {turkish_surnames, {}, turkish_first_names, 2, false},
    {vietnamese_surnames, {}, vietnamese_first_names, 3, false},
    {greek_surnames, {}, greek_first_names, 2, false},
    {cyrillic_surnames, cyrillic_feminine, cyrillic_first_names, 3, false},
    {japanese_surnames, {}, japanese_first_names, 3, false},
};

// The surnames of every group: each surname as likely as any other.
constexpr size_t all_surnames()
{
    size_t n = 0;
    for (const NameGroup &g : groups)
        n += g.surnames.size();
    return n;
}

// splitmix64: one well-mixed number per counter value.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

const char *pick(std::span<const char *const> table, uint64_t r)
{
    return table[r % table.size()];
}

} // namespace

void names_patient(unsigned seed, long n, Patient *p)
{
    uint64_t r = mix((static_cast<uint64_t>(seed) << 32) ^ static_cast<uint64_t>(n));
    // The group of a surname drawn from all of them; the first name of the same group, and the
    // surname's feminine form for a woman.
    size_t which = (r >> 3) % all_surnames();
    const NameGroup *group = groups;
    while (which >= group->surnames.size())
        which -= group++->surnames.size();
    size_t given = (mix(r) >> 2) % group->first_names.size();
    bool woman = !group->feminine_surnames.empty() && given >= group->women_from;
    const char *bears = (woman ? group->feminine_surnames : group->surnames)[which];
    // In a group of pairs one surname in six is double-barrelled, one first name in four a pair.
    char surname[2 * sizeof p->surname], first[2 * sizeof p->first];
    if (group->pairs && r % 6 == 0)
        std::snprintf(surname, sizeof surname, "%s-%s", bears, pick(group->surnames, r >> 13));
    else
        std::snprintf(surname, sizeof surname, "%s", bears);
    r = mix(r);
    if (group->pairs && r % 4 == 0)
        std::snprintf(first, sizeof first, "%s %s", group->first_names[given],
                      pick(group->first_names, r >> 12));
    else
        std::snprintf(first, sizeof first, "%s", group->first_names[given]);
    patient_text_fit(surname, PATIENT_SURNAME_WIDTH, p->surname, sizeof p->surname);
    patient_text_fit(first, PATIENT_FIRST_WIDTH, p->first, sizeof p->first);
    r = mix(r);
    p->born = date_join(1925 + static_cast<int>(r % 99), 1 + static_cast<int>((r >> 8) % 12),
                        1 + static_cast<int>((r >> 16) % 28));
    p->insured = (r >> 24) % 10 != 0 ? 1 : 0;
    p->insurer = static_cast<uint8_t>(1 + (r >> 28) % 4);
    p->fee = static_cast<double>((r >> 32) % 20000) / 100.0;
    p->note[0] = 0;
    p->id = 0;
}
