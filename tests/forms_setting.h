// The FORMS variable for tests that point it somewhere else: set_forms() changes it, and a
// SavedForms (a fixture member) puts it back as it stood before the test.
#pragma once

#include <cstdlib>
#include <string>

// Sets FORMS to value; a null value unsets it.
inline void set_forms(const char *value)
{
    if (value == nullptr)
        unsetenv("FORMS");
    else
        setenv("FORMS", value, 1);
}

// FORMS as it stood when this was made, set again (or unset) when it goes.
class SavedForms
{
  public:
    SavedForms()
    {
        const char *old = std::getenv("FORMS");
        had_ = old != nullptr;
        old_ = old != nullptr ? old : "";
    }
    ~SavedForms() { set_forms(had_ ? old_.c_str() : nullptr); }
    SavedForms(const SavedForms &) = delete;
    SavedForms &operator=(const SavedForms &) = delete;

  private:
    bool had_ = false; // FORMS was set, to old_
    std::string old_;
};
