// The one way the toolkit allocates memory that may fail: nothrow, counted, and open to tests that
// make the n-th allocation fail to see the clean-up.
#pragma once

#include <cstddef>

// A block of at least `size` bytes (size 0 counts as 1), or null when memory is short.
void *mem_alloc(std::size_t size);
// Releases a block from mem_alloc; null is ignored.
void mem_free(void *block);

// Tests: the n-th allocation from now (1 = the next) fails, and every one after it succeeds;
// 0 turns failing off.
void mem_fail_nth(long n);
// Allocations made so far, and blocks currently held.
long mem_allocations();
long mem_live_blocks();
