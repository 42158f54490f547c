// A [[field]] table of a form source and the field record it stands for, one section of the
// field at a time: its type, name, initial text, width, decimals and style, place, colour and
// flags, limits, initial value, texts and items. The field's row of the type table says which
// sections hold anything and in what shape.
#include "form_source/source_field.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "form_source/source_text.h"
#include "form_source/source_values.h"
#include "forms/field_addition.h"
#include "forms/field_type.h"
#include "forms/form_file.h"
#include "forms/form_layout.h"
#include "forms/note_entry.h"
#include "ui/text.h"
#include "values/display.h"
#include "values/logical.h"

namespace
{

constexpr int max_field_width = DISPLAY_TEXT_MAX; // a display text has at most 131 characters

constexpr std::array<const char *, 19> field_keys = {
    "name",     "type",      "col",   "row",   "width", "decimals", "style",
    "colour",   "flags",     "value", "min",   "max",   "has_min",  "has_max",
    "has_text", "has_extra", "extra", "items", "count",
};

// The keys of a [[field]] table: those of the record and its trailing data, then one per row of
// the additions' table.
const std::vector<const char *> &known_keys()
{
    static const std::vector<const char *> keys = [] {
        std::vector<const char *> all(field_keys.begin(), field_keys.end());
        for (const FieldAdditionInfo &row : field_additions)
            all.push_back(row.key);
        return all;
    }();
    return keys;
}

constexpr const char *limit_keys[2] = {"min", "max"};
constexpr const char *limit_flag_keys[2] = {"has_min", "has_max"};

// The row of a type that the table does not know: it has a width, a place and flags, and no
// value, limits, style or trailing data.
const FieldTypeInfo no_type{.type = 0, .name = "unknown-type"};

// Warns of a field whose text does not lie inside the frame: the form cuts it or draws it over
// the frame.
void warn_outside_frame(SourceReader *in, const std::string &where, const toml::node &col_node,
                        const toml::node &row_node, int64_t col, int64_t row, int64_t shown,
                        const SourceForm &form)
{
    if (form.width < 0)
        return;
    const int64_t inside_w = std::max(form.width - 2, 0);
    const int64_t inside_h = std::max(form.height - 2, 0);
    if (col < 1)
        in->warning(col_node.source(), where + " at column 0 is on the frame, left of the inside");
    else if (col + std::max<int64_t>(shown, 1) - 1 > inside_w)
        in->warning(col_node.source(), where + " at column " + std::to_string(col) + " with " +
                                           std::to_string(shown) + " characters ends at column " +
                                           std::to_string(col + shown - 1) +
                                           ", outside the form, whose inside has " +
                                           std::to_string(inside_w) + " columns");
    if (row < 1)
        in->warning(row_node.source(), where + " at row 0 is on the frame, above the inside");
    else if (row > inside_h)
        in->warning(row_node.source(), where + " at row " + std::to_string(row) +
                                           " is outside the form, whose inside has " +
                                           std::to_string(inside_h) + " rows");
}

// Columns of a text as the version stores it: one a byte in version 1 (code page 437), by
// grapheme in version 2 (UTF-8).
int64_t columns_of(const std::string &text, uint8_t version)
{
    return version == 1 ? static_cast<int64_t>(text.size()) : text_width(text.data(), text.size());
}

// One [[field]] table on its way to a record and its trailing bytes. A section that gives false
// ends the field at once: what follows would depend on what it could not read.
class FieldCompiler
{
  public:
    FieldCompiler(SourceReader *in, const toml::table &t, int number, const SourceForm &form)
        : in_(in), t_(t), where_("field " + std::to_string(number)), form_(form)
    {
    }

    bool compile(std::string *out)
    {
        in_->check_keys(t_, known_keys(), where_);
        if (!type())
            return false;
        name();
        if (!initial_text() || !width())
            return false;
        decimals_and_style();
        if (!place())
            return false;
        colour();
        flags();
        limits();
        if (!value())
            return false;
        texts();
        items();
        additions();
        date_format();
        warn_outside_frame(in_, where_, *col_node_, *row_node_, rec_[FIELD_RECORD_COL],
                           rec_[FIELD_RECORD_ROW], shown_width(), form_);
        warn_rows_outside_frame();
        if (!ok_)
            return false;
        out->append(reinterpret_cast<const char *>(rec_.data()), rec_.size());
        *out += trailing_;
        if (in_->version() == 2)
            field_additions_write(additions_, out);
        return true;
    }

