// Fuzz target: UTF-8 key streams through the key decoder into the line editor. The first byte
// gives the field's columns (1..32), the insert mode, the program's text mode and whether the
// locale is UTF-8; the other bytes are the terminal's input, fed in reads of 1 to 8 bytes (the
// lengths taken from the input too). Every typed character is one grapheme that may be shown, in
// NFC, as KC_TEXT only in the UTF-8 mode; every paste's text is NFC with nothing refused left in
// it; the editor's work line never splits a wide character and its cursor never stands on a second
// half; the field's cells on the screen are whole characters; its text fits its columns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/console.h"
#include "ui/key_decoder_int.h"
#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/text.h"

using namespace medoffice;

namespace
{

// Serves the texts of the decoder's last key to the line editor, which asks the console.
class DecoderBackend final : public ConsoleBackend
{
  public:
    KeyDecoder decoder;
    bool paste = false, text = false; // what the last key was
    KeyCode read_key() override { return 0; }
    int key_waiting() override { return 0; }
    void speaker_on(unsigned) override {}
    void delay_ms(unsigned) override {}
    void speaker_off() override {}
    const char *paste_text() override { return paste ? decoder.paste().c_str() : ""; }
    const char *typed_text() override { return text ? decoder.text().c_str() : ""; }
};

[[noreturn]] void fail(const char *what, const std::string &text = "")
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.c_str());
    std::abort();
}

// A text that the program may be given: valid UTF-8 in NFC, each grapheme one that may be shown
// (control bytes allowed where `controls`).
void check_text(const std::string &text, bool controls, const char *what)
{
    char composed[KeyDecoder::paste_max * 4 + 1];
    long n = text_nfc(text.data(), text.size(), composed, sizeof composed);
    if (n < 0 || std::string(composed, static_cast<size_t>(n)) != text)
        fail(what, text);
    for (size_t i = 0; i < text.size();) {
        if (controls && static_cast<uint8_t>(text[i]) < 0x20) {
            ++i;
            continue;
        }
        TextGrapheme g = text_next(text.data() + i, text.size() - i);
        if (g.refusal != TEXT_OK)
            fail(what, text);
        i += g.length;
    }
}

void check_field(const LineEditField &f)
{
    if (f.p < 0 || f.p > f.m || (f.p < f.m && f.line[f.p] == TEXT_TRAIL))
        fail("the cursor is outside the field or on a second half");
    for (int i = 0; i < f.m; ++i) {
        bool wide = f.line[i] != TEXT_TRAIL && text_char_width(f.line[i]) == 2;
        bool trail_next = i + 1 < f.m && f.line[i + 1] == TEXT_TRAIL;
        if (wide != trail_next || (f.line[i] == TEXT_TRAIL && i == 0))
            fail("the work line splits a wide character");
    }
    char out[LINE_EDIT_TEXT_SIZE];
    int length = line_edit_result(&f, out);
    if (text_mode() == TEXT_UTF8) {
        check_text(std::string(out, static_cast<size_t>(length)), false, "the field's text");
        if (text_width(out, static_cast<size_t>(length)) > f.m)
            fail("the field's text is wider than its columns", out);
    } else if (length > f.m) {
        fail("the field's text is longer than its columns");
    }
    const ScreenCell *row = console_cells() + (f.y0 - 1) * 80;
    for (int c = 0; c < 80; ++c)
        if ((row[c].part == CELL_TRAIL) != (c > 0 && row[c - 1].part == CELL_WIDE))
            fail("a cell is half of a wide character");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int m = data[0] % 32 + 1;
    insert_mode = (data[0] >> 5) & 1;
    const TextMode mode = (data[0] & 0x40) != 0 ? TEXT_UTF8 : TEXT_CP437;
    text_set_mode(mode);
    DecoderBackend backend;
    backend.decoder.set_utf8((data[0] & 0x80) == 0);
    backend.decoder.set_text_mode(mode);
    console_install(&backend, 80, 3);
    console_goto(5, 2);
    LineEditField f;
    line_edit_start(&f, "", m);

    auto drain = [&](bool timed_out) {
        KeyCode key = 0;
        for (KeyDecoder::Status st;
             (st = backend.decoder.take(&key, timed_out)) == KeyDecoder::KEY ||
             st == KeyDecoder::REFUSED;) {
            if (st == KeyDecoder::REFUSED)
                continue;
            backend.paste = key == KC_PASTE;
            backend.text = key == KC_TEXT;
            if (key == KC_TEXT) {
                const std::string &text = backend.decoder.text();
                if (mode != TEXT_UTF8)
                    fail("KC_TEXT in the code page 437 mode", text);
                check_text(text, false, "a typed character");
                if (text_next(text.data(), text.size()).length != text.size() ||
                    (text.size() == 1 && static_cast<uint8_t>(text[0]) < 0x80))
                    fail("a typed character is not one grapheme beyond an ASCII byte", text);
            }
            if (key == KC_PASTE && mode == TEXT_UTF8)
                check_text(backend.decoder.paste(), true, "a paste");
            line_edit_step(&f, key);
            check_field(f);
        }
    };
    // The reads: a length byte (1..8), then that many bytes of input.
    for (std::size_t i = 1; i < size;) {
        std::size_t n = data[i] % 8 + 1;
        ++i;
        n = n < size - i ? n : size - i;
        backend.decoder.feed(reinterpret_cast<const char *>(data + i), n);
        drain(false);
        i += n;
    }
    drain(true);
    console_install(nullptr, 0, 0);
    text_set_mode(TEXT_CP437);
    insert_mode = 0;
    return 0;
}
