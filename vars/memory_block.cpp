// Memory blocks.
// See vars/memory_block.h.
#include "vars/memory_block.h"

#include <cstdio>
#include <cstring>

#include "base/datafile.h"
#include "base/unpack.h"
#include "kavrel.h"
#include "vars/live_objects.h"

namespace kavrel::vars {

namespace {

// Owns the life of file-backed blocks: Load reads a file, takes over its buffer and registers the
// block, and Release undoes this. Both handle checks go through the one registry, so a handle
// works only between those two calls. MemoryBitmap lends or builds a picture from a block, and
// FreeMemoryBitmap must get it back while that block still exists.
LiveObjects& LiveBlocks() {
  static LiveObjects* blocks = new LiveObjects;  // outlives every static destructor
  return *blocks;
}

bool IsBitmap(const uint8_t* data, size_t length) { return length >= 2 && data[0] == 'B' && data[1] == 'M'; }

}  // namespace

MemoryBlock* MemoryBlock::Load(const char* name, int32_t flags) {
  base::DataFile file = base::LoadDataFile(name, flags);
  // length is a signed 32-bit field, so 0x7FFFFFFF bytes is the most it can hold.
  if (!file || file.length > 0x7FFFFFFFu) return nullptr;
  auto* block = new MemoryBlock;
  if (!block) return nullptr;
  block->magic = kMemoryBlockMagic;
  block->length = static_cast<int32_t>(file.length);
  block->content = file.data.release();
  std::snprintf(block->fileName, sizeof block->fileName, "%s", name ? name : "");
  // Registered last, so a handle that passes the check has its fields filled in.
  LiveBlocks().Add(block);
  return block;
}

bool MemoryBlock::IsMemoryBlock(const void* handle) {
  // The lookup must precede the magic test, which reads through the handle.
  if (!LiveBlocks().Contains(handle)) return false;
  return static_cast<const MemoryBlock*>(handle)->magic == kMemoryBlockMagic;
}

void MemoryBlock::Release(void* handle) {
  MemoryBlock* block = FromHandle(handle);
  if (!block) return;
  // Unregistered before the memory goes, so releasing the same stale handle again finds nothing
  // and returns.
  LiveBlocks().Remove(block);
  block->magic = 0;
  base::Deallocate(block->content);
  block->content = nullptr;
  delete block;
}

void* MemoryBitmap(MemoryBlock& block, bool copy) {
  size_t length = static_cast<size_t>(block.length);
  if (IsBitmap(block.content, length)) {
    if (!copy) return block.content;
    auto* own = static_cast<uint8_t*>(base::Allocate(static_cast<uint32_t>(length + 1)));
    if (own) std::memcpy(own, block.content, length);
    return own;
  }
  base::UnpackResult unpacked = base::UnpackStream(block.content, length);
  if (unpacked.status != base::UnpackStatus::kOk || !IsBitmap(unpacked.data.get(), unpacked.unpackedSize))
    return nullptr;
  // Ownership passes to the caller, as with the copy above.
  return unpacked.data.release();
}

void FreeMemoryBitmap(MemoryBlock& block, void* bitmap) {
  auto* data = static_cast<uint8_t*>(bitmap);
  if (!data || data == block.content) return;
  // Only what MemoryBitmap handed out starts with "BM"; anything else is
  // not ours to free.
  if (data[0] == 'B' && data[1] == 'M') base::Deallocate(data);
}

}  // namespace kavrel::vars
