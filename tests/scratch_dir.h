// A scratch folder for tests that write files: made fresh under /tmp, and removed with all it
// holds when it goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class ScratchDir
{
  public:
    ScratchDir()
    {
        char pattern[] = "/tmp/medoffice_test_XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "no scratch folder could be made";
    }
    ~ScratchDir()
    {
        if (path_.empty())
            return;
        std::string command = "rm -rf '" + path_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    // The path of a file in the folder.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_; // "/tmp/medoffice_test_XXXXXX", made by mkdtemp
};
