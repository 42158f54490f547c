// Fuzz target: a form file through its source, in either text mode. For every file that the
// reader loads, the dump holds no control character, compiles, and the compiled file loads to the
// same form, field by field and value by value; dumped again, the compiled file gives a source
// that compiles to its very bytes, as does the dump in ASCII. Nothing is left allocated.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "form_source/form_source.h"
#include "forms/form.h"
#include "forms/form_file.h"
#include "fuzz/fuzz_check.h"
#include "tests/form_round_trip.h"
#include "ui/mem.h"
#include "ui/text.h"
#include "ui/virtual_console.h"

namespace
{

// Reads the bytes as a form file: with the date words resolved as the program does, or stored.
bool read(const std::string &bytes, Form *form, bool stored)
{
    int fd = memfd_create("form", 0);
    FUZZ_REQUIRE(fd >= 0, "memfd_create");
    FUZZ_REQUIRE(bytes.empty() ||
                     write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                 "write");
    std::FILE *file = fdopen(fd, "rb");
    FUZZ_REQUIRE(file != nullptr, "fdopen");
    FormFileError error{};
    int result =
        stored ? form_file_read_stored(file, form, &error) : form_file_read(file, form, &error);
    std::fclose(file);
    return result == 1;
}

std::string dump(const std::string &bytes, bool ascii_only = false)
{
    Form form{};
    FUZZ_REQUIRE(read(bytes, &form, true), "a loadable file is not read with its stored dates");
    std::string text = form_source_dump(&form, ascii_only);
    form_free(&form);
    return text;
}

std::string compile(const std::string &text)
{
    std::string bytes, errors;
    FUZZ_REQUIRE(form_source_compile(text, "dump.toml", &bytes, &errors) == 1, errors + text);
    return bytes;
}

// The round trip of one file that the reader loads in the mode of the moment.
void round_trip(const std::string &bytes)
{
    Form original{};
    if (read(bytes, &original, false)) {
        const std::string text = dump(bytes);
        FUZZ_REQUIRE(!holds_controls(text), text);
        const std::string compiled = compile(text);
        Form again{};
        FUZZ_REQUIRE(read(compiled, &again, false), "the compiled dump does not load\n" + text);
        const std::string difference = form_difference(original, again);
        FUZZ_REQUIRE(difference.empty(), difference + "\n" + text);
        FUZZ_REQUIRE(compile(dump(compiled)) == compiled, text);
        FUZZ_REQUIRE(compile(dump(bytes, true)) == compiled, dump(bytes, true));
        form_free(&again);
        form_free(&original);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        vconsole_start(80, 25);
        vconsole_set_date(15, 6, 1996);
        return true;
    }();
    (void)started;

    const long live = mem_live_blocks();
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    for (TextMode mode : {TEXT_CP437, TEXT_UTF8}) {
        text_set_mode(mode);
        round_trip(bytes);
    }
    text_set_mode(TEXT_CP437);
    FUZZ_REQUIRE(mem_live_blocks() == live, "blocks left allocated");
    return 0;
}