  private:
    bool has_texts() const { return info_->trailing == TrailingData::TEXTS; }

    // "a date field has no 'items'".
    void not_of_type(const toml::node &node, const char *key)
    {
        in_->error(node.source(), std::string("a ") + info_->name + " field has no '" + key + "'");
        ok_ = false;
    }

    bool type()
    {
        const toml::node *node = t_.get("type");
        if (node == nullptr) {
            in_->error(t_.source(), where_ + " has no 'type'");
            return false;
        }
        uint8_t type = 0;
        if (!in_->named(*node, "type", type_names, &type))
            return false;
        rec_[FIELD_RECORD_TYPE] = type;
        const FieldTypeInfo *info = field_type_info(type);
        info_ = info != nullptr ? info : &no_type;
        return true;
    }

    void name()
    {
        const toml::node *node = t_.get("name");
        std::string name;
        if (node == nullptr)
            return;
        if (!in_->text(*node, "name", &name)) {
            ok_ = false;
        } else if (name.size() > FIELD_NAME_SIZE - 1) {
            in_->error(node->source(),
                       "the name \"" + std::string(node->as_string()->get()) +
                           (in_->version() == 1
                                ? "\" is longer than 8 characters"
                                : "\" takes " + std::to_string(name.size()) +
                                      " bytes of UTF-8, more than the 8 of a name"));
            ok_ = false;
        } else {
            std::memcpy(&rec_[FIELD_RECORD_NAME], name.data(), name.size());
        }
    }

    // The initial text first: it gives a text field its default width.
    bool initial_text()
    {
        value_ = t_.get("value");
        has_text_ = has_texts() && value_ != nullptr;
        if (has_text_ && !in_->text(*value_, "value", &init_text_, is_note()))
            return false;
        if (const toml::node *node = t_.get("has_text")) {
            bool flag = false;
            if (!in_->boolean(*node, "has_text", &flag))
                return false;
            if (!flag && has_text_) {
                in_->error(node->source(), "'has_text' is false, but the field has a 'value'");
                return false;
            }
            has_text_ = flag;
        }
        return true;
    }

    bool width()
    {
        const toml::node *node = t_.get("width");
        if (node != nullptr) {
            if (!in_->integer(*node, "width", 0, 255, &width_))
                return false;
        } else if (has_texts() && value_ != nullptr) {
            width_ = columns_of(init_text_, in_->version());
            node = value_;
        } else if (info_->fixed_width != 0) {
            width_ = info_->fixed_width;
        } else {
            in_->error(t_.source(), where_ + " has no 'width'");
            return false;
        }
        if (width_ > 255) {
            in_->error(value_->source(), "the text has " + std::to_string(width_) +
                                             (in_->version() == 1 ? " characters" : " columns") +
                                             ", more than the 255 that a field holds");
            return false;
        }
        if (width_ > max_field_width)
            in_->warning((node != nullptr ? *node : t_).source(),
                         "width " + std::to_string(width_) +
                             " is more than a field shows: at most " +
                             std::to_string(max_field_width) + " characters");
        rec_[FIELD_RECORD_WIDTH] = static_cast<uint8_t>(width_);
        if (has_texts() && has_text_ && columns_of(init_text_, in_->version()) > width_) {
            in_->error(value_->source(),
                       "the text has " + std::to_string(columns_of(init_text_, in_->version())) +
                           (in_->version() == 1 ? " characters" : " columns") +
                           ", more than the field's width " + std::to_string(width_));
            ok_ = false;
        } else if (has_texts() && has_text_ &&
                   init_text_.size() > FIELD_TEXT_BYTES_PER_COLUMN * std::size_t(width_)) {
            in_->error(value_->source(), "the text takes " + std::to_string(init_text_.size()) +
                                             " bytes of UTF-8, more than the field's width " +
                                             std::to_string(width_) + " holds (" +
                                             std::to_string(FIELD_TEXT_BYTES_PER_COLUMN) +
                                             " a column)");
            ok_ = false;
        }
        return true;
    }

    void decimals_and_style()
    {
        if (const toml::node *node = t_.get("decimals"))
            ok_ = in_->byte(*node, "decimals", &rec_[FIELD_RECORD_DECIMALS]) && ok_;
        rec_[FIELD_RECORD_STYLE] = info_->style != StyleMeaning::NONE ? 1 : 0;
        const toml::node *node = t_.get("style");
        if (node == nullptr)
            return;
        const std::span<const Named> names = source_style_names(info_->style);
        uint8_t *style = &rec_[FIELD_RECORD_STYLE];
        ok_ = (names.empty() ? in_->byte(*node, "style", style)
                             : in_->named(*node, "style", names, style)) &&
              ok_;
    }

