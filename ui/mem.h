// The one way the toolkit allocates memory that may fail: nothrow, counted, and open to tests that
// make the n-th allocation fail to see the clean-up; and memory that start-up used given back.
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

// Gives back to the system what start-up used and no longer needs: the heap's free pages and the
// stack below the caller (see mem_release_stack). For a program to call once its first screen is
// up and its files are read, so that each running copy holds only the memory it goes on using.
void mem_release_unused();
// The stack's pages below the caller's frame go back to the system; they come back zeroed when
// the stack grows there again. Only the process's own stack mapping is touched.
void mem_release_stack();
