// The stored layout of a ".CFO" form file, written once for the reader and for the tools that
// write, dump and check form files: a 59-byte file header with the signature of its version, a
// 12-byte form header, then per field a 48-byte record and the trailing data of its type
// (forms/field_type.h says which). Integers are little-endian, decimals binary64. The first
// version's texts are code page 437, fixed at `width` bytes or after a length byte; the second's
// are UTF-8 after a length word, and the form and each field end with a list of additions.
#pragma once

#include <cstdint>
#include <cstring>

enum {
    FORM_FILE_HEADER_SIZE = 59,
    FORM_HEADER_SIZE = 12,
    FORM_FIELD_RECORD_SIZE = 48,
};

// The bytes of the file header that make a file a form file; the other 55 are free.
struct FormSignatureByte {
    int offset;
    uint8_t value;
};
inline constexpr FormSignatureByte form_signature[] = {{0, 'T'}, {22, '2'}, {24, '3'}, {41, 'K'}};

// The second version's signature: the first 8 bytes of its file header (the other 51 are free).
// Its first byte is not 'T', so a reader of the first version refuses the file; the byte with
// bit 7 set, CR LF and Ctrl-Z show a file that a text transfer has changed.
enum { FORM_V2_SIGNATURE_SIZE = 8 };
inline constexpr uint8_t form_signature_v2[FORM_V2_SIGNATURE_SIZE] = {0x89, 'C',  'F',  'O',
                                                                      '2',  '\r', '\n', 0x1A};

// The versions of the file.
enum : uint8_t { FORM_FILE_V1 = 1, FORM_FILE_V2 = 2 };

// Second version: an addition is a tag word, a size word and that many bytes. A reader skips an
// addition whose tag it does not know, unless the tag has FORM_ADDITION_REQUIRED: then it refuses
// the file, whose meaning it cannot honour. A list of additions is a count word and the
// additions; one follows the form header, one each field's trailing data.
enum : uint16_t { FORM_ADDITION_REQUIRED = 0x8000 };
enum { FORM_ADDITION_HEAD_SIZE = 4, FORM_V2_LENGTH_SIZE = 2 };

// Offsets in the form header; the bytes between are ignored.
enum {
    FORM_HEADER_FIELD_COUNT = 0, // word, at most FORM_MAX_FIELDS
    FORM_HEADER_ATTR = 2,
    FORM_HEADER_HEIGHT = 6,
    FORM_HEADER_WIDTH = 7,
    FORM_HEADER_FRAME = 8,
};

// Offsets in a field record; the bytes 19, 37 and 39 are ignored.
enum {
    FIELD_RECORD_NAME = 0, // FIELD_NAME_SIZE bytes, NUL-terminated
    FIELD_RECORD_TYPE = 9,
    FIELD_RECORD_WIDTH = 10,
    FIELD_RECORD_DECIMALS = 11,
    FIELD_RECORD_STYLE = 12,
    FIELD_RECORD_COL = 13,
    FIELD_RECORD_ROW = 14,
    FIELD_RECORD_HAS_MIN = 15, // then FIELD_RECORD_HAS_MAX
    FIELD_RECORD_HAS_MAX = 16,
    FIELD_RECORD_HAS_INIT_TEXT = 17,
    FIELD_RECORD_HAS_EXTRA_TEXT = 18,
    FIELD_RECORD_LIMITS = 20, // 16 bytes: min, and max right after it
    FIELD_RECORD_ATTR = 36,
    FIELD_RECORD_FLAGS = 38,
    FIELD_RECORD_VALUE = 40,      // 8 bytes: the initial value
    FIELD_RECORD_ITEM_COUNT = 41, // a choice field's number of items, after its 1-byte value
};

inline uint16_t form_layout_word(const uint8_t *at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline int32_t form_layout_int32(const uint8_t *at)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | at[i];
    return static_cast<int32_t>(u);
}

inline double form_layout_binary64(const uint8_t *at)
{
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = u << 8 | at[i];
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

inline void form_layout_put_word(uint8_t *at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>(v >> 8);
}

inline void form_layout_put_int32(uint8_t *at, int32_t v)
{
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

inline void form_layout_put_binary64(uint8_t *at, double v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}
