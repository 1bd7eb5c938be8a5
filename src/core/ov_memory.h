// The allocation behind texture and image pixel blocks. Any thread.
#pragma once

#include <cstddef>

// A block aligned to at least `alignment` bytes (callers ask for 16, which the C allocator
// guarantees), or null. Freed with free_with_alignment.
void* alloc_with_alignment(size_t size, size_t alignment);
void free_with_alignment(void* block);
