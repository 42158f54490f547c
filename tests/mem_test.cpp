// The memory start-up used, given back: the stack's pages below the caller go, the caller's own
// frame keeps its contents.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "ui/mem.h"

namespace
{

// The resident kB of the process's stack mapping, from /proc/self/smaps; -1 when not found.
long stack_rss_kb()
{
    std::FILE *smaps = std::fopen("/proc/self/smaps", "r");
    if (smaps == nullptr)
        return -1;
    char line[256];
    bool in_stack = false;
    long kb = -1;
    while (kb < 0 && std::fgets(line, sizeof line, smaps) != nullptr) {
        if (std::strstr(line, "[stack]") != nullptr)
            in_stack = true;
        else if (in_stack)
            std::sscanf(line, "Rss: %ld kB", &kb);
    }
    std::fclose(smaps);
    return kb;
}

// Touches about 16 kB of stack a level, as the terminfo reader's buffers do.
[[gnu::noinline]] int touch_stack(int levels)
{
    volatile unsigned char buffer[16 * 1024];
    for (std::size_t i = 0; i < sizeof buffer; i += 512)
        buffer[i] = static_cast<unsigned char>(levels);
    return levels == 0 ? buffer[0] : touch_stack(levels - 1) + buffer[512];
}

TEST(Mem, ReleasedStackGoesBackAndTheCallersFrameStays)
{
    volatile unsigned char frame[8 * 1024];
    for (std::size_t i = 0; i < sizeof frame; ++i)
        frame[i] = static_cast<unsigned char>(i * 7 + 1);
    touch_stack(16);
    long touched = stack_rss_kb();
    ASSERT_GE(touched, 256) << "the stack was not touched as deep as expected";

    mem_release_stack();
    long after = stack_rss_kb();
    EXPECT_LE(after, touched - 200) << "touched " << touched << " kB, after " << after << " kB";
    for (std::size_t i = 0; i < sizeof frame; ++i)
        ASSERT_EQ(frame[i], static_cast<unsigned char>(i * 7 + 1)) << "at " << i;

    // The stack grows there again as before.
    EXPECT_EQ(touch_stack(16), 16 * 17 / 2);
}

} // namespace
