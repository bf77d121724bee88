// The library allocator: zero-filled low blocks, resizing, null handling.
#include "base/alloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kavrel::base {
namespace {

// Checks the allocator through its public calls: Malloc, Realloc, Strdup and Free. The tests fill
// blocks with a pattern before freeing them, so a block handed out again uncleared would show.
// Others compare addresses to see that freed blocks come back, and come back once. The death tests
// are built only under AddressSanitizer.
TEST(Allocator, BlocksAreZeroFilledAndBelowFourGiB) {
  for (uint32_t size : {0u, 1u, 15u, 16u, 100u, 4096u, 1u << 20, 3u << 20}) {
    auto* p = static_cast<uint8_t*>(Malloc(size));
    ASSERT_NE(p, nullptr) << size;
    // The end of the block may touch 4 GiB exactly, as the last byte then still lies below it.
    // Size 0 must also give a real pointer.
    EXPECT_LE(reinterpret_cast<uintptr_t>(p) + size, 0x100000000ull) << size;
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
    std::memset(p, 0xAB, size);
    Free(p);
  }
}

TEST(Allocator, ReusedBlocksAreZeroFilledAgain) {
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i) {
    void* p = Malloc(200);
    std::memset(p, 0xCD, 200);
    blocks.push_back(p);
  }
  // All 64 dirty blocks are freed together, so the next round has used blocks to draw on.
  for (void* p : blocks) Free(p);
  for (int i = 0; i < 64; ++i) {
    auto* p = static_cast<uint8_t*>(Malloc(200));
    for (int j = 0; j < 200; ++j) ASSERT_EQ(p[j], 0);
    Free(p);
  }
}

TEST(Allocator, ReallocKeepsContents) {
  auto* p = static_cast<char*>(Malloc(10));
  // Ten bytes are the nine letters and their NUL, so the string checks also prove that the
  // terminator was moved.
  std::memcpy(p, "abcdefghi", 10);
  p = static_cast<char*>(Realloc(p, 5000));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abcdefghi");
  p = static_cast<char*>(Realloc(p, 3u << 20));
  EXPECT_STREQ(p, "abcdefghi");
  Free(p);
  Free(nullptr);
  char* s = Strdup("kavrel");
  EXPECT_STREQ(s, "kavrel");
  Free(s);
}

TEST(Allocator, FreedBlocksAreReused) {
  for (uint32_t size : {1u, 100u, 5000u}) {
    void* a = Malloc(size);
    Free(a);
    void* b = Malloc(size);
    EXPECT_EQ(a, b) << size;
    Free(b);
  }
}

TEST(Allocator, DoubleFreeIsHarmless) {
  void* a = Malloc(32);
  Free(a);
  Free(a);
  void* b = Malloc(32);
  void* c = Malloc(32);
  // A block entered twice in a free list would be handed out twice, making b and c equal.
  EXPECT_NE(b, c);
  Free(b);
  Free(c);
}

}  // namespace
}  // namespace kavrel::base

#if defined(__SANITIZE_ADDRESS__)
namespace kavrel::base {
namespace {

// Under AddressSanitizer the bytes past a block and freed blocks are
// poisoned: overruns and use after Free are reported.
TEST(AllocatorDeathTest, OverrunsAndUseAfterFreeAreCaught) {
  EXPECT_DEATH(
      {
        auto* volatile p = static_cast<char*>(Malloc(10));
        p[10] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* volatile p = static_cast<char*>(Malloc(3000));
        Free(p);
        p[0] = 1;
      },
      "use-after-poison");
  // Shrinking must poison the tail that is given up: byte 40 was valid before the Realloc and is
  // the first one past the block after it.
  EXPECT_DEATH(
      {
        auto* volatile p = static_cast<char*>(Malloc(100));
        p = static_cast<char*>(Realloc(p, 40));
        p[40] = 1;
      },
      "use-after-poison");
}

}  // namespace
}  // namespace kavrel::base
#endif