    // Whether the table is a note's: a text field of two lines or more, whose value may hold line
    // breaks.
    bool is_note() const
    {
        const toml::node *lines = t_.get("lines");
        return info_->type == FT_TEXT && lines != nullptr && lines->is_integer() &&
               lines->as_integer()->get() >= 2;
    }

    // The place; the whole display text should lie inside the frame.
    bool place()
    {
        const toml::node *col_node = t_.get("col");
        const toml::node *row_node = t_.get("row");
        if (col_node == nullptr || row_node == nullptr) {
            in_->error(t_.source(), where_ + " needs both 'col' and 'row'");
            return false;
        }
        int64_t col = 0;
        int64_t row = 0;
        if (!in_->integer(*col_node, "col", 0, 255, &col) ||
            !in_->integer(*row_node, "row", 0, 255, &row))
            return false;
        rec_[FIELD_RECORD_COL] = static_cast<uint8_t>(col);
        rec_[FIELD_RECORD_ROW] = static_cast<uint8_t>(row);
        col_node_ = col_node;
        row_node_ = row_node;
        return true;
    }

    // The columns of the display text, which should lie inside the frame.
    // A note whose rows run past the inside of the frame: the form shows the rows inside.
    void warn_rows_outside_frame()
    {
        const int64_t lines = additions_.lines, row = rec_[FIELD_RECORD_ROW];
        const int64_t inside_h = std::max<int64_t>(form_.height - 2, 0);
        if (form_.width < 0 || info_->type != FT_TEXT || lines < 2 || row < 1 ||
            row + lines - 1 <= inside_h)
            return;
        in_->warning(row_node_->source(), where_ + " of " + std::to_string(lines) +
                                              " rows from row " + std::to_string(row) +
                                              " ends outside the form, whose inside has " +
                                              std::to_string(inside_h) + " rows");
    }

    int64_t shown_width() const
    {
        FormField field{};
        field.width = static_cast<uint8_t>(width_);
        field.additions = additions_;
        field.type = info_->type;
        // A text shown in fewer columns, or a note over several rows, lies where those are.
        if (info_->type == FT_TEXT && (additions_.columns != 0 || note_field(&field)))
            return std::min<int64_t>(field_shown_width(info_, field), note_columns(&field));
        return field_shown_width(info_, field);
    }

    // A date's layout of a four-digit year gives the field its order, which a reader without
    // the layout takes from the style byte.
    void date_format()
    {
        const DateFormatLayout *row = date_format_row(additions_.date_format);
        if (row == nullptr)
            return;
        if (const toml::node *node = t_.get("style");
            node != nullptr && rec_[FIELD_RECORD_STYLE] != row->order) {
            in_->error(node->source(), std::string("'style' disagrees with 'format' \"") +
                                           row->name + "\", whose order is its own");
            ok_ = false;
        }
        rec_[FIELD_RECORD_STYLE] = row->order;
    }

    void colour()
    {
        rec_[FIELD_RECORD_ATTR] = form_.attr;
        if (const toml::node *node = t_.get("colour"))
            ok_ = in_->colour(*node, "colour", &rec_[FIELD_RECORD_ATTR]) && ok_;
    }

    // A list of flag names, or the flag byte.
    void flags()
    {
        const toml::node *node = t_.get("flags");
        if (node == nullptr)
            return;
        if (node->is_integer()) {
            ok_ = in_->byte(*node, "flags", &rec_[FIELD_RECORD_FLAGS]) && ok_;
        } else if (const auto *list = node->as_array()) {
            uint8_t bits = 0;
            for (const toml::node &item : *list) {
                uint8_t bit = 0;
                if (in_->named(item, "flags", flag_names, &bit))
                    bits = static_cast<uint8_t>(bits | bit);
                else
                    ok_ = false;
            }
            rec_[FIELD_RECORD_FLAGS] = bits;
        } else {
            in_->wrong_kind(*node, "flags", "a list of flag names or a number");
            ok_ = false;
        }
    }

