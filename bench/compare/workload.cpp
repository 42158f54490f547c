// The harness's workloads: the keys of highlight moves and of typing, the text field's form.
#include "bench/compare/workload.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Picks each key from the remainder of the counter k, so no state is kept between calls and a run
// can resume at any k from zero up. The Session turns typed letters and Backspaces into bytes.
// Separately, a form source is written to a new folder and compiled by running formtool through
// the shell.
VTermKey move_key(int k)
{
    return k % 10 < 5 ? VTERM_KEY_DOWN : VTERM_KEY_UP;
}

uint32_t typed_letter(int k, Letters letters)
{
    if (letters == Letters::beyond_ascii)
        return k % 2 == 0 ? 0xF8 : 0x159; // ø, ř
    return static_cast<uint32_t>('a' + k % 26);
}

std::string typing_key(Session &s, int k, Letters letters)
{
    // With 20 letters a round lasts 40 keys: k = 45 gives 5, the letter f, and k = 65 gives 25, a
    // Backspace.
    int in_round = k % (2 * typed_characters);
    return in_round < typed_characters ? s.typed(typed_letter(in_round, letters))
                                       : s.keys_for(VTERM_KEY_BACKSPACE, 1);
}

std::string text_field_form(const std::string &formtool, std::string *folder_made, bool any_script)
{
    folder_made->clear();
    std::string folder =
        (std::filesystem::temp_directory_path() / "medoffice_field_XXXXXX").string();
    // mkdtemp overwrites the X's in place, so folder holds the real name only afterwards.
    if (mkdtemp(folder.data()) == nullptr)
        return {};
    *folder_made = folder;
    std::string source = folder + "/input.toml";
    std::string form = folder + "/input.CFO";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before formtool reads it.
    std::ofstream(source) << "[form]\nwidth = 40\nheight = 4\ncolour = \"black on light grey\"\n"
                             "[[field]]\ntype = \"text\"\ncol = 2\nrow = 1\nvalue = \"Surname\"\n"
                             "flags = [\"protected\"]\n"
                             "[[field]]\nname = \"surname\"\ntype = \"text\"\ncol = 2\nrow = 2\n"
                             "width = 34\ncolour = \"white on blue\"\n";
    std::string command = "'" + formtool + "' compile '" + source + "' -o '" + form + "'" +
                          (any_script ? " --version 2" : "");
    // On failure *folder_made stays set, so the caller can still remove the folder.
    if (std::system(command.c_str()) != 0)
        return {};
    return form;
}
