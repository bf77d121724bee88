// The library allocator (Allocate, Reallocate, Deallocate, DuplicateText).
//
// Blocks are carved from arenas that the platform reserves below 4 GiB.  Each
// block has an 16-byte header holding its size class; small blocks come from
// per-class free lists (powers of two from 16 bytes to 1 MiB), larger ones get
// a region of their own.  One lock serialises all callers: allocation is
// rare on the hot paths of the interpreter.
//
// Under AddressSanitizer the bytes of a block past the size asked for, and
// whole freed blocks, are poisoned, so that overruns and use after Free in
// these blocks are caught as they are in the system heap's.
#include "base/alloc.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>

#include "base/errors.h"
#include "platform/platform.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREL_ALLOC_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KAVREL_ALLOC_ASAN 1
#endif
#ifdef KAVREL_ALLOC_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
// The leak checker does not know our regions: without them as root regions,
// an object that only a low block holds (a task's sound state, its
// animation player) would look leaked while the block lives.
#define WATCH_ROOTS(p, n) __lsan_register_root_region((p), (n))
#define UNWATCH_ROOTS(p, n) __lsan_unregister_root_region((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#define WATCH_ROOTS(p, n) ((void)(p), (void)(n))
#define UNWATCH_ROOTS(p, n) ((void)(p), (void)(n))
#endif

namespace kavrel::base {

namespace {

constexpr size_t kHeader = 16;
constexpr int kMinShift = 4;    // 16 bytes
constexpr int kMaxShift = 20;   // 1 MiB; larger blocks get their own region
constexpr size_t kArenaSize = size_t{64} << 20;
constexpr uint32_t kLargeClass = 0xFFu;
constexpr uint32_t kLiveMark = 0x4B564D41u;  // "AMVK"

struct Header {
  uint32_t mark;         // kLiveMark while the block is handed out
  uint32_t sizeClass;    // shift, or kLargeClass
  uint32_t size;         // the size asked for
  uint32_t regionPages;  // large blocks: size of their region in 4 KiB pages
};
static_assert(sizeof(Header) == kHeader);

struct FreeNode {
  FreeNode* next;
};

std::mutex heapLock;
std::atomic<uint64_t> allocations{0};
FreeNode* freeLists[kMaxShift + 1] = {};
char* arenaNext = nullptr;
char* arenaEnd = nullptr;

int ClassFor(size_t total) {
  int shift = kMinShift;
  while ((size_t{1} << shift) < total) ++shift;
  return shift;
}

Header* HeaderOf(void* block) { return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader); }

// Bytes a block can hold without moving.
size_t ClassCapacity(const Header* h) {
  if (h->sizeClass == kLargeClass) return size_t{h->regionPages} * 4096 - kHeader;
  return (size_t{1} << h->sizeClass) - kHeader;
}

void* AllocateLocked(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  size_t total = size + kHeader;
  if (total > (size_t{1} << kMaxShift)) {
    size_t regionSize = (total + 4095) & ~size_t{4095};
    if (regionSize / 4096 > UINT32_MAX) return nullptr;
    void* region = platform::ReserveLow(regionSize);
    if (!region) return nullptr;
    WATCH_ROOTS(region, regionSize);
    auto* h = static_cast<Header*>(region);
    h->mark = kLiveMark;
    h->sizeClass = kLargeClass;
    h->size = static_cast<uint32_t>(size);
    h->regionPages = static_cast<uint32_t>(regionSize / 4096);
    POISON(static_cast<char*>(region) + total, regionSize - total);
    return static_cast<char*>(region) + kHeader;
  }
  int shift = ClassFor(total);
  size_t blockSize = size_t{1} << shift;
  char* raw;
  if (FreeNode* node = freeLists[shift]) {
    raw = reinterpret_cast<char*>(node);
    UNPOISON(raw, blockSize);
    freeLists[shift] = node->next;
    std::memset(raw, 0, blockSize);
  } else {
    if (arenaNext == nullptr || static_cast<size_t>(arenaEnd - arenaNext) < blockSize) {
      // The rest of the old arena is abandoned; it is small next to a new one.
      void* arena = platform::ReserveLow(kArenaSize);
      if (!arena) return nullptr;
      WATCH_ROOTS(arena, kArenaSize);
      arenaNext = static_cast<char*>(arena);
      arenaEnd = arenaNext + kArenaSize;
      POISON(arenaNext, kArenaSize);
    }
    raw = arenaNext;  // fresh arena memory is already zero
    arenaNext += blockSize;
    UNPOISON(raw, blockSize);
  }
  auto* h = reinterpret_cast<Header*>(raw);
  h->mark = kLiveMark;
  h->sizeClass = static_cast<uint32_t>(shift);
  h->size = static_cast<uint32_t>(size);
  h->regionPages = 0;
  POISON(raw + total, blockSize - total);
  return raw + kHeader;
}

void FreeLocked(void* block) {
  Header* h = HeaderOf(block);
  // A block that is not ours, or freed twice, is left alone instead of
  // corrupting the free lists.
  if (h->mark != kLiveMark) return;
  h->mark = 0;
  if (h->sizeClass == kLargeClass) {
    size_t regionSize = size_t{h->regionPages} * 4096;
    UNPOISON(h, regionSize);  // the address range may be mapped again by others
    UNWATCH_ROOTS(h, regionSize);
    platform::ReleaseLow(h, regionSize);
    return;
  }
  const uint32_t sizeClass = h->sizeClass;
  if (sizeClass < kMinShift || sizeClass > kMaxShift) return;
  // The link overwrites the header, so the class is read before.
  auto* node = reinterpret_cast<FreeNode*>(h);
  node->next = freeLists[sizeClass];
  freeLists[sizeClass] = node;
  POISON(static_cast<char*>(block), (size_t{1} << sizeClass) - kHeader);
}

}  // namespace

