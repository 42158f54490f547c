// The scan of a form source for the length and parts of its keys and the nesting of its values.
#include "form_source/source_bounds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr int max_key_parts = 16;           // a form source needs two: form.width
constexpr std::size_t max_key_length = 256; // every key a source knows has a dozen characters
constexpr std::size_t max_nesting = 16;     // arrays and inline tables inside each other

// Refuses, before it is parsed, a source that would take the TOML parser too deep: it nests a
// table for every part of a dotted key and recurses for every array or inline table inside
// another, on the stack. Keys are where a line starts (or a table header, or an inline table's
// entry); strings and comments are stepped over. false when something was reported.
class BoundsScan
{
  public:
    BoundsScan(std::string_view text, SourceReader *c) : text_(text), c_(c) {}

    bool run()
    {
        bool line_start = true;
        bool entry = false; // an inline table's entry, a key, comes next
        while (at_ < text_.size()) {
            const char ch = text_[at_];
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
                line_start = line_start || ch == '\n';
                next();
                continue;
            }
            if (ch == '#') {
                skip_comment();
                continue;
            }
            if (!ascii_here())
                return false;
            const bool top = line_start && nest_.empty();
            line_start = false;
            if (top && ch == '[') { // a table header, [key] or [[key]]
                next();
                if (at_ < text_.size() && text_[at_] == '[')
                    next();
                if (!scan_key())
                    return false;
                continue;
            }
            if ((top || entry) && ch != '}') {
                entry = false;
                if (!scan_key())
                    return false;
                continue;
            }
            entry = false;
            if (ch == '"' || ch == '\'') {
                skip_string();
                continue;
            }
            if (ch == '[' || ch == '{') {
                if (!open(ch))
                    return false;
                entry = ch == '{';
            } else if ((ch == ']' || ch == '}') && !nest_.empty()) {
                nest_.pop_back();
            } else if (ch == ',') {
                entry = !nest_.empty() && nest_.back() == '{';
            }
            next();
        }
        return true;
    }

  private:
    void next()
    {
        if (text_[at_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++at_;
    }
    bool starts(std::string_view s) const { return text_.substr(at_, s.size()) == s; }

    // Outside strings and comments a source is ASCII, as TOML has it; the TOML library's test for
    // Unicode blanks there is undefined for most other characters.
    bool ascii_here()
    {
        if (static_cast<unsigned char>(text_[at_]) < 0x80)
            return true;
        c_->error(line_, column_, "a character outside ASCII stands outside a string");
        return false;
    }

    bool open(char ch)
    {
        nest_.push_back(ch);
        if (nest_.size() <= max_nesting)
            return true;
        c_->error(line_, column_,
                  "arrays and inline tables nest more than " + std::to_string(max_nesting) +
                      " deep");
        return false;
    }

    void skip_comment()
    {
        while (at_ < text_.size() && text_[at_] != '\n')
            next();
    }

    // A basic or literal string, on one line or several; a one-line string ends at the line's
    // end also when its closing quote is missing.
    void skip_string()
    {
        const char quote = text_[at_];
        const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
        const bool multi = starts(triple);
        for (std::size_t i = 0; i < (multi ? 3u : 1u); ++i)
            next();
        while (at_ < text_.size()) {
            if (multi ? starts(triple) : text_[at_] == quote) {
                for (std::size_t i = 0; i < (multi ? 3u : 1u); ++i)
                    next();
                // Up to two more quotes belong to a multi-line string's text.
                for (int i = 0; multi && i < 2 && at_ < text_.size() && text_[at_] == quote; ++i)
                    next();
                return;
            }
            if (!multi && text_[at_] == '\n')
                return;
            if (quote == '"' && text_[at_] == '\\' && at_ + 1 < text_.size())
                next();
            next();
        }
    }

    // A key up to its '=' or the ']' of a header, with its parts counted.
    bool scan_key()
    {
        const uint32_t line = line_;
        const uint32_t column = column_;
        const std::size_t start = at_;
        int parts = 1;
        while (at_ < text_.size()) {
            char ch = text_[at_];
            if (ch == '=' || ch == ']' || ch == '\n' || ch == '#' || ch == '}')
                break;
            if (ch == '"' || ch == '\'')
                skip_string();
            else if (!ascii_here())
                return false;
            else {
                parts += ch == '.' ? 1 : 0;
                next();
            }
            if (parts > max_key_parts) {
                c_->error(line, column,
                          "the key has more than " + std::to_string(max_key_parts) +
                              " dotted parts");
                return false;
            }
            if (at_ - start > max_key_length) {
                c_->error(line, column,
                          "the key is longer than " + std::to_string(max_key_length) +
                              " characters");
                return false;
            }
        }
        if (at_ < text_.size() && text_[at_] == '=')
            next();
        return true;
    }

    std::string_view text_;
    SourceReader *c_;
    std::size_t at_ = 0;
    uint32_t line_ = 1;
    uint32_t column_ = 1;
    std::vector<char> nest_; // the open '[' and '{' of values
};

} // namespace

bool source_bounds_check(std::string_view text, SourceReader *in)
{
    return BoundsScan(text, in).run();
}
