// Fuzz target: form sources of arbitrary text. Compiling never crashes, never runs the parser
// out of stack (too large or too deep a source is refused before parsing) and reports every
// mistake and warning on lines without control characters. A compiled file of either version is
// read back (its date words as stored, in each text mode that reads it) and its dump compiles to
// the very same bytes.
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

namespace
{

// The dump of the compiled bytes, read with their date words as stored in the text mode of the
// moment.
std::string dump(const std::string &bytes)
{
    int fd = memfd_create("form", 0);
    FUZZ_REQUIRE(fd >= 0, "memfd_create");
    FUZZ_REQUIRE(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                 "write");
    std::FILE *file = fdopen(fd, "rb");
    FUZZ_REQUIRE(file != nullptr, "fdopen");
    Form form{};
    FormFileError error{};
    int result = form_file_read_stored(file, &form, &error);
    std::fclose(file);
    FUZZ_REQUIRE(result == 1, "a compiled file is refused: " + form_source_refusal(error));
    std::string text = form_source_dump(&form);
    form_free(&form);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const long live = mem_live_blocks();
    const std::string source(reinterpret_cast<const char *>(data), size);
    std::string bytes = "untouched", errors, warnings;
    int result = form_source_compile(source, "fuzz.toml", &bytes, &errors, &warnings);
    FUZZ_REQUIRE(!holds_controls(errors) && !holds_controls(warnings), errors + warnings);
    if (result == 1) {
        // Read back in UTF-8, which reads both versions, and a first version in code page 437.
        for (TextMode mode : {TEXT_UTF8, TEXT_CP437}) {
            if (mode == TEXT_CP437 && bytes[0] != 'T')
                break;
            text_set_mode(mode);
            const std::string text = dump(bytes);
            std::string again, again_errors;
            FUZZ_REQUIRE(form_source_compile(text, "dump.toml", &again, &again_errors) == 1,
                         again_errors + text);
            FUZZ_REQUIRE(again == bytes, text);
        }
        text_set_mode(TEXT_CP437);
    } else {
        FUZZ_REQUIRE(result == 2 && !errors.empty() && bytes == "untouched", errors);
    }
    FUZZ_REQUIRE(mem_live_blocks() == live, "blocks left allocated");
    return 0;
}
