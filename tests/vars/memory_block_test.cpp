// Memory blocks through their exports: loading, the stored name, bitmaps in
// plain and packed form, and handle checks with stale and garbage handles.
#include "vars/memory_block.h"

#include <gtest/gtest.h>

#include "tests/support/library_test.h"
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavrel.h"
#include "tools/kvpack/packed_file.h"

namespace kavrel::vars {
namespace {

namespace fs = std::filesystem;

// Checks memory blocks through the exported functions, using small files written to the fixture's
// directory. A block is created from a path, queried through its handle and released with
// FreeMemoryBlock; a bitmap obtained from it goes back through memoryFreeBitmap together with the
// handle of its block. The last test passes handles that are not live blocks to the same functions
// and expects zero, null or no effect.
class MemoryBlockTest : public kavrel::testing::LibraryTest {};

TEST_F(MemoryBlockTest, HoldsTheFileAndItsName) {
  // The explicit length 5 keeps the NUL and the two letters after it; without it the string would
  // end at "ab".
  std::string path = Write("data.bin", std::string("ab\0cd", 5));
  void* b = CreateMemoryBlock(path.c_str(), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(isMemoryBlock(b), 1);
  EXPECT_EQ(isArray(b), 0);
  // The carriage return at index 5 is extra and not counted in the length.
  EXPECT_EQ(memoryGetLength(b), 5);
  auto* content = static_cast<const uint8_t*>(memoryGetAddress(b));
  EXPECT_EQ(std::memcmp(content, "ab\0cd", 5), 0);
  EXPECT_EQ(content[5], 13);  // the carriage return after the content
  EXPECT_STREQ(memoryGetFileName(b), path.c_str());
  FreeMemoryBlock(b);
  EXPECT_EQ(isMemoryBlock(b), 0);
  EXPECT_EQ(CreateMemoryBlock((dir_ / "missing").string().c_str(), 0), nullptr);
}

TEST_F(MemoryBlockTest, LongNamesAreCutTo255Characters) {
  std::string name(300, 'n');
  std::string path = Write("short.bin", "x");
  // A name longer than the field: the link's own name is long, the target short.
  std::string longPath = (dir_ / name.substr(0, 200)).string();
  // The link is named with 200 characters, since common file systems limit one name to 255.
  fs::create_symlink(path, longPath);
  void* b = CreateMemoryBlock(longPath.c_str(), 0);
  ASSERT_NE(b, nullptr);
  // The stored name is the path that was asked for, not the link's target. With a directory path
  // of 20 characters the whole is 20 + 1 + 200 = 221 and kept complete; anything above 255 is cut
  // to 255.
  EXPECT_EQ(std::strlen(memoryGetFileName(b)), std::min<size_t>(longPath.size(), 255));
  FreeMemoryBlock(b);
}

TEST_F(MemoryBlockTest, BitmapsPlainCopiedAndPacked) {
  std::string bitmap = "BM" + std::string(60, '\x11');
  void* plain = CreateMemoryBlock(Write("plain.bmp", bitmap).c_str(), 0);
  ASSERT_NE(plain, nullptr);
  // Without the copy flag a plain block hands out its own content, so this pointer is valid only
  // as long as the block.
  EXPECT_EQ(memoryGetBitmap(plain, 0), memoryGetAddress(plain));
  void* copy = memoryGetBitmap(plain, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, memoryGetAddress(plain));
  EXPECT_EQ(std::memcmp(copy, bitmap.data(), bitmap.size()), 0);
  memoryFreeBitmap(plain, copy);
  memoryFreeBitmap(plain, memoryGetAddress(plain));  // the content itself stays
  EXPECT_EQ(static_cast<const char*>(memoryGetAddress(plain))[0], 'B');

  // A block kept packed (flag 16) gives its picture unpacked.
  std::vector<uint8_t> raw(bitmap.begin(), bitmap.end());
  std::vector<uint8_t> packed = kvpack::MakePackedFile(raw);
  std::string packedBytes(packed.begin(), packed.end());
  void* kept = CreateMemoryBlock(Write("packed.bmp", packedBytes).c_str(), 16);
  ASSERT_NE(kept, nullptr);
  // The length is that of the packed bytes, which shows that loading did not unpack them.
  EXPECT_EQ(memoryGetLength(kept), static_cast<int32_t>(packed.size()));
  void* unpacked = memoryGetBitmap(kept, 0);
  ASSERT_NE(unpacked, nullptr);
  // Even without the copy flag the picture is a separate buffer here, because the block itself
  // holds only packed data. It is released before its block.
  EXPECT_NE(unpacked, memoryGetAddress(kept));
  EXPECT_EQ(std::memcmp(unpacked, bitmap.data(), bitmap.size()), 0);
  memoryFreeBitmap(kept, unpacked);

  void* text = CreateMemoryBlock(Write("text.txt", "no picture").c_str(), 0);
  EXPECT_EQ(memoryGetBitmap(text, 0), nullptr);
  EXPECT_EQ(memoryGetBitmap(text, 1), nullptr);
  FreeMemoryBlock(plain);
  FreeMemoryBlock(kept);
  FreeMemoryBlock(text);
}

TEST_F(MemoryBlockTest, InvalidHandlesAreRejectedWithoutBeingRead) {
  // No other block is created after this one is freed, as a new block could get the same address
  // and make the stale handle valid again.
  void* stale = CreateMemoryBlock(Write("stale.bin", "x").c_str(), 0);
  FreeMemoryBlock(stale);
  // It starts with the right magic value but was never created as a block, so a check of the magic
  // alone would accept it.
  alignas(8) uint32_t lookalike[4] = {kMemoryBlockMagic, 4, 0, 0};
  void* array = CreateArray(KAVREL_ARRAY_INT, 4);
  const std::vector<void*> handles = {nullptr, stale, lookalike, array,
                                      reinterpret_cast<void*>(uintptr_t{0x20}),
                                      reinterpret_cast<void*>(uintptr_t{0xFFFFFFF0})};
  for (void* h : handles) {
    EXPECT_EQ(isMemoryBlock(h), 0) << h;
    EXPECT_EQ(memoryGetLength(h), 0);
    EXPECT_EQ(memoryGetAddress(h), nullptr);
    EXPECT_EQ(memoryGetFileName(h), nullptr);
    EXPECT_EQ(memoryGetBitmap(h, 1), nullptr);
    // The pointer refers to the stack, so this call must do nothing once the handle is refused.
    memoryFreeBitmap(h, lookalike);
    FreeMemoryBlock(h);
  }
  EXPECT_EQ(lookalike[0], kMemoryBlockMagic);
  EXPECT_EQ(isArray(array), 1);  // FreeMemoryBlock left the array alone
  DeleteArray(array);
}

}  // namespace
}  // namespace kavrel::vars
