// Code page 437 and UTF-8 in form sources. Owns the escapes that a dump writes: \u0000 for a NUL
// byte, \" and \\, and \uXXXX for every character outside ASCII when the dump must be ASCII.
#include "form_source/source_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "ui/cp437.h"
#include "ui/text.h"

// Gives one byte for each code point and stops at the first that has none, leaving that code point
// in *bad for the message.
bool source_text_to_cp437(std::string_view text, std::string *out, uint32_t *bad)
{
    out->clear();
    std::size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = TEXT_REPLACEMENT;
        const std::size_t n = text_code_point(text.data() + i, text.size() - i, &cp);
        // At least one byte is passed each time, so the loop ends even where nothing can be
        // decoded.
        i += std::max<std::size_t>(n, 1);
        // NUL is refused before the table is asked, and *bad is then 0, which SourceReader::text
        // words differently.
        int byte = cp == 0 ? -1 : cp437_from_unicode(cp);
        if (byte < 0) {
            *bad = cp;
            return false;
        }
        *out += static_cast<char>(byte);
    }
    return true;
}

// Each byte is a character of code page 437, so no sequence can span bytes and each is handled
// alone. Quote and backslash are escaped because they would end the TOML string or start an escape
// in it.
std::string source_text_quoted(std::string_view bytes)
{
    std::string out = "\"";
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b == 0) {
            out += "\\u0000";
        } else {
            out += cp437_to_utf8(b);
        }
    }
    return out + "\"";
}

// Works by grapheme, not by code point, because text_next accepts or refuses a grapheme as a
// whole. An accepted one is copied with its bytes, and a refused one has all its code points
// escaped.
std::string source_text_quoted_utf8(std::string_view utf8)
{
    std::string out = "\"";
    char escape[16];
    for (std::size_t i = 0; i < utf8.size();) {
        TextGrapheme g = text_next(utf8.data() + i, utf8.size() - i);
        // Without progress the loop would never end.
        if (g.length == 0)
            break;
        std::string_view shown = utf8.substr(i, g.length);
        if (g.refusal == TEXT_OK && shown != "\"" && shown != "\\") {
            out += shown;
        } else if (g.refusal == TEXT_OK) {
            out += '\\';
            out += shown;
        } else {
            for (std::size_t k = 0; k < shown.size();) {
                uint32_t cp = TEXT_REPLACEMENT;
                std::size_t n = text_code_point(shown.data() + k, shown.size() - k, &cp);
                std::snprintf(escape, sizeof escape,
                              cp > 0xFFFF ? "\\U%08" PRIX32 : "\\u%04" PRIX32, cp);
                out += escape;
                k += std::max<std::size_t>(n, 1);
            }
        }
        i += g.length;
    }
    return out + "\"";
}

std::string source_text_nfc(std::string_view utf8)
{
    std::string out(3 * utf8.size() + 1, '\0'); // NFC takes at most three times the bytes
    long n = text_nfc(utf8.data(), utf8.size(), out.data(), out.size());
    // Text that cannot be normalised is passed on as it came, so the caller gets no error from
    // here.
    if (n < 0)
        return std::string(utf8);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string source_text_ascii_escaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const std::size_t n = text_code_point(text.data() + i, text.size() - i, &cp);
        // One-byte characters are copied, backslashes included, so escapes that the quoting
        // functions have already written are not escaped again.
        if (n > 1) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04" PRIX32, cp);
            out += escape;
        } else {
            out += text[i];
        }
        i += std::max<std::size_t>(n, 1);
    }
    return out;
}

// The value is written as it stands, so the caller must already have quoted or formatted it as
// TOML.
void source_text_line(std::string *out, const char *key, const std::string &value)
{
    *out += key;
    *out += " = ";
    *out += value;
    *out += '\n';
}

std::string source_text_shown(std::string_view text, bool ascii_only)
{
    std::string out;
    char escape[16];
    for (std::size_t i = 0; i < text.size();) {
        const TextGrapheme g = text_next(text.data() + i, text.size() - i);
        // A grapheme of length 0 still counts as one byte, so that `i` moves on.
        const std::size_t end = i + std::max<std::size_t>(g.length, 1);
        // A grapheme that may be shown is written whole; of the others, and outside ASCII where
        // asked, every code point as its escape and every byte that is not UTF-8 as \xNN.
        bool whole = g.refusal == TEXT_OK;
        // With `ascii_only`, a single byte from 0x80 up sends the whole grapheme to the loop
        // below.
        for (std::size_t k = i; whole && ascii_only && k < end; ++k)
            whole = static_cast<uint8_t>(text[k]) < 0x80;
        if (whole) {
            out += text.substr(i, end - i);
            i = end;
            continue;
        }
        while (i < end) {
            uint32_t cp = 0;
            const std::size_t n = text_code_point(text.data() + i, text.size() - i, &cp);
            if (n == 0) {
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<uint8_t>(text[i]));
                out += escape;
                ++i;
                continue;
            }
            const bool plain = cp >= 0x20 && cp < 0x7F && g.refusal == TEXT_OK;
            if (plain) {
                out += static_cast<char>(cp);
            } else if (cp > 0xFFFF) {
                std::snprintf(escape, sizeof escape, "\\U%08" PRIX32, cp);
                out += escape;
            } else {
                std::snprintf(escape, sizeof escape, "\\u%04" PRIX32, cp);
                out += escape;
            }
            i += n;
        }
    }
    return out;
}

std::string source_text_shown_cp437(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        // The codes below 0x20 and 0x7F also have pictures in code page 437, but are shown by
        // number here: 0x1B gives \x1B.
        if (b < 0x20 || b == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        } else {
            out += cp437_to_utf8(b);
        }
    }
    return out;
}
