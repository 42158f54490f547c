// The picture codes and the places of a picture: a character taken at a place by its code's test
// (Unicode's categories, through utf8proc), upper-cased where the code says so, and a value
// spread over the places or gathered from them.
#include "values/picture.h"

#include <utf8proc.h>

#include <cstring>

#include "ui/text.h"

namespace
{

// Only ASCII digits count, so digits of other scripts are refused by the codes 9 and N.
bool is_digit(uint32_t c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(uint32_t c)
{
    // The five letter categories cover cased and uncased scripts. Combining marks belong to none
    // of them, but picture_take tests a grapheme's first code point alone, so a letter followed by
    // marks still passes.
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
        return true;
    default:
        return false;
    }
}

bool is_letter_or_digit(uint32_t c)
{
    return is_digit(c) || is_letter(c);
}

bool is_any(uint32_t)
{
    return true;
}

// The first code point of UTF-8 text; 0 for none.
uint32_t first_code_point(const std::string &text)
{
    utf8proc_int32_t c = 0;
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &c);
    // utf8proc_iterate leaves -1 in c for empty or malformed text, and the test turns that into 0.
    return c > 0 ? static_cast<uint32_t>(c) : 0;
}

// The text with every code point in upper case (one for one: ß stays ß).
std::string upper(const std::string &text)
{
    std::string out;
    const auto *at = reinterpret_cast<const utf8proc_uint8_t *>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        utf8proc_ssize_t n = utf8proc_iterate(at, left, &c);
        // On malformed UTF-8 the whole text comes back unchanged. Stopping here also matters
        // because n would not move the loop forward.
        if (n <= 0)
            return text;
        utf8proc_uint8_t bytes[4];
        utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_toupper(c), bytes);
        out.append(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(m));
        at += n;
        left -= n;
    }
    return out;
}

// The graphemes of a UTF-8 text; false when one may not be shown or takes two columns.
bool graphemes(const char *text, std::vector<std::string> *out)
{
    const std::size_t n = std::strlen(text);
    for (std::size_t at = 0; at < n;) {
        TextGrapheme g = text_next(text + at, n - at);
        // A length of 0 has to end the loop, since at would never advance. On false, out keeps the
        // graphemes gathered so far.
        if (g.length == 0 || g.refusal != TEXT_OK || g.width != 1)
            return false;
        out->emplace_back(text + at, g.length);
        at += g.length;
    }
    return true;
}

} // namespace

// Each code place of a parsed picture points into this table, so copies of a Picture share its
// rows. X and ! need no refusal text because is_any accepts everything.
const PictureCode picture_codes[6] = {
    {'9', is_digit, false, "a digit goes here"},
    {'A', is_letter, false, "a letter goes here"},
    {'N', is_letter_or_digit, false, "a letter or a digit goes here"},
    {'U', is_letter, true, "a letter goes here"},
    {'X', is_any, false, ""},
    {'!', is_any, true, ""},
};

// Turns the graphemes into places: 99\-A has five characters but four places, namely two digits, a
// literal hyphen and a letter. *out is written only on success.
int picture_parse(const char *text, Picture *out, std::string *why)
{
    std::vector<std::string> chars;
    if (!graphemes(text, &chars)) {
        *why = "a picture's characters take one column each and may be shown";
        return 0;
    }
    Picture picture;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        PicturePlace place{nullptr, chars[i]};
        // The backslash makes no place of its own. The index steps on to the next character, whose
        // code stays null, so \9 is a literal 9.
        if (chars[i].size() == 1 && chars[i][0] == PICTURE_ESCAPE) {
            if (++i == chars.size()) {
                *why = "the picture ends in '\\', which makes the next character a literal";
                return 0;
            }
            place.literal = chars[i];
        } else if (chars[i].size() == 1) {
            // The match is case-sensitive, so a lower-case a finds no row and stays a literal.
            for (const PictureCode &code : picture_codes)
                if (code.code == chars[i][0])
                    place.code = &code;
        }
        picture.places.push_back(place);
    }
    // Places are counted here, after escapes are resolved, not the characters of the text.
    if (picture.places.empty() || picture.places.size() > 255) {
        *why = "a picture has 1 to 255 places";
        return 0;
    }
    *out = picture;
    return 1;
}