    // A limit given is in force unless has_min or has_max says otherwise.
    void limits()
    {
        for (int k = 0; k < 2; ++k) {
            const toml::node *node = t_.get(limit_keys[k]);
            bool flag = node != nullptr;
            if (node != nullptr && info_->limits == ValueShape::NONE) {
                not_of_type(*node, limit_keys[k]);
                flag = false;
            } else if (node != nullptr) {
                if (source_value_read(in_, *node, limit_keys[k], info_->limits, &limits_[k]))
                    field_type_store(
                        info_->limits, limits_[k],
                        &rec_[static_cast<std::size_t>(field_type_limit_offset(*info_, k))]);
                else
                    ok_ = false;
            }
            if (const toml::node *f = t_.get(limit_flag_keys[k]))
                ok_ = in_->boolean(*f, limit_flag_keys[k], &flag) && ok_;
            limit_set_[k] = flag;
            rec_[static_cast<std::size_t>(FIELD_RECORD_HAS_MIN + k)] = flag ? 1 : 0;
        }
    }

    // The initial value in the shape of the type; a text's is its initial text.
    bool value()
    {
        if (value_ != nullptr && info_ == &no_type) {
            in_->error(value_->source(), "a field of type " +
                                             std::to_string(rec_[FIELD_RECORD_TYPE]) +
                                             " has no 'value'");
            ok_ = false;
        }
        if (info_->value == ValueShape::DATE_WORD)
            return initial_date();
        if (value_ == nullptr || info_->value == ValueShape::TEXT ||
            info_->value == ValueShape::NONE)
            return true;
        FieldValue v{};
        if (source_value_read(in_, *value_, "value", info_->value, &v))
            field_type_store(info_->value, v, &rec_[FIELD_RECORD_VALUE]);
        else
            ok_ = false;
        return true;
    }

    // The loader refuses a form whose initial date lies outside its limits. Words and fixed days
    // compare only on the day of loading; the other pairs are decided here.
    bool initial_date()
    {
        FieldValue day{};
        const toml::node &at = value_ != nullptr ? *value_ : t_;
        if (value_ != nullptr &&
            !source_value_read(in_, *value_, "value", ValueShape::DATE_WORD, &day))
            return false;
        field_type_store(ValueShape::DATE_WORD, day, &rec_[FIELD_RECORD_VALUE]);
        for (int k = 0; k < 2; ++k) {
            const DayNumber limit = limits_[k].date;
            if (!limit_set_[k] || (day.date != 0 && is_date_code(day.date) != is_date_code(limit)))
                continue;
            const bool outside = k == 0 ? day.date < limit : day.date > limit;
            if (outside) {
                in_->error(at.source(), std::string("the initial date lies ") +
                                            (k == 0 ? "before 'min'" : "after 'max'") +
                                            ", so the form would not load");
                ok_ = false;
            }
        }
        return true;
    }

    // Version 1: a length byte; version 2: a length word.
    void length(std::size_t n)
    {
        trailing_ += static_cast<char>(n & 0xFF);
        if (in_->version() == 2)
            trailing_ += static_cast<char>(n >> 8 & 0xFF);
    }

    // The most bytes of an extra text or item list.
    std::size_t most() const { return in_->version() == 1 ? 255 : FORM_V2_LIST_MAX; }

    // Version 1: characters, one a byte; version 2: bytes of UTF-8.
    std::string taking(std::size_t n) const
    {
        return std::to_string(n) + (in_->version() == 1 ? " characters" : " bytes of UTF-8");
    }

    // The initial text, padded to the width (version 1) or after its length (version 2), and the
    // extra text with its length.
    void texts()
    {
        if (has_texts() && has_text_ && in_->version() == 1) {
            trailing_ += init_text_;
            const auto width = static_cast<std::size_t>(width_);
            trailing_.append(width - std::min(init_text_.size(), width), '\0');
        } else if (has_texts() && has_text_) {
            length(init_text_.size());
            trailing_ += init_text_;
        }
        rec_[FIELD_RECORD_HAS_INIT_TEXT] = has_text_ ? 1 : 0;
        const toml::node *extra = t_.get("extra");
        bool has_extra = extra != nullptr;
        std::string extra_text;
        if (extra != nullptr && !has_texts()) {
            not_of_type(*extra, "extra");
            has_extra = false;
        } else if (extra != nullptr && !in_->text(*extra, "extra", &extra_text)) {
            ok_ = false;
        } else if (extra_text.size() > most()) {
            in_->error(extra->source(), "the extra text takes " + taking(extra_text.size()) +
                                            ", more than " + std::to_string(most()));
            ok_ = false;
        }
        if (const toml::node *node = t_.get("has_extra")) {
            bool flag = false;
            if (!in_->boolean(*node, "has_extra", &flag)) {
                ok_ = false;
            } else {
                if (!flag && extra != nullptr) {
                    in_->error(node->source(),
                               "'has_extra' is false, but the field has an 'extra'");
                    ok_ = false;
                }
                has_extra = flag;
            }
        }
        rec_[FIELD_RECORD_HAS_EXTRA_TEXT] = has_extra ? 1 : 0;
        if (has_texts() && has_extra) {
            length(extra_text.size());
            trailing_ += extra_text;
        }
    }

