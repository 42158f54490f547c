// Text on utf8proc: strict UTF-8 by its reader, graphemes by utf8proc's break rules,
// widths by its East Asian width table, NFC by its composition, and the refusals by code point
// and category; the stored graphemes of several code points and the program's text mode.
#include "ui/text.h"

#include <algorithm>
#include <cstring>

#include <utf8proc.h>

#include "ui/cp437.h"
#include "ui/mem.h"

namespace
{

TextMode mode = TEXT_CP437;

// ---- Graphemes of several code points, stored once for the run --------------------------------

// Fixed tables, no allocation: the text and width of each stored grapheme, and an open hash of
// their numbers (0 free, else number + 1). Their 700 kB cost a running copy only the pages
// written, but among the program's other zeroed variables each of their ends would share a page
// with variables written at start; on x86-64 they go after all of those (the large-data section).
#if defined(__x86_64__)
#define TEXT_LARGE_TABLE [[gnu::section(".lbss")]]
#else
#define TEXT_LARGE_TABLE
#endif
struct StoredGrapheme {
    char text[TEXT_GRAPHEME_MAX + 1];
    uint8_t length;
    uint8_t width;
};
constexpr size_t hash_size = 2 * TEXT_CLUSTERS_MAX;
TEXT_LARGE_TABLE StoredGrapheme stored[TEXT_CLUSTERS_MAX];
uint32_t stored_count = 0;
TEXT_LARGE_TABLE uint32_t stored_hash[hash_size];

size_t hash_of(const char *text, size_t n)
{
    size_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<uint8_t>(text[i])) * 16777619u;
    return h % hash_size;
}

// ---- Reading code points ------------------------------------------------------------------

// The bytes of a broken sequence to refuse at once: the lead byte and the continuation bytes
// after it, as many as its lead promises.
size_t broken_length(const char *text, size_t n)
{
    auto lead = static_cast<uint8_t>(text[0]);
    size_t promised = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t k = 1;
    while (k < promised && k < n && (static_cast<uint8_t>(text[k]) & 0xC0) == 0x80)
        ++k;
    return k;
}

bool is_bidi(uint32_t cp)
{
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

bool is_emoji_part(uint32_t cp)
{
    return (cp >= 0xFE00 && cp <= 0xFE0F) ||   // variation selectors
           (cp >= 0x1F3FB && cp <= 0x1F3FF) || // skin tones
           (cp >= 0x1F1E6 && cp <= 0x1F1FF);   // regional indicators, the letters of flags
}

bool is_noncharacter(uint32_t cp)
{
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

bool is_pictographic(uint32_t cp)
{
    int bound = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass;
    return bound == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC ||
           bound == UTF8PROC_BOUNDCLASS_E_BASE || bound == UTF8PROC_BOUNDCLASS_E_BASE_GAZ ||
           bound == UTF8PROC_BOUNDCLASS_E_ZWG;
}

// Hangul jamo join the syllables and jamo beside them, and a prepended sign joins what follows
// it, so that a cell's character would merge with its neighbour's on the terminal.
bool is_jamo(uint32_t cp)
{
    int bound = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass;
    return bound == UTF8PROC_BOUNDCLASS_L || bound == UTF8PROC_BOUNDCLASS_V ||
           bound == UTF8PROC_BOUNDCLASS_T;
}

bool is_prepend(uint32_t cp)
{
    return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass ==
           UTF8PROC_BOUNDCLASS_PREPEND;
}

// Why one code point of a grapheme (the first when `first`) may not be shown, or TEXT_OK.
int refusal_of(uint32_t cp, bool first, uint32_t base)
{
    if (is_emoji_part(cp))
        return TEXT_EMOJI_SEQUENCE;
    if (cp == 0x200D && !first && is_pictographic(base))
        return TEXT_EMOJI_SEQUENCE;
    if (is_bidi(cp))
        return TEXT_BIDI;
    if (is_prepend(cp))
        return TEXT_JOINING;
    if (is_noncharacter(cp))
        return TEXT_UNASSIGNED;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_CN:
        return TEXT_UNASSIGNED;
    case UTF8PROC_CATEGORY_CC:
        return TEXT_CONTROL;
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return TEXT_INVISIBLE;
    case UTF8PROC_CATEGORY_CS:
        return TEXT_NOT_UTF8;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
        return first ? TEXT_LONE_MARK : TEXT_OK;
    default:
        return TEXT_OK;
    }
}

int width_of(uint32_t cp)
{
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
}

size_t put_utf8(uint32_t cp, char *out)
{
    return static_cast<size_t>(
        utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), reinterpret_cast<uint8_t *>(out)));
}