int picture_code_places(const Picture &picture)
{
    int n = 0;
    for (const PicturePlace &place : picture.places)
        n += place.code != nullptr ? 1 : 0;
    return n;
}

int picture_take(const Picture &picture, int i, const std::string &grapheme, std::string *out,
                 const char **why)
{
    // Place i must exist and be a code place, because a literal's code is null and is dereferenced
    // below.
    const PictureCode *code = picture.places[static_cast<std::size_t>(i)].code;
    std::vector<std::string> one;
    if (!graphemes(grapheme.c_str(), &one) || one.size() != 1) {
        *why = "a character of one column goes here";
        return 0;
    }
    if (!code->takes(first_code_point(grapheme))) {
        *why = code->refusal;
        return 0;
    }
    *out = code->upper ? upper(grapheme) : grapheme;
    return 1;
}

bool picture_places(const Picture &picture, const char *value, bool with_literals,
                    std::vector<std::string> *cells)
{
    std::vector<std::string> chars;
    if (!graphemes(value, &chars))
        return false;
    // Cells start as blanks, so a value shorter than the picture leaves its remaining code places
    // empty.
    cells->assign(picture.places.size(), " ");
    // Index of the next unused character of the value. Under 99-99 without literals, 1234 fills
    // the cells 1, 2, -, 3, 4, while 12-34 fails because the hyphen meets a digit place.
    std::size_t next = 0;
    for (std::size_t i = 0; i < picture.places.size(); ++i) {
        const PicturePlace &place = picture.places[i];
        if (place.code == nullptr) {
            (*cells)[i] = place.literal;
            // A value held with its literals uses up one character here, which must match. One
            // that has already ended still gets the literal shown.
            if (with_literals && next < chars.size() && chars[next++] != place.literal)
                return false;
            continue;
        }
        if (next >= chars.size())
            continue;
        std::string taken;
        const char *why = "";
        // A blank in the value stands for an empty place and skips the code's test. Other
        // characters go through picture_take, so lower-case letters at a U place come out in upper
        // case.
        if (chars[next] != " " &&
            picture_take(picture, static_cast<int>(i), chars[next], &taken, &why) != 1)
            return false;
        (*cells)[i] = chars[next++] == " " ? " " : taken;
    }
    // Characters left over mean the value is too long for the picture.
    return next == chars.size();
}

bool picture_value(const Picture &picture, const std::vector<std::string> &cells,
                   bool with_literals, std::string *value)
{
    // Literals are not counted, so a picture showing nothing but its literals is stored as the
    // empty text. The cells must be at least as many as the places.
    int filled = 0;
    for (std::size_t i = 0; i < picture.places.size(); ++i)
        if (picture.places[i].code != nullptr && cells[i] != " ")
            ++filled;
    if (filled == 0) {
        value->clear();
        return true;
    }
    // A partly filled picture is refused before *value is touched.
    if (filled != picture_code_places(picture))
        return false;
    value->clear();
    // The cells 1, 2, -, 3, 4 of 99-99 give 12-34 with literals and 1234 without.
    for (std::size_t i = 0; i < picture.places.size(); ++i)
        if (with_literals || picture.places[i].code != nullptr)
            *value += cells[i];
    return true;
}

std::string picture_show(const Picture &picture, const char *value, bool with_literals)
{
    std::vector<std::string> cells;
    // A value that does not fit its picture is shown as it is held, so it stays visible.
    if (!picture_places(picture, value, with_literals, &cells))
        return value;
    std::string out;
    for (const std::string &cell : cells)
        out += cell;
    return out;
}

bool picture_of(const FormField *field, Picture *out)
{
    if (field->type != FT_TEXT || field->additions.picture == nullptr)
        return false;
    std::string why;
    // The reason for a picture that does not parse is dropped; the caller sees the same false as
    // for a field without one.
    return picture_parse(field->additions.picture, out, &why) == 1;
}

const char *picture_check(const FormField &field, const char *text)
{
    static std::string reason;
    Picture picture;
    if (picture_parse(text, &picture, &reason) != 1)
        return reason.c_str();
    // The width is compared with places, so 99\- suits a width of 3 although it is four characters
    // long.
    if (picture.places.size() != field.width) {
        reason = "the picture has " + std::to_string(picture.places.size()) +
                 " places, the field's width is " + std::to_string(field.width);
        return reason.c_str();
    }
    return nullptr;
}