    // The items joined by the separator, with their length byte, and their count in the record.
    void items()
    {
        const toml::node *items = t_.get("items");
        const toml::node *count = t_.get("count");
        if (info_->trailing != TrailingData::ITEMS) {
            if (items != nullptr)
                not_of_type(*items, "items");
            if (count != nullptr)
                not_of_type(*count, "count");
            return;
        }
        std::size_t item_count = 0;
        const std::string list = item_list(items, &item_count);
        uint8_t stored_count = static_cast<uint8_t>(std::min<std::size_t>(item_count, 255));
        if (count != nullptr)
            ok_ = in_->byte(*count, "count", &stored_count) && ok_;
        rec_[FIELD_RECORD_ITEM_COUNT] = stored_count;
        length(list.size());
        trailing_ += list;
    }

    // The keys of the additions' rows, each read in its shape into additions_, whose texts point
    // into addition_texts_. Only a form of version 2 holds them: where the compile was told to
    // write version 1 they are left out with a warning, where the source says so refused.
    void additions()
    {
        for (const FieldAdditionInfo &row : field_additions) {
            const toml::node *node = t_.get(row.key);
            if (node == nullptr)
                continue;
            if (!field_addition_fits(row, info_->type)) {
                not_of_type(*node, row.key);
                continue;
            }
            if (in_->version() != 2 && in_->version_forced()) {
                in_->warning(node->source(), std::string("'") + row.key +
                                                 "' is left out: a form of version 1 has none");
                continue;
            }
            if (in_->version() != 2) {
                in_->error(node->source(),
                           std::string("'") + row.key + "' needs a form of version 2");
                ok_ = false;
                continue;
            }
            addition(row, *node);
        }
        if (additions_.masked != 0 && additions_.lines >= 2) {
            in_->error(t_.get("masked")->source(), "'masked' is for a text of one row, not a note");
            ok_ = false;
        }
    }

    void addition(const FieldAdditionInfo &row, const toml::node &node)
    {
        switch (row.shape) {
        case AdditionShape::FLAG: {
            bool flag = false;
            ok_ = in_->boolean(node, row.key, &flag) && ok_;
            additions_.*row.byte = flag ? 1 : 0;
            break;
        }
        case AdditionShape::NAMED: {
            // One of the row's names, matched as every name of a source is.
            std::string list;
            for (const AdditionName &name : row.names)
                list += std::string(list.empty() ? "" : ", ") + "\"" + name.name + "\"";
            const auto *text = node.as_string();
            if (text == nullptr) {
                in_->wrong_kind(node, row.key, ("one of " + list).c_str());
                ok_ = false;
                break;
            }
            const std::string given = source_normalise(text->get(), '-');
            for (const AdditionName &name : row.names)
                if (source_normalise(name.name, '-') == given)
                    additions_.*row.byte = name.value;
            if (additions_.*row.byte == 0) {
                in_->error(node.source(), std::string("'") + row.key + "': \"" + text->get() +
                                              "\" is not one of " + list);
                ok_ = false;
            }
            break;
        }
        case AdditionShape::COUNT: {
            int64_t count = 0;
            if (in_->integer(node, row.key, 1, row.most, &count))
                additions_.*row.byte = static_cast<uint8_t>(count);
            else
                ok_ = false;
            break;
        }
        case AdditionShape::TEXT: {
            std::string text;
            if (!in_->text(node, row.key, &text)) {
                ok_ = false;
            } else if (text.size() > row.most) {
                in_->error(node.source(), std::string("'") + row.key + "' takes " +
                                              taking(text.size()) + ", more than " +
                                              std::to_string(row.most));
                ok_ = false;
            } else if (const char *why = checked(row, text); why != nullptr) {
                in_->error(node.source(), std::string("'") + row.key + "': " + why);
                ok_ = false;
            } else if (!text.empty()) {
                addition_texts_.push_back(std::move(text));
                additions_.*row.text = addition_texts_.back().data();
            }
            break;
        }
        }
    }

