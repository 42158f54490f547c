// The text mode of a test (ui/text.h): TEXT_UTF8 while a Utf8Mode lives, TEXT_CP437 again after,
// also when an assertion ends the test early.
#pragma once

#include "ui/text.h"

struct Utf8Mode {
    Utf8Mode() { text_set_mode(TEXT_UTF8); }
    ~Utf8Mode() { text_set_mode(TEXT_CP437); }
    Utf8Mode(const Utf8Mode &) = delete;
    Utf8Mode &operator=(const Utf8Mode &) = delete;
};