// Letters with a stroke and ligatures, which decompose to nothing: the ASCII letter a terminal
// without UTF-8 shows for them, and the letters they are folded to for a search.
struct StrokeLetter {
    uint32_t cp;
    char ascii;
    const char *folded;
};
// Rows of three read better than one a line.
// clang-format off
constexpr StrokeLetter stroke_letters[] = {
    {0x00C6, 'A', "ae"}, {0x00D0, 'D', "d"},  {0x00D8, 'O', "o"},  {0x00DE, 'T', "th"},
    {0x00DF, 's', "ss"}, {0x00E6, 'a', "ae"}, {0x00F0, 'd', "d"},  {0x00F8, 'o', "o"},
    {0x00FE, 't', "th"}, {0x0110, 'D', "d"},  {0x0111, 'd', "d"},  {0x0126, 'H', "h"},
    {0x0127, 'h', "h"},  {0x0131, 'i', "i"},  {0x0138, 'k', "k"},  {0x0141, 'L', "l"},
    {0x0142, 'l', "l"},  {0x014A, 'N', "n"},  {0x014B, 'n', "n"},  {0x0152, 'O', "oe"},
    {0x0153, 'o', "oe"}, {0x0166, 'T', "t"},  {0x0167, 't', "t"},  {0x0180, 'b', "b"},
    {0x0192, 'f', "f"},  {0x0197, 'I', "i"},  {0x0243, 'B', "b"},  {0x0268, 'i', "i"},
};
// clang-format on

const StrokeLetter *stroke_letter(uint32_t cp)
{
    for (const StrokeLetter &l : stroke_letters)
        if (l.cp == cp)
            return &l;
    return nullptr;
}

// Bytes of UTF-8 the NFC of a text can take: no composition lengthens it, but decomposition on
// the way may, by at most this factor of code points.
constexpr size_t decomposition_growth = 4;

// Room for the code points that a text of n bytes decomposes to: on the stack for a short text
// (a grapheme, a typed character), from mem_alloc for a longer one; `points` null when there is
// no memory for it.
class PointBuffer
{
  public:
    explicit PointBuffer(size_t n) : capacity(n * decomposition_growth + 4)
    {
        if (capacity <= sizeof local / sizeof local[0])
            capacity = sizeof local / sizeof local[0];
        else
            points =
                static_cast<utf8proc_int32_t *>(mem_alloc(capacity * sizeof(utf8proc_int32_t)));
    }
    ~PointBuffer()
    {
        if (points != local)
            mem_free(points);
    }
    PointBuffer(const PointBuffer &) = delete;
    PointBuffer &operator=(const PointBuffer &) = delete;

    size_t capacity;
    utf8proc_int32_t local[4 * TEXT_GRAPHEME_MAX];
    utf8proc_int32_t *points = local;
};

} // namespace

void text_set_mode(TextMode m)
{
    mode = m;
}

TextMode text_mode()
{
    return mode;
}

int text_char_to_cp437(TextChar ch)
{
    if (ch < 0x80)
        return static_cast<int>(ch);
    if ((ch & (TEXT_CLUSTER | TEXT_TRAIL)) != 0)
        return -1;
    return cp437_from_unicode(ch);
}

size_t text_code_point(const char *text, size_t n, uint32_t *cp)
{
    if (n == 0)
        return 0;
    if (static_cast<uint8_t>(text[0]) < 0x80) { // ASCII: the common case, no call
        *cp = static_cast<uint8_t>(text[0]);
        return 1;
    }
    utf8proc_int32_t point = 0;
    utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text),
                         static_cast<utf8proc_ssize_t>(std::min<size_t>(n, 4)),
                         &point); // no sequence is longer than 4 bytes
    if (length <= 0 || point < 0)
        return 0;
    *cp = static_cast<uint32_t>(point);
    return static_cast<size_t>(length);
}

