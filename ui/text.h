// Text as the toolkit measures, checks and converts it, on utf8proc (Unicode 15): strict UTF-8,
// NFC, grapheme clusters, widths in columns (East Asian wide and fullwidth 2, ambiguous 1), the
// characters refused because they would garble a screen, code page 437 to and from UTF-8, and the
// ASCII a terminal without UTF-8 shows. Owns the program's text mode and the characters of cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../ui/cp437.h"

// ---- The program's text mode --------------------------------------------------------------

// Which text every call of the toolkit takes and gives: code page 437 bytes (the default, what
// every program written before the mode existed expects) or UTF-8. A program states TEXT_UTF8 once
// at its start, before it draws, loads a form or reads a key. In TEXT_UTF8 the texts of
// put_text_at, console_printf, the widgets' titles, items and lines, the line editor's fields,
// key_paste_text() and the forms engine are UTF-8; typed characters other than ASCII come as
// KC_TEXT with key_text() (ui/keys.h, ui/console.h). In TEXT_CP437 nothing of UTF-8 ever reaches
// the program: a character code page 437 lacks is refused with a beep where it is typed.
enum TextMode : uint8_t { TEXT_CP437 = 0, TEXT_UTF8 = 1 };
void text_set_mode(TextMode mode);
TextMode text_mode();

// ---- Characters as cells hold them --------------------------------------------------------

// One character of the screen, a field's column or a key: below 0x80 the code page 437 byte of
// that value, shown as its glyph (0x41 'A', 0x01 a smiling face, 0x7F a house, 0x00 a blank);
// from 0x80 to 0x10FFFF that code point, always a whole grapheme that text_next() takes; with
// TEXT_CLUSTER set, a grapheme of several code points stored by text_char_of(). Equal characters
// have equal values, but for a glyph of code page 437 drawn as a byte below 0x80 and the same
// glyph given as its code point, which only show alike.
typedef uint32_t TextChar;

enum : TextChar {
    TEXT_CLUSTER = 0x80000000u, // with the number of a stored grapheme of several code points
    TEXT_TRAIL = 0x40000000u,   // in an array of columns: the second column of a wide character
    TEXT_REPLACEMENT = 0xFFFD,  // drawn for a character that may not be shown
};
enum {
    TEXT_CLUSTERS_MAX = 16384, // graphemes of several code points that a run can store
    TEXT_GRAPHEME_MAX = 32,    // bytes of UTF-8 in one grapheme at most (NUL not counted)
};

// The character of a code page 437 byte (as drawn by the code page 437 calls). Inline: every
// byte drawn goes through it.
inline TextChar text_char_from_cp437(uint8_t byte)
{
    return byte < 0x80 ? byte : cp437_to_unicode(byte);
}
// The code page 437 byte of a character, -1 when code page 437 has no glyph for it.
int text_char_to_cp437(TextChar ch);
// The character of one grapheme (the bytes that text_next() found, not refused), in NFC: a
// decomposed "ü" is the character of the composed one. A grapheme of several code points is
// stored once for the whole run, up to TEXT_CLUSTERS_MAX of them; past that it stands for its
// first code point. TEXT_REPLACEMENT for bytes that are not one grapheme that may be shown.
TextChar text_char_of(const char *grapheme, size_t n);
// The UTF-8 of a character into out (TEXT_GRAPHEME_MAX + 1 bytes), NUL-ended; its length. A
// character below 0x80 gives its glyph (0x01 gives U+263A, 0x00 a blank).
size_t text_char_utf8(TextChar ch, char *out);
// Columns the character takes: 2 for East Asian wide and fullwidth, 1 for every other.
int text_char_width(TextChar ch);
// What a terminal without UTF-8 shows for a character that is not a glyph of code page 437: a
// letter without its marks or stroke ('L' for Ł, 'O' for Ø, 'e' for ě), else '?'. Display only:
// the text itself never changes.
char text_char_ascii(TextChar ch);

// ---- Reading UTF-8 ------------------------------------------------------------------------

// The code point of the UTF-8 sequence at the start of the n bytes of text, and its length; 0,
// *cp untouched, when the bytes there are not UTF-8 (a stray continuation byte, a sequence cut
// short or overlong, a surrogate, a code point past U+10FFFF) or n is 0. The one reader of a
// UTF-8 character that every module uses.
size_t text_code_point(const char *text, size_t n, uint32_t *cp);

