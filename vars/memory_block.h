// Memory blocks: a whole data file read into memory (unpacked and
// descrambled as LoadFile does), held by handle (its address).  Commands
// that take pictures, hot maps, arrays or PAR text accept one as "*var".
// The C exports (CreateMemoryBlock ...) are in exports/memory_exports.cpp;
// the script commands, with the numbered buffers, in vars/memory_commands.cpp.
#pragma once

#include <cstdint>

#include "base/alloc.h"

namespace kavrel::vars {

inline constexpr uint32_t kMemoryBlockMagic = 0x424D454D;  // "MEMB" in memory order

struct MemoryBlock : base::LowAllocated {
  uint32_t magic;
  int32_t length;     // bytes of content, not counting the CR after them
  uint8_t* content;   // from LoadFile: the data, a CR and a zero byte
  char fileName[256];

  // Loads the file with LoadFile's flags; null when that fails.
  static MemoryBlock* Load(const char* name, int32_t flags);
  // The handle check: non-null, a live block, magic "MEMB".  Garbage
  // handles are looked up in the registry and never dereferenced.
  static bool IsMemoryBlock(const void* handle);
  static MemoryBlock* FromHandle(void* handle) {
    return IsMemoryBlock(handle) ? static_cast<MemoryBlock*>(handle) : nullptr;
  }
  // Frees the content and the block; nothing for an invalid handle.
  static void Release(void* handle);
};

// The bitmap in a block: the content itself when it starts with "BM" (a
// new copy when copy is set), else the content unpacked into a new block
// when that gives "BM" data; null otherwise.
void* MemoryBitmap(MemoryBlock& block, bool copy);
// Frees a bitmap from MemoryBitmap unless it is the block's own content.
void FreeMemoryBitmap(MemoryBlock& block, void* bitmap);

// One entry of a task's list of blocks loaded by FLOAD (newest first).
struct LoadedBlock {
  LoadedBlock* next;
  uint32_t handle;  // 0 when the load failed
  int32_t mark;
};

}  // namespace kavrel::vars
