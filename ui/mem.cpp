// Counted nothrow allocation with an injectable failure, for the toolkit's buffers and records;
// start-up's memory given back.
#include "ui/mem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
long allocations = 0;
long live_blocks = 0;
long fail_at = 0; // allocation number that fails; 0 for none
} // namespace

void *mem_alloc(std::size_t size)
{
    ++allocations;
    if (fail_at != 0 && allocations == fail_at) {
        fail_at = 0;
        return nullptr;
    }
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr)
        ++live_blocks;
    return block;
}

void mem_free(void *block)
{
    if (block == nullptr)
        return;
    --live_blocks;
    std::free(block);
}

void mem_fail_nth(long n)
{
    fail_at = n > 0 ? allocations + n : 0;
}

long mem_allocations()
{
    return allocations;
}

long mem_live_blocks()
{
    return live_blocks;
}

void mem_release_unused()
{
    malloc_trim(0);
    mem_release_stack();
}

// Not inlined, so that its own frame lies below the caller's.
[[gnu::noinline]] void mem_release_stack()
{
    FILE *maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return;
    // A line is "low-high perms offset dev inode name"; the stack has inode 0 and its own name.
    unsigned long low = 0, high = 0, inode = 0;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps) != nullptr) {
        int name_at = 0;
        found = std::sscanf(line, "%lx-%lx %*s %*x %*x:%*x %lu %n", &low, &high, &inode,
                            &name_at) == 3 &&
                inode == 0 && std::strcmp(line + name_at, "[stack]\n") == 0;
    }
    std::fclose(maps);
    // A page below this frame's own variables is left for the frame itself and madvise's call.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t end = (reinterpret_cast<uintptr_t>(line) - page) & ~(page - 1);
    if (found && low < end && end <= high)
        madvise(reinterpret_cast<void *>(low), end - low, MADV_DONTNEED);
}