TextChar text_char_of(const char *grapheme, size_t n)
{
    if (n == 1 && static_cast<uint8_t>(grapheme[0]) >= 0x20 &&
        static_cast<uint8_t>(grapheme[0]) < 0x7F)
        return static_cast<uint8_t>(grapheme[0]);
    TextGrapheme g = text_next(grapheme, n);
    char composed[TEXT_GRAPHEME_MAX + 1];
    long length = n == 0 || g.refusal != TEXT_OK || g.length != n
                      ? -1
                      : text_nfc(grapheme, n, composed, sizeof composed);
    if (length <= 0)
        return TEXT_REPLACEMENT;
    auto len = static_cast<size_t>(length);
    uint32_t cp = 0;
    if (text_code_point(composed, len, &cp) == len)
        return cp;
    size_t h = hash_of(composed, len);
    while (stored_hash[h] != 0) {
        const StoredGrapheme &s = stored[stored_hash[h] - 1];
        if (s.length == len && std::memcmp(s.text, composed, len) == 0)
            return TEXT_CLUSTER | (stored_hash[h] - 1);
        h = (h + 1) % hash_size;
    }
    if (stored_count == TEXT_CLUSTERS_MAX)
        return cp;
    StoredGrapheme &s = stored[stored_count];
    std::memcpy(s.text, composed, len + 1);
    s.length = static_cast<uint8_t>(len);
    s.width = static_cast<uint8_t>(g.width);
    stored_hash[h] = ++stored_count;
    return TEXT_CLUSTER | (stored_count - 1);
}

size_t text_char_utf8(TextChar ch, char *out)
{
    size_t n = 0;
    if (ch < 0x80) {
        const char *glyph = cp437_to_utf8(static_cast<uint8_t>(ch));
        n = std::strlen(glyph);
        std::memcpy(out, glyph, n);
    } else if ((ch & TEXT_CLUSTER) != 0 && (ch & ~TEXT_CLUSTER) < stored_count) {
        const StoredGrapheme &s = stored[ch & ~TEXT_CLUSTER];
        n = s.length;
        std::memcpy(out, s.text, n);
    } else if (ch <= 0x10FFFF) {
        n = put_utf8(ch, out);
    }
    out[n] = 0;
    return n;
}

int text_char_width(TextChar ch)
{
    if (ch < 0x80)
        return 1;
    if ((ch & TEXT_CLUSTER) != 0)
        return (ch & ~TEXT_CLUSTER) < stored_count ? stored[ch & ~TEXT_CLUSTER].width : 1;
    return ch <= 0x10FFFF && width_of(ch) == 2 ? 2 : 1;
}

char text_char_ascii(TextChar ch)
{
    uint32_t cp = ch;
    if ((ch & TEXT_CLUSTER) != 0) {
        if ((ch & ~TEXT_CLUSTER) >= stored_count)
            return '?';
        const StoredGrapheme &s = stored[ch & ~TEXT_CLUSTER];
        text_code_point(s.text, s.length, &cp);
    }
    if (cp >= 0x20 && cp < 0x7F)
        return static_cast<char>(cp);
    if (const StrokeLetter *l = stroke_letter(cp))
        return l->ascii;
    utf8proc_int32_t parts[18];
    int last = 0;
    utf8proc_ssize_t n = utf8proc_decompose_char(
        static_cast<utf8proc_int32_t>(cp), parts, 18,
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT), &last);
    if (n >= 1 && n <= 18 && parts[0] > 0x20 && parts[0] < 0x7F)
        return static_cast<char>(parts[0]);
    return '?';
}

const char *text_refusal_reason(int refusal)
{
    switch (refusal) {
    case TEXT_OK:
        return "nothing";
    case TEXT_NOT_UTF8:
        return "not UTF-8";
    case TEXT_CONTROL:
        return "a control character";
    case TEXT_BIDI:
        return "a bidirectional control";
    case TEXT_INVISIBLE:
        return "an invisible character";
    case TEXT_EMOJI_SEQUENCE:
        return "an emoji sequence whose width terminals disagree on";
    case TEXT_LONE_MARK:
        return "a combining mark with no character before it";
    case TEXT_UNASSIGNED:
        return "not a character of Unicode 15";
    case TEXT_TOO_LONG:
        return "a character with too many marks";
    case TEXT_NOT_CP437:
        return "a character that code page 437 lacks";
    case TEXT_JOINING:
        return "a character that would join the one beside it";
    default:
        return "not accepted";
    }
}

