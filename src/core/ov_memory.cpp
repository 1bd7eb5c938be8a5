// Pixel blocks come from the C allocator: its 16-byte guarantee covers every caller, so an
// aligned allocator would only add a second way to free.
#include "core/ov_memory.h"

#include <cstdlib>

#include "engine/logging.h"

void* alloc_with_alignment(size_t size, size_t alignment) {
  void* block = malloc(size);
  ORVANE_ASSERT(alignment <= alignof(std::max_align_t));
  LOG_DEBUG_VERBOSE("size: %zu, alignment: %zu, memory: %p", size, alignment, block);
  return block;
}

void free_with_alignment(void* block) {
  LOG_DEBUG_VERBOSE("memory: %p", block);
  free(block);
}
