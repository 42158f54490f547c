// Generated patients: the name tables and a counter-based random series, so that patient n of a
// seed is the same in every run and needs none of the patients before it.
#include "register/names.h"

#include <cstdio>

#include "values/date.h"

namespace
{

// The scripts a name is written in. Only names whose script the screen's cells hold are used.
enum NameScript { NS_LATIN_437 };

struct Name {
    const char *utf8;
    NameScript script;
};

constexpr Name surnames[] = {
    {"Müller", NS_LATIN_437},    {"Schmidt", NS_LATIN_437},   {"Schneider", NS_LATIN_437},
    {"Fischer", NS_LATIN_437},   {"Weber", NS_LATIN_437},     {"Meyer", NS_LATIN_437},
    {"Wagner", NS_LATIN_437},    {"Becker", NS_LATIN_437},    {"Schäfer", NS_LATIN_437},
    {"Köhler", NS_LATIN_437},    {"Günther", NS_LATIN_437},   {"Krüger", NS_LATIN_437},
    {"Weiß", NS_LATIN_437},      {"Groß", NS_LATIN_437},      {"Böhm", NS_LATIN_437},
    {"Hoffmann", NS_LATIN_437},  {"Martin", NS_LATIN_437},    {"Bernard", NS_LATIN_437},
    {"Dubois", NS_LATIN_437},    {"Lefèvre", NS_LATIN_437},   {"Lefebvre", NS_LATIN_437},
    {"Moreau", NS_LATIN_437},    {"Girard", NS_LATIN_437},    {"Bélanger", NS_LATIN_437},
    {"Fournier", NS_LATIN_437},  {"Leclère", NS_LATIN_437},   {"Gagné", NS_LATIN_437},
    {"García", NS_LATIN_437},    {"Fernández", NS_LATIN_437}, {"González", NS_LATIN_437},
    {"Rodríguez", NS_LATIN_437}, {"López", NS_LATIN_437},     {"Martínez", NS_LATIN_437},
    {"Sánchez", NS_LATIN_437},   {"Pérez", NS_LATIN_437},     {"Muñoz", NS_LATIN_437},
    {"Ibáñez", NS_LATIN_437},    {"Núñez", NS_LATIN_437},     {"Jensen", NS_LATIN_437},
    {"Nielsen", NS_LATIN_437},   {"Hansen", NS_LATIN_437},    {"Andersson", NS_LATIN_437},
    {"Johansson", NS_LATIN_437}, {"Åberg", NS_LATIN_437},     {"Ångström", NS_LATIN_437},
    {"Öberg", NS_LATIN_437},     {"Lindqvist", NS_LATIN_437}, {"Kjær", NS_LATIN_437},
    {"Ågren", NS_LATIN_437},     {"Berg", NS_LATIN_437},      {"Strand", NS_LATIN_437},
    {"Eriksson", NS_LATIN_437},
};

constexpr Name first_names[] = {
    {"Anna", NS_LATIN_437},       {"Jürgen", NS_LATIN_437}, {"Käthe", NS_LATIN_437},
    {"Jörg", NS_LATIN_437},       {"Lukas", NS_LATIN_437},  {"Sophie", NS_LATIN_437},
    {"Maximilian", NS_LATIN_437}, {"Hélène", NS_LATIN_437}, {"François", NS_LATIN_437},
    {"Chloé", NS_LATIN_437},      {"Noël", NS_LATIN_437},   {"Zoé", NS_LATIN_437},
    {"José", NS_LATIN_437},       {"María", NS_LATIN_437},  {"Iñaki", NS_LATIN_437},
    {"Begoña", NS_LATIN_437},     {"Lucía", NS_LATIN_437},  {"Ramón", NS_LATIN_437},
    {"Åsa", NS_LATIN_437},        {"Björn", NS_LATIN_437},  {"Märta", NS_LATIN_437},
    {"Sören", NS_LATIN_437},      {"Kåre", NS_LATIN_437},   {"Ingrid", NS_LATIN_437},
    {"Lars", NS_LATIN_437},       {"Elin", NS_LATIN_437},   {"Paul", NS_LATIN_437},
    {"Emma", NS_LATIN_437},
};

// splitmix64: one well-mixed number per counter value.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

template <size_t N> const Name &pick(const Name (&table)[N], uint64_t r)
{
    return table[r % N];
}

} // namespace

void names_patient(unsigned seed, long n, Patient *p)
{
    uint64_t r = mix((static_cast<uint64_t>(seed) << 32) ^ static_cast<uint64_t>(n));
    // One surname in six is double-barrelled, one first name in four a pair.
    char surname[2 * PATIENT_SURNAME], first[2 * PATIENT_FIRST];
    if (r % 6 == 0)
        std::snprintf(surname, sizeof surname, "%s-%s", pick(surnames, r >> 3).utf8,
                      pick(surnames, r >> 13).utf8);
    else
        std::snprintf(surname, sizeof surname, "%s", pick(surnames, r >> 3).utf8);
    r = mix(r);
    if (r % 4 == 0)
        std::snprintf(first, sizeof first, "%s %s", pick(first_names, r >> 2).utf8,
                      pick(first_names, r >> 12).utf8);
    else
        std::snprintf(first, sizeof first, "%s", pick(first_names, r >> 2).utf8);
    patient_text_from_utf8(surname, p->surname, sizeof p->surname);
    patient_text_from_utf8(first, p->first, sizeof p->first);
    r = mix(r);
    p->born = date_join(1925 + static_cast<int>(r % 99), 1 + static_cast<int>((r >> 8) % 12),
                        1 + static_cast<int>((r >> 16) % 28));
    p->insured = (r >> 24) % 10 != 0 ? 1 : 0;
    p->insurer = static_cast<uint8_t>(1 + (r >> 28) % 4);
    p->fee = static_cast<double>((r >> 32) % 20000) / 100.0;
    p->note[0] = 0;
    p->id = 0;
}