TextGrapheme text_next(const char *text, size_t n)
{
    if (n == 0)
        return {0, 0, TEXT_OK};
    uint32_t base = 0;
    size_t at = text_code_point(text, n, &base);
    if (at == 0)
        return {broken_length(text, n), 1, TEXT_NOT_UTF8};
    if (base < 0x80 && base >= 0x20 && base != 0x7F &&
        (n == 1 || static_cast<uint8_t>(text[1]) < 0x80))
        return {1, 1, TEXT_OK}; // ASCII before ASCII: the common case, no tables
    // A character refused on its own is refused alone: what it would have joined stays.
    int refusal = refusal_of(base, true, base);
    if (refusal != TEXT_OK)
        return {at, 1, refusal};
    int width = width_of(base);
    utf8proc_int32_t state = 0;
    uint32_t prev = base;
    int points = 1;
    while (at < n) {
        uint32_t cp = 0;
        size_t len = text_code_point(text + at, n - at, &cp);
        if (len == 0 || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                                         static_cast<utf8proc_int32_t>(cp), &state))
            break;
        if (refusal == TEXT_OK)
            refusal = refusal_of(cp, false, base);
        width += width_of(cp);
        prev = cp;
        at += len;
        ++points;
    }
    // Several code points: the width of what they compose to (Hangul jamo make one syllable);
    // jamo left over after composing would join a neighbour.
    if (refusal == TEXT_OK && points == 1 && is_jamo(base))
        refusal = TEXT_JOINING;
    if (refusal == TEXT_OK && points > 1 && at <= TEXT_GRAPHEME_MAX) {
        char composed[TEXT_GRAPHEME_MAX + 1];
        long length = text_nfc(text, at, composed, sizeof composed);
        width = 0;
        for (long i = 0; i < length;) {
            uint32_t cp = 0;
            i += static_cast<long>(
                text_code_point(composed + i, static_cast<size_t>(length - i), &cp));
            width += width_of(cp);
            if (is_jamo(cp))
                refusal = TEXT_JOINING;
        }
    }
    if (refusal == TEXT_OK && (at > TEXT_GRAPHEME_MAX || width > 2))
        refusal = TEXT_TOO_LONG;
    if (refusal == TEXT_OK && width == 0)
        refusal = TEXT_INVISIBLE;
    return {at, refusal == TEXT_OK ? width : 1, refusal};
}

int text_check(const char *text, size_t n, size_t *at)
{
    size_t i = 0;
    while (i < n) {
        TextGrapheme g = text_next(text + i, n - i);
        if (g.refusal != TEXT_OK) {
            if (at != nullptr)
                *at = i;
            return g.refusal;
        }
        i += g.length;
    }
    return TEXT_OK;
}

long text_nfc(const char *text, size_t n, char *out, size_t size)
{
    if (size > 0)
        out[0] = 0;
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0;
        size_t len = text_code_point(text + i, n - i, &cp);
        if (len == 0 || cp == 0)
            return -1;
        i += len;
    }
    PointBuffer room(n);
    utf8proc_int32_t *buffer = room.points;
    const size_t capacity = room.capacity;
    if (buffer == nullptr)
        return -1;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    utf8proc_ssize_t points = utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t *>(text),
                                                 static_cast<utf8proc_ssize_t>(n), buffer,
                                                 static_cast<utf8proc_ssize_t>(capacity), options);
    long result = -1;
    if (points >= 0 && static_cast<size_t>(points) <= capacity) {
        utf8proc_ssize_t bytes = utf8proc_reencode(buffer, points, options);
        if (bytes >= 0 && static_cast<size_t>(bytes) < size) {
            std::memcpy(out, buffer, static_cast<size_t>(bytes));
            out[bytes] = 0;
            result = static_cast<long>(bytes);
        }
    }
    return result;
}

int text_width(const char *text, size_t n)
{
    int width = 0;
    for (size_t i = 0; i < n;) {
        TextGrapheme g = text_next(text + i, n - i);
        width += g.width;
        i += g.length;
    }
    return width;
}

