// Counted nothrow allocation with an injectable failure, for the toolkit's buffers and records.
#include "ui/mem.h"

#include <cstdlib>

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
