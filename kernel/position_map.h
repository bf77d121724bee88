// A small hash table from positions in a file's text to what the
// interpreter learned there the first time (recorded expressions, resolved
// variable references).  Line texts never change while their file lives,
// so an entry stays right until the file is destroyed.
#pragma once

#include <cstdint>

#include "kavrel.h"

namespace kavrel::kernel {

struct PositionEntry {
  const char* text;  // null: free slot
  void* value;       // what was learned; null marks "nothing to keep here"
};

class PositionMap {
 public:
  PositionMap() = default;
  ~PositionMap() { Clear(); }
  PositionMap(const PositionMap&) = delete;
  PositionMap& operator=(const PositionMap&) = delete;

  // The entry of text, or null when text was never seen.
  PositionEntry* Find(const char* text) const {
    if (!slots_) return nullptr;
    PositionEntry* e = Slot(slots_, capacity_, text);
    return e->text ? e : nullptr;
  }

  // Keeps value (a Malloc block, or null) for text; the map owns it from
  // now on.  When memory is short the value is dropped.
  void Insert(const char* text, void* value) {
    if ((used_ + 1) * 2 > capacity_ && !Grow()) {
      base::Deallocate(value);
      return;
    }
    PositionEntry* e = Slot(slots_, capacity_, text);
    if (!e->text) ++used_;
    else base::Deallocate(e->value);
    e->text = text;
    e->value = value;
  }

  // Frees every value and the table.
  void Clear() {
    for (uint32_t i = 0; slots_ && i < capacity_; ++i) base::Deallocate(slots_[i].value);
    base::Deallocate(slots_);
    slots_ = nullptr;
    capacity_ = used_ = 0;
  }

 private:
  PositionEntry* slots_ = nullptr;
  uint32_t capacity_ = 0;  // a power of two
  uint32_t used_ = 0;

  static PositionEntry* Slot(PositionEntry* slots, uint32_t capacity, const char* text) {
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ull;
    for (uint32_t i = static_cast<uint32_t>(h >> 32) & (capacity - 1);; i = (i + 1) & (capacity - 1))
      if (slots[i].text == text || slots[i].text == nullptr) return &slots[i];
  }

  bool Grow() {
    uint32_t capacity = capacity_ ? capacity_ * 2 : 64;
    auto* slots = static_cast<PositionEntry*>(base::Allocate(capacity * static_cast<uint32_t>(sizeof(PositionEntry))));
    if (!slots) return false;
    for (uint32_t i = 0; i < capacity_; ++i)
      if (slots_[i].text) *Slot(slots, capacity, slots_[i].text) = slots_[i];
    base::Deallocate(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }
};

}  // namespace kavrel::kernel