size_t text_fold(const char *utf8, size_t n, char *out, size_t size)
{
    if (size == 0)
        return 0;
    out[0] = 0;
    // Each code point case-folded and decomposed with its marks left out, then composed again
    // (Hangul jamo into their syllable).
    PointBuffer room(n);
    utf8proc_int32_t *points = room.points;
    const size_t capacity = room.capacity;
    if (points == nullptr)
        return 0;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE |
                                                        UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK);
    size_t count = 0;
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0;
        size_t len = text_code_point(utf8 + i, n - i, &cp);
        i += len > 0 ? len : 1;
        if (len == 0 || cp == 0)
            continue;
        int last = 0;
        utf8proc_ssize_t got = utf8proc_decompose_char(
            static_cast<utf8proc_int32_t>(cp), points + count,
            static_cast<utf8proc_ssize_t>(capacity - count), options, &last);
        if (got < 0 || static_cast<size_t>(got) > capacity - count)
            break;
        count += static_cast<size_t>(got);
    }
    utf8proc_ssize_t composed =
        utf8proc_normalize_utf32(points, static_cast<utf8proc_ssize_t>(count), options);
    size_t k = 0;
    for (utf8proc_ssize_t j = 0; j < composed; ++j) {
        char one[8];
        const StrokeLetter *l = stroke_letter(static_cast<uint32_t>(points[j]));
        const char *piece = l != nullptr ? l->folded : one;
        size_t len =
            l != nullptr ? std::strlen(piece) : put_utf8(static_cast<uint32_t>(points[j]), one);
        if (k + len >= size)
            break;
        std::memcpy(out + k, piece, len);
        k += len;
    }
    out[k] = 0;
    return k;
}

long text_from_cp437(const char *bytes, size_t n, char *out, size_t size)
{
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const char *glyph = cp437_to_utf8(static_cast<uint8_t>(bytes[i]));
        size_t len = std::strlen(glyph);
        if (k + len >= size) {
            if (size > 0)
                out[0] = 0;
            return -1;
        }
        std::memcpy(out + k, glyph, len);
        k += len;
    }
    if (size == 0)
        return -1;
    out[k] = 0;
    return static_cast<long>(k);
}

long text_to_cp437(const char *utf8, size_t n, char *out, size_t size, int *refusal, size_t *at)
{
    auto refuse = [&](int why, size_t where) {
        if (size > 0)
            out[0] = 0;
        *refusal = why;
        *at = where;
        return -1L;
    };
    size_t k = 0;
    for (size_t i = 0; i < n;) {
        TextGrapheme g = text_next(utf8 + i, n - i);
        if (g.refusal != TEXT_OK)
            return refuse(g.refusal, i);
        char composed[TEXT_GRAPHEME_MAX + 1];
        uint32_t cp = 0;
        long len = text_nfc(utf8 + i, g.length, composed, sizeof composed);
        int byte = len > 0 && text_code_point(composed, static_cast<size_t>(len), &cp) ==
                                  static_cast<size_t>(len)
                       ? cp437_from_unicode(cp)
                       : -1;
        if (byte < 0)
            return refuse(TEXT_NOT_CP437, i);
        if (k + 1 >= size)
            return refuse(TEXT_TOO_LONG, i);
        out[k++] = static_cast<char>(byte);
        i += g.length;
    }
    if (size == 0)
        return refuse(TEXT_TOO_LONG, 0);
    out[k] = 0;
    return static_cast<long>(k);
}

size_t text_pad(char *out, size_t size, const char *text, int columns)
{
    if (size == 0)
        return 0;
    columns = std::max(columns, 0);
    if (mode != TEXT_UTF8) {
        // One byte a column: the common case, in two copies.
        size_t width = std::min(static_cast<size_t>(columns), size - 1);
        size_t n = strnlen(text, width);
        std::memcpy(out, text, n);
        std::memset(out + n, ' ', width - n);
        out[width] = 0;
        return width;
    }
    size_t n = std::strlen(text), k = 0;
    int taken = 0;
    for (size_t i = 0; i < n;) {
        TextGrapheme g = text_next(text + i, n - i);
        if (taken + g.width > columns || k + g.length >= size)
            break;
        std::memcpy(out + k, text + i, g.length);
        k += g.length;
        taken += g.width;
        i += g.length;
    }
    while (taken < columns && k + 1 < size) {
        out[k++] = ' ';
        ++taken;
    }
    out[k] = 0;
    return k;
}

int text_columns(const char *text)
{
    size_t n = std::strlen(text);
    return mode == TEXT_UTF8 ? text_width(text, n) : static_cast<int>(n);
}

size_t text_fit(const char *text, int columns, int *taken)
{
    size_t n = std::strlen(text);
    if (columns < 0)
        columns = 0;
    if (mode != TEXT_UTF8) {
        size_t fit = n < static_cast<size_t>(columns) ? n : static_cast<size_t>(columns);
        if (taken != nullptr)
            *taken = static_cast<int>(fit);
        return fit;
    }
    size_t i = 0;
    int width = 0;
    while (i < n) {
        TextGrapheme g = text_next(text + i, n - i);
        if (width + g.width > columns)
            break;
        width += g.width;
        i += g.length;
    }
    if (taken != nullptr)
        *taken = width;
    return i;
}
