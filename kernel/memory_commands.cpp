// The memory commands of the language: FLOAD and FFREE for memory blocks,
// and MALLOC, MFREE, MLEN, MSET, MCOPY, the PEEK and POKE families, SREAD,
// SWRITE, BLOAD, BPUT and BSAVE for the task's 21 numbered buffers.
//
// Every access is checked against the buffer first, in 64-bit arithmetic so
// that no offset or count can wrap: reads outside give 0, writes outside are
// dropped, copies are clipped to both buffers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/datafile.h"
#include "kernel/kernel_commands.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "kernel/command_support.h"
#include "base/file_replace.h"
#include "vars/memory_block.h"

namespace kavrel::kernel {

using vars::MemoryBlock;

namespace {

constexpr int32_t kEverything = 2147483647;

MemorySlot& Buffer(ParFile& par, int32_t n) { return par.task()->memorySlots[CheckBufferNumber(n)]; }
MemorySlot& BufferArgument(ParFile& par) { return Buffer(par, par.IntArgument()); }

// Resizes a buffer, keeping its content up to the smaller size; new bytes
// read as 0.  The block is one byte larger than the size.
void ResizeBuffer(MemorySlot& slot, int32_t size) {
  if (size <= 0) {
    base::Deallocate(slot.data);
    slot = MemorySlot{};
    return;
  }
  size_t oldCapacity = slot.data ? base::BlockCapacity(slot.data) : 0;
  auto* data = static_cast<uint8_t*>(base::Reallocate(slot.data, static_cast<uint32_t>(size) + 1u));
  if (!data) return;  // outofmemory has been called; the old buffer stays
  // Bytes past the old capacity come zeroed from the allocator; only those
  // the old block held beyond its length may be stale.  (Clearing just
  // these keeps a large buffer's untouched pages uncommitted.)
  size_t from = static_cast<size_t>(std::max(slot.length, 0));
  size_t to = std::min(static_cast<size_t>(size) + 1, oldCapacity);
  if (to > from) std::memset(data + from, 0, to - from);
  slot.data = data;
  slot.length = size;
}

// Whether width bytes at offset lie inside the buffer.
bool Inside(const MemorySlot& slot, int64_t offset, int64_t width) {
  return slot.data && offset >= 0 && offset + width <= slot.length;
}

// PEEK, WPEEK, LPEEK and FPEEK: values of width bytes from offset on, one
// per variable after "->".
template <typename Read>
void PeekInto(ParFile& par, int64_t width, Read read) {
  MemorySlot& slot = BufferArgument(par);
  par.ExpectComma();
  int64_t offset = par.IntArgument();
  par.ExpectArrow();
  do {
    NumRef r = par.NumericRef();
    read(r, Inside(slot, offset, width) ? slot.data + offset : nullptr);
    offset += width;
  } while (par.AcceptComma());
}

// POKE, WPOKE, LPOKE and FPOKE.
template <typename Write>
void PokeFrom(ParFile& par, int64_t width, Write write) {
  MemorySlot& slot = BufferArgument(par);
  par.ExpectComma();
  int64_t offset = par.IntArgument();
  while (par.AcceptComma()) {
    Value v = par.NumericArgument();
    if (Inside(slot, offset, width)) write(slot.data + offset, v);
    offset += width;
  }
}

template <typename T>
T ReadLittle(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the buffer holds little-endian values, as does every target
  return v;
}

void RemoveFromList(Task* task, uint32_t handle) {
  auto** link = reinterpret_cast<vars::LoadedBlock**>(&task->loadedBlocks);
  while (vars::LoadedBlock* e = *link) {
    if (e->handle == handle) {
      *link = e->next;
      base::Deallocate(e);
    } else {
      link = &e->next;
    }
  }
}

// The number of bytes a count asks for, at most the buffer's size.
int32_t WriteCount(const MemorySlot& slot, int32_t count) {
  if (!slot.data || count <= 0) return 0;
  return std::min(count, slot.length);
}

}  // namespace

// ---------------------------------------------------------------------------
// Memory blocks
// ---------------------------------------------------------------------------

void CmdFLoad(ParFile& par) {
  char name[kStringBuffer];
  par.StringArgument(name);
  int32_t keepPacked = 0;
  if (par.AcceptComma()) keepPacked = par.IntArgument();
  par.ExpectArrow();
  NumRef target = par.IntOrCharRef();
  MemoryBlock* block =
      MemoryBlock::Load(name, keepPacked ? base::kLoadReportWarning | base::kLoadNoUnpack
                                         : base::kLoadReportWarning);
  uint32_t handle = block ? base::ToScriptAddress(block) : 0;
  auto* entry = static_cast<vars::LoadedBlock*>(base::Allocate(sizeof(vars::LoadedBlock)));
  if (entry) {
    entry->handle = handle;
    entry->next = static_cast<vars::LoadedBlock*>(par.task()->loadedBlocks);
    par.task()->loadedBlocks = entry;
  }
  StoreInt(target, static_cast<int32_t>(handle));
}

void CmdFFree(ParFile& par) {
  Task* task = par.task();
  if (!par.MoreArguments() || par.AcceptComma()) {
    // Every block in the list, except those named after the comma.
    for (auto* e = static_cast<vars::LoadedBlock*>(task->loadedBlocks); e; e = e->next) e->mark = 1;
    if (par.MoreArguments()) {
      do {
        if (!par.AcceptStar()) report_error(kInterpreter, "'*' expected");
        uint32_t keep = par.MemoryHandle();
        for (auto* e = static_cast<vars::LoadedBlock*>(task->loadedBlocks); e; e = e->next)
          if (e->handle == keep) e->mark = 0;
      } while (par.AcceptComma());
    }
    auto** link = reinterpret_cast<vars::LoadedBlock**>(&task->loadedBlocks);
    while (vars::LoadedBlock* e = *link) {
      if (e->mark) {
        *link = e->next;
        MemoryBlock::Release(base::FromScriptAddress(e->handle));
        base::Deallocate(e);
      } else {
        link = &e->next;
      }
    }
    return;
  }
  do {
    if (!par.AcceptStar()) report_error(kInterpreter, "'*' expected");
    uint32_t handle = par.MemoryHandle();
    MemoryBlock::Release(base::FromScriptAddress(handle));
    RemoveFromList(task, handle);
  } while (par.AcceptComma());
}

// ---------------------------------------------------------------------------
// Numbered buffers
// ---------------------------------------------------------------------------

void CmdMAlloc(ParFile& par) {
  int32_t n = par.IntArgument();
  par.ExpectComma();
  int32_t size = par.IntArgument();
  ResizeBuffer(Buffer(par, n), size);
}

void CmdMFree(ParFile& par) { ResizeBuffer(BufferArgument(par), 0); }

void CmdMLen(ParFile& par) {
  MemorySlot& slot = BufferArgument(par);
  par.ExpectArrow();
  StoreInt(par.IntOrCharRef(), slot.length);
}

void CmdMSet(ParFile& par) {
  MemorySlot& slot = BufferArgument(par);
  par.ExpectComma();
  int64_t offset = par.IntArgument();
  par.ExpectComma();
  int64_t count = par.IntArgument();
  par.ExpectComma();
  int32_t value = par.IntArgument();
  if (!Inside(slot, offset, 1) || count <= 0) return;
  count = std::min<int64_t>(count, slot.length - offset);
  std::memset(slot.data + offset, value & 0xFF, static_cast<size_t>(count));
}

void CmdMCopy(ParFile& par) {
  MemorySlot& to = BufferArgument(par);
  par.ExpectComma();
  int64_t toOffset = par.IntArgument();
  par.ExpectComma();
  MemorySlot& from = BufferArgument(par);
  par.ExpectComma();
  int64_t fromOffset = par.IntArgument();
  par.ExpectComma();
  int64_t count = par.IntArgument();
  if (!Inside(to, toOffset, 1) || !Inside(from, fromOffset, 1)) return;
  count = std::min({count, to.length - toOffset, from.length - fromOffset});
  if (count > 0) std::memmove(to.data + toOffset, from.data + fromOffset, static_cast<size_t>(count));
}

void CmdPeek(ParFile& par) {
  PeekInto(par, 1, [](const NumRef& r, const uint8_t* p) { StoreInt(r, p ? *p : 0); });
}
void CmdWPeek(ParFile& par) {
  PeekInto(par, 2, [](const NumRef& r, const uint8_t* p) { StoreInt(r, p ? ReadLittle<uint16_t>(p) : 0); });
}
void CmdLPeek(ParFile& par) {
  PeekInto(par, 4, [](const NumRef& r, const uint8_t* p) { StoreInt(r, p ? ReadLittle<int32_t>(p) : 0); });
}
void CmdFPeek(ParFile& par) {
  PeekInto(par, 8, [](const NumRef& r, const uint8_t* p) { StoreFloat(r, p ? ReadLittle<double>(p) : 0.0); });
}

void CmdPoke(ParFile& par) {
  PokeFrom(par, 1, [](uint8_t* p, const Value& v) { *p = static_cast<uint8_t>(v.AsInt()); });
}
void CmdWPoke(ParFile& par) {
  PokeFrom(par, 2, [](uint8_t* p, const Value& v) {
    auto w = static_cast<uint16_t>(v.AsInt());
    std::memcpy(p, &w, sizeof w);
  });
}
void CmdLPoke(ParFile& par) {
  PokeFrom(par, 4, [](uint8_t* p, const Value& v) {
    int32_t l = v.AsInt();
    std::memcpy(p, &l, sizeof l);
  });
}
void CmdFPoke(ParFile& par) {
  PokeFrom(par, 8, [](uint8_t* p, const Value& v) {
    double d = v.AsFloat();
    std::memcpy(p, &d, sizeof d);
  });
}

void CmdSRead(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  MemorySlot& slot = BufferArgument(par);
  par.ExpectComma();
  int64_t offset = par.IntArgument();
  par.ExpectComma();
  int64_t count = par.IntArgument();
  if (!Inside(slot, offset, 1) || count <= 0) return;
  // strncpy semantics: stop after a NUL; without one the variable's later
  // characters stay.  Never more than the capacity, so the terminator at
  // the variable's end is kept.
  int64_t n = std::min({count, slot.length - offset, static_cast<int64_t>(vars::StringCapacity(target))});
  for (int64_t i = 0; i < n; ++i) {
    target[i] = static_cast<char>(slot.data[offset + i]);
    if (!target[i]) break;
  }
}

void CmdSWrite(ParFile& par) {
  MemorySlot& slot = BufferArgument(par);
  par.ExpectComma();
  int64_t offset = par.IntArgument();
  par.ExpectComma();
  char text[kStringBuffer];
  par.StringArgument(text);
  par.ExpectComma();
  int64_t count = par.IntArgument();
  if (!Inside(slot, offset, 1) || count <= 0) return;
  int64_t n = std::min(count, slot.length - offset);
  int64_t length = static_cast<int64_t>(std::strlen(text));
  for (int64_t i = 0; i < n; ++i) slot.data[offset + i] = i < length ? static_cast<uint8_t>(text[i]) : 0;
}

void CmdBLoad(ParFile& par) {
  MemorySlot& slot = BufferArgument(par);
  par.ExpectComma();
  uint32_t handle = 0;
  char name[kStringBuffer] = {};
  if (par.AcceptStar()) handle = par.MemoryHandle();
  else par.StringArgument(name);
  int64_t offset = 0, count = kEverything;
  if (par.AcceptComma()) {
    offset = par.IntArgument();
    if (par.AcceptComma()) count = par.IntArgument();
  }
  if (offset < 0) offset = 0;
  int32_t loaded = 0;
  if (count != 0 && handle) {
    auto* block = static_cast<MemoryBlock*>(base::FromScriptAddress(handle));
    int64_t available = std::max<int64_t>(block->length - offset, 0);
    count = std::min(count, available);
    if (count > 0) {
      if (slot.length < count) ResizeBuffer(slot, static_cast<int32_t>(count));
      if (slot.length >= count) {
        std::memcpy(slot.data, block->content + offset, static_cast<size_t>(count));
        loaded = static_cast<int32_t>(count);
      }
    }
  } else if (count != 0) {
    std::string path = platform::ResolvePath(name);
    std::FILE* f = platform::FileReadable(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!f) {
      base::WarnFileNotFound(name);
    } else {
      int64_t size = -1;
      if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
      int64_t available = std::max<int64_t>(size - offset, 0);
      count = std::min({count, available, int64_t{0x7FFFFFFE}});
      if (count > 0) {
        if (slot.length < count) ResizeBuffer(slot, static_cast<int32_t>(count));
        if (slot.length < count || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
          loaded = -1;
        } else {
          size_t got = std::fread(slot.data, 1, static_cast<size_t>(count), f);
          loaded = got == static_cast<size_t>(count) ? static_cast<int32_t>(got) : -1;
        }
      }
      std::fclose(f);
    }
  }
  StoreResultIfAsked(par, loaded);
}

void CmdBPut(ParFile& par) {
  MemorySlot& slot = BufferArgument(par);
  par.ExpectComma();
  char name[kStringBuffer];
  par.StringArgument(name);
  int64_t offset = 0;
  int32_t count = kEverything;
  if (par.AcceptComma()) {
    offset = par.IntArgument();
    if (par.AcceptComma()) count = par.IntArgument();
  }
  if (offset < 0) offset = 0;
  int32_t n = WriteCount(slot, count);
  int32_t written = 0;
  if (n > 0) {
    std::string path = platform::ResolvePath(name);
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) f = std::fopen(path.c_str(), "w+b");
    bool complete = false;
    if (f) {
      // Unbuffered, so that the count is what reached the file and a full
      // disk shows up here rather than being lost in the closing flush.
      std::setvbuf(f, nullptr, _IONBF, 0);
      if (std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0)
        written = static_cast<int32_t>(std::fwrite(slot.data, 1, static_cast<size_t>(n), f));
      complete = written == n;
      if (std::fclose(f) != 0) complete = false;
    }
    StoreResultIfAsked(par, written);
    if (!complete) base::FileSaveError(name);
    return;
  }
  StoreResultIfAsked(par, written);
}

void CmdBSave(ParFile& par) {
  MemorySlot& slot = BufferArgument(par);
  par.ExpectComma();
  char name[kStringBuffer];
  par.StringArgument(name);
  int32_t count = kEverything;
  if (par.AcceptComma()) count = par.IntArgument();
  int32_t n = WriteCount(slot, count);
  int32_t written = 0;
  if (n > 0) {
    if (base::ReplaceFile(platform::ResolvePath(name), slot.data, static_cast<size_t>(n))) written = n;
    else base::FileSaveError(name);
  }
  StoreResultIfAsked(par, written);
}

}  // namespace kavrel::kernel