uint32_t ToScriptAddress(const void* p) {
  auto a = reinterpret_cast<uintptr_t>(p);
  assert(a <= 0xFFFFFFFFu && "script-visible object outside the low region");
  return static_cast<uint32_t>(a);
}

uint64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

size_t BlockCapacity(const void* block) {
  return reinterpret_cast<const Header*>(static_cast<const char*>(block) - kHeader)->size;
}


void* Allocate(uint32_t size) {
  void* p;
  {
    std::lock_guard<std::mutex> guard(heapLock);
    p = AllocateLocked(size);
  }
  if (!p) OutOfMemory(static_cast<int32_t>(size));
  return p;
}

void* Reallocate(void* block, uint32_t size) {
  if (!block) return Allocate(size);
  void* fresh;
  {
    std::lock_guard<std::mutex> guard(heapLock);
    Header* h = HeaderOf(block);
    if (h->mark != kLiveMark) return nullptr;
    size_t capacity = ClassCapacity(h);
    if (size <= capacity) {
      // It fits where it is: only the accessible part changes.  Bytes it
      // grows by read as 0, as they do in a block that moves.
      uint32_t old = h->size;
      h->size = size;
      UNPOISON(block, size);
      POISON(static_cast<char*>(block) + size, capacity - size);
      if (size > old) std::memset(static_cast<char*>(block) + old, 0, size - old);
      return block;
    }
    fresh = AllocateLocked(size);
    if (fresh) {
      std::memcpy(fresh, block, h->size);
      FreeLocked(block);
    }
  }
  if (!fresh) OutOfMemory(static_cast<int32_t>(size));
  return fresh;
}

void Deallocate(void* block) {
  if (!block) return;
  std::lock_guard<std::mutex> guard(heapLock);
  FreeLocked(block);
}

char* DuplicateText(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(Allocate(static_cast<uint32_t>(n + 1)));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace kavrel::base
