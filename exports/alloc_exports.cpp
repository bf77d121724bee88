// The allocator exports: Malloc, Realloc, Free, Strdup.  A block that cannot
// be had is reported through outofmemory, whose error handler ends the
// thread's newest task by its end signal: the export catches it, marks that
// task as ended and returns null.
#include <cstdint>

#include "base/alloc.h"
#include "exports/boundary.h"
#include "kavrel.h"

namespace base = kavrel::base;
using kavrel::exports::Guarded;
using kavrel::exports::NewestTask;

extern "C" {

// ---------------------------------------------------------------------------
// Malloc: a zero-filled block below 4 GiB, null when memory is short
// ---------------------------------------------------------------------------

KAVREL_API void* KAVREL_CALL Malloc(uint32_t size) {
  return Guarded(NewestTask(), static_cast<void*>(nullptr), [&] { return base::Allocate(size); });
}

// ---------------------------------------------------------------------------
// Realloc: resizes a block, null when memory is short (the block stays)
// ---------------------------------------------------------------------------

KAVREL_API void* KAVREL_CALL Realloc(void* block, uint32_t size) {
  return Guarded(NewestTask(), static_cast<void*>(nullptr), [&] { return base::Reallocate(block, size); });
}

// ---------------------------------------------------------------------------
// Free: releases a block; reports nothing, so it needs no guard
// ---------------------------------------------------------------------------

KAVREL_API void KAVREL_CALL Free(void* block) { base::Deallocate(block); }

// ---------------------------------------------------------------------------
// Strdup: a Malloc copy of the text, null when memory is short
// ---------------------------------------------------------------------------

KAVREL_API char* KAVREL_CALL Strdup(const char* text) {
  return Guarded(NewestTask(), static_cast<char*>(nullptr), [&] { return base::DuplicateText(text); });
}

}  // extern "C"
