// Fuzz target: the terminal's key decoder on arbitrary bytes. Every key it gives is a defined key
// word (a character key as key_for_char gives it, or one of the named function and cursor keys),
// every call returns at once, and the keys do not depend on how the bytes were split into reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/key_decoder_int.h"
#include "ui/keys.h"

namespace
{

bool defined_key(KeyCode key)
{
    static constexpr KeyCode named[] = {
        KC_F1,   KC_F2, KC_F3,   KC_F4,   KC_F5,    KC_F6,  KC_F7,   KC_F8,   KC_F9,  KC_F10,
        KC_HOME, KC_UP, KC_PGUP, KC_LEFT, KC_RIGHT, KC_END, KC_DOWN, KC_PGDN, KC_INS, KC_DEL};
    // A character no key types directly (0x7F, bytes above 0x7F from UTF-8) has scan code 0.
    if (key_char(key) >= 0x7F && key_scan(key) == 0)
        return true;
    if (key_char(key) != 0)
        return key == key_for_char(key_char(key));
    for (KeyCode k : named)
        if (key == k)
            return true;
    return false;
}

// Takes every key that is ready; a key must use up bytes, so the loop is bounded by them.
void drain(KeyDecoder &decoder, bool timed_out, std::vector<KeyCode> *keys)
{
    KeyCode key = 0;
    for (;;) {
        std::size_t before = decoder.buffered();
        KeyDecoder::Status status = decoder.take(&key, timed_out);
        if (status != KeyDecoder::KEY) {
            if (timed_out && status != KeyDecoder::EMPTY)
                std::abort(); // after the Esc delay nothing may stay pending
            return;
        }
        if (!defined_key(key)) {
            std::fprintf(stderr, "undefined key word 0x%04X\n", key);
            std::abort();
        }
        if (decoder.buffered() >= before)
            std::abort(); // a key that used no byte would repeat for ever
        keys->push_back(key);
    }
}

std::vector<KeyCode> decode(const uint8_t *data, std::size_t size, bool utf8, std::size_t chunk)
{
    KeyDecoder decoder;
    decoder.add_builtin();
    decoder.set_utf8(utf8);
    std::vector<KeyCode> keys;
    for (std::size_t at = 0; at < size; at += chunk) {
        std::size_t n = size - at < chunk ? size - at : chunk;
        decoder.feed(reinterpret_cast<const char *>(data + at), n);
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
    // The first byte: the character set and the size of the reads the rest arrives in.
    const bool utf8 = (data[0] & 0x80) == 0;
    const std::size_t chunk = (data[0] & 0x0F) + 1u;
    ++data;
    --size;
    std::vector<KeyCode> whole = decode(data, size, utf8, size == 0 ? 1 : size);
    std::vector<KeyCode> split = decode(data, size, utf8, chunk);
    if (whole != split)
        std::abort();
    if (whole.size() > size)
        std::abort();
    return 0;
}
