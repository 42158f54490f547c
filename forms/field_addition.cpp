// A field's additions in a second-version form file, by the rows of field_additions: each one's
// bytes checked against its row and kept in the field, and written back in the table's order.
#include "forms/field_addition.h"

#include <cstring>

#include "forms/form_file.h"
#include "forms/form_layout.h"
#include "ui/mem.h"

const FieldAdditionInfo *field_addition_info(uint16_t tag)
{
    // The rows are taken by reference because the address returned must be that of the table's own
    // row; a copy would be gone after the return.
    for (const FieldAdditionInfo &row : field_additions)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

bool field_addition_fits(const FieldAdditionInfo &row, FieldType type)
{
    // The mask is one byte, so only types 0 to 7 have a bit in it. The test before the shift makes
    // a larger type fit only the rows open to every type.
    return row.types == 0 || (type < 8 && (row.types & (1u << type)) != 0);
}

bool field_addition_present(const FieldAdditions &additions, const FieldAdditionInfo &row)
{
    // A text counts as present by its pointer alone, even if empty; a byte counts by not being 0,
    // which is why no shape may store 0.
    return row.shape == AdditionShape::TEXT ? additions.*row.text != nullptr
                                            : additions.*row.byte != 0;
}

namespace
{

bool is_named(const FieldAdditionInfo &row, uint8_t value)
{
    for (const AdditionName &name : row.names)
        if (name.value == value)
            return true;
    return false;
}

} // namespace

int field_addition_take(FormField *field, uint16_t tag, const uint8_t *bytes, std::size_t size)
{
    const FieldAdditionInfo *row = field_addition_info(tag);
    if (row == nullptr)
        return ADDITION_UNKNOWN;
    // Refusing a second addition of the same tag also keeps the first text from being overwritten
    // and leaked. The field's type must be set before its additions are taken.
    if (!field_addition_fits(*row, field->type) || field_addition_present(field->additions, *row))
        return ADDITION_BAD;
    switch (row->shape) {
    case AdditionShape::FLAG:
        if (size != 0)
            return ADDITION_BAD;
        field->additions.*row->byte = 1;
        return ADDITION_TAKEN;
    case AdditionShape::NAMED:
        if (size != 1 || !is_named(*row, bytes[0]))
            return ADDITION_BAD;
        field->additions.*row->byte = bytes[0];
        return ADDITION_TAKEN;
    case AdditionShape::COUNT:
        if (size != 1 || bytes[0] == 0 || bytes[0] > row->most)
            return ADDITION_BAD;
        field->additions.*row->byte = bytes[0];
        return ADDITION_TAKEN;
    case AdditionShape::TEXT: {
        const char *text = reinterpret_cast<const char *>(bytes);
        // The size is tested first, so the UTF-8 check and the allocation below see at most the
        // row's limit.
        if (size == 0 || size > row->most || !form_file_is_utf8(text, size))
            return ADDITION_BAD;
        // One byte more for the terminator, which the size in the file does not count.
        char *copy = static_cast<char *>(mem_alloc(size + 1));
        if (copy == nullptr)
            return ADDITION_NO_MEMORY;
        std::memcpy(copy, text, size);
        copy[size] = 0;
        // The check needs a terminated string, so it runs on the copy. The field does not own the
        // copy yet, so a refusal must free it here.
        if (row->check != nullptr && row->check(*field, copy) != nullptr) {
            mem_free(copy);
            return ADDITION_BAD;
        }
        // From here the field owns the copy, until field_additions_free.
        field->additions.*row->text = copy;
        return ADDITION_TAKEN;
    }
    }
    return ADDITION_BAD;
}

void field_additions_write(const FieldAdditions &additions, std::string *out)
{
    uint8_t word[2];
    uint16_t count = 0;
    // The count precedes the entries, so the table is walked twice; both walks must use the same
    // test, or the count would not match the list.
    for (const FieldAdditionInfo &row : field_additions)
        count = static_cast<uint16_t>(count + (field_addition_present(additions, row) ? 1 : 0));
    form_layout_put_word(word, count);
    out->append(reinterpret_cast<const char *>(word), sizeof word);
    for (const FieldAdditionInfo &row : field_additions) {
        if (!field_addition_present(additions, row))
            continue;
        // Stays empty for a FLAG, whose entry is then only its tag and a size of 0. A COUNT of 40
        // for ADD_COLUMNS gives tag 0x8201, size 1 and the byte 40.
        std::string bytes;
        if (row.shape == AdditionShape::TEXT)
            bytes = additions.*row.text;
        else if (row.shape == AdditionShape::NAMED || row.shape == AdditionShape::COUNT)
            bytes = std::string(1, static_cast<char>(additions.*row.byte));
        uint8_t head[FORM_ADDITION_HEAD_SIZE];
        form_layout_put_word(head, row.tag);
        form_layout_put_word(head + 2, static_cast<uint16_t>(bytes.size()));
        out->append(reinterpret_cast<const char *>(head), sizeof head);
        *out += bytes;
    }
}

void field_additions_free(FieldAdditions *additions)
{
    for (const FieldAdditionInfo &row : field_additions) {
        // The other shapes leave the row's text member pointer null, and it must not be applied.
        // Their bytes keep their values.
        if (row.shape != AdditionShape::TEXT)
            continue;
        mem_free(additions->*row.text);
        // Makes the text absent again, so that a second call cannot free it twice.
        additions->*row.text = nullptr;
    }
}

bool form_addition_known(uint16_t tag)
{
    for (const FormAdditionInfo &row : form_additions)
        if (row.tag == tag)
            return true;
    return false;
}

int form_addition_take(FormAdditions *additions, uint16_t tag, const uint8_t *bytes,
                       std::size_t size)
{
    for (const FormAdditionInfo &row : form_additions) {
        if (row.tag != tag)
            continue;
        // The size is tested before bytes[0] is read below.
        if (size != 1 || additions->*row.byte != 0)
            return ADDITION_BAD;
        for (const AdditionName &name : row.names)
            if (name.value == bytes[0]) {
                additions->*row.byte = bytes[0];
                return ADDITION_TAKEN;
            }
        return ADDITION_BAD;
    }
    return ADDITION_UNKNOWN;
}

void form_additions_write(const FormAdditions &additions, std::string *out)
{
    uint16_t count = 0;
    for (const FormAdditionInfo &row : form_additions)
        count = static_cast<uint16_t>(count + (additions.*row.byte != 0 ? 1 : 0));
    uint8_t word[2];
    form_layout_put_word(word, count);
    out->append(reinterpret_cast<const char *>(word), sizeof word);
    for (const FormAdditionInfo &row : form_additions) {
        if (additions.*row.byte == 0)
            continue;
        // Head and value in one array: the tag at 0, the size at 2 and the value at 4, directly
        // after the head.
        uint8_t head[FORM_ADDITION_HEAD_SIZE + 1];
        form_layout_put_word(head, row.tag);
        form_layout_put_word(head + 2, 1);
        head[4] = additions.*row.byte;
        out->append(reinterpret_cast<const char *>(head), sizeof head);
    }
}
