// The PaletteManager: the process-wide table of 30 reference-counted palette
// slots that pictures share, each with its colours and palette handle, and
// the default palette for pictures without a slot.
#include "present/palette_manager.h"

#include <array>
#include <mutex>

#include "imaging/blend_table.h"
#include "platform/platform.h"

namespace kavrel::present {

namespace {

// Pictures share palettes by counting: AddPalette and AddPaletteHandle take a slot, SharePalette
// raises its count and ReleasePalette lowers it, and a count of 0 is what marks a slot free. The
// functions lock the table only for their own duration, so the reference from PaletteColours and
// the view from BlendTable are read after the lock is gone, and the caller's slot must stay
// referenced meanwhile. Handle and colour lookups of a free or out-of-range slot fall back to the
// default palette.
struct PaletteSlot {
  int32_t references = 0;
  platform::SurfaceHandle handle = 0;
  LogicalPalette colours;
  // The slot's blend table for smoothed text (empty: none); it goes with
  // the slot's palette.
  std::vector<uint8_t> blend;
};

struct PaletteTable {
  std::mutex lock;
  std::array<PaletteSlot, kPaletteSlots> slots;
  platform::SurfaceHandle defaultHandle = 0;
  LogicalPalette defaultColours;
};

// The default palette: the twenty static colours of the classic system
// palette (black first, white last).
const uint32_t kDefaultColours[20] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
    0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Built by the first caller, with the default palette's handle made in the same step, and never
// deleted, so slots can still be released during program exit.
PaletteTable& Palettes() {
  static PaletteTable* table = [] {
    auto* t = new PaletteTable;
    t->defaultColours.assign(std::begin(kDefaultColours), std::end(kDefaultColours));
    t->defaultHandle = platform::CreatePalette(t->defaultColours);
    return t;
  }();
  return *table;
}

// The caller must hold the lock and set the count before letting go; until then the slot still
// counts as free.
int FreeSlot(PaletteTable& t) {
  for (int i = 0; i < kPaletteSlots; ++i)
    if (t.slots[i].references == 0) return i;
  return -1;
}

}  // namespace

int AddPalette(const LogicalPalette& palette) {
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  // The whole table is searched before a free slot is taken: with slot 0 free and an equal palette
  // in slot 3, the result is 3. The count is tested because a freed slot has empty colours, which
  // would equal an empty palette.
  for (int i = 0; i < kPaletteSlots; ++i)
    if (t.slots[i].references > 0 && t.slots[i].colours == palette) {
      ++t.slots[i].references;
      return i;
    }
  int i = FreeSlot(t);
  if (i < 0) return -1;
  t.slots[i].references = 1;
  t.slots[i].colours = palette;
  t.slots[i].handle = platform::CreatePalette(palette);
  return i;
}

int AddPaletteHandle(platform::SurfaceHandle palette) {
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  // No equal palette is looked for, so the handle gets a slot of its own; a later AddPalette with
  // the same colours can share it.
  int i = FreeSlot(t);
  if (i < 0) {
    platform::DeleteSurfaceObject(palette);
    return -1;
  }
  t.slots[i].references = 1;
  t.slots[i].handle = palette;
  platform::GetPaletteColours(palette, t.slots[i].colours);
  return i;
}

void ReleasePalette(int slot) {
  if (slot < 0 || slot >= kPaletteSlots) return;
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  PaletteSlot& s = t.slots[slot];
  // Testing for 0 first keeps a free slot from dropping to -1. From 2 the count falls to 1 and the
  // slot stays; from 1 it falls to 0 and the cleanup below runs.
  if (s.references == 0 || --s.references > 0) return;
  platform::DeleteSurfaceObject(s.handle);
  s.handle = 0;
  s.colours.clear();
  s.blend.clear();
  s.blend.shrink_to_fit();
}

void SharePalette(int slot) {
  if (slot < 0 || slot >= kPaletteSlots) return;
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  // A free slot is not revived, as it would be in use without a handle or colours.
  if (t.slots[slot].references > 0) ++t.slots[slot].references;
}

platform::SurfaceHandle PaletteHandle(int slot) {
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  if (slot < 0 || slot >= kPaletteSlots || t.slots[slot].references == 0) return t.defaultHandle;
  return t.slots[slot].handle;
}

const LogicalPalette& PaletteColours(int slot) {
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  if (slot < 0 || slot >= kPaletteSlots || t.slots[slot].references == 0) return t.defaultColours;
  return t.slots[slot].colours;
}

std::span<const uint8_t> BlendTable(int slot) {
  if (slot < 0 || slot >= kPaletteSlots) return {};
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  if (t.slots[slot].references == 0) return {};
  return t.slots[slot].blend;
}

bool SetBlendTable(int slot, std::vector<uint8_t> table) {
  if (slot < 0 || slot >= kPaletteSlots) return false;
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  if (t.slots[slot].references == 0) return false;
  t.slots[slot].blend = std::move(table);
  return true;
}

bool LoadBlendTableResource(int slot, void* module, const char* name) {
  // Emptying the table first checks the slot and makes a failed load leave none. The resource is
  // read without the lock, so the second SetBlendTable checks the slot again.
  if (!SetBlendTable(slot, {})) return false;
  std::vector<uint8_t> table = imaging::BlendTableFromResource(module, name);
  return !table.empty() && SetBlendTable(slot, std::move(table));
}

int PaletteReferences(int slot) {
  if (slot < 0 || slot >= kPaletteSlots) return 0;
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  return t.slots[slot].references;
}

}  // namespace kavrel::present
