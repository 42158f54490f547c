// Form files built byte by byte for tests and benchmarks, independent of any writer in the product:
// a file header with the signature of the first or second version, a form header, and field
// records with their trailing data (and in the second version lists of additions). The builder
// remembers where each item starts, so tests know which check a cut file must fail.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/form_file.h"
#include "forms/form_layout.h"

// One item of the file: where it starts, how long it is, and what a file cut inside it reports.
struct FormItem {
    long start;
    long size;
    FormFileStatus short_status;
    int field; // 1-based, 0 outside the fields
};

// A 48-byte field record; offsets as in the file.
struct FieldRecord {
    uint8_t b[48] = {};

    FieldRecord(const char *name, uint8_t type, uint8_t width)
    {
        std::memcpy(b, name, std::strlen(name) < 9 ? std::strlen(name) : 9);
        b[9] = type;
        b[10] = width;
    }
    FieldRecord &byte(int offset, uint8_t v)
    {
        b[offset] = v;
        return *this;
    }
    FieldRecord &word(int offset, uint16_t v)
    {
        b[offset] = static_cast<uint8_t>(v);
        b[offset + 1] = static_cast<uint8_t>(v >> 8);
        return *this;
    }
    FieldRecord &int32(int offset, int32_t v)
    {
        auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            b[offset + i] = static_cast<uint8_t>(u >> (8 * i));
        return *this;
    }
    FieldRecord &real(int offset, double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 8; ++i)
            b[offset + i] = static_cast<uint8_t>(u >> (8 * i));
        return *this;
    }
    FieldRecord &at(uint8_t col, uint8_t row) { return byte(13, col).byte(14, row); }
    FieldRecord &attr(uint8_t a) { return byte(36, a); }
    FieldRecord &flags(uint8_t f) { return byte(38, f); }
};

class FormBytes
{
  public:
    // The file header (signature T, 2, 3, K; the other bytes `fill`) and the form header.
    FormBytes(uint16_t field_count, uint8_t attr, uint8_t width, uint8_t height,
              uint8_t frame_style, uint8_t fill = 0)
    {
        bytes.assign(FORM_FILE_HEADER_SIZE, fill);
        bytes[0] = 'T';
        bytes[22] = '2';
        bytes[24] = '3';
        bytes[41] = 'K';
        items.push_back({0, FORM_FILE_HEADER_SIZE, FORM_FILE_SHORT_HEADER, 0});
        const uint8_t header[FORM_HEADER_SIZE] = {static_cast<uint8_t>(field_count),
                                                  static_cast<uint8_t>(field_count >> 8),
                                                  attr,
                                                  0xEE,
                                                  9,
                                                  9,
                                                  height,
                                                  width,
                                                  frame_style,
                                                  0x55,
                                                  0xEE,
                                                  0xEE};
        add(header, FORM_HEADER_SIZE, FORM_FILE_SHORT_FORM_HEADER);
    }

    FormBytes &record(const FieldRecord &r)
    {
        ++field_;
        return add(r.b, sizeof r.b, FORM_FILE_SHORT_RECORD);
    }
    // A second-version file: its signature in the first 8 bytes (the others `fill`) and the form
    // header; the form's list of additions is the caller's to add.
    static FormBytes v2(uint16_t field_count, uint8_t attr, uint8_t width, uint8_t height,
                        uint8_t frame_style, uint8_t fill = 0)
    {
        FormBytes f(field_count, attr, width, height, frame_style, fill);
        const uint8_t signature[8] = {0x89, 'C', 'F', 'O', '2', 0x0D, 0x0A, 0x1A};
        std::memcpy(f.bytes.data(), signature, sizeof signature);
        f.bytes[22] = f.bytes[24] = f.bytes[41] = fill;
        return f;
    }

    // Second version: a length word and the text (an initial or extra text or an item list).
    FormBytes &text2(const std::string &text)
    {
        const uint8_t length[2] = {static_cast<uint8_t>(text.size()),
                                   static_cast<uint8_t>(text.size() >> 8)};
        add(length, 2, FORM_FILE_SHORT_LENGTH);
        return add(text.data(), text.size(), FORM_FILE_SHORT_TEXT);
    }
    // Second version: a list of additions, each a tag, and its data after its size.
    struct Addition {
        uint16_t tag;
        std::string data;
    };
    FormBytes &additions(const std::vector<Addition> &list)
    {
        const uint8_t count[2] = {static_cast<uint8_t>(list.size()),
                                  static_cast<uint8_t>(list.size() >> 8)};
        add(count, 2, FORM_FILE_SHORT_ADDITION);
        for (const Addition &a : list) {
            const uint8_t head[4] = {static_cast<uint8_t>(a.tag), static_cast<uint8_t>(a.tag >> 8),
                                     static_cast<uint8_t>(a.data.size()),
                                     static_cast<uint8_t>(a.data.size() >> 8)};
            add(head, 4, FORM_FILE_SHORT_ADDITION);
            add(a.data.data(), a.data.size(), FORM_FILE_SHORT_ADDITION);
        }
        return *this;
    }

    // Exactly r's width bytes of initial text (shorter `text` is padded with `pad`).
    FormBytes &init_text(const std::string &text, std::size_t width, char pad = 0)
    {
        std::string t = text;
        t.resize(width, pad);
        return add(t.data(), t.size(), FORM_FILE_SHORT_TEXT);
    }
    // A length byte and that many bytes (an extra text or an item list).
    FormBytes &counted(const std::string &text)
    {
        const auto length = static_cast<uint8_t>(text.size());
        add(&length, 1, FORM_FILE_SHORT_LENGTH);
        return add(text.data(), text.size(), FORM_FILE_SHORT_TEXT);
    }
    // Bytes after the form that the reader must not need.
    FormBytes &junk(std::size_t n)
    {
        tail += n;
        bytes.insert(bytes.end(), n, 0xA5);
        return *this;
    }
    // The length of the form itself, without junk.
    std::size_t form_size() const { return bytes.size() - tail; }

    // The file as a temporary stream, rewound; the caller closes it.
    std::FILE *stream(std::size_t length) const
    {
        std::FILE *file = std::tmpfile();
        if (length > 0)
            std::fwrite(bytes.data(), 1, length, file);
        std::rewind(file);
        return file;
    }
    std::FILE *stream() const { return stream(bytes.size()); }

    bool write(const std::string &path) const
    {
        std::FILE *file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && ok;
    }

    std::vector<uint8_t> bytes;
    std::vector<FormItem> items; // in file order; empty items (0 bytes) are not listed

  private:
    FormBytes &add(const void *data, std::size_t n, FormFileStatus status)
    {
        if (n > 0)
            items.push_back({static_cast<long>(bytes.size()), static_cast<long>(n), status,
                             status == FORM_FILE_SHORT_FORM_HEADER ? 0 : field_});
        const auto *p = static_cast<const uint8_t *>(data);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    int field_ = 0;
    std::size_t tail = 0;
};

// Reads the bytes into the form through the reader; the status and offset land in *error.
inline int read_form(const FormBytes &file, Form *form, FormFileError *error, std::size_t length)
{
    std::FILE *stream = file.stream(length);
    int result = form_file_read(stream, form, error);
    std::fclose(stream);
    return result;
}
inline int read_form(const FormBytes &file, Form *form, FormFileError *error = nullptr)
{
    return read_form(file, form, error, file.bytes.size());
}
