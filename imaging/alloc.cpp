// The library allocator (Malloc, Realloc, Free, Strdup).
//
// Blocks are carved from arenas that the platform reserves below 4 GiB.  Each
// block has an 16-byte header holding its size class; small blocks come from
// per-class free lists (powers of two from 16 bytes to 1 MiB), larger ones get
// a region of their own.  One lock serialises all callers: allocation is
// rare on the hot paths of the interpreter.
#include "imaging/alloc.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>

#include "platform/platform.h"

namespace kavrel::imaging {

namespace {

constexpr size_t kHeader = 16;
constexpr int kMinShift = 4;    // 16 bytes
constexpr int kMaxShift = 20;   // 1 MiB; larger blocks get their own region
constexpr size_t kArenaSize = size_t{64} << 20;
constexpr uint32_t kLargeClass = 0xFFu;
constexpr uint32_t kLiveMark = 0x4B564D41u;  // "AMVK"

struct Header {
  uint32_t mark;       // kLiveMark while the block is handed out
  uint32_t sizeClass;  // shift, or kLargeClass
  uint64_t regionSize; // large blocks: size of their region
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

void* AllocateLocked(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  size_t total = size + kHeader;
  if (total > (size_t{1} << kMaxShift)) {
    size_t regionSize = (total + 4095) & ~size_t{4095};
    void* region = platform::ReserveLow(regionSize);
    if (!region) return nullptr;
    auto* h = static_cast<Header*>(region);
    h->mark = kLiveMark;
    h->sizeClass = kLargeClass;
    h->regionSize = regionSize;
    return static_cast<char*>(region) + kHeader;
  }
  int shift = ClassFor(total);
  size_t blockSize = size_t{1} << shift;
  char* raw;
  if (FreeNode* node = freeLists[shift]) {
    freeLists[shift] = node->next;
    raw = reinterpret_cast<char*>(node);
    std::memset(raw, 0, blockSize);
  } else {
    if (arenaNext == nullptr || static_cast<size_t>(arenaEnd - arenaNext) < blockSize) {
      // The rest of the old arena is abandoned; it is small next to a new one.
      void* arena = platform::ReserveLow(kArenaSize);
      if (!arena) return nullptr;
      arenaNext = static_cast<char*>(arena);
      arenaEnd = arenaNext + kArenaSize;
    }
    raw = arenaNext;  // fresh arena memory is already zero
    arenaNext += blockSize;
  }
  auto* h = reinterpret_cast<Header*>(raw);
  h->mark = kLiveMark;
  h->sizeClass = static_cast<uint32_t>(shift);
  h->regionSize = 0;
  return raw + kHeader;
}

void FreeLocked(void* block) {
  Header* h = HeaderOf(block);
  // A block that is not ours, or freed twice, is left alone instead of
  // corrupting the free lists.
  if (h->mark != kLiveMark) return;
  h->mark = 0;
  if (h->sizeClass == kLargeClass) {
    platform::ReleaseLow(h, h->regionSize);
    return;
  }
  const uint32_t sizeClass = h->sizeClass;
  if (sizeClass < kMinShift || sizeClass > kMaxShift) return;
  // The link overwrites the header, so the class is read before.
  auto* node = reinterpret_cast<FreeNode*>(h);
  node->next = freeLists[sizeClass];
  freeLists[sizeClass] = node;
}

}  // namespace

uint32_t ToScriptAddress(const void* p) {
  auto a = reinterpret_cast<uintptr_t>(p);
  assert(a <= 0xFFFFFFFFu && "script-visible object outside the low region");
  return static_cast<uint32_t>(a);
}

uint64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

size_t BlockCapacity(const void* block) {
  const Header* h = reinterpret_cast<const Header*>(static_cast<const char*>(block) - kHeader);
  if (h->sizeClass == kLargeClass) return h->regionSize - kHeader;
  return (size_t{1} << h->sizeClass) - kHeader;
}

}  // namespace kavrel::imaging

using namespace kavrel::imaging;

extern "C" {

KAVREL_API void* KAVREL_CALL Malloc(uint32_t size) {
  void* p;
  {
    std::lock_guard<std::mutex> guard(heapLock);
    p = AllocateLocked(size);
  }
  if (!p) outofmemory(static_cast<int32_t>(size));
  return p;
}

KAVREL_API void* KAVREL_CALL Realloc(void* block, uint32_t size) {
  if (!block) return Malloc(size);
  if (HeaderOf(block)->mark != kLiveMark) return nullptr;
  size_t capacity = BlockCapacity(block);
  if (size <= capacity) return block;
  void* fresh;
  {
    std::lock_guard<std::mutex> guard(heapLock);
    fresh = AllocateLocked(size);
    if (fresh) {
      std::memcpy(fresh, block, capacity);
      FreeLocked(block);
    }
  }
  if (!fresh) outofmemory(static_cast<int32_t>(size));
  return fresh;
}

KAVREL_API void KAVREL_CALL Free(void* block) {
  if (!block) return;
  std::lock_guard<std::mutex> guard(heapLock);
  FreeLocked(block);
}

KAVREL_API char* KAVREL_CALL Strdup(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(Malloc(static_cast<uint32_t>(n + 1)));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

}  // extern "C"
