// Reading a parsed form source: typed values from its TOML nodes, and every error and warning
// found on the way at its line and column, reported in source order. Owns the wording of the
// messages about a value of the wrong kind, range or name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "form_source/source_names.h"

class SourceReader
{
  public:
    explicit SourceReader(const std::string &source_name) : name_(source_name) {}

    void error(const toml::source_region &at, std::string text);
    void error(uint32_t line, uint32_t column, std::string text);
    void warning(const toml::source_region &at, std::string text);
    // "'key' must be WANTED, not a text".
    void wrong_kind(const toml::node &node, const std::string &key, const char *wanted);
    // An error for every key of the table that is not among `known`.
    void check_keys(const toml::table &table, std::span<const char *const> known,
                    const std::string &where);

    bool failed() const { return !errors_.empty(); }
    // The version of the form file being written (1 or 2), which decides how texts are read.
    void set_version(uint8_t version, bool forced = false)
    {
        version_ = version;
        forced_ = forced;
    }
    uint8_t version() const { return version_; }
    // Whether the version was given to the compile rather than by the source.
    bool version_forced() const { return forced_; }
    // One line per diagnostic, "NAME:LINE:COLUMN: text", in source order.
    std::string errors() { return report(&errors_); }
    std::string warnings() { return report(&warnings_); }

    // Each reads the node into *out and gives true, or reports why not and gives false with *out
    // unchanged.
    // An integer from lo to hi.
    bool integer(const toml::node &node, const std::string &key, int64_t lo, int64_t hi,
                 int64_t *out);
    bool byte(const toml::node &node, const std::string &key, uint8_t *out);
    bool boolean(const toml::node &node, const std::string &key, bool *out);
    // A text in NFC as the version stores it, without NUL: for version 1 in code page 437; for
    // version 2 in UTF-8, with a warning for a character that ui/text.h refuses (but for the line
    // breaks of a note, with `line_breaks`).
    bool text(const toml::node &node, const std::string &key, std::string *out,
              bool line_breaks = false);
    // "fg on bg" by name, or the attribute byte as a number.
    bool colour(const toml::node &node, const std::string &key, uint8_t *out);
    // A name of the table (normalised with '-') or a byte.
    bool named(const toml::node &node, const std::string &key, std::span<const Named> table,
               uint8_t *out);

  private:
    struct Diagnostic {
        uint32_t line;
        uint32_t column;
        std::string text;
    };
    std::string report(std::vector<Diagnostic> *list);

    std::string name_;
    uint8_t version_ = 1;
    bool forced_ = false;
    std::vector<Diagnostic> errors_;
    std::vector<Diagnostic> warnings_;
};
