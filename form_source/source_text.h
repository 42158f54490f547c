// Texts between a form source and a form file: the UTF-8 of a source as code page 437 bytes and
// back as TOML strings, the lines of a dumped source, and
// texts of either kind made safe for a message on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The UTF-8 text (valid, as the TOML parser guarantees) as code page 437 bytes; false and the
// first code point without a byte (0 for NUL, which no text holds) in *bad otherwise.
bool source_text_to_cp437(std::string_view text, std::string *out, uint32_t *bad);

// A TOML basic string of the code page 437 bytes, shown as their glyphs.
std::string source_text_quoted(std::string_view bytes);
// A TOML basic string of the UTF-8 text as it is, but for the code points of every grapheme
// that ui/text.h refuses (controls, bidirectional controls, invisible characters, ...), written
// as their escapes (\u202E), and a byte that is not UTF-8 as \uFFFD: nothing in it can act on a
// terminal.
std::string source_text_quoted_utf8(std::string_view utf8);
// The NFC of the UTF-8 text (valid, as the TOML parser guarantees); the text itself when it has
// none.
std::string source_text_nfc(std::string_view utf8);

// Every character outside ASCII of a dump as its TOML escape (\u2502): the dump holds such
// characters only in its strings, as the glyphs of their bytes.
std::string source_text_ascii_escaped(std::string_view text);

// UTF-8 text made safe to show on a terminal: every control character (C0, DEL, C1) as the TOML
// escape that writes it (\u001B), a byte that is not UTF-8 as \xNN; with ascii_only, every
// character outside ASCII escaped as well.
std::string source_text_shown(std::string_view text, bool ascii_only);

// A text of a form file (code page 437) for a message: the bytes of the control range (0x00 to
// 0x1F and 0x7F) as \xNN, the others as the UTF-8 of their glyphs.
std::string source_text_shown_cp437(std::string_view bytes);

// Appends the line "key = value".
void source_text_line(std::string *out, const char *key, const std::string &value);