    // The row's check of a text for the field as compiled so far; null when it suits.
    const char *checked(const FieldAdditionInfo &row, const std::string &text) const
    {
        if (row.check == nullptr || text.empty())
            return nullptr;
        FormField field{};
        field.type = rec_[FIELD_RECORD_TYPE];
        field.width = rec_[FIELD_RECORD_WIDTH];
        return row.check(field, text.c_str());
    }

    std::string item_list(const toml::node *items, std::size_t *item_count)
    {
        std::string list;
        if (items != nullptr && !items->is_array()) {
            in_->wrong_kind(*items, "items", "a list of texts");
            ok_ = false;
            return list;
        }
        if (items == nullptr)
            return list;
        for (const toml::node &item : *items->as_array()) {
            std::string text;
            if (!in_->text(item, "items", &text)) {
                ok_ = false;
                continue;
            }
            if (text.find(CHOICE_SEPARATOR) != std::string::npos) {
                in_->error(item.source(), "an item cannot hold '^', which separates the items");
                ok_ = false;
            }
            list += (*item_count)++ == 0 ? "" : std::string(1, CHOICE_SEPARATOR);
            list += text;
        }
        if (list.size() > most()) {
            in_->error(items->source(), "the items take " + taking(list.size()) +
                                            " with their separators, more than " +
                                            std::to_string(most()));
            ok_ = false;
        }
        return list;
    }

