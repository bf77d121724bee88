// The library allocator: zero-filled blocks below 4 GiB, exhaustion reported
// through OutOfMemory.  The C exports Malloc, Realloc, Free and Strdup
// (kavrel.h) are thin wrappers on these in exports/.  Script-visible objects (tasks, PAR files, variables,
// arrays, memory blocks) come from here so that their addresses fit in the
// 32-bit values scripts hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "kavrel.h"

namespace kavrel::base {

// A zero-filled block of size bytes below 4 GiB (Malloc).  When memory is
// short: OutOfMemory, which runs the thread's error handler (in a task that
// raises the end signal), then null if the handler returns.
void* Allocate(uint32_t size);
// Resizes a block (Realloc): in place when it fits, else moved; bytes it
// grows by read as 0.  Null block: Allocate.  A block that is not ours gives
// null; memory short as for Allocate, the old block left as it was.
void* Reallocate(void* block, uint32_t size);
// Releases a block (Free); null and blocks that are not ours are ignored.
void Deallocate(void* block);
// A Malloc copy of text, null taken as "" (Strdup).
char* DuplicateText(const char* text);

// A pointer from this allocator (or any low region) as the 32-bit value a
// script sees, and back.  Asserts that the address really fits.
uint32_t ToScriptAddress(const void* p);
inline void* FromScriptAddress(uint32_t a) { return reinterpret_cast<void*>(static_cast<uintptr_t>(a)); }

// Blocks handed out by Malloc and Realloc so far (benchmarks count them).
uint64_t AllocationCount();

// Usable size of a block from Malloc or Realloc: the size asked for.
size_t BlockCapacity(const void* block);

// Base for classes whose objects scripts can address: new and delete go
// through Allocate and Deallocate, so the objects start zero-filled and low.
// A standard allocator on Malloc: containers held by low objects keep their
// storage low too (and out of the leak checker's sight, like the objects).
template <class T>
struct LowAllocator {
  using value_type = T;
  LowAllocator() = default;
  template <class U>
  LowAllocator(const LowAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > UINT32_MAX / sizeof(T)) throw std::bad_alloc();
    auto* p = static_cast<T*>(Allocate(static_cast<uint32_t>(n * sizeof(T))));
    if (!p) throw std::bad_alloc();
    return p;
  }
  void deallocate(T* p, size_t) { Deallocate(p); }
  friend bool operator==(const LowAllocator&, const LowAllocator&) { return true; }
};
template <class T>
using LowVector = std::vector<T, LowAllocator<T>>;

struct LowAllocated {
  static void* operator new(size_t size) { return Allocate(static_cast<uint32_t>(size)); }
  static void operator delete(void* p) { Deallocate(p); }
};

}  // namespace kavrel::base
