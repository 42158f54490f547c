// Fuzz target: the terminal's key decoder on arbitrary bytes. Every key it gives is a defined key
// word (a character key as key_for_char gives it, or a named word of character 0: a function,
// cursor or Alt key, a paste, or a mouse report whose event is one of a screen cell), a paste's
// text has no NUL and stays within its bound, every call returns at once, nothing stays pending
// once the delay has passed, and the keys, refusals, pastes and mouse events do not depend on how
// the bytes were split into reads (where a read ends before no byte above 0x7F: a character and
// the marks after it come in one read). With bursts taken as pastes (which depend on the reads by
// design) the same holds but for the splits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ui/key_decoder_int.h"
#include "ui/keys.h"

namespace
{

// What came out: key words, a refusal as 0xFFFF, each paste's text after its KC_PASTE.
using Events = std::vector<std::string>;

// A word of character 0 must have a name; a character key must be one that a typed character
// gives, alone or with modifiers (Ctrl-H, say, is 0x2308, not Backspace's 0x0E08), or the house
// glyph of 0x7F typed as its character (U+2302), which no key of the keyboard gives.
bool defined_key(KeyCode key)
{
    if (key == 0x007F)
        return true;
    static const std::set<KeyCode> typed = [] {
        std::set<KeyCode> words;
        for (unsigned ch = 0; ch < 256; ++ch)
            for (unsigned mods = 0; mods < 8; ++mods)
                words.insert(key_with_modifiers(key_for_char(static_cast<uint8_t>(ch)), mods));
        return words;
    }();
    if (key_char(key) != 0)
        return typed.count(key) != 0;
    return key == KC_CTRL_2 || std::strncmp(key_name(key), "0x", 2) != 0;
}

// Takes every key that is ready; a key must use up bytes, so the loop is bounded by them.
void drain(KeyDecoder &decoder, bool timed_out, Events *events)
{
    KeyCode key = 0;
    for (;;) {
        std::size_t before = decoder.buffered();
        KeyDecoder::Status status = decoder.take(&key, timed_out);
        if (status != KeyDecoder::KEY && status != KeyDecoder::REFUSED) {
            if (timed_out && status != KeyDecoder::EMPTY)
                std::abort(); // after the Esc delay nothing may stay pending
            return;
        }
        if (decoder.buffered() >= before)
            std::abort(); // a key that used no byte would repeat for ever
        if (status == KeyDecoder::REFUSED) {
            events->push_back("refused");
            continue;
        }
        if (!defined_key(key)) {
            std::fprintf(stderr, "undefined key word 0x%04X\n", key);
            std::abort();
        }
        events->push_back(std::to_string(key));
        if (key == KC_PASTE) {
            const std::string &text = decoder.paste();
            if (text.size() > KeyDecoder::paste_max || text.find('\0') != std::string::npos)
                std::abort();
            events->push_back(text + "/" + std::to_string(decoder.paste_refused()));
        }
        if (key == KC_MOUSE) {
            const MouseEvent &e = decoder.mouse();
            bool wheel = e.kind == MOUSE_WHEEL_UP || e.kind == MOUSE_WHEEL_DOWN;
            if (e.kind < MOUSE_PRESS || e.kind > MOUSE_WHEEL_DOWN || e.button > MOUSE_RIGHT ||
                (wheel != (e.button == 0) && e.kind != MOUSE_RELEASE) || e.col == 0 || e.row == 0 ||
                (e.mods & ~7u) != 0 || e.clicks != 1)
                std::abort(); // no such event
            events->push_back(std::to_string(e.kind) + "," + std::to_string(e.button) + "," +
                              std::to_string(e.col) + "," + std::to_string(e.row) + "," +
                              std::to_string(e.mods));
        }
    }
}

Events decode(const uint8_t *data, std::size_t size, bool utf8, std::size_t chunk, bool bursts)
{
    KeyDecoder decoder;
    decoder.add_builtin();
    decoder.set_utf8(utf8);
    decoder.set_burst_paste(bursts);
    Events keys;
    for (std::size_t at = 0, n = 0; at < size; at += n) {
        // A read ends where a key could: not before a byte of a character or its marks (a
        // character typed with its marks comes in one read; cut across reads it is two).
        n = size - at < chunk ? size - at : chunk;
        while (at + n < size && data[at + n] >= 0x80)
            ++n;
        decoder.feed(reinterpret_cast<const char *>(data + at), n, bursts);
        drain(decoder, false, &keys);
    }
    drain(decoder, true, &keys);
    if (decoder.buffered() != 0)
        std::abort();
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte: the character set, whether bursts are pastes, and the size of the reads the
    // rest arrives in (in bursts of 16 to 31 bytes then).
    const bool utf8 = (data[0] & 0x80) == 0;
    const bool bursts = (data[0] & 0x40) != 0;
    const std::size_t chunk = (data[0] & 0x0F) + (bursts ? 16u : 1u);
    ++data;
    --size;
    Events whole = decode(data, size, utf8, size == 0 ? 1 : size, bursts);
    Events split = decode(data, size, utf8, chunk, bursts);
    if (!bursts && whole != split)
        std::abort();
    // Each event but a paste's text uses a byte of its own: a burst's Enter or Tab after its
    // paste is the byte that ended it.
    if (whole.size() > size + 1 || split.size() > size + 1)
        std::abort();
    return 0;
}