    SourceReader *in_;
    const toml::table &t_;
    const std::string where_;
    const SourceForm &form_;
    const FieldTypeInfo *info_ = &no_type;
    std::array<uint8_t, FORM_FIELD_RECORD_SIZE> rec_{};
    std::string trailing_;
    bool ok_ = true;
    const toml::node *value_ = nullptr;
    std::string init_text_;
    bool has_text_ = false;
    int64_t width_ = 0;
    FieldValue limits_[2] = {};
    bool limit_set_[2] = {false, false};
    const toml::node *col_node_ = nullptr;
    const toml::node *row_node_ = nullptr;
    FieldAdditions additions_{};             // its texts are addition_texts_'s, not owned
    std::deque<std::string> addition_texts_; // stable while additions_ points into them
};

// ---- Dumping ------------------------------------------------------------------------------

// The value's name in quotes, or the value as a number when it has none.
std::string quoted_name(std::span<const Named> table, uint8_t value)
{
    const char *found = source_name_of(table, value);
    return found != nullptr ? std::string("\"") + found + "\"" : std::to_string(value);
}

// The flag byte as a list of names, or as a number when it holds a bit without a name.
std::string flags_text(uint8_t flags)
{
    uint8_t named_bits = 0;
    for (const Named &n : flag_names)
        named_bits = static_cast<uint8_t>(named_bits | n.value);
    if ((flags & ~named_bits) != 0)
        return std::to_string(flags);
    std::string list = "[";
    for (const Named &n : flag_names)
        if (flags & n.value)
            list += std::string(list.size() > 1 ? ", " : "") + "\"" + n.name + "\"";
    return list + "]";
}

// A text of the field as a TOML string: code page 437 bytes as their glyphs, UTF-8 as it is.
std::string quoted(const FormField &f, std::string_view text)
{
    return f.text_kind == FIELD_TEXT_CP437 ? source_text_quoted(text)
                                           : source_text_quoted_utf8(text);
}

// Name, type, place, width, decimals, style, colour and flags.
void dump_heading(std::string *out, const FormField &f, const FieldTypeInfo &info)
{
    std::string_view name(f.name, strnlen(f.name, FIELD_NAME_SIZE - 1));
    source_text_line(out, "name",
                     f.text_kind == FIELD_TEXT_UTF8 ? source_text_quoted_utf8(name)
                                                    : source_text_quoted(name));
    source_text_line(out, "type", quoted_name(type_names, f.type));
    source_text_line(out, "col", std::to_string(f.col));
    source_text_line(out, "row", std::to_string(f.row));
    source_text_line(out, "width", std::to_string(f.width));
    if (info.uses_decimals || f.decimals != 0)
        source_text_line(out, "decimals", std::to_string(f.decimals));
    const std::span<const Named> styles = source_style_names(info.style);
    if (!styles.empty())
        source_text_line(out, "style", quoted_name(styles, f.style));
    else if (f.style != 0)
        source_text_line(out, "style", std::to_string(f.style));
    source_text_line(out, "colour", source_colour_text(f.attr));
    if (f.flags != 0)
        source_text_line(out, "flags", flags_text(f.flags));
}

// Limits are written whenever in force or holding anything; has_min says which.
void dump_limits(std::string *out, const FormField &f, const FieldTypeInfo &info)
{
    const uint8_t has[2] = {f.has_min, f.has_max};
    const FieldValue *limit[2] = {&f.min, &f.max};
    for (int k = 0; k < 2; ++k) {
        if (info.limits == ValueShape::NONE) {
            if (has[k] != 0)
                source_text_line(out, limit_flag_keys[k], "true");
        } else if (has[k] != 0 || source_value_holds(info.limits, *limit[k])) {
            source_text_line(out, limit_keys[k], source_value_text(info.limits, *limit[k]));
            if (has[k] == 0)
                source_text_line(out, limit_flag_keys[k], "false");
        }
    }
}

// The initial value, and the has_ flags of texts that the other keys do not imply.
void dump_value_and_texts(std::string *out, const FormField &f, const FieldTypeInfo &info)
{
    if (info.value == ValueShape::TEXT) {
        if (f.has_init_text)
            source_text_line(out, "value", quoted(f, f.value.text != nullptr ? f.value.text : ""));
    } else if (info.value != ValueShape::NONE) {
        source_text_line(out, "value", source_value_text(info.value, f.value));
    }
    const bool texts = info.trailing == TrailingData::TEXTS;
    if (!texts && f.has_init_text)
        source_text_line(out, "has_text", "true");
    if (f.has_extra_text && texts)
        source_text_line(out, "extra", quoted(f, f.extra_text != nullptr ? f.extra_text : ""));
    else if (f.has_extra_text)
        source_text_line(out, "has_extra", "true");
}

// The items of the list, and the stored count where it differs from theirs.
void dump_items(std::string *out, const FormField &f)
{
    const std::string_view list = f.choice_list != nullptr ? f.choice_list : "";
    std::string items = "[";
    std::size_t n = 0;
    std::size_t start = 0;
    while (!list.empty()) {
        const std::size_t end = list.find(CHOICE_SEPARATOR, start);
        const std::size_t length = end == std::string_view::npos ? end : end - start;
        items += std::string(n++ ? ", " : "") + quoted(f, list.substr(start, length));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    source_text_line(out, "items", items + "]");
    if (n != f.choice_count)
        source_text_line(out, "count", std::to_string(f.choice_count));
}

// The additions the field holds, one key each, in the order of their table.
void dump_additions(std::string *out, const FormField &f)
{
    for (const FieldAdditionInfo &row : field_additions) {
        if (!field_addition_present(f.additions, row))
            continue;
        if (row.shape == AdditionShape::TEXT) {
            source_text_line(out, row.key, source_text_quoted_utf8(f.additions.*row.text));
        } else if (row.shape == AdditionShape::FLAG) {
            source_text_line(out, row.key, "true");
        } else if (row.shape == AdditionShape::COUNT) {
            source_text_line(out, row.key, std::to_string(f.additions.*row.byte));
        } else {
            for (const AdditionName &name : row.names)
                if (name.value == f.additions.*row.byte)
                    source_text_line(out, row.key, std::string("\"") + name.name + "\"");
        }
    }
}

} // namespace

bool source_field_has_additions(const toml::table &table)
{
    for (const FieldAdditionInfo &row : field_additions)
        if (table.contains(row.key))
            return true;
    return false;
}

bool source_field_compile(SourceReader *in, const toml::table &table, int number,
                          const SourceForm &form, std::string *out)
{
    return FieldCompiler(in, table, number, form).compile(out);
}

void source_field_dump(std::string *out, const FormField &field)
{
    const FieldTypeInfo *row = field_type_info(field.type);
    const FieldTypeInfo &info = row != nullptr ? *row : no_type;
    *out += "\n[[field]]\n";
    dump_heading(out, field, info);
    dump_limits(out, field, info);
    dump_value_and_texts(out, field, info);
    if (info.trailing == TrailingData::ITEMS)
        dump_items(out, field);
    dump_additions(out, field);
}