// Why a text or a character is refused. Each has its reason in words (text_refusal_reason).
enum TextRefusal {
    TEXT_OK = 0,
    TEXT_NOT_UTF8,       // invalid bytes, a sequence cut short, an overlong form, a surrogate
    TEXT_CONTROL,        // C0 and C1 controls and DEL; line breaks and tabs too
    TEXT_BIDI,           // U+202A-U+202E, U+2066-U+2069 turn the text's direction
    TEXT_INVISIBLE,      // zero-width and other invisible characters (U+200B-U+200F, U+FEFF,
                         // U+00AD, the other format characters), line and paragraph separators
    TEXT_EMOJI_SEQUENCE, // emoji joined by ZWJ, with a variation selector, a skin tone or as a
                         // flag: terminals disagree on their width
    TEXT_LONE_MARK,      // a combining mark with no character before it
    TEXT_UNASSIGNED,     // a code point that Unicode 15 does not assign, or a noncharacter
    TEXT_TOO_LONG,       // a grapheme of more than TEXT_GRAPHEME_MAX bytes or 2 columns
    TEXT_NOT_CP437,      // a character that code page 437 lacks, where it is asked for
    TEXT_JOINING,        // a Hangul jamo that makes no syllable, or a sign written before the
                         // next character: it would join the character beside it on screen
};
// The reason in words, to follow "refused: " ("a bidirectional control", ...).
const char *text_refusal_reason(int refusal);

// One grapheme cluster (a character and its combining marks) at the start of a text.
struct TextGrapheme {
    size_t length; // its bytes: at least 1 in a text that is not empty, 0 at its end
    int width;     // columns, 1 or 2, when it may be shown
    int refusal;   // TEXT_OK, or why it may not be shown (then width 1, for U+FFFD)
};
// The grapheme at the start of the n bytes of UTF-8, as written (NFC is the caller's). Bytes that
// are not UTF-8 are refused one sequence (or one byte) at a time, and a character refused on its
// own (a control, an invisible character, a lone mark) alone, without what would join it.
TextGrapheme text_next(const char *text, size_t n);
// TEXT_OK when every grapheme of the n bytes may be shown; else the first refusal, with its byte
// offset in *at (when at is not null).
int text_check(const char *text, size_t n, size_t *at);
// The NFC of n bytes of valid UTF-8 into out (size bytes, NUL-ended); its length, or -1 when the
// text is not UTF-8 or its NFC does not fit (out is then "").
long text_nfc(const char *text, size_t n, char *out, size_t size);
// Columns the n bytes of UTF-8 take as drawn: a refused grapheme shows as U+FFFD, one column.
int text_width(const char *text, size_t n);

// ---- Code page 437 and UTF-8 --------------------------------------------------------------

// Each byte of the code page 437 text as the UTF-8 of its glyph, into out (size bytes,
// NUL-ended); the length, or -1 when it does not fit (out is then "").
long text_from_cp437(const char *bytes, size_t n, char *out, size_t size);
// The NFC of n bytes of UTF-8 as code page 437 bytes, each glyph its own byte and never a
// look-alike (ø is not φ), into out (size bytes, NUL-ended); the length, or -1 with *refusal the
// reason (TEXT_NOT_CP437 for a character code page 437 lacks, or one of text_check's) and *at its
// byte offset in the text as given (out is then ""). Line breaks and tabs are refused as controls.
long text_to_cp437(const char *utf8, size_t n, char *out, size_t size, int *refusal, size_t *at);

// ---- Searching ----------------------------------------------------------------------------

// The n bytes of UTF-8 folded so that a name is found whatever its case and accents: letters of
// every script in lower case without their marks ("Müller" as "muller", "Şahin" as "sahin",
// "Иванов" as "иванов", "Ελένη" as "ελενη"), letters with a stroke and ligatures as the letters
// typed for them ("Łukasz" as "lukasz", "Ørsted" as "orsted", "ß" as "ss", "Æ" as "ae"). Each
// script stays itself: no letter is written in another script ("ivan" is not "иван"). Into out
// (size bytes, NUL-ended, cut at a whole character); its length. Bytes that are not UTF-8 are
// left out.
size_t text_fold(const char *utf8, size_t n, char *out, size_t size);

// ---- The toolkit's own texts, in the program's mode -----------------------------------------

// Columns that a NUL-ended text of the toolkit takes: one a byte in TEXT_CP437, by grapheme as
// text_width in TEXT_UTF8.
int text_columns(const char *text);
// The bytes of the longest start of the text that takes at most `columns` columns, never cutting
// a grapheme (nor a wide character); *taken, when not null, gets its columns.
size_t text_fit(const char *text, int columns, int *taken = nullptr);
// The text cut as text_fit cuts it and padded with blanks to exactly `columns` columns, into out
// (size bytes, NUL-ended, cut shorter where it is too small); its length in bytes. A wide
// character that the last column would cut leaves a blank there.
size_t text_pad(char *out, size_t size, const char *text, int columns);
// Bytes that text_pad may need for a text of the toolkit shown in `columns` columns.
constexpr size_t text_pad_size(int columns)
{
    return static_cast<size_t>(columns) * TEXT_GRAPHEME_MAX + 1;
}
